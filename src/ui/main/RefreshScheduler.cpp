/*
 * Drives a background refresh turn as a state machine over Step. startTurn picks the logins to
 * visit. nextLogin logs each one in, or skips the login when the site session already belongs to
 * it; a settle timer then delays the first download. beginJob runs the won-list download and, once
 * that job has ended, the navi download, before loginDone records the outcome and moves on to the
 * next login. When the queue empties or a stop is asked, restore logs the window's original
 * account back in (or logs out if there was none), and endTurn clears the state, reports and emits
 * turnFinished. Download outcomes arrive through the controllers' downloadFinished signals and job
 * ends through JobHome::ended; m_job and m_outcomeSeen tie each one to the job of the current
 * step.
 */
#include "ui/main/RefreshScheduler.h"

#include "jobs/JobWorker.h"
#include "site/HtmlYahoo.h"
#include "site/SiteAsk.h"
#include "storage/MainWindowSettings.h"
#include "ui/main/BidDownloadController.h"
#include "ui/main/DemoMode.h"
#include "ui/main/DesktopNotifier.h"
#include "ui/main/JobHome.h"
#include "ui/main/LoginController.h"
#include "ui/main/NaviDownloadController.h"
#include "ui/main/Session.h"
#include "ui/main/ShellPort.h"

#include <QTimer>

#include <algorithm>

namespace {

// Prefix of the scheduler's per-login lines in the shell's message list; the start and end lines
// of a turn are written without it.
const QString kPrefix = QStringLiteral("自動更新：");

// Login IDs are compared ignoring case throughout, so a registered ID and the ID the site reports
// match even when their letter case differs.
bool SameLogin(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

RefreshScheduler::RefreshScheduler(ShellPort &shell, Session &session, LoginController &login, JobHome &jobs,
                                   BidDownloadController &downloads, NaviDownloadController &navi,
                                   DesktopNotifier &notifier, const MainWindowSettings &settings, QObject *parent)
    : QObject(parent), m_shell(shell), m_session(session), m_login(login), m_jobs(jobs), m_downloads(downloads),
      m_navi(navi), m_notifier(notifier), m_settings(settings), m_timer(new QTimer(this)), m_settle(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("TimerAutoRefresh"));
    connect(m_timer, &QTimer::timeout, this, &RefreshScheduler::Tick);
    // The settle timer fires once per login after SettleMs and starts the won-list download;
    // restore() stops it, so a stopped turn starts no download.
    m_settle->setSingleShot(true);
    connect(m_settle, &QTimer::timeout, this, &RefreshScheduler::downloadWonList);
    // Every download's outcome: the turn's own, and the manual ones, whose
    // success resumes a paused login.
    connect(&m_downloads, &BidDownloadController::downloadFinished, this, &RefreshScheduler::wonListFinished);
    // Navi outcomes are routed the same way; naviFinished counts them for the turn only while the
    // Navi step of that login runs.
    connect(&m_navi, &NaviDownloadController::downloadFinished, this, &RefreshScheduler::naviFinished);
    // The turn goes on once the job has wholly ended (other parts hear of the
    // end first).
    connect(&m_jobs, &JobHome::ended, this, [this] {
        // Ends of jobs outside the turn's two download steps are ignored.
        if (m_step != Step::WonList && m_step != Step::Navi)
            return;
        // The job number is captured now and compared in the deferred call, which increments m_job
        // before calling jobEnded. Example: beginJob sets m_job to 5 and ended fires twice; both
        // deferred calls capture 5, the first raises m_job to 6 and calls jobEnded, and the second
        // sees 5 != 6 and does nothing.
        const quint64 job = m_job;
        QTimer::singleShot(0, this, [this, job] {
            // Once per job of the turn.
            if (job == m_job) {
                ++m_job;
                jobEnded();
            }
        });
    });
    // The demonstration shows its first notice soon after the start.
    if (DemoMode::NotifySoon())
        FirstTurnMs = 15000;
}

int RefreshScheduler::IntervalMs() const
{
    // A positive TestIntervalMs wins. Otherwise the setting in minutes is raised to at least
    // MainSettings::MinRefreshMinutes and converted: 10 minutes gives 10*60*1000 = 600000 ms.
    if (TestIntervalMs > 0)
        return TestIntervalMs;
    return std::max(MainSettings::MinRefreshMinutes, m_settings.AutoRefreshMinutes) * 60 * 1000;
}

void RefreshScheduler::Start()
{
    // Start acts once, and a cancelled scheduler never starts.
    if (m_started || m_cancelled)
        return;
    m_started = true;
    // With the switch off no timer runs; ApplySettings starts it later if the switch is turned on.
    if (m_settings.AutoRefresh)
        m_timer->start(FirstTurnMs > 0 ? FirstTurnMs : IntervalMs());
}

void RefreshScheduler::ApplySettings()
{
    // Before Start nothing is done here, because Start reads the settings itself; after Cancel the
    // timer stays stopped.
    if (!m_started || m_cancelled)
        return;
    if (!m_settings.AutoRefresh) {
        m_timer->stop();
        return;
    }
    // The timer is restarted only when it is stopped or its interval differs, because a restart
    // also resets the countdown to the next turn.
    if (!m_timer->isActive() || m_timer->interval() != IntervalMs())
        m_timer->start(IntervalMs());
}

void RefreshScheduler::Tick()
{
    // After a shortened first turn the timer keeps the interval.
    if (m_timer->isActive() && m_timer->interval() != IntervalMs())
        m_timer->start(IntervalMs());
    // Tick may also be called directly (tests do), so the switch is checked here as well.
    if (!m_settings.AutoRefresh)
        return;
    // The timer's turn does not visit paused logins; RefreshNow passes true instead.
    startTurn(false);
}

bool RefreshScheduler::RefreshNow()
{
    return startTurn(true);
}

QString RefreshScheduler::passwordOf(const QString &loginId) const
{
    // A linear search with the case-insensitive comparison, because a direct key lookup would need
    // the exact case; an unknown login yields an empty password.
    for (auto it = m_session.RegisteredLogins.cbegin(); it != m_session.RegisteredLogins.cend(); ++it)
        if (SameLogin(it.key(), loginId))
            return it.value();
    return QString();
}

bool RefreshScheduler::startTurn(bool byUser)
{
    // A running turn or a cancelled scheduler refuses silently, without emitting turnDeferred.
    if (m_cancelled || Running())
        return false;
    if (!m_started || m_jobs.Busy() || m_session.LoginInProgress() || m_session.BatchLoginRunning()) {
        // Other work first; the timer comes again.
        if (byUser)
            m_shell.AddMessage(QStringLiteral("ほかの処理が終わってから、もう一度「今すぐ更新」を選んでください。"));
        emit turnDeferred();
        return false;
    }
    const QString window = m_session.CurrentLoginId();
    // TurnOrder gets the registered logins, the window's login, the paused logins and whether the
    // user asked, and returns the logins to visit in order.
    QStringList order =
        RefreshRules::TurnOrder(m_session.RegisteredLogins.keys(), window, m_failures.PausedLogins(), byUser);
    // The window's account is logged in again at the end; without its
    // password only its own data can be refreshed.
    if (!window.isEmpty() && passwordOf(window).isEmpty()) {
        // others records whether any login other than the window's was queued before they are
        // removed, so the message below is written only when something was actually left out.
        const bool others = std::any_of(order.cbegin(), order.cend(),
                                        [&](const QString &id) { return !SameLogin(id, window); });
        order.erase(std::remove_if(order.begin(), order.end(), [&](const QString &id) { return !SameLogin(id, window); }),
                    order.end());
        // m_saidCannotReturn is never reset, so this message appears at most once per scheduler.
        if (others && !m_saidCannotReturn) {
            m_saidCannotReturn = true;
            m_shell.AddMessage(kPrefix + QStringLiteral("表示中のログインID %1 のパスワードが登録されていないため、"
                                                        "ほかのログインIDは自動更新しません。")
                                             .arg(window));
        }
    }
    // With no login to visit the turn does not start; only the user's command gets a message, and
    // turnDeferred is not emitted.
    if (order.isEmpty()) {
        if (byUser)
            m_shell.AddMessage(kPrefix + QStringLiteral("更新するログインIDがありません。"));
        return false;
    }

    // The turn's state is reset before anything asynchronous starts: the account to return to, the
    // queue, the stop flag and empty findings.
    m_windowLogin = window;
    m_pending = order;
    m_current.clear();
    m_stopped = false;
    m_found = RefreshFindings();
    m_step = Step::LoggingIn;
    // The session carries this flag for the whole turn; endTurn clears it.
    m_session.SetBackgroundTurnRunning(true);
    m_shell.AddMessage(QStringLiteral("自動更新開始…"));
    emit turnStarted();
    // Whose the session is now (it may have ended since the window last
    // asked): a login is skipped only where the session is already its own.
    m_login.RefreshLoginState([this] {
        // Each asynchronous continuation checks m_cancelled first, since the window may have
        // closed while the site was being asked.
        if (!m_cancelled)
            nextLogin();
    });
    return true;
}

void RefreshScheduler::nextLogin()
{
    if (m_cancelled)
        return;
    if (m_stopped || m_pending.isEmpty()) {
        restore();
        return;
    }
    // takeFirst removes the login from the queue, so each login is visited once per turn;
    // m_failure is cleared so the previous login's reason is not carried over.
    m_current = m_pending.takeFirst();
    m_failure.clear();
    if (SameLogin(m_session.SiteLoginId(), m_current)) {
        // The session is already this account's.
        downloadWonList();
        return;
    }
    m_step = Step::LoggingIn;
    // When Login returns false no callback comes, so the failure is recorded and loginDone moves
    // on at once.
    if (!m_login.Login(m_current, passwordOf(m_current), [this](bool ok) { loggedIn(ok); }, true)) {
        // No password, or a login that cannot start.
        fail(QStringLiteral("ログインできませんでした"));
        loginDone();
    }
}

void RefreshScheduler::loggedIn(bool ok)
{
    if (m_cancelled)
        return;
    if (!ok) {
        fail(QStringLiteral("ログインできませんでした"));
        loginDone();
        return;
    }
    // After a successful login the site is asked again whose session it is, and the downloads run
    // only when it reports m_current; a stop requested meanwhile goes straight to restore.
    m_login.RefreshLoginState([this] {
        if (m_cancelled)
            return;
        if (m_stopped) {
            restore();
            return;
        }
        if (!SameLogin(m_session.SiteLoginId(), m_current)) {
            fail(QStringLiteral("サイトがほかのログインIDを示しました"));
            loginDone();
            return;
        }
        m_step = Step::Settling;
        // Settling lasts SettleMs (1000 by default) before the settle timer calls downloadWonList.
        m_settle->start(SettleMs);
    });
}

void RefreshScheduler::downloadWonList()
{
    if (m_cancelled)
        return;
    if (m_stopped) {
        restore();
        return;
    }
    // DownloadNew(false) runs inside the job; the text is the failure reason if the job cannot
    // begin.
    beginJob(Step::WonList, [this] { return m_downloads.DownloadNew(false); },
             QStringLiteral("新規落札データのダウンロードを始められませんでした"));
}

void RefreshScheduler::downloadNavi()
{
    beginJob(Step::Navi, [this] { return m_navi.DownloadOpenDeals(); },
             QStringLiteral("取引ナビのダウンロードを始められませんでした"));
}

void RefreshScheduler::beginJob(Step step, const std::function<bool()> &command, const QString &refused)
{
    // Each job gets a new m_job number and a cleared m_outcomeSeen; the outcome handlers set the
    // flag, and jobEnded reads it to tell a job that never reported from one that did.
    m_step = step;
    m_outcomeSeen = false;
    ++m_job;
    // When BeginForTurn refuses, no end of a job is expected, so the login is finished here
    // directly.
    if (!m_jobs.BeginForTurn(command)) {
        fail(refused);
        loginDone();
    }
}

void RefreshScheduler::jobEnded()
{
    if (m_cancelled)
        return;
    if (m_stopped) {
        restore();
        return;
    }
    if (m_step == Step::WonList) {
        // Refused at its start (nobody logged in, the password asked again).
        if (!m_outcomeSeen)
            fail(QStringLiteral("新規落札データをダウンロードできませんでした"));
        // The navi download runs even after a failed won list; fail() keeps only the first reason.
        downloadNavi();
    } else if (m_step == Step::Navi) {
        if (!m_outcomeSeen)
            fail(QStringLiteral("取引ナビをダウンロードできませんでした"));
        // The navi step is the login's last, so its end finishes the login.
        loginDone();
    }
}

bool RefreshScheduler::inTurnFor(const QString &loginId) const
{
    // An outcome belongs to the turn only while a download step runs for the same login; the
    // callers also check the step, so a navi result arriving during WonList counts as outside the
    // turn.
    return (m_step == Step::WonList || m_step == Step::Navi) && SameLogin(loginId, m_current);
}

void RefreshScheduler::wonListFinished(const QString &loginId, int status, int newRows)
{
    // Completed and NoData both count as success for the won list; the navi's success test below
    // is stricter.
    const bool ok = status == DownloadStatus::Completed || status == DownloadStatus::NoData;
    // An outcome outside this turn's won-list step, such as a manual download, only lifts the
    // login's pause, and only on success.
    if (!inTurnFor(loginId) || m_step != Step::WonList) {
        if (ok)
            resumeAfterSuccess(loginId);
        return;
    }
    m_outcomeSeen = true;
    // New rows add to the findings; a failure that arrives during a stop is not recorded, since a
    // stop is no failure of the login.
    if (ok)
        m_found.newAuctions += newRows;
    else if (!m_stopped)
        fail(QStringLiteral("新規落札データをダウンロードできませんでした"));
}

void RefreshScheduler::naviFinished(const QString &loginId, int status, int failedDeals,
                                    const QList<NewMessagesOfDeal> &found)
{
    // Success needs Completed and zero failed deals. Example: Completed with 2 failed deals is a
    // failure, reported as 2 deals not fetched; a status other than Completed with none failed is
    // reported as a download that ended midway.
    const bool ok = status == DownloadStatus::Completed && failedDeals == 0;
    if (!inTurnFor(loginId) || m_step != Step::Navi) {
        if (ok)
            resumeAfterSuccess(loginId);
        return;
    }
    m_outcomeSeen = true;
    // What was stored counts, a stop or failure later notwithstanding.
    m_found.deals += found;
    if (!ok && !m_stopped)
        fail(failedDeals > 0 ? QStringLiteral("取引ナビを%1件取得できませんでした").arg(failedDeals)
                             : QStringLiteral("取引ナビのダウンロードが途中で終わりました"));
}

void RefreshScheduler::fail(const QString &reason)
{
    // The first reason of a login's turn is the one told.
    if (m_failure.isEmpty())
        m_failure = reason;
}

void RefreshScheduler::loginDone()
{
    if (m_cancelled)
        return;
    // The ID is copied because m_current is cleared below, before nextLogin.
    const QString id = m_current;
    if (m_stopped) {
        // A stop is no failure of the login.
    } else if (!m_failure.isEmpty()) {
        // Failed records the failure; when it returns true the message announces the pause,
        // quoting RefreshFailures::PauseAfter as the count in a row. Otherwise a login not yet
        // paused is told it will be retried, and an already paused one (visited by the user's
        // command) just gets the failure.
        if (m_failures.Failed(id))
            m_shell.AddMessage(kPrefix
                               + QStringLiteral("%1 の更新に%2回続けて失敗したため、%1 の自動更新を止めます（%3）。"
                                                "「今すぐ更新」または手動のダウンロードが成功すると再開します。")
                                     .arg(id)
                                     .arg(RefreshFailures::PauseAfter)
                                     .arg(m_failure));
        else if (!m_failures.Paused(id))
            m_shell.AddMessage(kPrefix
                               + QStringLiteral("%1 の更新に失敗しました（%2）。次の回にもう一度試します。").arg(id, m_failure));
        else
            m_shell.AddMessage(kPrefix + QStringLiteral("%1 の更新に失敗しました（%2）。").arg(id, m_failure));
    } else {
        // A login that ends with no failure counts as a success, which may lift its pause.
        resumeAfterSuccess(id);
    }
    m_current.clear();
    // The step goes back to LoggingIn rather than Idle, so Running() stays true between logins.
    m_step = Step::LoggingIn;
    nextLogin();
}

void RefreshScheduler::resumeAfterSuccess(const QString &loginId)
{
    // The resume message is written only when Succeeded returns true.
    if (m_failures.Succeeded(loginId))
        m_shell.AddMessage(kPrefix + QStringLiteral("%1 の自動更新を再開します。").arg(loginId));
}

void RefreshScheduler::restore()
{
    // Restoring runs once per turn, so repeated stops or callbacks that reach restore again return
    // here.
    if (m_cancelled || m_step == Step::Restoring)
        return;
    m_step = Step::Restoring;
    // The settle timer is stopped so that a pending won-list download cannot start while
    // restoring.
    m_settle->stop();
    // If the session already belongs to the window's account, no login is needed.
    if (SameLogin(m_session.SiteLoginId(), m_windowLogin)) {
        endTurn();
        return;
    }
    // After the logout or login the site is asked again whose session it is, so endTurn compares
    // against the real state.
    auto askWho = [this] {
        if (m_cancelled)
            return;
        m_login.RefreshLoginState([this] {
            if (!m_cancelled)
                endTurn();
        });
    };
    if (m_windowLogin.isEmpty()) {
        // Nobody was logged in: nobody is again.
        SiteAsk::Ask<bool>(this, [] { return htmlYahoo().Logout(); }, [askWho](bool) { askWho(); });
        return;
    }
    // A login that cannot start ends the turn at once, and endTurn then reports that the window's
    // account was not regained.
    if (!m_login.Login(m_windowLogin, passwordOf(m_windowLogin), [askWho](bool) { askWho(); }, true))
        endTurn();
}

void RefreshScheduler::endTurn()
{
    // back is taken before the state is cleared; when it is false, the window follows the site's
    // account.
    const bool back = SameLogin(m_session.SiteLoginId(), m_windowLogin);
    m_step = Step::Idle;
    m_current.clear();
    m_pending.clear();
    m_session.SetBackgroundTurnRunning(false);
    if (!back) {
        // The window cannot show an account the site no longer has: it
        // follows the site from here on.
        m_shell.AddMessage(kPrefix + QStringLiteral("ログインID %1 に戻れませんでした。").arg(m_windowLogin));
        m_login.RefreshLoginState();
    }
    // m_stopped is not reset until the next startTurn, so the final line tells a stop from a
    // normal end.
    m_shell.AddMessage(m_stopped ? QStringLiteral("自動更新を中止しました") : QStringLiteral("自動更新終了"));
    // The findings are moved out first, so the member is empty and Step is Idle when listeners
    // run, and a listener can start a new turn.
    const RefreshFindings found = m_found;
    m_found = RefreshFindings();
    // The desktop is told only with the notify setting on and something found; NoticeOf builds the
    // summary, body and target.
    if (m_settings.AutoRefreshNotify && !found.empty()) {
        const Notice notice = RefreshRules::NoticeOf(found);
        m_notifier.Show(notice.summary, notice.body, notice.target);
    }
    emit turnFinished(found);
}

void RefreshScheduler::Stop()
{
    // Stop acts only on a running turn, and only once per turn.
    if (!Running() || m_stopped)
        return;
    m_stopped = true;
    switch (m_step) {
    case Step::Settling:
        // While settling, nothing else would lead to restore, so it is called directly.
        restore();
        break;
    case Step::WonList:
    case Step::Navi:
        // The job ends without a question; its end leads to restore().
        if (m_jobs.Busy())
            m_jobs.StopWithoutQuestion();
        break;
    case Step::LoggingIn:   // the login's answer leads to restore()
    case Step::Restoring:
    case Step::Idle:
        break;
    }
}

void RefreshScheduler::Cancel()
{
    // Every pending callback checks m_cancelled and returns, so a running turn is abandoned where
    // it is, without logging the window's account back in.
    m_cancelled = true;
    m_timer->stop();
    m_settle->stop();
}
