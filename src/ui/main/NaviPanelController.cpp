/*
 * Drives the navi tab and the navi parts of bid frames. It owns the folder tree model, the message
 * list model with its look proxy, the folder commands and the message windows, and the constructor
 * wires them to the tab's tree and list widgets. Choosing a folder calls FillNaviList, which
 * starts a load; the work resumes in naviListFilled when folderRead fires. RefillNaviList reloads
 * the shown folder and keeps its selection through m_refill. Opening-state changes go through
 * SetOpenedInContext or SetAllOpenedInPanel and then afterOpenedChange, which copies them into
 * other lists and recounts. The tab counts as active when the ActivePageTag hook returns -1.
 */
#include "ui/main/NaviPanelController.h"

#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "storage/MainWindowSettings.h"
#include "storage/NaviFolderTreeModel.h"
#include "storage/NaviMessageListModel.h"
#include "storage/TableNaviFolderMaster.h"
#include "ui/main/FrameBid.h"
#include "ui/main/MainActions.h"
#include "ui/main/MainWidgets.h"
#include "ui/main/NaviFolderCommands.h"
#include "ui/main/NaviFolderTreeView.h"
#include "ui/main/NaviListLook.h"
#include "ui/main/Session.h"
#include "ui/main/ShellPort.h"
#include "ui/windows/FormNaviMessage.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeView>

#include <exception>

namespace {

// Folder ids of the two top-level folders; MessagesStored refills the list only while one of them
// is shown.
const QString ReceivedRoot = QStringLiteral("000");
const QString SentRoot = QStringLiteral("001");

// Collects the key of each given row in order, skipping rows outside the model.
QVector<NaviMessageKey> keysOf(const NaviMessageListModel *model, const QList<int> &rows)
{
    QVector<NaviMessageKey> keys;
    for (int row : rows)
        if (row >= 0 && row < model->rowCount())
            keys.append(model->message(row).key());
    return keys;
}

// The Enter key on the navi list.
class EnterKeyFilter : public QObject
{
public:
    EnterKeyFilter(QObject *parent, std::function<void()> pressed) : QObject(parent), m_pressed(std::move(pressed)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Both the main Return key and the keypad Enter run the operation. The event is
            // consumed so the list does not act on the key as well.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_pressed();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_pressed;
};

} // namespace

NaviPanelController::NaviPanelController(ShellPort &shell, Session &session, MainWidgets &widgets,
                                         MainActions &actions, const MainWindowSettings &settings, QObject *parent)
    : QObject(parent), m_shell(shell), m_session(session), m_widgets(widgets), m_actions(actions), m_settings(settings)
{
    // Both questions use the shell's dialog parent. AskDefaultNo makes No the default button, so
    // pressing Enter does not confirm.
    Ask = [this](const QString &question) { return m_shell.Ask(question); };
    AskDefaultNo = [this](const QString &question) {
        return QMessageBox::question(m_shell.DialogParent(), QStringLiteral("確認"), question,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    };

    m_folders = new NaviFolderTreeModel(this);
    // The folder layout, which NaviListLook reads to put the message text in column 7.
    m_messages = new NaviMessageListModel(NaviMessageListModel::FolderLayout, this);
    m_look = new NaviListLook(m_messages, this);
    // folderRead marks the end of a folder load that finished later, and it runs naviListFilled.
    connect(m_messages, &NaviMessageListModel::folderRead, this, &NaviPanelController::naviListFilled);
    NaviFolderTreeView *tree = widgets.TreeViewNavi;
    QTreeView *list = widgets.ListViewNavi;
    tree->setModel(m_folders);
    // The view shows the identity proxy, so its row numbers are the model's row numbers and are
    // used directly against m_messages.
    list->setModel(m_look);
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(true);
    list->header()->setStretchLastSection(false);
    // Every column starts 120 pixels wide.
    for (int c = 0; c < m_look->columnCount(); ++c)
        list->setColumnWidth(c, 120);
    m_folderCommands = new NaviFolderCommands(shell, *tree, *m_folders, *m_messages, this);

    m_previewTimer = new QTimer(this);
    m_previewTimer->setObjectName(QStringLiteral("TimerListViewNavi"));
    m_previewTimer->setSingleShot(true);
    // A 50 ms single shot. Each selection change stops it and starts it again, so moving quickly
    // through rows previews only where the selection stops.
    m_previewTimer->setInterval(50);
    connect(m_previewTimer, &QTimer::timeout, this, &NaviPanelController::showPreview);

    // The tree: a folder chosen fills the list; right click chooses too.
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { FillNaviList(current); });
    // Refusals from the folder model's store are shown as shell messages.
    connect(m_folders, &NaviFolderTreeModel::storeRefused, this, [this](const QString &m) { m_shell.AddMessage(m); });
    connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint &pos) {
        const QModelIndex at = tree->indexAt(pos);
        // A right click on a node makes it current, which also fills the list through
        // currentChanged, before the menu opens. On empty space the menu opens for the folder
        // already current.
        if (at.isValid())
            tree->setCurrentIndex(at);
        m_actions.PopupMenuTreeNavi->popup(tree->viewport()->mapToGlobal(pos));
    });
    tree->acceptsDrop = [this](const QModelIndex &folder) {
        // A folder takes a drop only while list rows are selected and the folder model accepts
        // messages from the folder the list shows.
        return !selectedListRows().isEmpty() && m_folders->acceptsMessagesFrom(folder, m_messages->folderId());
    };
    // Filed once the drag has ended, not inside it.
    connect(tree, &NaviFolderTreeView::messagesDropped, this,
            [this](const QModelIndex &folder) {
                // Persistent, so the deferred call can tell whether the folder row is gone. The
                // move runs from the event loop after the drag has returned.
                const QPersistentModelIndex target(folder);
                QTimer::singleShot(0, this, [this, target] {
                    if (target.isValid())
                        MoveMessagesToFolder(target);
                });
            });
    connect(tree, &NaviFolderTreeView::deleteKeyPressed, m_folderCommands, &NaviFolderCommands::DeleteFolder);

    // The list: the selected message is shown a moment after the selection
    // settles; double click and Enter run their chosen operations.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, list] {
        m_previewTimer->stop();
        const QModelIndex current = list->currentIndex();
        // Only a current row that is also selected is previewed. Otherwise m_currentRow is cleared
        // and the timer stays stopped.
        if (current.isValid() && list->selectionModel()->isRowSelected(current.row(), QModelIndex())) {
            // Stored against the model, not the proxy, so it follows its row through model
            // sorting.
            m_currentRow = m_messages->index(current.row(), 0);
            m_previewTimer->start();
        } else {
            m_currentRow = QPersistentModelIndex();
        }
        if (ActionsChanged)
            ActionsChanged();
    });
    connect(list, &QAbstractItemView::doubleClicked, this,
            [this] { listOperation(m_settings.OperationNaviListDblClick); });
    list->installEventFilter(new EnterKeyFilter(this, [this] { listOperation(m_settings.OperationNaviListEnter); }));
    connect(list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Clicking the sorted column flips its order; clicking another column keeps the direction.
        // Descending on column 2 followed by a click on column 3 sorts column 3 descending.
        SortNaviList(column, column == m_sortColumn ? !m_sortDescending : m_sortDescending);
    });
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &pos) {
        m_actions.PopupMenuNaviList->popup(list->viewport()->mapToGlobal(pos));
    });
}

// Windows already closed leave null QPointers, and deleting null does nothing.
NaviPanelController::~NaviPanelController()
{
    // The message windows have no parent: they go with the main window.
    for (const QPointer<TFormNaviMessage> &w : std::as_const(m_windows))
        delete w.data();
}

QList<TFormNaviMessage *> NaviPanelController::messageWindows() const
{
    QList<TFormNaviMessage *> open;
    for (const QPointer<TFormNaviMessage> &w : m_windows)
        if (w)
            open.append(w.data());
    return open;
}

bool NaviPanelController::naviTabActive() const
{
    // Without the ActivePageTag hook the tab never counts as active.
    return ActivePageTag && ActivePageTag() == -1;
}

QModelIndex NaviPanelController::currentFolder() const
{
    return m_widgets.TreeViewNavi->currentIndex();
}

QList<int> NaviPanelController::selectedListRows() const
{
    QList<int> rows;
    // Rows come from column 0 so each selected row is counted once. Sorting puts them in list
    // order.
    for (const QModelIndex &i : m_widgets.ListViewNavi->selectionModel()->selectedRows(0))
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// ---- the navi tab ----------------------------------------------------------------------

void NaviPanelController::NaviTabShown()
{
    const QString login = m_session.CurrentLoginId();
    // The tree is built only when it is empty or belongs to another login. Without a login nothing
    // is rebuilt.
    if (!login.isEmpty() && (m_folders->rowCount() == 0 || m_folders->loginId() != login))
        BuildFolderTree();
   updateStatus();
    // The seller panel shows the previewed message's writer, or is cleared when nothing is
    // previewed.
    if (m_currentRow.isValid() && ShowSellerInfo) {
        const NaviMessageRow &r = m_messages->message(m_currentRow.row());
        ShowSellerInfo(r.displayId, r.name);
    } else if (ClearSellerInfo) {
        ClearSellerInfo();
    }
    m_widgets.TreeViewNavi->viewport()->update();
    if (ActionsChanged)
        ActionsChanged();
   
}

void NaviPanelController::LoginChanged()
{
    const QString login = m_session.CurrentLoginId();
    // The same login again keeps the tree and the list as they are.
    if (login == m_folders->loginId())
        return;
    m_folders->clear();
    m_messages->clear();
    m_refill.reset();
    m_currentRow = QPersistentModelIndex();
    ClearNaviPreview();
    // Default folders are ensured once per login per run. A failure is reported, and the login is
    // not recorded, so the next change to it tries again.
    if (!login.isEmpty() && !m_defaultsChecked.contains(login)) {
        try {
            TableNaviFolderMaster(login).EnsureDefaultFolders();
            m_defaultsChecked.insert(login);
        } catch (const std::exception &e) {
            m_shell.AddMessage(QString::fromUtf8(e.what()));
        }
    }
    // The tree is built only while the tab is shown; otherwise NaviTabShown builds it later.
    if (naviTabActive())
        BuildFolderTree();
    else
        updateStatus();
    if (ActionsChanged)
        ActionsChanged();
}

void NaviPanelController::BuildFolderTree()
{
    NaviFolderTreeView *tree = m_widgets.TreeViewNavi;
    const QString login = m_session.CurrentLoginId();
    // The list and the preview are emptied before loading, so nothing from the old tree stays
    // shown if the load fails.
    m_messages->clear();
    ClearNaviPreview();
    try {
       // A failed load leaves an empty tree and a shell message.
       m_folders->load(login);
    } catch (const std::exception &e) {
        m_folders->clear();
        m_shell.AddMessage(QStringLiteral("ナビのフォルダを読み込めませんでした：") + QString::fromUtf8(e.what()));
    }
    tree->expandAll();
    const QModelIndex first = m_folders->index(0, 0);
    if (first.isValid())
        tree->setCurrentIndex(first);   // fills the list
    else
        FillNaviList(QModelIndex());
}

void NaviPanelController::FillNaviList(const QModelIndex &folder)
{
    // A pending refill is dropped, so the old folder's saved keys are not used to select rows in
    // the new one.
    m_refill.reset();
    m_previewTimer->stop();
    m_currentRow = QPersistentModelIndex();
    const int state = m_folders->stateIndex(folder);
    // Folder state 1 gets the recipient caption instead of the writer caption.
    m_widgets.LabelNaviWriter->setText(state == 1 ? QStringLiteral("送信先：") : QStringLiteral("投稿者："));
    ClearNaviPreview();
    // The seller panel is cleared only while the navi tab is active.
    if (ClearSellerInfo && naviTabActive())
        ClearSellerInfo();
    try {
        if (folder.isValid()) {
            // A large folder is read on a list thread: the rest follows folderRead.
           m_messages->loadFolderSoon(m_folders->loginId(), m_folders->folderId(folder), state, m_sortColumn,
                                      m_sortDescending);
            return;
        }
        // An invalid folder empties the list and still goes on to naviListFilled for the status
        // and the actions.
        m_messages->clear();
    } catch (const std::exception &e) {
        m_messages->clear();
        m_shell.AddMessage(QStringLiteral("ナビのメッセージを読み込めませんでした：") + QString::fromUtf8(e.what()));
    }
    // Reached only for an invalid folder or a failed load; a started load returns above and
    // resumes in naviListFilled.
    naviListFilled();
}

void NaviPanelController::naviListFilled()
{
    // Every fill is sorted again with the stored column and direction.
    m_messages->sort(m_sortColumn, m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (m_refill) {
        // The same messages stay selected; the preview keeps what it shows.
        const Refill refill = *m_refill;
        m_refill.reset();
        QItemSelectionModel *selection = m_widgets.ListViewNavi->selectionModel();
        // Signals are blocked, so restoring the selection neither restarts the preview timer nor
        // clears m_currentRow.
        const QSignalBlocker quiet(selection);
        for (const NaviMessageKey &key : refill.selected) {
            // Messages are found again by auction id and number; any that left the folder are
            // skipped.
            const int row = m_messages->findMessage(key.aid, key.number);
            if (row >= 0)
                selection->select(m_look->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        const NaviMessageKey &currentKey = refill.current;
        // An empty aid means there was no current row before, so no row is made current.
        const int currentRow = currentKey.aid.isEmpty() ? -1 : m_messages->findMessage(currentKey.aid, currentKey.number);
        if (currentRow >= 0) {
            selection->setCurrentIndex(m_look->index(currentRow, 0), QItemSelectionModel::NoUpdate);
            // m_currentRow is set only when the current row is also selected, the same rule the
            // selection handler keeps.
            if (selection->isRowSelected(currentRow, QModelIndex()))
                m_currentRow = m_messages->index(currentRow, 0);
        }
        // Repainted by hand because the blocked selection model sent no change signals.
        m_widgets.ListViewNavi->viewport()->update();
    }
    updateStatus();
    if (ActionsChanged)
        ActionsChanged();
}

void NaviPanelController::RefillNaviList()
{
    // The folder comes from the list model's own folder id, not the tree's current index, so the
    // refill reloads what the list shows.
    const QModelIndex folder = m_folders->indexOfFolder(m_messages->folderId());
    if (!folder.isValid())
        return;
    const QModelIndex current = m_widgets.ListViewNavi->currentIndex();
    // Keys rather than row numbers are saved, because the reload can reorder rows or drop them.
    m_refill = Refill{keysOf(m_messages, selectedListRows()),
                      current.isValid() ? m_messages->message(current.row()).key() : NaviMessageKey()};
    try {
        // A large folder is read on a list thread; the selection comes back
        // when its rows are in.
        m_messages->loadFolderSoon(m_folders->loginId(), m_folders->folderId(folder), m_folders->stateIndex(folder),
                                   m_sortColumn, m_sortDescending);
        return;
    } catch (const std::exception &e) {
        m_messages->clear();
        m_shell.AddMessage(QStringLiteral("ナビのメッセージを読み込めませんでした：") + QString::fromUtf8(e.what()));
    }
    naviListFilled();
}

void NaviPanelController::SortNaviList(int column, bool descending)
{
    // A column out of range falls back to column 0.
    if (column < 0 || column >= m_messages->columnCount())
        column = 0;
    m_sortColumn = column;
    m_sortDescending = descending;
    m_widgets.ListViewNavi->header()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Sorting moves rows under the persistent current index; scrolling then brings the current row
    // back into view.
    m_messages->sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    const QModelIndex current = m_widgets.ListViewNavi->currentIndex();
    if (current.isValid())
        m_widgets.ListViewNavi->scrollTo(current);
}

void NaviPanelController::ClearNaviPreview()
{
    MainWidgets &w = m_widgets;
    for (QLineEdit *e : {w.EditNaviID, w.EditNaviWriter, w.EditNaviTitle, w.EditNaviSubject, w.EditNaviDate})
        e->clear();
    w.MemoNavi->clear();
}

void NaviPanelController::showPreview()
{
    if (!m_currentRow.isValid())
        return;
    const int row = m_currentRow.row();
    const NaviMessageRow r = m_messages->message(row);
    MainWidgets &w = m_widgets;
    const std::pair<QLineEdit *, QString> fields[] = {{w.EditNaviID, r.aid}, {w.EditNaviTitle, r.title},
                                                      {w.EditNaviWriter, r.displayId}, {w.EditNaviSubject, r.subject},
                                                      {w.EditNaviDate, r.writeDate}};
    // The cursor goes to position 0 so each edit shows the start of a long text.
    for (const auto &[edit, text] : fields) {
        edit->setText(text);
        edit->setCursorPosition(0);
    }
    w.MemoNavi->setPlainText(r.message);
    // A preview opens an unopened message only when the setting is on and exactly one row is
    // selected.
    if (m_settings.NaviMessageShowUnsealing && r.unopened() && selectedListRows().size() == 1)
        SetOpenedInContext(true);
    if (ShowSellerInfo)
        ShowSellerInfo(r.displayId, r.name);
}

void NaviPanelController::updateStatus()
{
    // Status slot 1 shows the list status only while the tab is active.
    if (naviTabActive())
        m_shell.SetStatusText(1, m_messages->statusText());
}

// ---- opening and un-opening ----------------------------------------------------------

void NaviPanelController::ActionNaviUnsealingExecute(bool opened)
{
    // With the confirmation setting on, answering no leaves the messages unchanged.
    if (m_settings.ConfirmationNaviUnsealing
        && !Ask(opened ? QStringLiteral("開封しますか？") : QStringLiteral("未開封にしますか？")))
        return;
    SetOpenedInContext(opened);
}

void NaviPanelController::SetOpenedInContext(bool opened)
{
    NaviMessageListModel *source = nullptr;
    QList<int> rows;
    // The rows come from the navi tab's list when it is active, otherwise from the active bid
    // frame's navi panel.
    if (naviTabActive()) {
        source = m_messages;
        rows = selectedListRows();
    } else if (TFrameBid *frame = ActiveFrame ? ActiveFrame() : nullptr) {
        source = frame->naviModel();
        rows = frame->selectedNaviRows();
    }
    if (!source || rows.isEmpty())
        return;
    // Keys are taken before setOpened so that afterOpenedChange can name the changed messages by
    // their position in rows.
    const QVector<NaviMessageKey> keys = keysOf(source, rows);
    const OpenedChange change = source->setOpened(rows, opened);
    afterOpenedChange(source, keys, change, opened);
}

void NaviPanelController::SetAllOpenedInPanel(bool opened)
{
    // Only a bid frame's panel is handled; on the navi tab this does nothing.
    TFrameBid *frame = !naviTabActive() && ActiveFrame ? ActiveFrame() : nullptr;
    if (!frame || frame->naviRowCount() == 0)
        return;
    if (m_settings.ConfirmationNaviUnsealing
        && !Ask(opened ? QStringLiteral("開封しますか？") : QStringLiteral("未開封にしますか？")))
        return;
    NaviMessageListModel *source = frame->naviModel();
    QList<int> rows;
    // Icon 0 is unopened and icon 1 opened, so opening picks unopened rows and un-opening picks
    // opened ones. Sent rows, with icons 2 and 3, are never picked.
    for (int row = 0; row < source->rowCount(); ++row)
        if (source->iconIndex(row) == (opened ? 0 : 1))
            rows.append(row);
    if (rows.isEmpty())
        return;
    const QVector<NaviMessageKey> keys = keysOf(source, rows);
    const OpenedChange change = source->setOpened(rows, opened);
    afterOpenedChange(source, keys, change, opened);
}

void NaviPanelController::afterOpenedChange(NaviMessageListModel *source, const QVector<NaviMessageKey> &keys,
                                            const OpenedChange &change, bool opened)
{
    // A failed store is reported when it has text, and nothing else is updated.
    if (!change.result.ok) {
        if (!change.result.message.isEmpty())
            m_shell.AddMessage(change.result.message);
        return;
    }
    if (change.changed.isEmpty())
        return;
    const QList<TFrameBid *> frames = Frames ? Frames() : QList<TFrameBid *>();
    // Each entry of change.changed is a position in keys, that is, in the rows passed to
    // setOpened.
    for (int k : change.changed) {
        const NaviMessageKey &key = keys.at(k);
        // The tab's list is updated when the change came from a frame. Frames showing the same
        // auction, compared without case, are updated unless they were the source.
        if (source != m_messages)
            m_messages->showOpened(key.aid, key.number, opened);
        for (TFrameBid *f : frames) {
            if (f->naviModel() != source && f->naviAid().compare(key.aid, Qt::CaseInsensitive) == 0)
                f->naviModel()->showOpened(key.aid, key.number, opened);
        }
    }
    // Only auctions touched by the change get their counts recomputed, and the tree counts follow.
    refreshAuctionCounts(change.perAuction.keys());
    m_folders->refreshCounts();
    updateStatus();
    if (ActionsChanged)
        ActionsChanged();
}

void NaviPanelController::refreshAuctionCounts(const QStringList &auctionIds)
{
    const QString login = m_session.CurrentLoginId();
    if (login.isEmpty() || auctionIds.isEmpty() || !Frames)
        return;
    QHash<QString, AuctionNaviCount> counts;
    try {
        // One query gives the counts for all the given auctions. An auction missing from the
        // result passes a default count to NaviCountText.
        counts = NaviMessageTable(login).AuctionCounts(auctionIds);
    } catch (const std::exception &e) {
        m_shell.AddMessage(QString::fromUtf8(e.what()));
        return;
    }
    for (TFrameBid *frame : Frames()) {
        BidListModel *list = frame->model();
        for (const QString &aid : auctionIds) {
            const QString text = NaviMessageTable::NaviCountText(counts.value(aid));
            // findRow resumes from the next row, so every bid row with that auction id is updated,
            // not only the first.
            for (int row = list->findRow(BidColumn::Aid, aid); row >= 0; row = list->findRow(BidColumn::Aid, aid, row + 1))
                list->setSubItem(row, BidColumn::NaviCount, text);
        }
    }
}

// ---- the message window -------------------------------------------------------------

void NaviPanelController::ActionNaviOpenMessageExecute()
{
    if (m_settings.ConfirmationNaviOpen && !Ask(QStringLiteral("メッセージを開きますか？")))
        return;
    if (naviTabActive()) {
        QTreeView *list = m_widgets.ListViewNavi;
        QModelIndex current = list->currentIndex();
        // When the current row is not selected, the first selected row by position is opened
        // instead.
        if (!current.isValid() || !list->selectionModel()->isRowSelected(current.row(), QModelIndex())) {
            const QList<int> rows = selectedListRows();
            if (rows.isEmpty())
                return;
            current = m_look->index(rows.first(), 0);
        }
        // Persistent, so the row is still found if marking it opened moves it.
        const QPersistentModelIndex row(m_messages->index(current.row(), 0));
        // Marking the message opened comes first, so the window gets the icon index after the
        // change.
        SetOpenedInContext(true);
        if (!row.isValid())
            return;
        const NaviMessageRow r = m_messages->message(row.row());
        openMessageWindow(r, m_messages->iconIndex(row.row()), r.displayId, r.name);
        return;
    }
    TFrameBid *frame = ActiveFrame ? ActiveFrame() : nullptr;
    if (!frame)
        return;
    const QList<int> rows = frame->selectedNaviRows();
    if (rows.isEmpty())
        return;
    const QModelIndex current = frame->naviListView()->currentIndex();
    // The same rule in a frame: the current row if it is selected, otherwise the first selected
    // row.
    const int row = current.isValid() && rows.contains(current.row()) ? current.row() : rows.first();
    SetOpenedInContext(true);
    NaviMessageRow r = frame->naviModel()->message(row);
    // The frame's item title replaces the row's own title.
    r.title = frame->naviTitle();
    openMessageWindow(r, frame->naviModel()->iconIndex(row), frame->naviSellerId(), frame->naviSellerName());
}

bool NaviPanelController::MessageForAnswer(NaviMessageWindowData *out) const
{
    // out must not be null; it is dereferenced without a check. When false is returned, only
    // loginId has been filled.
    NaviMessageWindowData &data = *out;
    data.loginId = m_session.CurrentLoginId();
    if (naviTabActive()) {
        QTreeView *list = m_widgets.ListViewNavi;
        int row = list->currentIndex().isValid() ? list->currentIndex().row() : -1;
        const QList<int> rows = selectedListRows();
        // The current row if it is selected, else the first selected; no selection leaves -1 and
        // returns false.
        if (!rows.contains(row))
            row = rows.isEmpty() ? -1 : rows.first();
        if (row < 0)
            return false;
        const NaviMessageRow r = m_messages->message(row);
        data.title = r.title;
        data.iconIndex = m_messages->iconIndex(row);
        data.auctionId = r.aid;
        data.sellerId = r.displayId;
        data.sellerName = r.name;
        data.message = r.message;
        data.number = r.number;
        return true;
    }
    TFrameBid *frame = ActiveFrame ? ActiveFrame() : nullptr;
    if (!frame)
        return false;
    const QList<int> rows = frame->selectedNaviRows();
    if (rows.isEmpty())
        return false;
    const QModelIndex current = frame->naviListView()->currentIndex();
    const int row = current.isValid() && rows.contains(current.row()) ? current.row() : rows.first();
    const NaviMessageRow r = frame->naviModel()->message(row);
    data.title = frame->naviTitle();
    data.iconIndex = frame->naviModel()->iconIndex(row);
    data.auctionId = r.aid;
    // In a frame the seller id is the row's writeId, while on the tab it is the displayed id.
    data.sellerId = r.writeId;
    data.sellerName = frame->naviSellerName();
    data.message = r.message;
    data.number = r.number;
    return true;
}

void NaviPanelController::openMessageWindow(const NaviMessageRow &row, int icon, const QString &sellerId,
                                            const QString &sellerName)
{
    NaviMessageWindowData data;
    data.loginId = m_session.CurrentLoginId();
    data.title = row.title;
    data.iconIndex = icon;
    data.auctionId = row.aid;
    data.sellerId = sellerId;
    data.sellerName = sellerName;
    data.message = row.message;
    data.number = row.number;
    // The font size is 9 without the NaviFontSize hook. Windows have no parent and are tracked
    // through QPointer.
    auto *window = new TFormNaviMessage(data, m_settings, NaviFontSize ? NaviFontSize() : 9);
    // Null pointers of closed windows are pruned before the new one is added, so the list does not
    // keep growing.
    m_windows.removeAll(QPointer<TFormNaviMessage>());
    m_windows.append(window);
    if (OpenReply) {
        // Both answers open the reply window in this window's place.
        for (QAction *answer : {window->ActionReply, window->ActionNaviWrite}) {
            answer->setEnabled(true);
            const bool reply = answer == window->ActionReply;
            // The window is the connection context, so the handler goes with it; reply tells the
            // two actions apart.
            connect(answer, &QAction::triggered, window, [this, window, reply] {
                OpenReply(window->data(), reply, window);
                window->close();
            });
        }
    }
    window->show();
    window->raise();
    window->activateWindow();
}

// ---- filing and deleting ---------------------------------------------------------------

void NaviPanelController::MoveMessagesToFolder(const QModelIndex &folder)
{
    const QList<int> rows = selectedListRows();
    // Checked again because this runs after the drag has ended, when the selection or the folder
    // can differ from the drop check.
    if (rows.isEmpty() || !m_folders->acceptsMessagesFrom(folder, m_messages->folderId()))
        return;
    const MoveChange change = m_messages->moveToFolder(rows, m_folders->folderId(folder));
    if (!change.result.ok) {
        if (!change.result.message.isEmpty())
            m_shell.AddMessage(change.result.message);
        return;
    }
    // The list goes on with the row that took the place of the moved ones.
    QTreeView *list = m_widgets.ListViewNavi;
    list->setFocus();
    // After the move the view's current index is whatever row now sits there. Selecting it
    // restarts the preview through the selection handler.
    const QModelIndex next = list->currentIndex();
    if (next.isValid()) {
        list->selectionModel()->select(next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        // With no row left, the preview is emptied.
        m_currentRow = QPersistentModelIndex();
        ClearNaviPreview();
    }
    m_folders->refreshCounts();
    updateStatus();
}

void NaviPanelController::ActionDeleteNaviExecute()
{
    TFrameBid *frame = !naviTabActive() && ActiveFrame ? ActiveFrame() : nullptr;
    const QString login = m_session.CurrentLoginId();
    // Only a bid frame showing an auction is handled; the navi tab and an empty panel do nothing.
    if (!frame || login.isEmpty() || frame->naviAid().isEmpty())
        return;
    const QString aid = frame->naviAid();
    const QString title = frame->naviTitle();
    int count = 0;
    try {
        // The count named in the question is read first; zero ends with a message instead of a
        // question.
        count = NaviMessageTable(login).AuctionCounts({aid}).value(aid).total;
    } catch (const std::exception &e) {
        m_shell.AddMessage(QString::fromUtf8(e.what()));
        return;
    }
    if (count == 0) {
        m_shell.AddMessage(QStringLiteral("商品「%1」（%2）の取引ナビメッセージはありません。").arg(title, aid));
        return;
    }
    // Nothing brings the messages back but downloading them again.
    if (!AskDefaultNo(QStringLiteral("商品「%1」（%2）の取引ナビメッセージ %3 件を削除しますか？").arg(title, aid).arg(count)))
        return;
    const StoreResult r = NaviMessageTable(login).DeleteAuctionMessages(aid);
    if (!r.ok) {
        m_shell.AddMessage(r.message);
        return;
    }
    // Each bid row of the auction loses its count, and a frame showing that auction has its panel
    // cleared.
    for (TFrameBid *f : Frames()) {
        BidListModel *list = f->model();
        for (int row = list->findRow(BidColumn::Aid, aid); row >= 0; row = list->findRow(BidColumn::Aid, aid, row + 1))
            list->setSubItem(row, BidColumn::NaviCount, QString());
        if (f->naviAid() == aid)
            f->ClearNaviPanel();
    }
    // A non-empty list on the tab is reloaded, since it may have held the deleted messages.
    if (m_messages->rowCount() > 0)
        RefillNaviList();
    m_folders->refreshCounts();
    if (ActionsChanged)
        ActionsChanged();
}

void NaviPanelController::MessagesStored(const QStringList &auctionIds)
{
    if (auctionIds.isEmpty())
        return;
    m_folders->refreshCounts();
    // Downloads file their messages in the two top-level folders.
    if (m_messages->folderId() == ReceivedRoot || m_messages->folderId() == SentRoot)
        RefillNaviList();
    // Frames showing one of the stored auctions, compared without case, reload their panels.
    if (Frames) {
        for (TFrameBid *f : Frames())
            if (!f->naviAid().isEmpty() && auctionIds.contains(f->naviAid(), Qt::CaseInsensitive))
                f->RefreshNaviList();
    }
}

// ---- wiring -----------------------------------------------------------------------------

void NaviPanelController::listOperation(int operation)
{
    // The same codes as the double-click and Enter settings.
    if (operation == 0)
        SetOpenedInContext(true);
    else if (operation == 1)
        ActionNaviOpenMessageExecute();
}

void NaviPanelController::panelOperation(TFrameBid *frame, int operation)
{
    // Requests from any frame but the active one are ignored, because the operations act on the
    // active frame.
    if (!ActiveFrame || frame != ActiveFrame())
        return;
    listOperation(operation);
}

void NaviPanelController::ConnectFrame(TFrameBid *frame)
{
    connect(frame, &TFrameBid::naviOperationRequested, this,
            [this, frame](int operation) { panelOperation(frame, operation); });
}

void NaviPanelController::FillRuleContext(ActionRules::Context &c) const
{
    // Page tag -1 is the navi tab; there, selected rows never count as received.
    if (c.pageTag == -1) {
        const QModelIndex folder = currentFolder();
        c.naviFolderState = m_folders->stateIndex(folder);
        // No current folder counts as top level.
        c.naviFolderTopLevel = !folder.isValid() || TableNaviFolderMaster::IsTopLevel(m_folders->folderId(folder));
        c.naviSelected = int(selectedListRows().size());
        c.naviSelectedReceived = false;
        return;
    }
    TFrameBid *frame = ActiveFrame ? ActiveFrame() : nullptr;
    if (!frame)
        return;
    const QList<int> rows = frame->selectedNaviRows();
    c.naviPanelVisible = frame->naviPanelVisible();
    // The panel shows an auction only when it is visible and holds an auction id.
    c.naviPanelShowsAuction = c.naviPanelVisible && !frame->naviAid().isEmpty();
    c.naviSelected = int(rows.size());
    // Received is reported only for a single selected row.
    c.naviSelectedReceived = rows.size() == 1 && frame->naviModel()->message(rows.first()).received;
}
