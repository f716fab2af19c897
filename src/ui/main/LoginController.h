#pragma once
// Logging in and knowing who is logged in: the login with a registered ID
// through the hidden browser, the login by hand in the browser window, the
// question which account the site session belongs to, and the check a job
// makes before it starts. Every site question runs off the GUI thread; the
// caller's continuation runs when the answer is in.
//
// Nothing else starts meanwhile: a login is refused while another login, the
// start-up batch (unless the batch itself asks) or a transfer job runs, from
// whichever button, menu or tray item it comes.
#include <QObject>
#include <QString>

#include <functional>

class LoginBrowser;
class LoginFlow;
class Session;
class ShellPort;

class LoginController : public QObject
{
    Q_OBJECT
public:
    LoginController(ShellPort &shell, Session &session, QObject *parent = nullptr);
    ~LoginController() override;

    // Whether a transfer job runs (logins are refused meanwhile).
    void SetJobRunning(std::function<bool()> jobRunning) { m_jobRunning = std::move(jobRunning); }

    // Logs in with `id` and `password`. False, with nothing else happening,
    // when either is empty or a login cannot start now (`done` is then not
    // called); otherwise `done(loggedIn)` follows. `forBatch`: the start-up
    // batch logs in while it runs.
    bool Login(const QString &id, const QString &password, std::function<void(bool)> done = {},
               bool forBatch = false);
    // Whether Login would start now (for enabling the login controls).
    bool CanLogin(bool forBatch = false) const;

    // Asks the site which account is logged in and updates the window; a
    // change of account emits accountChanged (except during the start-up
    // batch). `done` runs afterwards.
    void RefreshLoginState(std::function<void()> done = {});

    // The check before a job: someone is logged in and the site does not ask
    // for the password again. `done(true)` when the job may start.
    void CheckLoginForJob(std::function<void(bool)> done);

    // The browser window on the login page, for a login by hand.
    void LoginByHand(class QWidget *parent);

    // The window closes: a login under way is dropped, later answers are
    // ignored.
    void Cancel();

    // The hidden browser, made at the first login.
    LoginBrowser *Browser();

signals:
    // The site session now belongs to another account (not empty).
    void accountChanged(const QString &loginId);

private:
    ShellPort &m_shell;
    Session &m_session;
    std::function<bool()> m_jobRunning;
    LoginBrowser *m_browser = nullptr;
    LoginFlow *m_flow = nullptr;
    quint64 m_refreshSerial = 0;
    quint64 m_appliedSerial = 0;
    bool m_cancelled = false;
};
