#include "site/LoginFlow.h"

#include "site/Endpoints.h"
#include "site/HtmlYahoo.h"
#include "site/LoginBrowser.h"
#include "site/SiteAsk.h"

namespace {
enum Step { Idle, LoggingOut, LoadingLoginPage, Filling, AwaitingAnswer, Checking };
}

LoginFlow::LoginFlow(LoginBrowser *browser, QObject *parent) : QObject(parent), m_browser(browser)
{
    connect(m_browser, &LoginBrowser::loaded, this, [this](bool ok) {
        if (m_step == LoadingLoginPage)
            loginPageLoaded(ok);
        else if (m_step == Filling)
            m_answerLoaded = true;
        else if (m_step == AwaitingAnswer)
            answerLoaded();
    });
    connect(m_browser, &LoginBrowser::filled, this, [this](bool submitted) {
        if (m_step == Filling)
            formFilled(submitted);
    });
}

void LoginFlow::Start(const QString &id, const QString &password)
{
    m_id = id;
    m_password = password;
    m_running = true;
    m_answerLoaded = false;
    const quint64 serial = ++m_serial;
    m_step = LoggingOut;
    // The old session ends first, on a worker: the site may be slow.
    SiteAsk::Do(this, [] { htmlYahoo().Logout(); }, [this, serial] {
        if (serial != m_serial || m_step != LoggingOut)
            return;
        m_step = LoadingLoginPage;
        m_browser->SetSilent(true);
        m_browser->Navigate(QUrl(Endpoints::LoginPageUrl()));
    });
}

void LoginFlow::loginPageLoaded(bool ok)
{
    Q_UNUSED(ok);
    // Even a page that failed to load is searched for the form: without it
    // nothing is sent and the check below says "not logged in".
    m_step = Filling;
    m_browser->FillAndSubmit(m_id, m_password);
}

void LoginFlow::formFilled(bool submitted)
{
    if (!submitted || m_answerLoaded) {
        askWhetherLoggedIn();
        return;
    }
    m_step = AwaitingAnswer;
}

void LoginFlow::answerLoaded()
{
    askWhetherLoggedIn();
}

void LoginFlow::askWhetherLoggedIn()
{
    m_step = Checking;
    const quint64 serial = m_serial;
    SiteAsk::Ask<bool>(this, [] { return htmlYahoo().IsLoggedIn(); }, [this, serial](bool loggedIn) {
        if (serial == m_serial && m_step == Checking)
            done(loggedIn);
    });
}

void LoginFlow::done(bool loggedIn)
{
    m_step = Idle;
    m_running = false;
    m_browser->SetSilent(false);
    // The password is not kept beyond the login.
    m_password.clear();
    emit finished(loggedIn);
}

void LoginFlow::Cancel()
{
    if (!m_running)
        return;
    ++m_serial;
    m_step = Idle;
    m_running = false;
    m_password.clear();
    m_browser->Stop();
    m_browser->SetSilent(false);
}
