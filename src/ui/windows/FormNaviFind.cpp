/*
 * Builds the find dialog: a text field, five field buttons whose IDs 0 to 4 follow the listed
 * order, and two direction buttons where ID 1 means down. setFind fills it before it is shown, and
 * the getters read the choice afterwards. The event filter switches the input method on focus-in
 * according to the chosen field.
 */
#include "ui/windows/FormNaviFind.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormNaviFind::TFormNaviFind(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FormNaviFind"));
    setWindowTitle(QStringLiteral("ナビ検索"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditFind = new QLineEdit(this);
    EditFind->setObjectName(QStringLiteral("EditFind"));
    EditFind->setMinimumWidth(280);
    EditFind->installEventFilter(this);
    form->addRow(QStringLiteral("検索文字列："), EditFind);
    layout->addLayout(form);

    auto *groups = new QHBoxLayout;
    auto *fieldBox = new QGroupBox(QStringLiteral("検索対象"), this);
    auto *fieldLayout = new QVBoxLayout(fieldBox);
    RadioGroupField = new QButtonGroup(this);
    const QStringList fields = {QStringLiteral("商品ID"), QStringLiteral("商品名"), QStringLiteral("投稿者"),
                                QStringLiteral("氏名"), QStringLiteral("本文")};
    for (int i = 0; i < fields.size(); ++i) {
        auto *b = new QRadioButton(fields.at(i), fieldBox);
        RadioGroupField->addButton(b, i);
        fieldLayout->addWidget(b);
    }
    auto *directionBox = new QGroupBox(QStringLiteral("検索方向"), this);
    auto *directionLayout = new QVBoxLayout(directionBox);
    RadioGroupDirection = new QButtonGroup(this);
    const QStringList directions = {QStringLiteral("上方向"), QStringLiteral("下方向")};
    for (int i = 0; i < directions.size(); ++i) {
        auto *b = new QRadioButton(directions.at(i), directionBox);
        RadioGroupDirection->addButton(b, i);
        directionLayout->addWidget(b);
    }
    directionLayout->addStretch();
    // Down is preselected, but no field button is checked until setFind runs, so findField returns
    // -1 before that.
    RadioGroupDirection->button(1)->setChecked(true);
    groups->addWidget(fieldBox);
    groups->addWidget(directionBox);
    layout->addLayout(groups);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Fixes the window to its laid-out size, matching the fixed-size dialog hint.
    setFixedSize(sizeHint());
}

void TFormNaviFind::setFind(const QString &text, int field)
{
    EditFind->setText(text);
    // The old text is selected so that typing replaces it.
    EditFind->selectAll();
    // A field outside 0..4 falls back to 4: -1 or 7 both select 本文.
    if (QAbstractButton *b = RadioGroupField->button(field >= 0 && field <= 4 ? field : 4))
        b->setChecked(true);
}

QString TFormNaviFind::findText() const { return EditFind->text(); }
int TFormNaviFind::findField() const { return RadioGroupField->checkedId(); }
bool TFormNaviFind::forward() const { return RadioGroupDirection->checkedId() == 1; }

bool TFormNaviFind::eventFilter(QObject *watched, QEvent *event)
{
    // IDs are typed without the input method; titles, names and messages with it.
    if (watched == EditFind && event->type() == QEvent::FocusIn) {
        const int field = findField();
        // The field is read at focus-in, so a changed field button takes effect the next time the
        // text field gets focus.
        EditFind->setAttribute(Qt::WA_InputMethodEnabled, field != 0 && field != 2);
    }
    return QDialog::eventFilter(watched, event);
}
