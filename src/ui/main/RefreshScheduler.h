#pragma once
// The background refresh: every few minutes (the "自動更新" settings), a
// turn visits every registered login: it logs in with the login the way the
// start-up batch does (unless the session is already its own), downloads the
// newly won auctions and the navi of the open deals through the same jobs as
// the menu commands, and goes on to the next login. At the end the window's
// own account is logged in again: a turn never changes which account the
// window shows, and each account's data is stored under that account only.
//
// A turn starts only when nothing else runs (no job, no login, no post, not
// the start-up batch); otherwise it waits for the next one. While it runs, no
// other job or login starts, and the stop command ends it at once. A turn
// that found new received messages or newly won auctions tells the desktop
// once (DesktopNotifier), unless the settings say not to.
//
// A login whose turn fails (no login, a download that failed) gets a line and
// is tried again next time; the third failure in a row pauses its refresh
// (said once). Any successful download of that login resumes it: a manual
// one, or "今すぐ更新", which visits the paused logins too.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "core/RefreshRules.h"

class BidDownloadController;
class DesktopNotifier;
class JobHome;
class LoginController;
class NaviDownloadController;
class QTimer;
class Session;
class ShellPort;
struct MainWindowSettings;

class RefreshScheduler : public QObject
{
    Q_OBJECT
public:
    RefreshScheduler(ShellPort &shell, Session &session, LoginController &login, JobHome &jobs,
                     BidDownloadController &downloads, NaviDownloadController &navi, DesktopNotifier &notifier,
                     const MainWindowSettings &settings, QObject *parent = nullptr);

    // The start is over (database open, start-up batch done): turns may come.
    void Start();
    // The settings changed: the timer follows the switch and the interval.
    void ApplySettings();
    // "今すぐ更新": a turn now, over every registered login, paused ones too.
    // False when it cannot start now (the message list says why).
    bool RefreshNow();
    // The interval timer's turn (tests call it instead of waiting).
    void Tick();
    // The stop command: nothing more of the turn runs; the window's account
    // is logged in again.
    void Stop();
    // The window closes: everything is dropped at once.
    void Cancel();

    bool Running() const { return m_step != Step::Idle; }
    bool Paused(const QString &loginId) const { return m_failures.Paused(loginId); }
    QTimer *Timer() const { return m_timer; }
    // The interval in use, in milliseconds.
    int IntervalMs() const;

    // Test-only: the interval in milliseconds instead of the setting's
    // minutes (0: the setting).
    int TestIntervalMs = 0;
    // The first turn after Start(), in milliseconds (0: one interval).
    int FirstTurnMs = 0;
    // The pause after each login before its downloads (as the start-up batch).
    int SettleMs = 1000;

signals:
    void turnStarted();
    // The turn is over, completed or stopped; `found`: what it stored.
    void turnFinished(const RefreshFindings &found);
    // A turn was due while other work ran: it waits for the next one.
    void turnDeferred();

private:
    enum class Step { Idle, LoggingIn, Settling, WonList, Navi, Restoring };

    bool startTurn(bool byUser);
    void nextLogin();
    void loggedIn(bool ok);
    void downloadWonList();
    void downloadNavi();
    void beginJob(Step step, const std::function<bool()> &command, const QString &refused);
    void jobEnded();
    void loginDone();
    void fail(const QString &reason);
    void restore();
    void endTurn();
    void wonListFinished(const QString &loginId, int status, int newRows);
    void naviFinished(const QString &loginId, int status, int failedDeals, const QList<NewMessagesOfDeal> &found);
    void resumeAfterSuccess(const QString &loginId);
    bool inTurnFor(const QString &loginId) const;
    QString passwordOf(const QString &loginId) const;

    ShellPort &m_shell;
    Session &m_session;
    LoginController &m_login;
    JobHome &m_jobs;
    BidDownloadController &m_downloads;
    NaviDownloadController &m_navi;
    DesktopNotifier &m_notifier;
    const MainWindowSettings &m_settings;
    QTimer *m_timer;
    QTimer *m_settle;

    RefreshFailures m_failures;
    bool m_started = false;
    bool m_cancelled = false;
    bool m_saidCannotReturn = false;

    // The running turn.
    Step m_step = Step::Idle;
    bool m_stopped = false;
    QString m_windowLogin;     // the window's account when the turn began
    QStringList m_pending;     // logins still to visit
    QString m_current;         // the login being visited
    QString m_failure;         // why its turn failed (empty: it did not)
    bool m_outcomeSeen = false; // the running job said how it ended
    quint64 m_job = 0;          // the turn's job whose end is awaited
    RefreshFindings m_found;
};
