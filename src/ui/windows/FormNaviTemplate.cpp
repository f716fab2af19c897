#include "ui/windows/FormNaviTemplate.h"

#include "core/Constants.h"
#include "storage/IniFile.h"
#include "storage/NaviTemplateTable.h"
#include "templates/TemplateImages.h"
#include "templates/TemplateInputCheck.h"
#include "templates/TreeViewNaviTemplate.h"
#include "ui/WindowPlacement.h"
#include "ui/windows/TemplateEditorParts.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragMoveEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kSection = QString::fromLatin1(Tessaly::SectionNaviTemplateWindow);
const QString kFolderIntoItself = QStringLiteral("フォルダをそのフォルダ自身の中や、その中のフォルダへは移動できません。");

bool individualFontSize(const IniFile &ini)
{
    return ini.ReadBool(QString::fromLatin1(Tessaly::SectionSetting),
                        QStringLiteral("NaviFontSizeIndividualPreservation"), false);
}

// True when `index` is `folder` or lies inside it.
bool isInside(const QModelIndex &index, const QModelIndex &folder)
{
    for (QModelIndex i = index; i.isValid(); i = i.parent()) {
        if (i == folder)
            return true;
    }
    return false;
}

} // namespace

TFormNaviTemplate::TFormNaviTemplate(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormNaviTemplate"));
    setWindowTitle(QStringLiteral("ナビテンプレート作成"));
    setWindowFlag(Qt::Window);

    TemplateModel = new TreeViewNaviTemplate(this);
    TreeViewNaviTemplateList = new QTreeView(this);
    TreeViewNaviTemplateList->setObjectName(QStringLiteral("TreeViewNaviTemplateList"));
    TreeViewNaviTemplateList->setToolTip(QStringLiteral("取引ナビテンプレート"));
    TreeViewNaviTemplateList->setModel(TemplateModel);
    TreeViewNaviTemplateList->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeViewNaviTemplateList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewNaviTemplateList->setDragEnabled(true);
    TreeViewNaviTemplateList->setAcceptDrops(true);
    TreeViewNaviTemplateList->setDropIndicatorShown(true);
    TreeViewNaviTemplateList->setDragDropMode(QAbstractItemView::DragDrop);
    TreeViewNaviTemplateList->setDefaultDropAction(Qt::MoveAction);
    TreeViewNaviTemplateList->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeViewNaviTemplateList->header()->setStretchLastSection(false);
    TreeViewNaviTemplateList->header()->setSectionResizeMode(TreeViewNaviTemplate::NameColumn, QHeaderView::Stretch);
    TreeViewNaviTemplateList->viewport()->installEventFilter(this);

    SplitterMain = new QSplitter(Qt::Horizontal, this);
    SplitterMain->setObjectName(QStringLiteral("SplitterMain"));
    SplitterMain->addWidget(TreeViewNaviTemplateList);
    SplitterMain->addWidget(buildEditor());
    SplitterMain->addWidget(buildKeywordPanel());
    SplitterMain->setStretchFactor(1, 1);
    setCentralWidget(SplitterMain);

    StatusPanel = new QLabel(this);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    statusBar()->addWidget(StatusPanel, 1);

    buildMenus();

    connect(TreeViewNaviTemplateList, &QTreeView::doubleClicked, this, &TFormNaviTemplate::LoadTemplate);
    connect(TreeViewNaviTemplateList, &QWidget::customContextMenuRequested, this,
            &TFormNaviTemplate::showTreeContextMenu);
    connect(TreeViewNaviTemplateList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { updateTreeActions(); });
    // The tree remembers which folders are open.
    connect(TreeViewNaviTemplateList, &QTreeView::expanded, this,
            [this](const QModelIndex &i) { TemplateModel->SetExpanded(i, true); });
    connect(TreeViewNaviTemplateList, &QTreeView::collapsed, this,
            [this](const QModelIndex &i) { TemplateModel->SetExpanded(i, false); });
    connect(TemplateModel, &TreeViewNaviTemplate::MoveRefused, this,
            [this](const QString &message) { ShowError(QStringLiteral("移動できません"), message); });
    connect(TreeViewKeyword, &QTreeWidget::itemDoubleClicked, this, &TFormNaviTemplate::keywordDoubleClicked);
    auto *habits = new TemplateEditorParts::EditorHabits(MemoMessage, EditSaveName, this);
    connect(habits, &TemplateEditorParts::EditorHabits::FontSizeChanged, this, &TFormNaviTemplate::SetMemoFontSize);
    updateTreeActions();
}

QWidget *TFormNaviTemplate::buildEditor()
{
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 0, 4, 0);

    ActionNew = new QAction(QStringLiteral("新規作成(&N)"), this);
    ActionNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(ActionNew, &QAction::triggered, this, &TFormNaviTemplate::ActionNewExecute);
    ActionSave = new QAction(QStringLiteral("保存(&S)"), this);
    ActionSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(ActionSave, &QAction::triggered, this, &TFormNaviTemplate::ActionSaveExecute);

    auto *toolBar = new QToolBar(panel);
    toolBar->addAction(ActionNew);
    toolBar->addAction(ActionSave);
    ToolButtonNaviFontSize = new QToolButton(toolBar);
    ToolButtonNaviFontSize->setText(QStringLiteral("ナビフォントサイズ"));
    ToolButtonNaviFontSize->setPopupMode(QToolButton::InstantPopup);
    auto *toolFontMenu = new QMenu(ToolButtonNaviFontSize);
    TemplateEditorParts::FillFontSizeMenu(toolFontMenu, [this](int size) { SetMemoFontSize(size); });
    ToolButtonNaviFontSize->setMenu(toolFontMenu);
    toolBar->addWidget(ToolButtonNaviFontSize);
    layout->addWidget(toolBar);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("保存名"), panel));
    EditSaveName = new QLineEdit(panel);
    EditSaveName->setObjectName(QStringLiteral("EditSaveName"));
    nameRow->addWidget(EditSaveName, 1);
    layout->addLayout(nameRow);

    const char *const flagCaptions[5] = {"住所連絡更新", "支払い更新", "受取り更新", "評価更新", "終了更新"};
    auto *flagRow = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        CheckBoxFlags[i] = new QCheckBox(QString::fromUtf8(flagCaptions[i]), panel);
        flagRow->addWidget(CheckBoxFlags[i]);
    }
    flagRow->addStretch(1);
    layout->addLayout(flagRow);

    auto *subjects = new QGroupBox(QStringLiteral("件名"), panel);
    auto *subjectLayout = new QVBoxLayout(subjects);
    GroupSubject = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        RadioButtonSubjects[i] = new QRadioButton(NaviTemplateTable::SubjectText(i + 1), subjects);
        GroupSubject->addButton(RadioButtonSubjects[i], i + 1);
        subjectLayout->addWidget(RadioButtonSubjects[i]);
    }
    layout->addWidget(subjects);

    MemoMessage = new QPlainTextEdit(panel);
    MemoMessage->setObjectName(QStringLiteral("MemoMessage"));
    layout->addWidget(MemoMessage, 1);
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
    TreeViewKeyword->setExpandsOnDoubleClick(false);
    TemplateEditorParts::FillKeywordTree(TreeViewKeyword);
    layout->addWidget(TreeViewKeyword, 1);
    return panel;
}

void TFormNaviTemplate::buildMenus()
{
    ActionClose = new QAction(QStringLiteral("閉じる(&C)"), this);
    connect(ActionClose, &QAction::triggered, this, &QWidget::close);
    ActionSelectAll = new QAction(QStringLiteral("全て選択(&A)"), this);
    ActionSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(ActionSelectAll, &QAction::triggered, this, [this] { TemplateEditorParts::SelectAllInFocus(this); });

    QMenu *file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->addAction(ActionNew);
    file->addAction(ActionSave);
    file->addSeparator();
    file->addAction(ActionClose);
    QMenu *view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    MenuFontSize = view->addMenu(QStringLiteral("ナビフォントサイズ(&F)"));
    TemplateEditorParts::FillFontSizeMenu(MenuFontSize, [this](int size) { SetMemoFontSize(size); });
    for (QAction *a : MenuFontSize->actions())
        a->setCheckable(true);
    menuBar()->addAction(ActionSelectAll);

    ActionNewFolder = new QAction(QStringLiteral("フォルダ新規作成(&F)"), this);
    connect(ActionNewFolder, &QAction::triggered, this, &TFormNaviTemplate::ActionNewFolderExecute);
    ActionDelete = new QAction(QStringLiteral("削除(&D)"), this);
    ActionDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    ActionDelete->setShortcutContext(Qt::WidgetShortcut);
    TreeViewNaviTemplateList->addAction(ActionDelete);
    connect(ActionDelete, &QAction::triggered, this, &TFormNaviTemplate::ActionDeleteExecute);
    ActionRename = new QAction(QStringLiteral("名前の変更(&M)"), this);
    connect(ActionRename, &QAction::triggered, this, &TFormNaviTemplate::ActionRenameExecute);

    PopupMenuTree = new QMenu(this);
    PopupMenuTree->addAction(ActionNewFolder);
    PopupMenuTree->addAction(ActionDelete);
    PopupMenuTree->addAction(ActionRename);
    MenuIcon = PopupMenuTree->addMenu(QStringLiteral("アイコン"));
}

void TFormNaviTemplate::buildIconMenu()
{
    MenuIcon->clear();
    QAction *def = MenuIcon->addAction(TemplateImages::Template(), QStringLiteral("デフォルト(&A)"));
    connect(def, &QAction::triggered, this, [this] { SetIconOfSelected(QString()); });
    for (const auto &choice : TemplateModel->IconChoices()) {
        QAction *a = MenuIcon->addAction(choice.icon, choice.label);
        a->setData(choice.storedPath);
        const QString path = choice.storedPath;
        connect(a, &QAction::triggered, this, [this, path] { SetIconOfSelected(path); });
    }
}

// ---------------------------------------------------------------------------
// Show and close

void TFormNaviTemplate::SetMainNaviFont(const QFont &font)
{
    m_mainFont = font;
    m_mainFontSet = true;
}

void TFormNaviTemplate::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QMainWindow::showEvent(event);
}

void TFormNaviTemplate::FormShow()
{
    IniFile ini;
    RestoreWindowPlacement(ini, this, kSection);
    const int listWidth = ini.ReadInteger(kSection, QStringLiteral("ListWidth"), 150);
    const int keywordWidth = ini.ReadInteger(kSection, QStringLiteral("TreeViewKeywordWidht"), 185);
    SplitterMain->setSizes({listWidth, qMax(100, width() - listWidth - keywordWidth), keywordWidth});

    QFont font = m_mainFontSet ? m_mainFont : MemoMessage->font();
    if (!m_mainFontSet)
        font.setPointSize(ini.ReadInteger(QString::fromLatin1(Tessaly::SectionMain), QStringLiteral("FontSize"), 12));
    MemoMessage->setFont(font);
    if (individualFontSize(ini))
        SetMemoFontSize(ini.ReadInteger(kSection, QStringLiteral("NaviMessageFontSize"), 9));
    else
        SetMemoFontSize(font.pointSize());

    TemplateModel->LoadIcons(ini);
    buildIconMenu();
    TemplateModel->Build();
    applyStoredExpansion();
    TreeViewKeyword->expandAll();
    TreeViewKeyword->scrollToTop();
    updateTreeActions();
}

void TFormNaviTemplate::applyStoredExpansion()
{
    for (const QModelIndex &i : TemplateModel->ExpandedFolders())
        TreeViewNaviTemplateList->expand(i);
}

void TFormNaviTemplate::closeEvent(QCloseEvent *event)
{
    if (m_shown)
        FormClose();
    QMainWindow::closeEvent(event);
}

void TFormNaviTemplate::FormClose()
{
    IniFile ini;
    SaveWindowPlacement(ini, this, kSection, Settings::PlacementMode::StateFirst);
    const QList<int> sizes = SplitterMain->sizes();
    ini.WriteInteger(kSection, QStringLiteral("ListWidth"), sizes.value(0));
    ini.WriteInteger(kSection, QStringLiteral("TreeViewKeywordWidht"), sizes.value(2));
    if (individualFontSize(ini))
        ini.WriteInteger(kSection, QStringLiteral("NaviMessageFontSize"), MemoMessage->font().pointSize());
    emit TemplatesChanged();
}

// ---------------------------------------------------------------------------
// Editing

void TFormNaviTemplate::ActionNewExecute()
{
    EditSaveName->clear();
    GroupSubject->setExclusive(false);
    for (QRadioButton *r : RadioButtonSubjects)
        r->setChecked(false);
    GroupSubject->setExclusive(true);
    for (QCheckBox *c : CheckBoxFlags)
        c->setChecked(false);
    MemoMessage->clear();
    TreeViewNaviTemplateList->selectionModel()->clear();
    setStatus(QString());
    m_current.clear();
}

void TFormNaviTemplate::LoadTemplate(const QModelIndex &index)
{
    NaviTemplateRow row;
    if (!index.isValid() || TreeViewNaviTemplate::IsFolder(index)
        || !NaviTemplateTable().FindById(TreeViewNaviTemplate::IdOf(index), &row))
        return;
    EditSaveName->setText(row.saveName);
    GroupSubject->setExclusive(false);
    for (int i = 0; i < 4; ++i)
        RadioButtonSubjects[i]->setChecked(row.subject == i + 1);
    GroupSubject->setExclusive(true);
    MemoMessage->setPlainText(TemplateEditorParts::ToMemoText(row.message));
    for (int i = 0; i < 5; ++i)
        CheckBoxFlags[i]->setChecked(row.flags[size_t(i)]);
    setStatus(QString());
    m_current = row.saveName;
}

void TFormNaviTemplate::ActionSaveExecute()
{
    const QString name = EditSaveName->text();
    NaviTemplateContent content;
    content.subject = GroupSubject->checkedId();
    content.message = TemplateEditorParts::ToStoredText(MemoMessage->toPlainText());
    for (int i = 0; i < 5; ++i)
        content.flags[size_t(i)] = CheckBoxFlags[i]->isChecked();
    const QString problem = TemplateInputCheck::NaviTemplateProblem(name, content.subject, content.message);
    if (!problem.isEmpty()) {
        setStatus(problem);
        return;
    }
    const QModelIndex folder = TemplateModel->TargetFolder(selectedNode());
    QModelIndex at;
    QString error;
    switch (TemplateModel->SaveTemplate(folder, name, content, &at, &error)) {
    case NaviTemplateTable::SaveResult::Refused:
        setStatus(error);
        return;
    case NaviTemplateTable::SaveResult::Added:
        if (folder.isValid())
            TreeViewNaviTemplateList->expand(folder);
        selectNode(at);
        setStatus(QStringLiteral("保存しました"));
        break;
    case NaviTemplateTable::SaveResult::Overwritten:
        setStatus(at.data().toString() + QStringLiteral("を上書き保存しました"));
        break;
    }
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
    QString name = old;
    do {
        if (!AskText(QStringLiteral("新しい名前を入力してください"), QStringLiteral("保存名"), name, &name))
            return;
    } while (name.isEmpty());
    QString error;
    if (!TemplateModel->Rename(node, name, &error)) {
        ShowError(QStringLiteral("中止"), error + QStringLiteral("名前の変更を中止します。"));
        return;
    }
    if (!TreeViewNaviTemplate::IsFolder(node) && old == m_current) {
        EditSaveName->setText(name);
        m_current = name;
    }
    setStatus(QString());
}

void TFormNaviTemplate::SetIconOfSelected(const QString &storedPath)
{
    const QModelIndex node = selectedNode();
    if (node.isValid() && !TreeViewNaviTemplate::IsFolder(node))
        TemplateModel->SetIcon(node, storedPath);
}

void TFormNaviTemplate::InsertPlaceholder(const QString &placeholder)
{
    if (placeholder.isEmpty())
        return;
    MemoMessage->insertPlainText(placeholder);
    MemoMessage->setFocus();
}

void TFormNaviTemplate::keywordDoubleClicked(QTreeWidgetItem *item)
{
    InsertPlaceholder(TemplateEditorParts::PlaceholderOf(item));
}

void TFormNaviTemplate::SetMemoFontSize(int size)
{
    QFont f = MemoMessage->font();
    f.setPointSize(size);
    MemoMessage->setFont(f);
    for (QAction *a : MenuFontSize->actions())
        a->setChecked(a->data().toInt() == size);
}

// ---------------------------------------------------------------------------
// Tree

QModelIndex TFormNaviTemplate::selectedNode() const
{
    const QModelIndexList rows = TreeViewNaviTemplateList->selectionModel()->selectedRows(TreeViewNaviTemplate::NameColumn);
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
        const QModelIndex dragged = selectedNode();
        const QModelIndex over = TreeViewNaviTemplateList->indexAt(e->position().toPoint());
        if (TreeViewNaviTemplate::IsFolder(dragged) && over.isValid()
            && isInside(over.siblingAtColumn(TreeViewNaviTemplate::NameColumn), dragged))
            setStatus(kFolderIntoItself);
        else if (StatusPanel->text() == kFolderIntoItself)
            setStatus(QString());
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormNaviTemplate::setStatus(const QString &text)
{
    StatusPanel->setText(text);
}

// ---------------------------------------------------------------------------
// Questions

bool TFormNaviTemplate::AskText(const QString &title, const QString &prompt, const QString &proposal, QString *answer)
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, proposal, &ok);
    if (ok)
        *answer = text;
    return ok;
}

bool TFormNaviTemplate::AskConfirm(const QString &title, const QString &text)
{
    return QMessageBox::question(this, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Ok;
}

void TFormNaviTemplate::ShowError(const QString &title, const QString &text)
{
    QMessageBox::critical(this, title, text);
}
