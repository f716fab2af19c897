#pragma once
// The deferred start's work with the site: when the settings and the daily
// counter allow, the newly won auctions of every registered login (each logs
// in, downloads, and the main list is emptied after it), then the automatic
// login with the main login. Each step continues when the previous one has
// answered; the window keeps answering throughout and closing it drops the
// rest at once.
#include <QObject>
#include <QStringList>

#include <functional>

class BidDownloadController;
class JobHome;
class LoginController;
class Session;
class ShellPort;

class StartupBatch : public QObject
{
    Q_OBJECT
public:
    StartupBatch(ShellPort &shell, Session &session, LoginController &login, JobHome &jobs,
                 BidDownloadController &downloads, QObject *parent = nullptr);

    // Runs the batch (when enabled) and the automatic login; `done` runs at
    // the end, unless Cancel() came first.
    void Run(std::function<void()> done);
    void Cancel();
    bool Running() const { return m_running; }

    // Empties the main list after each login (set by the window).
    std::function<void()> ClearMainList;
    // How long to let the window settle after each login, in ms (1 s).
    int SettleMs = 1000;

signals:
    void finished();

private:
    void next();
    void downloaded();
    void endBatch();
    void autoLogin();
    void complete();

    ShellPort &m_shell;
    Session &m_session;
    LoginController &m_login;
    JobHome &m_jobs;
    BidDownloadController &m_downloads;
    std::function<void()> m_done;
    QStringList m_pending;
    bool m_running = false;
    bool m_cancelled = false;
    QMetaObject::Connection m_jobEnded;
};
