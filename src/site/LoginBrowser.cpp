#include "site/LoginBrowser.h"

#include "core/EventWait.h"
#include "site/WebEngine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

namespace {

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

LoginBrowser::LoginBrowser(QObject *parent) : QObject(parent), m_limit(new QTimer(this))
{
    m_limit->setSingleShot(true);
    connect(m_limit, &QTimer::timeout, this, [this] {
        // Nothing came in time: the page is given up.
        ++m_fillSerial;
        if (m_awaitingAnswer) {
            m_awaitingAnswer = false;
            m_navigating = false;
            emit filled(false);
            return;
        }
        if (m_page)
            m_page->Trigger(WebPage::Action::Stop);
        finishLoad(false);
    });
}

LoginBrowser::~LoginBrowser() = default;

WebPage *LoginBrowser::page()
{
    if (!m_page) {
        m_page = WebEngine::CreatePage(WebPage::Kind::Login);
        if (!m_page)
            return nullptr;
        m_page->SetSilent(m_silent);
        m_page->LoadStarted = [this] { m_navigating = true; };
        m_page->LoadFinished = [this](bool ok) { finishLoad(ok); };
    }
    return m_page.get();
}

void LoginBrowser::SetSilent(bool silent)
{
    m_silent = silent;
    if (m_page)
        m_page->SetSilent(silent);
}

void LoginBrowser::finishLoad(bool ok)
{
    if (!m_navigating)
        return;
    m_navigating = false;
    if (!m_awaitingAnswer)
        m_limit->stop();
    emit loaded(ok);
}

void LoginBrowser::Navigate(const QUrl &url)
{
    m_navigating = true;
    m_limit->start(m_waitLimitMs);
    const quint64 serial = ++m_navigateSerial;
    if (m_page) {
        m_page->Load(url);
        return;
    }
    // The first page: the engine comes up in steps, the window answering
    // between them. Without the engine no page comes and the load fails.
    WebEngine::Prepare(this, [this, url, serial] {
        // Stopped, given up or sent elsewhere meanwhile.
        if (serial != m_navigateSerial || !m_navigating)
            return;
        WebPage *p = page();
        if (!p) {
            finishLoad(false);
            return;
        }
        p->Load(url);
    });
}

void LoginBrowser::Stop()
{
    m_limit->stop();
    ++m_fillSerial;
    m_awaitingAnswer = false;
    if (m_page && m_navigating)
        m_page->Trigger(WebPage::Action::Stop);
    finishLoad(false);
}

void LoginBrowser::FillAndSubmit(const QString &id, const QString &password)
{
    WebPage *p = page();
    if (!p) {
        QTimer::singleShot(0, this, [this] { emit filled(false); });
        return;
    }
    const QByteArray values = QJsonDocument(QJsonArray{ id, password }).toJson(QJsonDocument::Compact);
    const QString script = QString::fromUtf8(FillScript).arg(QString::fromUtf8(values));

    // The answer page may start loading before the script's answer arrives.
    m_navigating = true;
    m_awaitingAnswer = true;
    m_limit->start(m_waitLimitMs);
    const quint64 serial = ++m_fillSerial;
    QPointer<LoginBrowser> self(this);
    p->RunScript(script, [self, serial](const QVariant &r) {
        if (!self || serial != self->m_fillSerial || !self->m_awaitingAnswer)
            return;
        self->m_awaitingAnswer = false;
        const bool submitted = r.toBool();
        if (!submitted) {
            // Without the form's button nothing was sent, so no page will come.
            self->m_navigating = false;
            self->m_limit->stop();
        } else if (!self->m_navigating) {
            self->m_limit->stop();   // the answer page is in already
        }
        emit self->filled(submitted);
    });
}

bool LoginBrowser::NavigateAndWait(const QUrl &url)
{
    EventWait wait(m_waitLimitMs + 5000);
    bool ok = false;
    auto c = connect(this, &LoginBrowser::loaded, &wait, [&](bool r) {
        ok = r;
        wait.finish();
    });
    Navigate(url);
    const bool done = wait.exec() == EventWait::Result::Finished;
    disconnect(c);
    if (!done)
        Stop();
    return done && ok;
}

bool LoginBrowser::FillAndSubmitAndWait(const QString &id, const QString &password)
{
    EventWait wait(m_waitLimitMs + 5000);
    int submitted = -1;
    bool loadDone = false;
    bool loadOk = false;
    auto c1 = connect(this, &LoginBrowser::filled, &wait, [&](bool s) {
        submitted = s ? 1 : 0;
        if (!s || loadDone)
            wait.finish();
    });
    auto c2 = connect(this, &LoginBrowser::loaded, &wait, [&](bool ok) {
        loadDone = true;
        loadOk = ok;
        if (submitted == 1)
            wait.finish();
    });
    FillAndSubmit(id, password);
    const bool done = wait.exec() == EventWait::Result::Finished;
    disconnect(c1);
    disconnect(c2);
    if (!done)
        Stop();
    return done && submitted == 1 && loadOk;
}
