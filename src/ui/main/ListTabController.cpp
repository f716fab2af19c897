/*
 * Manages the tab strip that holds the won-auction lists. Tags tell the tabs apart: 0 is the main
 * list, each user tab's numeric tab ID is its tag, and -1 is the navi tab. Each user page is a
 * QWidget holding one TFrameBid and carries tag, tabId and tabName properties, which every lookup
 * reads. Adding, renaming, deleting and moving rows write to TableTabMaster first and change the
 * widgets only when storage reports success; a reorder moves the tab first and moves it back on
 * failure. After these changes both move-to-tab menus are rebuilt. An event filter on the tab bar
 * turns a left-drag of the current user tab into a reorder, and routes bid-list rows dropped on a
 * tab to a row move. ReadTabs stores the login ID that every later storage call uses.
 */
#include "ui/main/ListTabController.h"

#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "storage/BidListQuery.h"
#include "storage/TableTabMaster.h"
#include "ui/main/FrameBid.h"
#include "ui/main/MainActions.h"
#include "ui/main/Session.h"
#include "ui/main/ShellPort.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

// MIME format of a tab dragged within the bar. Its payload is the dragged tab's tag as decimal
// text.
const char *ListTabController::TabMimeType = "application/x-tessaly-tab";

namespace {

// TagAt also returns NaviTag for an index with no page, so out-of-range indexes are treated like
// the navi tab.
constexpr int NaviTag = -1;
constexpr int MainTag = 0;
// A press on a tab becomes a tab drag once the mouse has moved this far.
constexpr int TabDragDistance = 12;

// Doubles each ampersand, so a name like "A&B" is shown literally instead of making B a mnemonic.
// Used for both tab texts and menu captions.
QString menuCaption(QString name)
{
    return name.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

ListTabController::ListTabController(ShellPort &shell, Session &session, MainActions &actions, QTabWidget *pages,
                                     TFrameBid *mainFrame, QObject *parent)
    : QObject(parent), m_shell(shell), m_session(session), m_actions(actions), m_pages(pages),
      m_mainFrame(mainFrame)
{
    // Default name prompt. `text` is overwritten only when the user accepts, and the return value
    // says whether they did.
    AskName = [this](const QString &title, const QString &label, QString *text) {
        bool ok = false;
        const QString answer =
            QInputDialog::getText(m_shell.DialogParent(), title, label, QLineEdit::Normal, *text, &ok);
        if (ok)
            *text = answer;
        return ok;
    };
    Confirm = [this](const QString &title, const QString &text) {
        return QMessageBox::question(m_shell.DialogParent(), title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Ok)
            == QMessageBox::Ok;
    };

    QTabBar *bar = m_pages->tabBar();
    bar->setAcceptDrops(true);
    bar->installEventFilter(this);
    connect(bar, &QWidget::customContextMenuRequested, this, [this, bar](const QPoint &pos) {
        // Over a list tab only; the navi tab and the empty strip have no menu.
        const int index = bar->tabAt(pos);
        if (index < 0 || TagAt(index) == NaviTag)
            return;
        // The menu pops up at the mouse's screen position. The right-button press handled in
        // eventFilter has already made that tab current, so the menu's commands act on it.
        m_actions.PopupMenuPageControlMain->popup(bar->mapToGlobal(pos));
    });

    // A 2-pixel child of the bar, filled with the highlight colour, marks where a dragged tab will
    // land. showDropMark places it, and it is hidden at all other times.
    m_dropMark = new QWidget(bar);
    m_dropMark->setObjectName(QStringLiteral("TabDropMark"));
    m_dropMark->setAutoFillBackground(true);
    QPalette pal = m_dropMark->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Highlight));
    m_dropMark->setPalette(pal);
    m_dropMark->hide();
}

// ---- pages ------------------------------------------------------------------------

int ListTabController::TagAt(int index) const
{
    // A page without a tag property reads as 0, the same value as the main tag.
    QWidget *page = m_pages->widget(index);
    return page ? page->property("tag").toInt() : NaviTag;
}

TFrameBid *ListTabController::FrameOf(int tag) const
{
    // The main frame is held directly. For any other tag, the first page with that tag supplies
    // its TFrameBid child. NaviTag never matches, and an unknown tag gives null.
    if (tag == MainTag)
        return m_mainFrame;
    for (int i = 0; i < m_pages->count(); ++i)
        if (TagAt(i) == tag && tag != NaviTag)
            return m_pages->widget(i)->findChild<TFrameBid *>();
    return nullptr;
}

QList<TFrameBid *> ListTabController::UserFrames() const
{
    // Frames come back in tab order, with the main and navi tabs left out.
    QList<TFrameBid *> frames;
    for (int i = 0; i < m_pages->count(); ++i) {
        const int tag = TagAt(i);
        if (tag != MainTag && tag != NaviTag)
            frames.append(m_pages->widget(i)->findChild<TFrameBid *>());
    }
    return frames;
}

QWidget *ListTabController::addPage(const QString &tabId, const QString &name, int index, bool listLoaded)
{
    // The tag is the tab ID as a number, so FrameOf and the move menus find a page by its storage
    // ID.
    const int tag = tabId.toInt();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet") + tabId);
    page->setProperty("tag", tag);
    page->setProperty("tabId", tabId);
    page->setProperty("tabName", name);
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    auto *frame = new TFrameBid(page, tabId);
    frame->setObjectName(QStringLiteral("FrameBid") + tabId);
    frame->setMinimumSize(200, 150);
    col->addWidget(frame);
    // The optional SetUpFrame hook configures the frame before the tab is inserted; the search
    // panel is then turned off whatever the hook set.
    if (SetUpFrame)
        SetUpFrame(frame);
    // User tabs have no search of their own.
    frame->SetSearchPanelAvailable(false);
    m_pages->insertTab(index, page, menuCaption(name));
    // ReadTabs passes false for listLoaded, and AddTab passes true.
    if (PageAdded)
        PageAdded(tag, page, listLoaded);
    return page;
}

void ListTabController::removePage(int index)
{
    QWidget *page = m_pages->widget(index);
    // PageRemoved gets the tag while TagAt can still resolve it. deleteLater defers deletion until
    // control returns to the event loop.
    if (PageRemoved)
        PageRemoved(TagAt(index));
    m_pages->removeTab(index);
    page->deleteLater();
}

void ListTabController::rebuildMoveMenus()
{
    // The current tab's item is disabled in both menus. Both menus are rebuilt from scratch, and
    // each item keeps its tag as text data.
    const int active = TagAt(m_pages->currentIndex());
    for (QMenu *menu : {m_actions.MainMenuTabMoveData, m_actions.PopupMenuBidListTabMoveData}) {
        menu->clear();
        auto add = [this, menu, active](const QString &caption, int tag) {
            QAction *item = menu->addAction(caption);
            item->setData(QString::number(tag));
            item->setEnabled(tag != active);
            // Each item captures its tag, so renames, reorders and added or removed tabs need a
            // rebuild, which those commands do.
            connect(item, &QAction::triggered, this, [this, tag] { MoveSelectedRowsTo(tag); });
        };
        add(QStringLiteral("落札(&A)"), MainTag);
        // Starts at index 1 because the main tab was added above under its fixed caption.
        for (int i = 1; i < m_pages->count(); ++i) {
            const int tag = TagAt(i);
            if (tag != MainTag && tag != NaviTag)
                add(menuCaption(m_pages->widget(i)->property("tabName").toString()), tag);
        }
    }
}

// ---- reading, adding, renaming, deleting ----------------------------------------------

void ListTabController::ReadTabs()
{
    // Signals are blocked so that current-tab handlers do not fire while tabs come and go. Pages
    // are removed from the back so that the indexes not yet visited stay valid.
    const QSignalBlocker quiet(m_pages);
    m_pages->setCurrentIndex(0);
    for (int i = m_pages->count() - 1; i >= 0; --i) {
        const int tag = TagAt(i);
        if (tag != MainTag && tag != NaviTag)
            removePage(i);
    }
    // Saved here and used by every later storage call. It stays empty when nobody is logged in,
    // and AddTab refuses in that case.
    m_loginId = m_session.CurrentLoginId();
    QVector<ListTab> tabs;
    if (!m_loginId.isEmpty()) {
        try {
            // If loading fails, the error is posted and `tabs` stays empty, so only the main and
            // navi tabs remain.
            tabs = TableTabMaster(m_loginId).Load();
        } catch (const std::exception &e) {
            m_shell.AddMessage(QStringLiteral("タブを読み込めませんでした：") + QString::fromUtf8(e.what()));
        }
    }
    // User tabs go in from position 1, right after the main tab.
    int position = 1;
    for (const ListTab &tab : tabs)
        addPage(tab.tabId, tab.name, position++, false);
    m_pages->setCurrentIndex(0);
    rebuildMoveMenus();
}

bool ListTabController::askTabName(const QString &title, QString name, const QString &exceptTabId, QString *answer)
{
    // Cancel returns false. A blank or whitespace-only name asks again with the same caption and
    // starting text. A duplicate asks again with a different caption and the typed text.
    // exceptTabId lets a rename keep its own name. A storage error shows a box and returns false.
    QString caption = title;
    for (;;) {
        QString typed = name;
        if (!AskName(caption, QStringLiteral("タブ名"), &typed))
            return false;
        if (typed.trimmed().isEmpty())
            continue;   // asked again as before
        bool free = false;
        try {
            free = TableTabMaster(m_loginId).IsTabNameFree(typed, exceptTabId);
        } catch (const std::exception &e) {
            m_shell.ShowError(QStringLiteral("Tessaly"), QString::fromUtf8(e.what()));
            return false;
        }
        if (free) {
            *answer = typed;
            return true;
        }
        caption = QStringLiteral("タブ名が重複しています。再入力してください");
        name = typed;
    }
}

void ListTabController::AddTab()
{
    if (m_loginId.isEmpty()) {
        m_shell.AddMessage(QStringLiteral("ログインしていません。タブを作成できません。"));
        return;
    }
    QString name;
    if (!askTabName(QStringLiteral("タブ名を入力してください"), QStringLiteral("新規タブ"), QString(), &name))
        return;
    const NewTabResult added = TableTabMaster(m_loginId).AddTab(name);
    if (!added.result.ok) {
        m_shell.AddMessage(added.result.message);
        return;
    }
    // Behind the last user tab, before the navi tab; the active tab stays.
    const QSignalBlocker quiet(m_pages);
    // The active page is put back after the insert, because inserting may change the current tab.
    QWidget *active = m_pages->currentWidget();
    addPage(added.item.tabId, added.item.name, m_pages->count() - 1, true);
    m_pages->setCurrentWidget(active);
    rebuildMoveMenus();
}

QWidget *ListTabController::activeUserPage(QString *tabId, QString *name) const
{
    // Returns null for the main or navi tab. The out-parameters are written only when a page is
    // returned.
    const int tag = TagAt(m_pages->currentIndex());
    if (tag == MainTag || tag == NaviTag)
        return nullptr;
    QWidget *page = m_pages->currentWidget();
    *tabId = page->property("tabId").toString();
    *name = page->property("tabName").toString();
    return page;
}

void ListTabController::RenameActiveTab()
{
    QString tabId, old;
    QWidget *page = activeUserPage(&tabId, &old);
    if (!page)
        return;
    QString name;
    // A cancelled or unchanged name writes nothing.
    if (!askTabName(QStringLiteral("新しいタブ名を入力してください"), old, tabId, &name) || name == old)
        return;
    const StoreResult renamed = TableTabMaster(m_loginId).RenameTab(tabId, name);
    if (!renamed.ok) {
        m_shell.AddMessage(renamed.message);
        return;
    }
    page->setProperty("tabName", name);
    m_pages->setTabText(m_pages->indexOf(page), menuCaption(name));
    rebuildMoveMenus();
}

void ListTabController::DeleteActiveTab()
{
    QString tabId, name;
    if (!activeUserPage(&tabId, &name))
        return;
    // Taken before the page goes: after the removal the same index points to the tab that
    // followed.
    const int index = m_pages->currentIndex();
    if (!Confirm(QStringLiteral("タブ削除"), QStringLiteral("【") + name + QStringLiteral("】タブを削除しますか？")))
        return;

    // The tab's auctions that the main list's search conditions let through
    // join the main list; they are read while they still carry the tab's ID.
    QVector<BidListRow> back;
    try {
        // If loading the rows throws, the tab is not deleted at all.
        TFrameBid *main = m_mainFrame;
        back = LoadBidRows(BuildListQuery(m_loginId, tabId, main->searchSellerText(), main->searchAuctionIdText(),
                                          main->searchTitleText(), main->searchFlagFilter(0),
                                          main->searchFlagFilter(1), main->searchFlagFilter(2),
                                          main->searchFlagFilter(3), main->searchFlagFilter(4)),
                           main->priceWithSeparators());
    } catch (const std::exception &e) {
        m_shell.AddMessage(QStringLiteral("タブを削除できませんでした：") + QString::fromUtf8(e.what()));
        return;
    }
    const StoreResult deleted = TableTabMaster(m_loginId).DeleteTab(tabId);
    if (!deleted.ok) {
        m_shell.AddMessage(deleted.message);
        return;
    }
    // The rows join the main list before the page is removed.
    m_mainFrame->AppendRows(back);
    {
        // The tab that followed it (or the navi tab) becomes active.
        const QSignalBlocker quiet(m_pages);
        removePage(index);
        m_pages->setCurrentIndex(index);
    }
    rebuildMoveMenus();
    // The active page changed while signals were blocked, so the hook is called by hand.
    if (ContextSwitch)
        ContextSwitch();
}

// ---- moving rows ------------------------------------------------------------------------

void ListTabController::MoveSelectedRowsTo(int tag)
{
    // The source is the current page's frame. On the navi tab it is null, and nothing happens; a
    // move onto the same frame does nothing either.
    TFrameBid *source = FrameOf(TagAt(m_pages->currentIndex()));
    TFrameBid *target = FrameOf(tag);
    if (!source || !target || source == target)
        return;
    const QList<int> rows = source->selectedRows();
    if (rows.isEmpty()) {
        m_shell.AddMessage(QStringLiteral("移動する行を選択してください"));
        return;
    }
    QList<BidRowKey> keys;
    for (int row : rows) {
        const BidListRow &r = source->model()->row(row);
        // Storage identifies each row by its auction ID together with the seller's display ID.
        keys.append({r.sub[BidColumn::Aid], r.sub[BidColumn::DisplayId]});
    }
    // Written under the source frame's login ID.
    const StoreResult moved = TableTabMaster(source->loginId()).MoveRowsToTab(keys, target->tabId());
    if (!moved.ok) {
        m_shell.AddMessage(moved.message);
        return;
    }
    // A target not filled yet shows them when its first fill reads them.
    target->AppendRows(source->TakeRows(rows));
    // The moved rows are gone from the source, so its navi panel, the seller info and the source
    // totals are refreshed.
    source->ClearNaviPanel();
    if (ClearSellerInfo)
        ClearSellerInfo();
    source->RefreshTotals();
}

bool ListTabController::CanDropRowsOn(int index) const
{
    // Rows may drop on any existing tab except the current one and the navi tab.
    return index >= 0 && index < m_pages->count() && index != m_pages->currentIndex() && TagAt(index) != NaviTag;
}

bool ListTabController::DropRowsOn(int index)
{
    if (!CanDropRowsOn(index))
        return false;
    MoveSelectedRowsTo(TagAt(index));
    return true;
}

// ---- reordering ---------------------------------------------------------------------------

bool ListTabController::CanDropTabOn(int index) const
{
    const int from = m_pages->currentIndex();
    const int fromTag = TagAt(from);
    const int toTag = index >= 0 && index < m_pages->count() ? TagAt(index) : NaviTag;
    // Only the current user tab can move, and only onto another user tab's position. An index
    // outside the bar reads as NaviTag and is refused.
    return fromTag != MainTag && fromTag != NaviTag && toTag != MainTag && toTag != NaviTag && index != from;
}

bool ListTabController::DropTabOn(int index)
{
    if (!CanDropTabOn(index))
        return false;
    const int from = m_pages->currentIndex();
    QStringList order;
    {
        const QSignalBlocker quiet(m_pages);
        // The IDs of the user tabs are collected in their new visual order, which is the order
        // storage receives.
        m_pages->tabBar()->moveTab(from, index);
        m_pages->setCurrentIndex(index);
        for (int i = 0; i < m_pages->count(); ++i) {
            const int tag = TagAt(i);
            if (tag != MainTag && tag != NaviTag)
                order.append(m_pages->widget(i)->property("tabId").toString());
        }
    }
    const StoreResult stored = TableTabMaster(m_loginId).ReorderTabs(order);
    if (!stored.ok) {
        const QSignalBlocker quiet(m_pages);
        // On a failed write the same move is done backwards and the original tab is made current
        // again.
        m_pages->tabBar()->moveTab(index, from);
        m_pages->setCurrentIndex(from);
        m_shell.AddMessage(stored.message);
        return false;
    }
    rebuildMoveMenus();
    return true;
}

// ---- drag and drop on the tab row ------------------------------------------------------

bool ListTabController::acceptsRows(const QMimeData *mime, QObject *source) const
{
    // Rows of a won-auction list; never messages of a navi list.
    if (!mime || !mime->hasFormat(QString::fromLatin1(BidListModel::MimeType)))
        return false;
    // A drag with no source widget, such as one from another application, is accepted when the
    // format matches.
    return !source || !source->objectName().contains(QLatin1String("Navi"));
}

void ListTabController::showDropMark(int index)
{
    QTabBar *bar = m_pages->tabBar();
    const QRect r = bar->tabRect(index);
    // The side the dragged tab will go to.
    const int x = index < m_pages->currentIndex() ? r.left() - 1 : r.right() - 1;
    m_dropMark->setGeometry(x, r.top(), 2, r.height());
    m_dropMark->show();
    m_dropMark->raise();
}

void ListTabController::hideDropMark()
{
    m_dropMark->hide();
}

void ListTabController::startTabDrag()
{
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(TabMimeType), QByteArray::number(TagAt(m_pages->currentIndex())));
    auto *drag = new QDrag(m_pages->tabBar());
    drag->setMimeData(mime);
    // exec blocks until the drag ends. The mark is then hidden whatever happened. The drop handler
    // moves the current tab rather than reading the payload.
    drag->exec(Qt::MoveAction);
    hideDropMark();
}

bool ListTabController::eventFilter(QObject *watched, QEvent *event)
{
    QTabBar *bar = m_pages->tabBar();
    if (watched != bar)
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        const int index = bar->tabAt(me->position().toPoint());
        // Every press forgets an earlier drag start, and only a left press records the index and
        // position.
        m_pressIndex = -1;
        if (me->button() == Qt::RightButton && index >= 0 && index != m_pages->currentIndex()) {
            // The pop-up acts on the tab under the mouse.
            m_pages->setCurrentIndex(index);
        } else if (me->button() == Qt::LeftButton) {
            m_pressIndex = index;
            m_pressPos = me->position().toPoint();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        // A drag starts only for the current user tab once the mouse has moved 12 or more pixels
        // in Manhattan length; for example 8 across plus 4 down is 12. The move event is consumed.
        if ((me->buttons() & Qt::LeftButton) && m_pressIndex >= 0 && m_pressIndex == m_pages->currentIndex()
            && TagAt(m_pressIndex) != MainTag && TagAt(m_pressIndex) != NaviTag
            && (me->position().toPoint() - m_pressPos).manhattanLength() >= TabDragDistance) {
            m_pressIndex = -1;
            startTabDrag();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // Releasing the button cancels any pending tab drag.
        m_pressIndex = -1;
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *de = static_cast<QDragMoveEvent *>(event);
        const bool tabDrag = de->mimeData()->hasFormat(QString::fromLatin1(TabMimeType));
        // Drags that are neither a tab nor bid-list rows are refused on both enter and move.
        if (!tabDrag && !acceptsRows(de->mimeData(), de->source())) {
            de->ignore();
            return true;
        }
        if (event->type() == QEvent::DragEnter) {
            // The strip takes part in the drag; the moves decide where it may drop.
            de->acceptProposedAction();
            return true;
        }
        // The index is -1 over the empty strip, and both checks refuse it.
        const int index = bar->tabAt(de->position().toPoint());
        const bool accept = tabDrag ? CanDropTabOn(index) : CanDropRowsOn(index);
        if (tabDrag && accept)
            showDropMark(index);
        else
            hideDropMark();
        if (accept)
            de->acceptProposedAction();
        else
            de->ignore();
        return true;
    }
    case QEvent::DragLeave:
        // The mark must not stay visible once the drag leaves the bar.
        hideDropMark();
        return true;
    case QEvent::Drop: {
        auto *de = static_cast<QDropEvent *>(event);
        const int index = bar->tabAt(de->position().toPoint());
        hideDropMark();
        bool done = false;
        if (de->mimeData()->hasFormat(QString::fromLatin1(TabMimeType)))
            done = DropTabOn(index);
        else if (acceptsRows(de->mimeData(), de->source()))
            done = DropRowsOn(index);
        // The drop is accepted only when the reorder or move succeeded, so a failed storage write
        // reaches the drag source as ignored.
        if (done)
            de->acceptProposedAction();
        else
            de->ignore();
        return true;
    }
    default:
        break;
    }
    // Other events on the bar are passed on unchanged.
    return QObject::eventFilter(watched, event);
}
