/*
 * Builds the evaluation template editor on top of TemplateEditorWindow: a list panel of saved
 * template names and an editor panel with a rating combo box and a comment memo, placed side by
 * side in the base class's splitter. The save, delete, rename and order steps each construct an
 * EvaluationTemplateTable, write to it, and then mirror the change in ListBoxSaveName, so the text
 * of a list item is the key passed to Find, Remove, Rename and StoreOrder. ActionSaveExecute sets
 * m_current to the name of the template just saved; FormShow and ActionNewExecute clear it.
 * updateListActions must run after every change of the current row or of the list length, because
 * it derives which list actions are enabled.
 */
#include "ui/windows/FormEvaluationTemplate.h"

#include "core/Constants.h"
#include "storage/EvaluationTemplateTable.h"
#include "templates/TemplateInputCheck.h"
#include "ui/windows/TemplateEditorParts.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

// The list goes into splitter slot 0 and the editor into slot 1. updateListActions runs last: with
// no current row yet, delete, rename and both moves all start disabled.
TFormEvaluationTemplate::TFormEvaluationTemplate(QWidget *parent)
    : TemplateEditorWindow(QString::fromLatin1(Tessaly::SectionEvaluationTemplateWindow),
                           QStringLiteral("評価フォントサイズ(&F)"), QStringLiteral("名前変更(&R)"), parent)
{
    setObjectName(QStringLiteral("FormEvaluationTemplate"));
    setWindowTitle(QStringLiteral("評価テンプレート作成"));
    SplitterMain->addWidget(buildList());
    SplitterMain->addWidget(buildEditor());
    // Stretch factor 1 on index 1 gives the editor any extra width when the window is resized,
    // while the list keeps its size.
    SplitterMain->setStretchFactor(1, 1);
    FinishWindow();
    updateListActions();
}

QWidget *TFormEvaluationTemplate::buildList()
{
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    // ActionMoveUp and ActionMoveDown are created here. ActionDelete and ActionRename come from
    // the base class and are shared by the toolbar, the list and the popup menu, so enabling or
    // disabling them in updateListActions affects every place at once.
    ActionMoveUp = new QAction(QStringLiteral("上に移動(&U)"), this);
    connect(ActionMoveUp, &QAction::triggered, this, &TFormEvaluationTemplate::ActionMoveUpExecute);
    ActionMoveDown = new QAction(QStringLiteral("下に移動(&D)"), this);
    connect(ActionMoveDown, &QAction::triggered, this, &TFormEvaluationTemplate::ActionMoveDownExecute);

    auto *toolBar = new QToolBar(panel);
    toolBar->addActions({ActionDelete, ActionRename, ActionMoveUp, ActionMoveDown});
    layout->addWidget(toolBar);

    ListBoxSaveName = new QListWidget(panel);
    ListBoxSaveName->setObjectName(QStringLiteral("ListBoxSaveName"));
    ListBoxSaveName->setToolTip(QStringLiteral("テンプレートリスト"));
    ListBoxSaveName->setSelectionMode(QAbstractItemView::SingleSelection);
    // InternalMove with MoveAction lets a drag reorder rows only within this list; the rowsMoved
    // connection below stores the result.
    ListBoxSaveName->setDragDropMode(QAbstractItemView::InternalMove);
    ListBoxSaveName->setDefaultDropAction(Qt::MoveAction);
    // With CustomContextMenu the list emits customContextMenuRequested instead of showing a menu
    // itself; the handler below shows PopupMenuList.
    ListBoxSaveName->setContextMenuPolicy(Qt::CustomContextMenu);
    ListBoxSaveName->addAction(ActionDelete);
    layout->addWidget(ListBoxSaveName, 1);

    PopupMenuList = new QMenu(this);
    PopupMenuList->addAction(ActionDelete);
    PopupMenuList->addAction(ActionRename);

    // Only a double-click loads a template into the editor; changing the current row only updates
    // the enabled actions.
    connect(ListBoxSaveName, &QListWidget::itemDoubleClicked, this, &TFormEvaluationTemplate::LoadTemplate);
    connect(ListBoxSaveName, &QListWidget::currentRowChanged, this, [this] { updateListActions(); });
    // A drag inside the list moves the row; the new order is stored at once.
    connect(ListBoxSaveName->model(), &QAbstractItemModel::rowsMoved, this, [this] { storeOrder(); });
    connect(ListBoxSaveName, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A right-click on a row makes that row current first, so delete and rename in the popup
        // act on the clicked row; a right-click on empty space keeps the current row as it was.
        if (QListWidgetItem *item = ListBoxSaveName->itemAt(pos))
            ListBoxSaveName->setCurrentItem(item);
        updateListActions();
        // QListWidget is a scroll area, so the position arrives in viewport coordinates and is
        // mapped to global through viewport().
        PopupMenuList->popup(ListBoxSaveName->viewport()->mapToGlobal(pos));
    });
    return panel;
}

QWidget *TFormEvaluationTemplate::buildEditor()
{
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 0, 4, 0);
    AddEditorHead(panel, layout);

    auto *ratingRow = new QHBoxLayout;
    ratingRow->addWidget(new QLabel(QStringLiteral("評価"), panel));
    ComboBoxEvaluation = new QComboBox(panel);
    ComboBoxEvaluation->setObjectName(QStringLiteral("ComboBoxEvaluation"));
    ComboBoxEvaluation->addItems(EvaluationTemplateTable::Ratings());
    // The combo box index is the stored rating. Index -1 leaves no rating chosen, so a new
    // template passes rating -1 to the input check until the user picks one.
    ComboBoxEvaluation->setCurrentIndex(-1);
    ratingRow->addWidget(ComboBoxEvaluation);
    ratingRow->addStretch(1);
    layout->addLayout(ratingRow);

    auto *note = new QLabel(QStringLiteral("※氏名、住所、メールアドレスなどの個人情報は入力しないでください。"), panel);
    note->setStyleSheet(QStringLiteral("color: red;"));
    layout->addWidget(note);
    AddMemo(panel, layout);
    return panel;
}

// Each show reloads the names from the table in the order Names() returns them, discarding
// whatever the list held before.
void TFormEvaluationTemplate::FormShow(IniFile &ini)
{
    TemplateEditorWindow::FormShow(ini);
    ListBoxSaveName->clear();
    ListBoxSaveName->addItems(EvaluationTemplateTable().Names());
    // No template is loaded after a reload, so a later rename cannot update the name field through
    // m_current.
    m_current.clear();
    updateListActions();
}

// ---------------------------------------------------------------------------
// Editing

void TFormEvaluationTemplate::ActionNewExecute()
{
    EditSaveName->clear();
    ComboBoxEvaluation->setCurrentIndex(-1);
    MemoMessage->clear();
    SetFlags({});
    // setCurrentRow(-1) emits currentRowChanged when a row was current, which disables the row
    // actions through updateListActions; clearSelection removes any highlight left behind.
    ListBoxSaveName->setCurrentRow(-1);
    ListBoxSaveName->clearSelection();
    SetStatus(QString());
    m_current.clear();
}

void TFormEvaluationTemplate::LoadTemplate(QListWidgetItem *item)
{
    EvaluationTemplateRow row;
    // A null item, or a name the table no longer finds, leaves the editor unchanged.
    if (!item || !EvaluationTemplateTable().Find(item->text(), &row))
        return;
    // A stored rating at or past the number of combo entries shows as no rating; for example, 5
    // with five entries gives index -1.
    ComboBoxEvaluation->setCurrentIndex(row.evaluation < ComboBoxEvaluation->count() ? row.evaluation : -1);
    ShowTemplate(row.saveName, row.message, row.flags);
}

void TFormEvaluationTemplate::ActionSaveExecute()
{
    const QString name = EditSaveName->text();
    const int rating = ComboBoxEvaluation->currentIndex();
    // The memo text is converted to its stored form before the check, so the check sees the same
    // text that Save would write.
    const QString comment = TemplateEditorParts::ToStoredText(MemoMessage->toPlainText());
    const QString problem = TemplateInputCheck::EvaluationTemplateProblem(name, rating, comment);
    // Any problem ends the save here with the problem text in the status, and nothing is written.
    if (!problem.isEmpty()) {
        SetStatus(problem);
        return;
    }
    QString error;
    EvaluationTemplateTable table;
    switch (table.Save(name, rating, comment, Flags(), &error)) {
    case EvaluationTemplateTable::SaveResult::Refused:
        SetStatus(error);
        return;
    // Only a new name is appended to the list; an overwritten name is already listed.
    case EvaluationTemplateTable::SaveResult::Added:
        ListBoxSaveName->addItem(name);
        SetStatus(QStringLiteral("保存しました"));
        break;
    case EvaluationTemplateTable::SaveResult::Overwritten:
        SetStatus(name + QStringLiteral("を上書き保存しました"));
        break;
    }
    EvaluationTemplateRow row;
    // m_current takes the name as the table returns it, and falls back to the typed name when Find
    // fails.
    m_current = table.Find(name, &row) ? row.saveName : name;
}

void TFormEvaluationTemplate::ActionDeleteExecute()
{
    QListWidgetItem *item = ListBoxSaveName->currentItem();
    // Nothing happens without a current item or when the user declines.
    if (!item || !AskConfirm(QStringLiteral("確認"), QStringLiteral("削除しますか？")))
        return;
    const QString name = item->text();
    EvaluationTemplateTable().Remove(name);
    // takeItem returns ownership of the item, so deleting it frees it.
    delete ListBoxSaveName->takeItem(ListBoxSaveName->row(item));
    // ActionNewExecute blanks the editor, clears m_current and also clears the status, so the
    // deletion message has to be set after it.
    ActionNewExecute();
    SetStatus(name + QStringLiteral("を削除しました"));
}

void TFormEvaluationTemplate::ActionRenameExecute()
{
    QListWidgetItem *item = ListBoxSaveName->currentItem();
    if (!item)
        return;
    const QString old = item->text();
    QString name;
    // A cancelled prompt or an unchanged name ends here without touching the table.
    if (!AskNewName(old, &name) || name == old)
        return;
    QString error;
    // When the table refuses, the error is shown and the list keeps the old name.
    if (!EvaluationTemplateTable().Rename(old, name, &error)) {
        ShowError(QStringLiteral("中止"), error + QStringLiteral("名前の変更を中止します。"));
        return;
    }
    item->setText(name);
    // The name field follows the rename only when the renamed entry is the one last saved.
    if (old == m_current) {
        EditSaveName->setText(name);
        m_current = name;
    }
    SetStatus(QString());
}

// ---------------------------------------------------------------------------
// Order

void TFormEvaluationTemplate::ActionMoveUpExecute()
{
    moveSelected(-1);
}

void TFormEvaluationTemplate::ActionMoveDownExecute()
{
    moveSelected(+1);
}

// A step of -1 moves up and +1 moves down. For example, row 0 with -1 gives -1, and row 2 of three
// with +1 gives 3, which equals the count; both cases return without change.
void TFormEvaluationTemplate::moveSelected(int step)
{
    const int row = ListBoxSaveName->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= ListBoxSaveName->count())
        return;
    // takeItem and insertItem emit row removal and insertion rather than rowsMoved, so the order
    // is stored explicitly below.
    ListBoxSaveName->insertItem(to, ListBoxSaveName->takeItem(row));
    ListBoxSaveName->setCurrentRow(to);
    storeOrder();
}

// The whole list is sent top to bottom to StoreOrder, replacing the stored order.
void TFormEvaluationTemplate::storeOrder()
{
    QStringList names;
    for (int i = 0; i < ListBoxSaveName->count(); ++i)
        names << ListBoxSaveName->item(i)->text();
    EvaluationTemplateTable().StoreOrder(names);
    // The current row may now sit at the top or bottom, which changes which move actions are
    // enabled.
    updateListActions();
}

// With three rows: current 0 enables delete, rename and down; current 2 enables delete, rename and
// up; current -1 disables all four.
void TFormEvaluationTemplate::updateListActions()
{
    const int row = ListBoxSaveName->currentRow();
    ActionDelete->setEnabled(row >= 0);
    ActionRename->setEnabled(row >= 0);
    ActionMoveUp->setEnabled(row > 0);
    ActionMoveDown->setEnabled(row >= 0 && row + 1 < ListBoxSaveName->count());
}
