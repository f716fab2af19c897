/*
 * Edits the IDs kept by a LoginRegistration, which holds all the data. The widget forwards each
 * edit to it and then rebuilds the check list from it. Regist, Change and Delete call Register,
 * Rename and Remove. A non-empty string returned by Register or Rename is passed on as refused and
 * leaves the list and the password edit as they were. The check boxes mirror the registration's
 * main ID. m_filling keeps check changes made while the list is rebuilt from being taken as the
 * user's edits.
 */
#include "ui/windows/LoginListEditor.h"

#include "site/LoginRegistration.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// m_logins is a reference, so the registration has to outlive this widget.
LoginListEditor::LoginListEditor(LoginRegistration &logins, QWidget *parent) : QWidget(parent), m_logins(logins)
{
    EditLoginId = new QLineEdit(this);
    EditLoginId->setObjectName(QStringLiteral("EditLoginId"));
    EditLoginPass = new QLineEdit(this);
    EditLoginPass->setObjectName(QStringLiteral("EditLoginPass"));
    EditLoginPass->setEchoMode(QLineEdit::Password);
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    ButtonLoginRegist = button("ButtonLoginRegist", QStringLiteral("登録"));
    ButtonLoginRegist->setToolTip(QStringLiteral("新しいIDを登録します。登録済みのIDではパスワードを変更します"));
    ButtonLoginChange = button("ButtonLoginChange", QStringLiteral("変更"));
    ButtonLoginChange->setToolTip(QStringLiteral("一覧で選んだIDを入力したIDに変更します（パスワードを入力しなければ元のパスワードのまま）"));
    ButtonLoginDelete = button("ButtonLoginDelete", QStringLiteral("削除"));
    CheckListBoxLogin = new QListWidget(this);
    CheckListBoxLogin->setObjectName(QStringLiteral("CheckListBoxLogin"));
    CheckListBoxLogin->setToolTip(QStringLiteral("チェックしたIDがメインIDになります"));
    LabelKeyring = new QLabel(QStringLiteral("パスワードを保管できるキーリングがないため、"
                                             "入力したパスワードはこの実行中だけ保持します。"),
                              this);
    LabelKeyring->setObjectName(QStringLiteral("LabelKeyring"));
    LabelKeyring->setWordWrap(true);
    QPalette pal = LabelKeyring->palette();
    pal.setColor(QPalette::WindowText, QColor(0xB0, 0x30, 0x00));
    LabelKeyring->setPalette(pal);
    // Stays hidden until Show reports that no keyring keeps the passwords.
    LabelKeyring->hide();

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("ＩＤ"), this), 0, 0);
    grid->addWidget(EditLoginId, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("パスワード"), this), 1, 0);
    grid->addWidget(EditLoginPass, 1, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(ButtonLoginRegist);
    buttons->addWidget(ButtonLoginChange);
    buttons->addWidget(ButtonLoginDelete);
    buttons->addStretch(1);
    auto *left = new QVBoxLayout;
    left->addLayout(grid);
    left->addWidget(LabelKeyring);
    left->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(left, 3);
    layout->addLayout(buttons);
    layout->addWidget(CheckListBoxLogin, 2);

    connect(ButtonLoginRegist, &QPushButton::clicked, this, &LoginListEditor::Regist);
    connect(ButtonLoginChange, &QPushButton::clicked, this, &LoginListEditor::Change);
    connect(ButtonLoginDelete, &QPushButton::clicked, this, &LoginListEditor::Delete);
    connect(CheckListBoxLogin, &QListWidget::itemChanged, this, &LoginListEditor::itemChanged);
    connect(CheckListBoxLogin, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { EditLoginId->setText(item->text()); });
}

// Rebuilds the list with no row made current.
void LoginListEditor::Show(bool keyringAnswers)
{
    LabelKeyring->setVisible(!keyringAnswers);
    refresh(QString());
}

// Setting the check state of an item already in the list emits itemChanged, so m_filling is raised
// for the whole rebuild. The row whose ID equals `current` becomes current again, which keeps the
// ID just registered or renamed chosen.
void LoginListEditor::refresh(const QString &current)
{
    m_filling = true;
    CheckListBoxLogin->clear();
    for (const QString &id : m_logins.Ids()) {
        auto *item = new QListWidgetItem(id, CheckListBoxLogin);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(id == m_logins.MainId() ? Qt::Checked : Qt::Unchecked);
        if (id == current)
            CheckListBoxLogin->setCurrentItem(item);
    }
    m_filling = false;
}

// The current row counts only while it is also selected; otherwise the result is empty, which
// Delete treats as nothing to do and Rename receives as the old ID.
QString LoginListEditor::selectedId() const
{
    const QListWidgetItem *item = CheckListBoxLogin->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

// The typed ID goes to Register untrimmed, but the rebuilt list looks for the trimmed form; if the
// registration stores another form, no row becomes current. The password edit is cleared only on
// success.
void LoginListEditor::Regist()
{
    const QString refusal = m_logins.Register(EditLoginId->text(), EditLoginPass->text());
    if (!refusal.isEmpty()) {
        emit refused(refusal);
        return;
    }
    EditLoginPass->clear();
    refresh(EditLoginId->text().trimmed());
}

// Unlike Regist, the new ID is trimmed before Rename sees it; an empty password edit is passed as
// an empty string.
void LoginListEditor::Change()
{
    const QString id = EditLoginId->text().trimmed();
    const QString refusal = m_logins.Rename(selectedId(), id, EditLoginPass->text());
    if (!refusal.isEmpty()) {
        emit refused(refusal);
        return;
    }
    EditLoginPass->clear();
    refresh(id);
}

// Remove returns no refusal, so the list is always rebuilt, with no row current afterwards.
void LoginListEditor::Delete()
{
    const QString id = selectedId();
    if (id.isEmpty())
        return;
    m_logins.Remove(id);
    refresh(QString());
}

// With IDs a and b and a as main, checking b sets b as main and the loop unchecks a. Unchecking a
// clears the main ID, so no box stays checked. Unchecking a box that is not the main changes
// nothing in the registration, and the loop restores it as unchecked. The loop sets every box from
// MainId, so the boxes show what the registration holds; m_filling stops its own changes coming
// back here.
void LoginListEditor::itemChanged(QListWidgetItem *item)
{
    if (m_filling)
        return;
    // At most one main login: checking a box unchecks the others.
    if (item->checkState() == Qt::Checked)
        m_logins.SetMain(item->text());
    else if (m_logins.MainId() == item->text())
        m_logins.SetMain(QString());
    m_filling = true;
    for (int i = 0; i < CheckListBoxLogin->count(); ++i) {
        QListWidgetItem *other = CheckListBoxLogin->item(i);
        other->setCheckState(other->text() == m_logins.MainId() ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}
