#include "site/LoginBrowser.h"

#include "site/CookieStore.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <memory>

namespace {

// A page that can be told to keep quiet: no alert, confirm or prompt boxes and
// no console noise while the login runs.
class QuietPage : public QWebEnginePage
{
public:
    QuietPage(QWebEngineProfile *profile, QObject *parent, const bool *silent)
        : QWebEnginePage(profile, parent), m_silent(silent) {}

protected:
    void javaScriptAlert(const QUrl &origin, const QString &msg) override
    {
        if (!*m_silent)
            QWebEnginePage::javaScriptAlert(origin, msg);
    }
    bool javaScriptConfirm(const QUrl &origin, const QString &msg) override
    {
        return *m_silent ? false : QWebEnginePage::javaScriptConfirm(origin, msg);
    }
    bool javaScriptPrompt(const QUrl &origin, const QString &msg, const QString &def, QString *result) override
    {
        return *m_silent ? false : QWebEnginePage::javaScriptPrompt(origin, msg, def, result);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}

private:
    const bool *m_silent;
};

// Walks every element in document order: fills the two inputs and submits the
// form of the last "ログイン" input button. The values arrive as a JSON array,
// never as script text. Answers whether a form was submitted.
const char *const FillScript = R"JS(
(function (values) {
  var id = values[0], pw = values[1], form = null;
  var all = document.getElementsByTagName('*');
  for (var i = 0; i < all.length; ++i) {
    var e = all[i];
    if (e.tagName !== 'INPUT') continue;
    var type = (e.getAttribute('type') || 'text').toLowerCase();
    var name = e.getAttribute('name') || '';
    if (type === 'text' && name === 'login') e.value = id;
    else if (type === 'password' && name === 'passwd') e.value = pw;
    else if ((type === 'submit' || type === 'button' || type === 'image') && e.value === 'ログイン' && e.form)
      form = e.form;
  }
  if (!form) return false;
  HTMLFormElement.prototype.submit.call(form);
  return true;
})(%1)
)JS";

} // namespace

LoginBrowser::LoginBrowser(QObject *parent) : QObject(parent) {}

LoginBrowser::~LoginBrowser()
{
    delete m_page;
}

QWebEngineProfile *LoginBrowser::SharedProfile()
{
    return CookieStore::defaultProfile();
}

QWebEnginePage *LoginBrowser::page()
{
    if (!m_page) {
        m_page = new QuietPage(SharedProfile(), nullptr, &m_silent);
        connect(m_page, &QWebEnginePage::loadStarted, this, [this] { m_navigating = true; });
        connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
            m_lastLoadOk = ok;
            m_navigating = false;
        });
    }
    return m_page;
}

void LoginBrowser::SetSilent(bool silent)
{
    m_silent = silent;
}

void LoginBrowser::turnEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool LoginBrowser::waitWhileNavigating()
{
    QElapsedTimer clock;
    clock.start();
    while (m_navigating) {
        if (clock.elapsed() >= m_waitLimitMs) {
            m_page->triggerAction(QWebEnginePage::Stop);
            m_navigating = false;
            return false;
        }
        turnEventLoop(25);
    }
    return m_lastLoadOk;
}

bool LoginBrowser::NavigateAndWait(const QUrl &url)
{
    QWebEnginePage *p = page();
    m_navigating = true;
    m_lastLoadOk = false;
    p->load(url);
    return waitWhileNavigating();
}

bool LoginBrowser::FillAndSubmit(const QString &id, const QString &password)
{
    QWebEnginePage *p = page();
    const QByteArray values = QJsonDocument(QJsonArray{ id, password }).toJson(QJsonDocument::Compact);
    const QString script = QString::fromUtf8(FillScript).arg(QString::fromUtf8(values));

    m_navigating = true;
    m_lastLoadOk = false;
    auto answer = std::make_shared<int>(-1); // -1 no answer yet, 0 nothing submitted, 1 submitted
    p->runJavaScript(script, [answer](const QVariant &r) { *answer = r.toBool() ? 1 : 0; });

    QElapsedTimer clock;
    clock.start();
    while (*answer < 0 && clock.elapsed() < m_waitLimitMs)
        turnEventLoop(10);
    if (*answer != 1) {
        // Without the form's button nothing was sent, so no page will come.
        m_navigating = false;
        return false;
    }
    // Let the submission get under way before watching for its end.
    for (int k = 0; k < 100 && m_navigating; ++k)
        turnEventLoop(10);
    return waitWhileNavigating();
}
