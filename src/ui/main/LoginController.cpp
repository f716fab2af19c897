/*
 * Logs in to the site and tracks which account the site session belongs to. A login with ID and
 * password runs through a LoginFlow driving a LoginBrowser that is made on first use, and a
 * one-shot connection to the flow's finished signal reports the result. RefreshLoginState and
 * CheckLoginForJob put their questions to the site through SiteAsk and apply each answer in a
 * continuation. Serial numbers drop answers older than one already applied. Session's
 * login-in-progress flag is set when a login starts and cleared when it ends, which keeps other
 * logins out. After Cancel, continuations return early and their done callbacks are not called.
 */
#include "ui/main/LoginController.h"

#include "site/Endpoints.h"
#include "site/HtmlYahoo.h"
#include "site/LoginBrowser.h"
#include "site/WebEngine.h"
#include "site/LoginFlow.h"
#include "site/SiteAsk.h"
#include "ui/main/Session.h"
#include "ui/main/ShellPort.h"
#include "ui/windows/FormBrowser.h"

#include <QPair>

LoginController::LoginController(ShellPort &shell, Session &session, QObject *parent)
    : QObject(parent), m_shell(shell), m_session(session)
{
}

LoginController::~LoginController()
{
    // Cancelling here stops a flow still running and makes any answer that arrives later return
    // without touching the window.
    Cancel();
}

LoginBrowser *LoginController::Browser()
{
    // The browser and the flow are made together, once, both owned by this object; Login calls
    // Browser so that m_flow exists before it connects to it.
    if (!m_browser) {
        m_browser = new LoginBrowser(this);
        m_flow = new LoginFlow(m_browser, this);
    }
    return m_browser;
}

bool LoginController::CanLogin(bool forBatch) const
{
    // Once Cancel has run, no login can start again.
    if (m_cancelled || m_session.LoginInProgress())
        return false;
    // The start-up batch or a background turn blocks ordinary logins, but not the batch's own
    // logins made with forBatch.
    if ((m_session.BatchLoginRunning() || m_session.BackgroundTurnRunning()) && !forBatch)
        return false;
    return !(m_jobRunning && m_jobRunning());
}

bool LoginController::Login(const QString &id, const QString &password, std::function<void(bool)> done,
                            bool forBatch)
{
    if (id.isEmpty() || password.isEmpty())
        return false;
    if (!CanLogin(forBatch)) {
        // The message names the first matching cause; any other refusal gets the third message,
        // unless the controller is cancelled, in which case nothing is shown.
        if (m_jobRunning && m_jobRunning())
            m_shell.AddMessage(QStringLiteral("ダウンロード中です。ログインできません。"));
        else if (m_session.BackgroundTurnRunning() && !forBatch)
            m_shell.AddMessage(QStringLiteral("自動更新中です。ログインできません。"));
        else if (!m_cancelled)
            m_shell.AddMessage(QStringLiteral("ログイン処理中です。ログインできません。"));
        return false;
    }
    Browser();
    m_session.SetLoginInProgress(true);
    m_shell.SetStatusText(0, QStringLiteral("ログイン処理中…"));
    // The connection is kept in a shared pointer captured by the lambda so the lambda can
    // disconnect itself on the first finished signal; a later login's result then does not reach
    // this done.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(m_flow, &LoginFlow::finished, this, [this, id, done, connection](bool ok) {
        disconnect(*connection);
        m_shell.SetStatusText(0, ok ? id + QStringLiteral("でログインしました") : QStringLiteral("ログインに失敗しました"));
        // A login without a browser engine fails for a reason the user can mend.
        if (!ok && !WebEngine::ErrorText().isEmpty())
            m_shell.AddMessage(WebEngine::ErrorText());
        // The flag is cleared before done runs, so done may start another login.
        m_session.SetLoginInProgress(false);
        if (done)
            done(ok);
    });
    m_flow->Start(id, password);
    return true;
}

void LoginController::RefreshLoginState(std::function<void()> done)
{
    // Each call takes a new serial. Suppose calls 1 and 2 are both pending: if answer 2 arrives
    // first it is applied, and answer 1, whose serial is not above 2, is then ignored.
    const quint64 serial = ++m_refreshSerial;
    SiteAsk::Ask<QString>(this, [] { return htmlYahoo().CurrentUserId(); }, [this, serial, done](QString id) {
        if (m_cancelled)
            return;
        // An answer to an older question than one already applied is stale.
        if (serial > m_appliedSerial && m_session.BackgroundTurnRunning()) {
            // A background refresh logs in account after account: the window
            // keeps showing its own account.
            m_appliedSerial = serial;
            // Only the site login ID changes here; the current login ID, the status text and the
            // signal are left alone.
            m_session.SetSiteLoginId(id);
        } else if (serial > m_appliedSerial) {
            m_appliedSerial = serial;
            const QString old = m_session.CurrentLoginId();
            m_session.SetCurrentLoginId(id);
            m_shell.SetStatusText(5, id.isEmpty() ? QStringLiteral("ログインしていません")
                                                  : QStringLiteral("ログインID：") + id);
            // Logging out gives an empty ID, which updates the status text but emits nothing; the
            // same ID again emits nothing either.
            if (!id.isEmpty() && id != old && !m_session.BatchLoginRunning())
                emit accountChanged(id);
        }
        // done also runs for a stale answer; only a cancelled controller skips it.
        if (done)
            done();
    });
}

void LoginController::CheckLoginForJob(std::function<void(bool)> done)
{
    RefreshLoginState([this, done] {
        // Reads the site login ID from Session after the refresh. If the controller is cancelled
        // during the refresh, this continuation and done never run.
        if (m_session.SiteLoginId().isEmpty()) {
            m_shell.AddMessage(QStringLiteral("ログインしていません。処理を中止します。"));
            done(false);
            return;
        }
        SiteAsk::Ask<QPair<bool, QString>>(
            this,
            [] {
                // Runs off the GUI thread; it returns ConfirmUserId read after the check, for use
                // in the message.
                htmlYahoo site;
                const bool asks = site.NeedsPasswordReconfirm();
                return qMakePair(asks, site.ConfirmUserId);
            },
            [this, done](QPair<bool, QString> answer) {
                if (m_cancelled)
                    return;
                // A renewed password request stops the job, with a message naming the user the
                // site is asking about.
                if (answer.first) {
                    m_shell.AddMessage(answer.second + QStringLiteral("：再パスワード要求がありました。処理を中止します。"));
                    done(false);
                    return;
                }
                done(true);
            });
    });
}

void LoginController::LoginByHand(QWidget *parent)
{
    // Only a running download is reported; every other refusal returns silently.
    if (!CanLogin()) {
        if (m_jobRunning && m_jobRunning())
            m_shell.AddMessage(QStringLiteral("ダウンロード中です。ログインできません。"));
        return;
    }
    m_session.SetLoginInProgress(true);
    TFormBrowser::OpenLogin(parent, Endpoints::LoginFormUrl());
    // If Cancel ran while the login window was open, the site is not asked.
    if (m_cancelled)
        return;
    SiteAsk::Ask<bool>(this, [] { return htmlYahoo().IsLoggedIn(); }, [this](bool ok) {
        if (m_cancelled)
            return;
        // The status shows the result, the flag is cleared, and then the account is read again so
        // the window shows the account now logged in.
        m_shell.SetStatusText(0, ok ? QStringLiteral("ログインしました") : QStringLiteral("ログインに失敗しました"));
        m_session.SetLoginInProgress(false);
        RefreshLoginState();
    });
}

void LoginController::Cancel()
{
    // The flag is set first, so results the flow reports while cancelling are ignored; m_flow is
    // null when no login has started yet.
    m_cancelled = true;
    if (m_flow)
        m_flow->Cancel();
}
