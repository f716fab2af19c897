/*
 * Edits an ordered list of unique, non-blank strings in a group box. The line edit feeds Add
 * through the button or Return. The tool buttons move the current row one step or delete every
 * selected row, the Delete key on the list does the same as the delete button, and a double click
 * copies a row back into the edit. Each successful edit emits changed, while a refused Add emits
 * refused with the reason and leaves the list alone. SetItems and Items load and read the whole
 * list and emit nothing.
 */
#include "ui/windows/LabelListEditor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// `name` prefixes every child's object name, e.g. "Labels" gives "LabelsEdit", "LabelsAdd",
// "LabelsUp" and "LabelsList".
LabelListEditor::LabelListEditor(const QString &title, const QString &name, QWidget *parent)
    : QGroupBox(title, parent)
{
    setObjectName(name);
    Edit = new QLineEdit(this);
    Edit->setObjectName(name + QStringLiteral("Edit"));
    ButtonAdd = new QPushButton(QStringLiteral("追加"), this);
    ButtonAdd->setObjectName(name + QStringLiteral("Add"));
    // Without auto-default the button cannot become a dialog's default, so Return in the edit adds
    // through returnPressed alone.
    ButtonAdd->setAutoDefault(false);

    // `name` is captured by reference, which holds because the lambda is used only inside this
    // constructor.
    auto tool = [this, &name](const char *suffix, QStyle::StandardPixmap icon, const QString &hint) {
        auto *b = new QToolButton(this);
        b->setObjectName(name + QLatin1String(suffix));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        return b;
    };
    ButtonUp = tool("Up", QStyle::SP_ArrowUp, QStringLiteral("上に移動"));
    ButtonDown = tool("Down", QStyle::SP_ArrowDown, QStringLiteral("下に移動"));
    ButtonDelete = tool("Delete", QStyle::SP_DialogDiscardButton, QStringLiteral("削除"));

    List = new QListWidget(this);
    List->setObjectName(name + QStringLiteral("List"));
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The filter routes the Delete key on the list to DeleteSelected.
    List->installEventFilter(this);

    auto *editRow = new QHBoxLayout;
    editRow->addWidget(Edit, 1);
    editRow->addWidget(ButtonAdd);
    auto *toolRow = new QHBoxLayout;
    toolRow->setSpacing(0);
    toolRow->addWidget(ButtonUp);
    toolRow->addWidget(ButtonDown);
    toolRow->addWidget(ButtonDelete);
    toolRow->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(editRow);
    layout->addLayout(toolRow);
    layout->addWidget(List, 1);

    connect(ButtonAdd, &QPushButton::clicked, this, &LabelListEditor::Add);
    connect(Edit, &QLineEdit::returnPressed, this, &LabelListEditor::Add);
    connect(ButtonUp, &QToolButton::clicked, this, [this] { Move(-1); });
    connect(ButtonDown, &QToolButton::clicked, this, [this] { Move(1); });
    connect(ButtonDelete, &QToolButton::clicked, this, &LabelListEditor::DeleteSelected);
    connect(List, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) { Edit->setText(item->text()); });
}

// Takes the strings as given, with no blank or duplicate check, and emits no changed.
void LabelListEditor::SetItems(const QStringList &items)
{
    List->clear();
    List->addItems(items);
}

QStringList LabelListEditor::Items() const
{
    QStringList items;
    for (int i = 0; i < List->count(); ++i)
        items << List->item(i)->text();
    return items;
}

// Empty text is ignored silently. Text made only of ASCII spaces and U+3000 is refused, but a tab
// is not removed, so "\t" passes. The text is stored untrimmed and compared exactly, so " a" and
// "a" are both accepted; the edit keeps its text after adding.
void LabelListEditor::Add()
{
    const QString text = Edit->text();
    if (text.isEmpty())
        return;
    QString blanks = text;
    blanks.remove(QLatin1Char(' ')).remove(QChar(0x3000));
    if (blanks.isEmpty()) {
        emit refused(QStringLiteral("空白文字は取得キーワードに出来ません"));
        Edit->setFocus();
        return;
    }
    if (Items().contains(text)) {
        emit refused(QStringLiteral("同一キーワードは追加出来ません"));
        return;
    }
    List->addItem(text);
    emit changed();
}

// Swaps the two rows' texts instead of moving items. Nothing happens unless the current row is
// also selected; with three rows and row 2 current, +1 gives row 3, which is out of range. Making
// the target row current lets the next press move the same text again.
void LabelListEditor::Move(int step)
{
    const int row = List->currentRow();
    const int other = row + step;
    if (row < 0 || other < 0 || other >= List->count() || !List->currentItem()->isSelected())
        return;
    const QString text = List->item(row)->text();
    List->item(row)->setText(List->item(other)->text());
    List->item(other)->setText(text);
    List->clearSelection();
    List->setCurrentRow(other);
    List->setFocus();
    emit changed();
}

// Deleting the items also removes them from the list; changed is emitted only when at least one
// row was selected.
void LabelListEditor::DeleteSelected()
{
    const QList<QListWidgetItem *> selected = List->selectedItems();
    if (selected.isEmpty())
        return;
    qDeleteAll(selected);
    emit changed();
}

// The Delete key is consumed even when nothing is selected.
bool LabelListEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == List && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        DeleteSelected();
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}
