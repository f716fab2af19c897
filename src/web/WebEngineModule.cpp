// The browser engine module: Qt WebEngine behind the program's WebPage and
// WebModule. The program loads this library at its first browser page, so
// the engine, its graphics stack and its profile cost nothing before then.
#include "site/WebModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

WebHost *host = nullptr;

// The profile's cookies, joined to the program's cookie store.
class ProfileCookies : public WebCookieSide
{
public:
    explicit ProfileCookies(QWebEngineCookieStore *store) : m_store(store)
    {
        QObject::connect(store, &QWebEngineCookieStore::cookieAdded, store,
                         [this](const QNetworkCookie &cookie) { host->CookieAdded(this, cookie); });
        QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, store,
                         [this](const QNetworkCookie &cookie) { host->CookieRemoved(this, cookie); });
    }
    QObject *Context() override { return m_store; }
    void SetCookie(const QNetworkCookie &cookie, const QUrl &origin) override { m_store->setCookie(cookie, origin); }
    void DeleteCookie(const QNetworkCookie &cookie, const QUrl &origin) override
    {
        m_store->deleteCookie(cookie, origin);
    }
    void LoadAll() override { m_store->loadAllCookies(); }

private:
    QWebEngineCookieStore *m_store;
};

struct Profile
{
    QWebEngineProfile *profile = nullptr;
    ProfileCookies *cookies = nullptr;
};

Profile &state()
{
    static Profile p;
    return p;
}

// Gone before the engine shuts down with the application.
void dropProfile()
{
    Profile &p = state();
    if (p.cookies)
        host->Detach(p.cookies);
    delete p.cookies;
    delete p.profile;
    p = Profile();
}

// The program's profile: persistent, named, kept in the host's folder,
// its cookies shared with the program's own requests. Made at the first page.
QWebEngineProfile *sharedProfile()
{
    Profile &p = state();
    if (p.profile)
        return p.profile;
    const QString dir = host->ProfileDirectory();
    QDir().mkpath(dir);
    p.profile = new QWebEngineProfile(QStringLiteral("Tessaly"));
    p.profile->setPersistentStoragePath(dir);
    p.profile->setCachePath(dir + QStringLiteral("/cache"));
    p.profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    p.cookies = new ProfileCookies(p.profile->cookieStore());
    qAddPostRoutine(dropProfile);
    host->Attach(p.cookies);
    return p.profile;
}

class EnginePage : public QWebEnginePage
{
public:
    EnginePage(WebPage::Kind kind, WebPage *owner) : QWebEnginePage(sharedProfile()), m_kind(kind), m_owner(owner)
    {
        // Addresses the engine does not show itself (a mail address, another
        // program's scheme) come to acceptNavigationRequest() too, and the
        // engine hands them to the desktop only when it says yes.
        if (kind == WebPage::Kind::Browsing)
            settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    }
    bool silent = false;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (m_kind == WebPage::Kind::Browsing && isMainFrame && !accepts(url))
            return false;
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
    void javaScriptAlert(const QUrl &origin, const QString &msg) override
    {
        if (m_kind == WebPage::Kind::Login && !silent)
            QWebEnginePage::javaScriptAlert(origin, msg);
    }
    bool javaScriptConfirm(const QUrl &origin, const QString &msg) override
    {
        return quiet() ? false : QWebEnginePage::javaScriptConfirm(origin, msg);
    }
    bool javaScriptPrompt(const QUrl &origin, const QString &msg, const QString &def, QString *result) override
    {
        return quiet() ? false : QWebEnginePage::javaScriptPrompt(origin, msg, def, result);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}
    QWebEnginePage *createWindow(WebWindowType type) override
    {
        switch (m_kind) {
        case WebPage::Kind::Posting: {
            // A post runs unattended: a form that wants a new window has left
            // the expected path.
            WebPage *owner = m_owner;
            QTimer::singleShot(0, this, [owner] {
                if (owner->NewWindowAsked)
                    owner->NewWindowAsked();
            });
            return nullptr;
        }
        case WebPage::Kind::Browsing:
            return relay();
        case WebPage::Kind::Login:
            break;
        }
        return QWebEnginePage::createWindow(type);
    }

private:
    bool quiet() const { return m_kind == WebPage::Kind::Posting || (m_kind == WebPage::Kind::Login && silent); }

    // The owner decides; without a rule only web pages load.
    bool accepts(const QUrl &url) const
    {
        if (m_owner->AcceptAddress)
            return m_owner->AcceptAddress(url);
        return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    }

    // A page that never shows: the first address asked of it is loaded in
    // this page instead, when the owner accepts it.
    QWebEnginePage *relay();

    WebPage::Kind m_kind;
    WebPage *m_owner;
};

// The page a "new window" gets in a browsing page: it loads nothing itself
// and passes its first real address on to the page that asked for it.
class RelayPage : public QWebEnginePage
{
public:
    RelayPage(QWebEngineProfile *profile, EnginePage *target, std::function<void(const QUrl &)> pass)
        : QWebEnginePage(profile, target), m_pass(std::move(pass))
    {
        settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame || url.isEmpty() || url == QUrl(QStringLiteral("about:blank")) || m_passed)
            return false;
        m_passed = true;
        QTimer::singleShot(0, parent(), [pass = m_pass, url] { pass(url); });
        deleteLater();
        return false;
    }

private:
    std::function<void(const QUrl &)> m_pass;
    bool m_passed = false;
};

QWebEnginePage *EnginePage::relay()
{
    return new RelayPage(profile(), this, [this](const QUrl &url) {
        if (accepts(url))
            load(url);
    });
}

class Page : public WebPage
{
public:
    explicit Page(Kind kind) : m_page(new EnginePage(kind, this))
    {
        QObject::connect(m_page, &QWebEnginePage::loadStarted, m_page, [this] {
            if (LoadStarted)
                LoadStarted();
        });
        QObject::connect(m_page, &QWebEnginePage::loadFinished, m_page, [this](bool ok) {
            if (LoadFinished)
                LoadFinished(ok);
        });
    }
    ~Page() override
    {
        // The page goes before a view that still shows it.
        if (m_view)
            m_view->setPage(nullptr);
        delete m_page;
    }

    void Load(const QUrl &url) override { m_page->load(url); }
    void Trigger(Action action) override
    {
        static const QWebEnginePage::WebAction actions[] = {
            QWebEnginePage::Stop, QWebEnginePage::Back,  QWebEnginePage::Forward,
            QWebEnginePage::Undo, QWebEnginePage::Redo,  QWebEnginePage::Cut,
            QWebEnginePage::Copy, QWebEnginePage::Paste, QWebEnginePage::SelectAll};
        m_page->triggerAction(actions[int(action)]);
    }
    void RunScript(const QString &script, std::function<void(const QVariant &)> answer) override
    {
        m_page->runJavaScript(script, [answer = std::move(answer)](const QVariant &result) {
            if (answer)
                answer(result);
        });
    }
    void SetSilent(bool silent) override { m_page->silent = silent; }
    bool Loading() const override { return m_page->isLoading(); }
    QUrl Url() const override { return m_page->url(); }
    QWidget *CreateView(QWidget *parent) override
    {
        auto *view = new QWebEngineView(parent);
        view->setPage(m_page);
        m_view = view;
        return view;
    }

private:
    EnginePage *m_page;
    QPointer<QWebEngineView> m_view;
};

class Module : public WebModule
{
public:
    std::unique_ptr<WebPage> CreatePage(WebPage::Kind kind) override { return std::make_unique<Page>(kind); }
    void PrepareProfile() override { sharedProfile(); }
};

} // namespace

extern "C" Q_DECL_EXPORT WebModule *tessaly_web_module(WebHost *programSide, int interfaceVersion)
{
    if (interfaceVersion != WebModuleInterfaceVersion || !programSide)
        return nullptr;
    host = programSide;
    static Module module;
    return &module;
}
