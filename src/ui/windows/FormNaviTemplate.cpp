/*
 * Builds and drives the navi template editor window: a QTreeView over a TreeViewNaviTemplate
 * model, an editor panel with subject radio buttons and the memo from the TemplateEditorWindow
 * base, and a keyword tree whose items insert placeholders into the memo. Saving, folder creation,
 * deletion, renaming, icon changes and drag moves all go through the model. The window keeps
 * m_current, the name of the template last saved, in step with renames and deletions. FormShow
 * must run before the tree holds anything: it loads the icons, fills the icon menu, builds the
 * model and reopens the folders recorded as expanded. updateTreeActions runs after each selection
 * change, so Delete, Rename and the icon submenu match the selected node.
 */
#include "ui/windows/FormNaviTemplate.h"

#include "core/Constants.h"
#include "storage/IniFile.h"
#include "storage/NaviTemplateTable.h"
#include "templates/TemplateImages.h"
#include "templates/TemplateInputCheck.h"
#include "templates/TreeViewNaviTemplate.h"
#include "ui/windows/TemplateEditorParts.h"

#include <QAction>
#include <QButtonGroup>
#include <QDragMoveEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Used both to show the refusal in the status panel and to recognise it there, so eventFilter
// clears only this text and leaves any other status alone.
const QString kFolderIntoItself = QStringLiteral("フォルダをそのフォルダ自身の中や、その中のフォルダへは移動できません。");

// True when `index` is `folder` or lies inside it.
bool isInside(const QModelIndex &index, const QModelIndex &folder)
{
    // Walks from the index up through its parents. For a template inside folder B inside folder A,
    // checked against A, the loop visits the template, then B, then A, and returns true.
    for (QModelIndex i = index; i.isValid(); i = i.parent()) {
        if (i == folder)
            return true;
    }
    return false;
}

} // namespace

TFormNaviTemplate::TFormNaviTemplate(QWidget *parent)
    : TemplateEditorWindow(QString::fromLatin1(Tessaly::SectionNaviTemplateWindow),
                           QStringLiteral("ナビフォントサイズ(&F)"), QStringLiteral("名前の変更(&M)"), parent)
{
    setObjectName(QStringLiteral("FormNaviTemplate"));
    setWindowTitle(QStringLiteral("ナビテンプレート作成"));
    buildTree();
    SplitterMain->addWidget(TreeViewNaviTemplateList);
    SplitterMain->addWidget(buildEditor());
    SplitterMain->addWidget(buildKeywordPanel());
    // Only the editor at index 1 grows when the window widens; the tree and the keyword panel keep
    // their widths.
    SplitterMain->setStretchFactor(1, 1);
    FinishWindow();
    // Runs after FinishWindow and hooks in ActionDelete and ActionRename, which this class uses
    // from the base window and does not create.
    buildTreeMenu();
    // Needs MenuIcon from buildTreeMenu, so it must come after it. With nothing selected, it
    // starts Delete, Rename and the icon menu disabled.
    updateTreeActions();
}

void TFormNaviTemplate::buildTree()
{
    TemplateModel = new TreeViewNaviTemplate(this);
    auto *tree = TreeViewNaviTemplateList = new QTreeView(this);
    tree->setObjectName(QStringLiteral("TreeViewNaviTemplateList"));
    tree->setToolTip(QStringLiteral("取引ナビテンプレート"));
    tree->setModel(TemplateModel);
    // Single selection lets selectedNode treat the first selected row as the one node. Editing is
    // off, so renaming goes only through ActionRenameExecute.
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->setDropIndicatorShown(true);
    tree->setDragDropMode(QAbstractItemView::DragDrop);
    // Drops move items inside the model. A move the model refuses comes back through MoveRefused,
    // connected below, and shows as an error box.
    tree->setDefaultDropAction(Qt::MoveAction);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(TreeViewNaviTemplate::NameColumn, QHeaderView::Stretch);
    tree->header()->setSectionResizeMode(TreeViewNaviTemplate::IconColumn, QHeaderView::ResizeToContents);
    // The filter on the viewport lets eventFilter see the drag-move events over the items.
    tree->viewport()->installEventFilter(this);

    connect(tree, &QTreeView::doubleClicked, this, &TFormNaviTemplate::LoadTemplate);
    connect(tree, &QWidget::customContextMenuRequested, this, &TFormNaviTemplate::showTreeContextMenu);
    // Keeps the enabled state of the tree actions in step with whatever is selected.
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateTreeActions(); });
    // The tree remembers which folders are open.
    connect(tree, &QTreeView::expanded, this, [this](const QModelIndex &i) { TemplateModel->SetExpanded(i, true); });
    connect(tree, &QTreeView::collapsed, this, [this](const QModelIndex &i) { TemplateModel->SetExpanded(i, false); });
    connect(TemplateModel, &TreeViewNaviTemplate::MoveRefused, this,
            [this](const QString &message) { ShowError(QStringLiteral("移動できません"), message); });
}

QWidget *TFormNaviTemplate::buildEditor()
{
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 0, 4, 0);
    QToolBar *toolBar = AddEditorHead(panel, layout);
    ToolButtonNaviFontSize = new QToolButton(toolBar);
    ToolButtonNaviFontSize->setText(QStringLiteral("ナビフォントサイズ"));
    ToolButtonNaviFontSize->setPopupMode(QToolButton::InstantPopup);
    auto *fontMenu = new QMenu(ToolButtonNaviFontSize);
    // Each size picked in the menu is passed to SetMemoFontSize.
    TemplateEditorParts::FillFontSizeMenu(fontMenu, [this](int size) { SetMemoFontSize(size); });
    ToolButtonNaviFontSize->setMenu(fontMenu);
    toolBar->addWidget(ToolButtonNaviFontSize);

    auto *subjects = new QGroupBox(QStringLiteral("件名"), panel);
    auto *subjectLayout = new QVBoxLayout(subjects);
    GroupSubject = new QButtonGroup(this);
    // Button ids 1 to 4 equal the subject codes, so checkedId() gives the subject directly, or -1
    // when no button is checked.
    for (int i = 0; i < 4; ++i) {
        RadioButtonSubjects[i] = new QRadioButton(NaviTemplateTable::SubjectText(i + 1), subjects);
        GroupSubject->addButton(RadioButtonSubjects[i], i + 1);
        subjectLayout->addWidget(RadioButtonSubjects[i]);
    }
    layout->addWidget(subjects);
    AddMemo(panel, layout);
    return panel;
}

QWidget *TFormNaviTemplate::buildKeywordPanel()
{
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral(" キーワード"), panel));
    TreeViewKeyword = new QTreeWidget(panel);
    TreeViewKeyword->setObjectName(QStringLiteral("TreeViewKeyword"));
    TreeViewKeyword->setToolTip(QStringLiteral("キーワード"));
    TreeViewKeyword->setHeaderHidden(true);
    // Double-click is reserved for inserting a placeholder, so it does not also fold or unfold a
    // branch.
    TreeViewKeyword->setExpandsOnDoubleClick(false);
    TemplateEditorParts::FillKeywordTree(TreeViewKeyword);
    connect(TreeViewKeyword, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { InsertPlaceholder(TemplateEditorParts::PlaceholderOf(item)); });
    layout->addWidget(TreeViewKeyword, 1);
    return panel;
}

void TFormNaviTemplate::buildTreeMenu()
{
    ActionNewFolder = new QAction(QStringLiteral("フォルダ新規作成(&F)"), this);
    connect(ActionNewFolder, &QAction::triggered, this, &TFormNaviTemplate::ActionNewFolderExecute);
    TreeViewNaviTemplateList->addAction(ActionDelete);

    PopupMenuTree = new QMenu(this);
    PopupMenuTree->addAction(ActionNewFolder);
    PopupMenuTree->addAction(ActionDelete);
    PopupMenuTree->addAction(ActionRename);
    MenuIcon = PopupMenuTree->addMenu(QStringLiteral("アイコン"));
}

void TFormNaviTemplate::buildIconMenu()
{
    // Cleared first so that a repeated FormShow does not pile up duplicate entries.
    MenuIcon->clear();
    QAction *def = MenuIcon->addAction(TemplateImages::Template(), QStringLiteral("デフォルト(&A)"));
    // The default entry passes an empty path to SetIconOfSelected.
    connect(def, &QAction::triggered, this, [this] { SetIconOfSelected(QString()); });
    for (const auto &choice : TemplateModel->IconChoices()) {
        QAction *a = MenuIcon->addAction(choice.icon, choice.label);
        // Each action captures its own copy of the path for its lambda.
        const QString path = choice.storedPath;
        connect(a, &QAction::triggered, this, [this, path] { SetIconOfSelected(path); });
    }
}

// ---------------------------------------------------------------------------
// Show and close

void TFormNaviTemplate::FormShow(IniFile &ini)
{
    TemplateEditorWindow::FormShow(ini);
    const int keywordWidth = ini.ReadInteger(m_section, QStringLiteral("TreeViewKeywordWidht"), 185);
    QList<int> sizes = SplitterMain->sizes();
    // Takes the keyword width out of the editor's share and keeps the editor at least 100 wide:
    // sizes {200, 600, 0} with width 185 become {200, 415, 185}. Index 2 is the keyword panel,
    // added third in the constructor.
    sizes[1] = qMax(100, sizes[1] - keywordWidth);
    sizes[2] = keywordWidth;
    SplitterMain->setSizes(sizes);

    // Order matters here. The icons load before buildIconMenu asks for IconChoices, and Build
    // comes before ExpandedFolders, whose indexes must point into the freshly built model.
    TemplateModel->LoadIcons(ini);
    buildIconMenu();
    TemplateModel->Build();
    for (const QModelIndex &i : TemplateModel->ExpandedFolders())
        TreeViewNaviTemplateList->expand(i);
    TreeViewKeyword->expandAll();
    TreeViewKeyword->scrollToTop();
    updateTreeActions();
}

void TFormNaviTemplate::FormClose(IniFile &ini)
{
    TemplateEditorWindow::FormClose(ini);
    // value(2) yields 0 instead of failing if the splitter holds fewer widgets.
    ini.WriteInteger(m_section, QStringLiteral("TreeViewKeywordWidht"), SplitterMain->sizes().value(2));
}

// ---------------------------------------------------------------------------
// Editing

void TFormNaviTemplate::setSubject(int subject)
{
    // An exclusive group will not let its checked button be unchecked, so exclusivity is dropped
    // while the states are set. Subject 0, or any value outside 1 to 4, leaves all four buttons
    // unchecked.
    GroupSubject->setExclusive(false);
    for (int i = 0; i < 4; ++i)
        RadioButtonSubjects[i]->setChecked(subject == i + 1);
    GroupSubject->setExclusive(true);
}

// Resets every editor field, the tree selection and the status, and forgets m_current, so the next
// save creates a new template.
void TFormNaviTemplate::ActionNewExecute()
{
    EditSaveName->clear();
    setSubject(0);
    SetFlags({});
    MemoMessage->clear();
    TreeViewNaviTemplateList->selectionModel()->clear();
    SetStatus(QString());
    m_current.clear();
}

void TFormNaviTemplate::LoadTemplate(const QModelIndex &index)
{
    NaviTemplateRow row;
    // Folders, invalid indexes and ids no longer found in the table leave the editor as it is.
    if (!index.isValid() || TreeViewNaviTemplate::IsFolder(index)
        || !NaviTemplateTable().FindById(TreeViewNaviTemplate::IdOf(index), &row))
        return;
    setSubject(row.subject);
    ShowTemplate(row.saveName, row.message, row.flags);
}

void TFormNaviTemplate::ActionSaveExecute()
{
    const QString name = EditSaveName->text();
    NaviTemplateContent content;
    // Gives -1 when no subject is checked; the input check below receives that value unchanged.
    content.subject = GroupSubject->checkedId();
    content.message = TemplateEditorParts::ToStoredText(MemoMessage->toPlainText());
    content.flags = Flags();
    // A nonempty problem text stops the save and is shown in the status panel.
    const QString problem = TemplateInputCheck::NaviTemplateProblem(name, content.subject, content.message);
    if (!problem.isEmpty()) {
        SetStatus(problem);
        return;
    }
    // The model derives the target folder from the selected node, which is an invalid index when
    // nothing is selected.
    const QModelIndex folder = TemplateModel->TargetFolder(selectedNode());
    QModelIndex at;
    QString error;
    switch (TemplateModel->SaveTemplate(folder, name, content, &at, &error)) {
    case NaviTemplateTable::SaveResult::Refused:
        SetStatus(error);
        return;
    case NaviTemplateTable::SaveResult::Added:
        // Opens the parent folder so that the new item is visible before it is selected.
        if (folder.isValid())
            TreeViewNaviTemplateList->expand(folder);
        selectNode(at);
        SetStatus(QStringLiteral("保存しました"));
        break;
    case NaviTemplateTable::SaveResult::Overwritten:
        SetStatus(at.data().toString() + QStringLiteral("を上書き保存しました"));
        break;
    }
    // Tracks the name as the tree shows it when the model reports a position, and the typed name
    // otherwise.
    m_current = at.isValid() ? at.data().toString() : name;
}

void TFormNaviTemplate::ActionNewFolderExecute()
{
    QString name;
    if (!AskText(QStringLiteral("フォルダ名を入力してください"), QStringLiteral("フォルダ名"),
                 QStringLiteral("新しいフォルダ"), &name))
        return;
    const QModelIndex folder = TemplateModel->TargetFolder(selectedNode());
    QString error;
    const QModelIndex created = TemplateModel->AddFolder(folder, name, &error);
    // An invalid index means the model refused; its error text comes before the abort message.
    if (!created.isValid()) {
        ShowError(QStringLiteral("中止"), error + QStringLiteral("フォルダの作成を中止します。"));
        return;
    }
    if (folder.isValid())
        TreeViewNaviTemplateList->expand(folder);
    selectNode(created);
}

void TFormNaviTemplate::ActionDeleteExecute()
{
    const QModelIndex node = selectedNode();
    if (!node.isValid())
        return;
    const bool folder = TreeViewNaviTemplate::IsFolder(node);
    if (!AskConfirm(folder ? QStringLiteral("フォルダ削除の確認") : QStringLiteral("テンプレート削除の確認"),
                    QStringLiteral("削除しますか？")))
        return;
    TemplateModel->Remove(node);
    // Removing a folder can take the saved template with it, so m_current is kept only while a
    // template by that name still exists. Only existence matters, so no row is read back.
    if (!m_current.isEmpty() && !NaviTemplateTable().FindByName(m_current, nullptr))
        m_current.clear();
    updateTreeActions();
}

void TFormNaviTemplate::ActionRenameExecute()
{
    const QModelIndex node = selectedNode();
    if (!node.isValid())
        return;
    const QString old = node.data().toString();
    QString name;
    if (!AskNewName(old, &name))
        return;
    QString error;
    if (!TemplateModel->Rename(node, name, &error)) {
        ShowError(QStringLiteral("中止"), error + QStringLiteral("名前の変更を中止します。"));
        return;
    }
    // Only renaming the saved template updates the name field, so a later save writes under the
    // new name.
    if (!TreeViewNaviTemplate::IsFolder(node) && old == m_current) {
        EditSaveName->setText(name);
        m_current = name;
    }
    SetStatus(QString());
}

void TFormNaviTemplate::SetIconOfSelected(const QString &storedPath)
{
    const QModelIndex node = selectedNode();
    // Icons apply only to templates; this matches the icon menu being disabled for folders.
    if (node.isValid() && !TreeViewNaviTemplate::IsFolder(node))
        TemplateModel->SetIcon(node, storedPath);
}

void TFormNaviTemplate::InsertPlaceholder(const QString &placeholder)
{
    // An empty placeholder inserts nothing and leaves the focus where it is.
    if (placeholder.isEmpty())
        return;
    MemoMessage->insertPlainText(placeholder);
    MemoMessage->setFocus();
}

// ---------------------------------------------------------------------------
// Tree

QModelIndex TFormNaviTemplate::selectedNode() const
{
    const QModelIndexList rows =
        TreeViewNaviTemplateList->selectionModel()->selectedRows(TreeViewNaviTemplate::NameColumn);
    // Returns the name-column index of the single selected row, or an invalid index when nothing
    // is selected.
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

void TFormNaviTemplate::selectNode(const QModelIndex &index)
{
    TreeViewNaviTemplateList->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    TreeViewNaviTemplateList->scrollTo(index);
    updateTreeActions();
}

void TFormNaviTemplate::updateTreeActions()
{
    const QModelIndex node = selectedNode();
    ActionDelete->setEnabled(node.isValid());
    ActionRename->setEnabled(node.isValid());
    MenuIcon->setEnabled(node.isValid() && !TreeViewNaviTemplate::IsFolder(node));
}

void TFormNaviTemplate::showTreeContextMenu(const QPoint &pos)
{
    const QModelIndex at = TreeViewNaviTemplateList->indexAt(pos);
    // A right-click on the icon column gives a column-1 index, so it is moved to the name column
    // before selecting. A click on empty space keeps the current selection.
    if (at.isValid())
        selectNode(at.siblingAtColumn(TreeViewNaviTemplate::NameColumn));
    updateTreeActions();
    PopupMenuTree->popup(TreeViewNaviTemplateList->viewport()->mapToGlobal(pos));
}

bool TFormNaviTemplate::eventFilter(QObject *watched, QEvent *event)
{
    // Hovering a dragged folder over itself or a folder inside it says why
    // it cannot be dropped there.
    if (watched == TreeViewNaviTemplateList->viewport() && event->type() == QEvent::DragMove) {
        auto *e = static_cast<QDragMoveEvent *>(event);
        // With single selection, the item being dragged is the selected one.
        const QModelIndex dragged = selectedNode();
        const QModelIndex over = TreeViewNaviTemplateList->indexAt(e->position().toPoint());
        if (TreeViewNaviTemplate::IsFolder(dragged) && over.isValid()
            && isInside(over.siblingAtColumn(TreeViewNaviTemplate::NameColumn), dragged))
            SetStatus(kFolderIntoItself);
        else if (StatusPanel->text() == kFolderIntoItself)
            SetStatus(QString());
    }
    // Every event is passed on, so the filter only sets the status and never blocks the drag.
    return TemplateEditorWindow::eventFilter(watched, event);
}
