#pragma once
// The registered login IDs on the settings dialog's login page: ID and
// password edits, "登録" (a new ID, or a new password for a registered one),
// "変更" (another ID for the chosen one), "削除", and the list whose check box
// marks the main login. The password edit never shows a stored password.
#include <QWidget>

class LoginRegistration;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class LoginListEditor : public QWidget
{
    Q_OBJECT
public:
    LoginListEditor(LoginRegistration &logins, QWidget *parent = nullptr);

    // Fills the list from the registration; `keyringAnswers`: whether a
    // keyring keeps the passwords (otherwise the page says they are kept for
    // this run only).
    void Show(bool keyringAnswers);

    QLineEdit *EditLoginId = nullptr;
    QLineEdit *EditLoginPass = nullptr;
    QPushButton *ButtonLoginRegist = nullptr;
    QPushButton *ButtonLoginChange = nullptr;
    QPushButton *ButtonLoginDelete = nullptr;
    QListWidget *CheckListBoxLogin = nullptr;
    QLabel *LabelKeyring = nullptr;

    void Regist();
    void Change();
    void Delete();

signals:
    // An edit was refused; `text` says why.
    void refused(const QString &text);

private:
    void refresh(const QString &current);
    void itemChanged(QListWidgetItem *item);
    QString selectedId() const;

    LoginRegistration &m_logins;
    bool m_filling = false;
};
