/*
 * Runs a dialog that edits two icon lists, one per tab (BidPage and NaviTemplatePage); each row
 * holds a label, the number of records using the icon and the file's full path. The rows are read
 * from the ini settings on construction, with use counts from IconUseTable, and each page's stored
 * paths and counts at opening are kept in m_atOpening. Files come in through the open dialog or by
 * dropping them on a list; labels are edited in place, and rows are deleted and reordered with the
 * toolbar or keys. Nothing is written until accept, which compares each list with the snapshot,
 * clears the uses of removed icons that had uses, and saves both lists in one UserWrite step.
 */
#include "ui/windows/FormIconRegist.h"

#include "core/Constants.h"
#include "core/UserIcon.h"
#include "storage/IconUseTable.h"
#include "storage/IniFile.h"
#include "storage/Settings.h"
#include "core/ThemeIcon.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The full path is kept in this role on column 0; the duplicate check and accept read it here, not
// from the displayed text.
enum ItemRole { FullPathRole = Qt::UserRole + 1 };

QString kindOf(int page)
{
    // Any page other than BidPage maps to the navi template kind, and the same holds in useKindOf.
    return QString::fromLatin1(page == TFormIconRegist::BidPage ? Tessaly::IconKindBid
                                                               : Tessaly::IconKindNaviTemplate);
}

IconUseTable::Kind useKindOf(int page)
{
    return page == TFormIconRegist::BidPage ? IconUseTable::Kind::BidRows : IconUseTable::Kind::NaviTemplates;
}

// The header is not clickable, so the row order on screen is always the order that accept saves.
// The list only accepts drops; the drops themselves are handled in the dialog's eventFilter on the
// viewport.
QTreeWidget *newList(QWidget *parent, const char *name)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("アイコン/ラベル"), QStringLiteral("使用数"), QStringLiteral("ファイルパス")});
    list->setColumnWidth(0, 150);
    list->setColumnWidth(1, 60);
    list->setColumnWidth(2, 300);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts only from the edit key or from editItem, so clicks on a row do not open the
    // label editor.
    list->setEditTriggers(QAbstractItemView::EditKeyPressed);
    list->setIconSize(QSize(16, 16));
    list->header()->setSectionsClickable(false);
    list->setAcceptDrops(true);
    list->viewport()->setAcceptDrops(true);
    list->setDragDropMode(QAbstractItemView::DropOnly);
    return list;
}

} // namespace

TFormIconRegist::TFormIconRegist(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormIconRegist"));
    setWindowTitle(QStringLiteral("落札リスト　アイコン登録"));
    auto *layout = new QVBoxLayout(this);

    ActionFileOpen = new QAction(QStringLiteral("アイコン選択(&O)"), this);
    ActionFileOpen->setToolTip(QStringLiteral("アイコン選択"));
    ActionLabelEdit = new QAction(QStringLiteral("ラベル編集"), this);
    ActionLabelEdit->setShortcut(QKeySequence(Qt::Key_F2));
    ActionLabelEdit->setToolTip(QStringLiteral("ラベル編集"));
    ActionItemDelete = new QAction(QStringLiteral("削除(&D)"), this);
    ActionItemDelete->setToolTip(QStringLiteral("削除"));
    ActionItemDown = new QAction(QStringLiteral("下に移動"), this);
    ActionItemDown->setToolTip(QStringLiteral("下に移動"));
    ActionItemUp = new QAction(QStringLiteral("上に移動"), this);
    ActionItemUp->setToolTip(QStringLiteral("上に移動"));
    ActionFileOpen->setIcon(ThemeIcon::Named(QStringLiteral("document-open")));
    ActionLabelEdit->setIcon(ThemeIcon::Named(QStringLiteral("edit-rename")));
    ActionItemDelete->setIcon(ThemeIcon::Named(QStringLiteral("edit-delete")));
    ActionItemDown->setIcon(ThemeIcon::Named(QStringLiteral("go-down")));
    ActionItemUp->setIcon(ThemeIcon::Named(QStringLiteral("go-up")));

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addAction(ActionFileOpen);
    bar->addAction(ActionLabelEdit);
    bar->addSeparator();
    bar->addAction(ActionItemDelete);
    bar->addSeparator();
    bar->addAction(ActionItemDown);
    bar->addAction(ActionItemUp);
    layout->addWidget(bar);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    ListViewBid = newList(PageControl, "ListViewBid");
    ListViewNaviTemplate = newList(PageControl, "ListViewNaviTemplate");
    PageControl->addTab(ListViewBid, QStringLiteral("落札リスト"));
    PageControl->addTab(ListViewNaviTemplate, QStringLiteral("取引ナビテンプレート"));
    layout->addWidget(PageControl, 1);
    // The filter on each list catches the Delete key, and the filter on each viewport handles
    // dragging and dropping files.
    for (QTreeWidget *list : {ListViewBid, ListViewNaviTemplate}) {
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
    }

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(600, 400);

    // A used icon is deleted only on an explicit Yes; No is the default button.
    AskDeleteUsed = [this](const QString &question) {
        return QMessageBox::question(this, QStringLiteral("削除確認"), question, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No)
            == QMessageBox::Yes;
    };
    ShowRefusal = [this](const QString &text) {
        QMessageBox::warning(this, QStringLiteral("アイコン登録"), text);
    };
    ShowFailure = [this](const QString &text) {
        QMessageBox::critical(this, QStringLiteral("アイコン登録"), text);
    };

    connect(ActionFileOpen, &QAction::triggered, this, [this] {
        const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("アイコン選択"), QString(),
                                                                UserIconFileFilter());
        // Each chosen file goes through AddIconFile one by one: duplicates are skipped silently,
        // and each non-picture gets its own refusal message.
        for (const QString &file : files)
            AddIconFile(file);
    });
    connect(ActionLabelEdit, &QAction::triggered, this, [this] {
        // Only the label in column 0 is edited, and only for the current row of the visible tab.
        if (QTreeWidgetItem *item = activeList()->currentItem()) {
            activeList()->setFocus();
            activeList()->editItem(item, 0);
        }
    });
    connect(ActionItemDelete, &QAction::triggered, this, &TFormIconRegist::DeleteSelected);
    connect(ActionItemUp, &QAction::triggered, this, [this] { MoveSelected(-1); });
    connect(ActionItemDown, &QAction::triggered, this, [this] { MoveSelected(1); });

    // Both pages are loaded up front, so accept can compare both against their snapshots even if a
    // tab was never opened.
    loadPage(BidPage, kindOf(BidPage));
    loadPage(NaviTemplatePage, kindOf(NaviTemplatePage));
    PageControl->setCurrentIndex(BidPage);
}

QTreeWidget *TFormIconRegist::activeList() const
{
    // Any tab index other than NaviTemplatePage gives the bid list.
    return PageControl->currentIndex() == NaviTemplatePage ? ListViewNaviTemplate : ListViewBid;
}

QTreeWidgetItem *TFormIconRegist::appendItem(QTreeWidget *list, const QString &label, int useCount,
                                             const QString &fullPath)
{
    auto *item = new QTreeWidgetItem(list);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setText(0, label);
    item->setText(1, QString::number(useCount));
    item->setText(2, fullPath);
    item->setData(0, FullPathRole, fullPath);
    // A file that is missing or no longer a picture keeps its place, without a picture.
    item->setIcon(0, LoadUserIcon(fullPath));
    return item;
}

void TFormIconRegist::loadPage(Page page, const QString &kind)
{
    QTreeWidget *list = page == BidPage ? ListViewBid : ListViewNaviTemplate;
    const IniFile ini;
    // Use counts and the snapshot both use the stored form of the path, the same form accept
    // compares against; the row itself keeps the path as read.
    for (const Settings::IconEntry &entry : Settings::ReadIconList(ini, kind)) {
        const QString stored = Settings::ToStoredIconPath(entry.path);
        const int uses = IconUseTable::UseCount(useKindOf(page), stored);
        appendItem(list, entry.label, uses, entry.path);
        m_atOpening[page].append({stored, uses});
    }
}

bool TFormIconRegist::AddIconFile(const QString &path, bool quiet)
{
    QTreeWidget *list = activeList();
    // The path is made absolute first, so two spellings of the same relative path count as one
    // file.
    const QString full = QFileInfo(path).absoluteFilePath();
    // The comparison is an exact string match against the full path of every row on the active
    // page only.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->data(0, FullPathRole).toString() == full)
            return false;   // listed once only
    }
    QString error;
    // A file that does not load as a picture is refused; quiet suppresses the message, and the
    // return value tells the caller either way.
    if (LoadUserIcon(full, &error).isNull()) {
        if (!quiet && ShowRefusal)
            ShowRefusal(error);
        return false;
    }
    // A new row starts with an empty label and a use count of 0, and becomes current so it can be
    // labelled at once.
    list->setCurrentItem(appendItem(list, QString(), 0, full));
    list->setFocus();
    return true;
}

void TFormIconRegist::DeleteSelected()
{
    QTreeWidget *list = activeList();
    QTreeWidgetItem *item = list->currentItem();
    if (!item)
        return;
    // A use count shown as "0" deletes at once. Any other count needs a Yes from AskDeleteUsed,
    // and with no AskDeleteUsed set a used row is never deleted.
    if (item->text(1) != QStringLiteral("0")
        && !(AskDeleteUsed
             && AskDeleteUsed(QStringLiteral("使用されているアイコンを削除しますか？\n\r削除するとアイコンが解除されます。"))))
        return;
    // Deleting a QTreeWidgetItem also removes it from its tree.
    delete item;
}

void TFormIconRegist::MoveSelected(int step)
{
    QTreeWidget *list = activeList();
    QTreeWidgetItem *item = list->currentItem();
    if (!item)
        return;
    const int from = list->indexOfTopLevelItem(item);
    const int to = from + step;
    // With four rows, moving row 3 down gives 4 and returns; moving row 0 up gives -1 and returns.
    if (to < 0 || to >= list->topLevelItemCount())
        return;
    // The same item object is taken and reinserted, so its label, icon and full path travel with
    // it.
    list->takeTopLevelItem(from);
    list->insertTopLevelItem(to, item);
    list->setCurrentItem(item);
}

void TFormIconRegist::accept()
{
    // lists is indexed by page, so BidPage and NaviTemplatePage must be 0 and 1.
    QVector<Settings::IconEntry> lists[2];
    for (int page : {BidPage, NaviTemplatePage}) {
        QTreeWidget *list = page == BidPage ? ListViewBid : ListViewNaviTemplate;
        QSet<QString> kept;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list->topLevelItem(i);
            const QString full = item->data(0, FullPathRole).toString();
            lists[page].append({item->text(0), full});
            kept.insert(Settings::ToStoredIconPath(full));
        }
        // m_removed is rebuilt on each call, so an accept retried after a failure starts from the
        // current lists. Example: at opening A had 3 uses and B had 0; if both are deleted, only A
        // is added, since B has no uses to clear.
        m_removed[page].clear();
        for (const OpeningEntry &e : m_atOpening[page]) {
            if (!kept.contains(e.storedPath) && e.useCount > 0)
                m_removed[page] << e.storedPath;
        }
    }
    // The records and the lists in one step.
    const StoreResult stored = UserWrite::RunWithSettings([&](StoreResult &r) {
        // The uses of removed icons are cleared and the two lists saved inside the same
        // RunWithSettings call; its result decides whether the dialog closes.
        r.rows = IconUseTable::ClearUses(m_removed[BidPage], m_removed[NaviTemplatePage]);
        IniFile ini;
        Settings::SaveIconLists(ini, lists[BidPage], lists[NaviTemplatePage]);
        return QString();
    });
    if (!stored.ok) {
        if (ShowFailure)
            ShowFailure(QStringLiteral("アイコンの登録を保存できませんでした。\n") + stored.message);
        // After a failure the dialog stays open with its edits, so the user can retry or cancel.
        return;
    }
    QDialog::accept();
}

void TFormIconRegist::keyPressEvent(QKeyEvent *event)
{
    // Enter that ends the editing of a label does not close the dialog.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget *focus = QApplication::focusWidget();
    // During in-place editing the focus sits on the label editor, a descendant of a list but not
    // the list itself; Enter there is consumed here instead of reaching QDialog::keyPressEvent.
    if (enter && focus && (ListViewBid->isAncestorOf(focus) || ListViewNaviTemplate->isAncestorOf(focus))
        && focus != ListViewBid && focus != ListViewNaviTemplate) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFormIconRegist::eventFilter(QObject *watched, QEvent *event)
{
    const bool onList = watched == ListViewBid || watched == ListViewNaviTemplate;
    const bool onViewport = watched == ListViewBid->viewport() || watched == ListViewNaviTemplate->viewport();
    // While a label is edited the keys go to its editor, not to the list.
    if (onList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Delete on a list runs the same path as the toolbar action, including the confirmation
        // for used icons.
        if (key == Qt::Key_Delete) {
            DeleteSelected();
            return true;
        }
    }
    // Drags that carry URLs are accepted on enter and on move; any other drag falls through to the
    // default handling.
    if (onViewport && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        auto *drag = static_cast<QDropEvent *>(event);
        if (drag->mimeData()->hasUrls()) {
            drag->acceptProposedAction();
            return true;
        }
    }
    if (onViewport && event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        // The dialog is brought to the front, since files are usually dropped from another window.
        activateWindow();
        // Dropped files that are not pictures are passed over without a word.
        for (const QUrl &url : drop->mimeData()->urls()) {
            // URLs that are not local files are skipped, and quiet suppresses the refusal message
            // for each file.
            if (url.isLocalFile())
                AddIconFile(url.toLocalFile(), true);
        }
        drop->acceptProposedAction();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
