#include "ui/windows/FormEvaluationTemplate.h"

#include "core/Constants.h"
#include "storage/EvaluationTemplateTable.h"
#include "storage/IniFile.h"
#include "templates/TemplateInputCheck.h"
#include "ui/WindowPlacement.h"
#include "ui/windows/TemplateEditorParts.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kSection = QString::fromLatin1(Tessaly::SectionEvaluationTemplateWindow);

bool individualFontSize(const IniFile &ini)
{
    return ini.ReadBool(QString::fromLatin1(Tessaly::SectionSetting),
                        QStringLiteral("NaviFontSizeIndividualPreservation"), false);
}

} // namespace

TFormEvaluationTemplate::TFormEvaluationTemplate(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormEvaluationTemplate"));
    setWindowTitle(QStringLiteral("評価テンプレート作成"));
    setWindowFlag(Qt::Window);

    SplitterMain = new QSplitter(Qt::Horizontal, this);
    SplitterMain->setObjectName(QStringLiteral("SplitterMain"));
    SplitterMain->addWidget(buildList());
    SplitterMain->addWidget(buildEditor());
    SplitterMain->setStretchFactor(1, 1);
    setCentralWidget(SplitterMain);

    StatusPanel = new QLabel(this);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    statusBar()->addWidget(StatusPanel, 1);

    buildMenus();

    connect(ListBoxSaveName, &QListWidget::itemDoubleClicked, this, &TFormEvaluationTemplate::LoadTemplate);
    connect(ListBoxSaveName, &QListWidget::currentRowChanged, this, [this] { updateListActions(); });
    // A drag inside the list moves the row; the new order is stored at once.
    connect(ListBoxSaveName->model(), &QAbstractItemModel::rowsMoved, this, [this] { storeOrder(); });
    connect(ListBoxSaveName, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QListWidgetItem *item = ListBoxSaveName->itemAt(pos))
            ListBoxSaveName->setCurrentItem(item);
        updateListActions();
        PopupMenuList->popup(ListBoxSaveName->viewport()->mapToGlobal(pos));
    });
    auto *habits = new TemplateEditorParts::EditorHabits(MemoMessage, EditSaveName, this);
    connect(habits, &TemplateEditorParts::EditorHabits::FontSizeChanged, this,
            &TFormEvaluationTemplate::SetMemoFontSize);
    updateListActions();
}

QWidget *TFormEvaluationTemplate::buildList()
{
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    ActionDelete = new QAction(QStringLiteral("削除(&D)"), this);
    ActionDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    ActionDelete->setShortcutContext(Qt::WidgetShortcut);
    connect(ActionDelete, &QAction::triggered, this, &TFormEvaluationTemplate::ActionDeleteExecute);
    ActionRename = new QAction(QStringLiteral("名前変更(&R)"), this);
    connect(ActionRename, &QAction::triggered, this, &TFormEvaluationTemplate::ActionRenameExecute);
    ActionMoveUp = new QAction(QStringLiteral("上に移動(&U)"), this);
    connect(ActionMoveUp, &QAction::triggered, this, &TFormEvaluationTemplate::ActionMoveUpExecute);
    ActionMoveDown = new QAction(QStringLiteral("下に移動(&D)"), this);
    connect(ActionMoveDown, &QAction::triggered, this, &TFormEvaluationTemplate::ActionMoveDownExecute);

    auto *toolBar = new QToolBar(panel);
    toolBar->addAction(ActionDelete);
    toolBar->addAction(ActionRename);
    toolBar->addAction(ActionMoveUp);
    toolBar->addAction(ActionMoveDown);
    layout->addWidget(toolBar);

    ListBoxSaveName = new QListWidget(panel);
    ListBoxSaveName->setObjectName(QStringLiteral("ListBoxSaveName"));
    ListBoxSaveName->setToolTip(QStringLiteral("テンプレートリスト"));
    ListBoxSaveName->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBoxSaveName->setDragDropMode(QAbstractItemView::InternalMove);
    ListBoxSaveName->setDefaultDropAction(Qt::MoveAction);
    ListBoxSaveName->setContextMenuPolicy(Qt::CustomContextMenu);
    ListBoxSaveName->addAction(ActionDelete);
    layout->addWidget(ListBoxSaveName, 1);

    PopupMenuList = new QMenu(this);
    PopupMenuList->addAction(ActionDelete);
    PopupMenuList->addAction(ActionRename);
    return panel;
}

QWidget *TFormEvaluationTemplate::buildEditor()
{
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 0, 4, 0);

    ActionNew = new QAction(QStringLiteral("新規作成(&N)"), this);
    ActionNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(ActionNew, &QAction::triggered, this, &TFormEvaluationTemplate::ActionNewExecute);
    ActionSave = new QAction(QStringLiteral("保存(&S)"), this);
    ActionSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(ActionSave, &QAction::triggered, this, &TFormEvaluationTemplate::ActionSaveExecute);
    auto *toolBar = new QToolBar(panel);
    toolBar->addAction(ActionNew);
    toolBar->addAction(ActionSave);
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

    auto *ratingRow = new QHBoxLayout;
    ratingRow->addWidget(new QLabel(QStringLiteral("評価"), panel));
    ComboBoxEvaluation = new QComboBox(panel);
    ComboBoxEvaluation->setObjectName(QStringLiteral("ComboBoxEvaluation"));
    ComboBoxEvaluation->addItems(EvaluationTemplateTable::Ratings());
    ComboBoxEvaluation->setCurrentIndex(-1);
    ratingRow->addWidget(ComboBoxEvaluation);
    ratingRow->addStretch(1);
    layout->addLayout(ratingRow);

    auto *note = new QLabel(QStringLiteral("※氏名、住所、メールアドレスなどの個人情報は入力しないでください。"), panel);
    note->setStyleSheet(QStringLiteral("color: red;"));
    layout->addWidget(note);

    MemoMessage = new QPlainTextEdit(panel);
    MemoMessage->setObjectName(QStringLiteral("MemoMessage"));
    layout->addWidget(MemoMessage, 1);
    return panel;
}

void TFormEvaluationTemplate::buildMenus()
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
    MenuFontSize = view->addMenu(QStringLiteral("評価フォントサイズ(&F)"));
    TemplateEditorParts::FillFontSizeMenu(MenuFontSize, [this](int size) { SetMemoFontSize(size); });
    for (QAction *a : MenuFontSize->actions())
        a->setCheckable(true);
    menuBar()->addAction(ActionSelectAll);
}

// ---------------------------------------------------------------------------
// Show and close

void TFormEvaluationTemplate::SetMainNaviFont(const QFont &font)
{
    m_mainFont = font;
    m_mainFontSet = true;
}

void TFormEvaluationTemplate::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QMainWindow::showEvent(event);
}

void TFormEvaluationTemplate::FormShow()
{
    IniFile ini;
    RestoreWindowPlacement(ini, this, kSection);
    const int listWidth = ini.ReadInteger(kSection, QStringLiteral("ListWidth"), 150);
    SplitterMain->setSizes({listWidth, qMax(100, width() - listWidth)});

    QFont font = m_mainFontSet ? m_mainFont : MemoMessage->font();
    if (!m_mainFontSet)
        font.setPointSize(ini.ReadInteger(QString::fromLatin1(Tessaly::SectionMain), QStringLiteral("FontSize"), 12));
    MemoMessage->setFont(font);
    SetMemoFontSize(individualFontSize(ini) ? ini.ReadInteger(kSection, QStringLiteral("NaviMessageFontSize"), 9)
                                            : font.pointSize());

    ListBoxSaveName->clear();
    ListBoxSaveName->addItems(EvaluationTemplateTable().Names());
    m_current.clear();
    updateListActions();
}

void TFormEvaluationTemplate::closeEvent(QCloseEvent *event)
{
    if (m_shown)
        FormClose();
    QMainWindow::closeEvent(event);
}

void TFormEvaluationTemplate::FormClose()
{
    IniFile ini;
    SaveWindowPlacement(ini, this, kSection, Settings::PlacementMode::StateFirst);
    ini.WriteInteger(kSection, QStringLiteral("ListWidth"), SplitterMain->sizes().value(0));
    if (individualFontSize(ini))
        ini.WriteInteger(kSection, QStringLiteral("NaviMessageFontSize"), MemoMessage->font().pointSize());
    emit TemplatesChanged();
}

// ---------------------------------------------------------------------------
// Editing

void TFormEvaluationTemplate::ActionNewExecute()
{
    EditSaveName->clear();
    ComboBoxEvaluation->setCurrentIndex(-1);
    MemoMessage->clear();
    for (QCheckBox *c : CheckBoxFlags)
        c->setChecked(false);
    ListBoxSaveName->setCurrentRow(-1);
    ListBoxSaveName->clearSelection();
    setStatus(QString());
    m_current.clear();
}

void TFormEvaluationTemplate::LoadTemplate(QListWidgetItem *item)
{
    EvaluationTemplateRow row;
    if (!item || !EvaluationTemplateTable().Find(item->text(), &row))
        return;
    EditSaveName->setText(row.saveName);
    ComboBoxEvaluation->setCurrentIndex(row.evaluation >= 0 && row.evaluation < ComboBoxEvaluation->count()
                                            ? row.evaluation : -1);
    MemoMessage->setPlainText(TemplateEditorParts::ToMemoText(row.message));
    for (int i = 0; i < 5; ++i)
        CheckBoxFlags[i]->setChecked(row.flags[size_t(i)]);
    setStatus(QString());
    m_current = row.saveName;
}

void TFormEvaluationTemplate::ActionSaveExecute()
{
    const QString name = EditSaveName->text();
    const int rating = ComboBoxEvaluation->currentIndex();
    const QString comment = TemplateEditorParts::ToStoredText(MemoMessage->toPlainText());
    const QString problem = TemplateInputCheck::EvaluationTemplateProblem(name, rating, comment);
    if (!problem.isEmpty()) {
        setStatus(problem);
        return;
    }
    TemplateFlags flags{};
    for (int i = 0; i < 5; ++i)
        flags[size_t(i)] = CheckBoxFlags[i]->isChecked();
    QString error;
    EvaluationTemplateTable table;
    switch (table.Save(name, rating, comment, flags, &error)) {
    case EvaluationTemplateTable::SaveResult::Refused:
        setStatus(error);
        return;
    case EvaluationTemplateTable::SaveResult::Added:
        ListBoxSaveName->addItem(name);
        setStatus(QStringLiteral("保存しました"));
        break;
    case EvaluationTemplateTable::SaveResult::Overwritten:
        setStatus(name + QStringLiteral("を上書き保存しました"));
        break;
    }
    EvaluationTemplateRow row;
    m_current = table.Find(name, &row) ? row.saveName : name;
}

void TFormEvaluationTemplate::ActionDeleteExecute()
{
    QListWidgetItem *item = ListBoxSaveName->currentItem();
    if (!item)
        return;
    if (!AskConfirm(QStringLiteral("確認"), QStringLiteral("削除しますか？")))
        return;
    const QString name = item->text();
    EvaluationTemplateTable().Remove(name);
    delete ListBoxSaveName->takeItem(ListBoxSaveName->row(item));
    ActionNewExecute();
    setStatus(name + QStringLiteral("を削除しました"));
}

void TFormEvaluationTemplate::ActionRenameExecute()
{
    QListWidgetItem *item = ListBoxSaveName->currentItem();
    if (!item)
        return;
    const QString old = item->text();
    QString name = old;
    do {
        if (!AskText(QStringLiteral("新しい名前を入力してください"), QStringLiteral("保存名"), name, &name))
            return;
    } while (name.isEmpty());
    if (name == old)
        return;
    QString error;
    if (!EvaluationTemplateTable().Rename(old, name, &error)) {
        ShowError(QStringLiteral("中止"), error + QStringLiteral("名前の変更を中止します。"));
        return;
    }
    item->setText(name);
    if (old == m_current) {
        EditSaveName->setText(name);
        m_current = name;
    }
    setStatus(QString());
}

void TFormEvaluationTemplate::ActionMoveUpExecute()
{
    moveSelected(-1);
}

void TFormEvaluationTemplate::ActionMoveDownExecute()
{
    moveSelected(+1);
}

void TFormEvaluationTemplate::moveSelected(int step)
{
    const int row = ListBoxSaveName->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= ListBoxSaveName->count())
        return;
    QListWidgetItem *item = ListBoxSaveName->takeItem(row);
    ListBoxSaveName->insertItem(to, item);
    ListBoxSaveName->setCurrentRow(to);
    storeOrder();
}

void TFormEvaluationTemplate::storeOrder()
{
    QStringList names;
    for (int i = 0; i < ListBoxSaveName->count(); ++i)
        names << ListBoxSaveName->item(i)->text();
    EvaluationTemplateTable().StoreOrder(names);
    updateListActions();
}

void TFormEvaluationTemplate::SetMemoFontSize(int size)
{
    QFont f = MemoMessage->font();
    f.setPointSize(size);
    MemoMessage->setFont(f);
    for (QAction *a : MenuFontSize->actions())
        a->setChecked(a->data().toInt() == size);
}

void TFormEvaluationTemplate::updateListActions()
{
    const int row = ListBoxSaveName->currentRow();
    ActionDelete->setEnabled(row >= 0);
    ActionRename->setEnabled(row >= 0);
    ActionMoveUp->setEnabled(row > 0);
    ActionMoveDown->setEnabled(row >= 0 && row + 1 < ListBoxSaveName->count());
}

void TFormEvaluationTemplate::setStatus(const QString &text)
{
    StatusPanel->setText(text);
}

// ---------------------------------------------------------------------------
// Questions

bool TFormEvaluationTemplate::AskText(const QString &title, const QString &prompt, const QString &proposal,
                                      QString *answer)
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, proposal, &ok);
    if (ok)
        *answer = text;
    return ok;
}

bool TFormEvaluationTemplate::AskConfirm(const QString &title, const QString &text)
{
    return QMessageBox::question(this, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Ok;
}

void TFormEvaluationTemplate::ShowError(const QString &title, const QString &text)
{
    QMessageBox::critical(this, title, text);
}
