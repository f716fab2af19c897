#pragma once
// One login with a registered ID, step by step, without blocking the window:
// the current session is logged out, the hidden browser loads the login page,
// fills in the ID and password and sends the form, and the site is asked
// whether the session is now logged in. finished() follows exactly once,
// unless the flow is cancelled first (the window closes).
#include <QObject>
#include <QString>

class LoginBrowser;

class LoginFlow : public QObject
{
    Q_OBJECT
public:
    LoginFlow(LoginBrowser *browser, QObject *parent = nullptr);

    void Start(const QString &id, const QString &password);
    void Cancel();
    bool Running() const { return m_running; }

signals:
    void finished(bool loggedIn);

private:
    void loginPageLoaded(bool ok);
    void formFilled(bool submitted);
    void answerLoaded();
    void askWhetherLoggedIn();
    void done(bool loggedIn);

    LoginBrowser *m_browser;
    QString m_id;
    QString m_password;
    bool m_running = false;
    bool m_answerLoaded = false;
    int m_step = 0;
    quint64 m_serial = 0;
};
