// The shared cookie store: cookies travel between the program's own requests,
// across threads, and to and from the embedded browser's profile.
#include "MiniHttpServer.h"

#include "core/Constants.h"
#include "site/CookieStore.h"
#include "site/Html.h"
#include "site/WebEngine.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

using Request = MiniHttpServer::Request;

// The browser engine reads these when it loads.
struct BrowserEnvironment
{
    BrowserEnvironment()
    {
        if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking");
    }
} browserEnvironment;

// "/set/NAME=VALUE" sets the cookie, "/drop/NAME" deletes it; every answer
// is a small page. The Cookie header of each request is kept by the server.
std::optional<QByteArray> cookiePages(const Request &r)
{
    QByteArray headers = "Content-Type: text/html\r\n";
    if (r.target.startsWith("/set/"))
        headers += "Set-Cookie: " + r.target.mid(5) + "; Path=/\r\n";
    else if (r.target.startsWith("/drop/"))
        headers += "Set-Cookie: " + r.target.mid(6) + "=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT\r\n";
    return MiniHttpServer::answer("200 OK", "<html><body>ok</body></html>", headers);
}

// The Cookie header the server got with the last request for `target`.
QByteArray cookieHeaderOf(const MiniHttpServer &server, const QByteArray &target)
{
    const QList<Request> requests = server.requests();
    for (qsizetype i = requests.size() - 1; i >= 0; --i)
        if (requests[i].target == target)
            return requests[i].headers.value("cookie", "(none)");
    return "(not requested)";
}

bool storeHolds(const QUrl &url, const QByteArray &name, const QByteArray &value)
{
    for (const QNetworkCookie &c : CookieStore::cookiesForUrl(url))
        if (c.name() == name && c.value() == value)
            return true;
    return false;
}

} // namespace

class TestCookieStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void requestsShareCookiesAcrossThreads();
    void browserLoginAccompaniesRequests();
    void cookiesOfRequestsReachBrowser();

private:
    // Loads the address in a browser page of the program's profile; `script`
    // then runs in it.
    bool browse(const QString &url, const QString &script = QString());

    QTemporaryDir m_dir;
    QString m_oldDir;
};

void TestCookieStore::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_oldDir = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    Tessaly::InitConstants();
}

void TestCookieStore::cleanupTestCase()
{
    QDir::setCurrent(m_oldDir);
}

bool TestCookieStore::browse(const QString &url, const QString &script)
{
    std::unique_ptr<WebPage> page = WebEngine::CreatePage(WebPage::Kind::Posting);
    if (!page)
        return false;
    int loaded = -1;
    page->LoadFinished = [&](bool ok) { loaded = ok ? 1 : 0; };
    page->Load(QUrl(url));
    if (!QTest::qWaitFor([&] { return loaded >= 0; }, 30000) || loaded != 1)
        return false;
    if (script.isEmpty())
        return true;
    bool ran = false;
    page->RunScript(script, [&](const QVariant &) { ran = true; });
    return QTest::qWaitFor([&] { return ran; }, 30000);
}

void TestCookieStore::requestsShareCookiesAcrossThreads()
{
    MiniHttpServer server(cookiePages);
    {
        html h;
        h.Get(server.url("/set/ticket=7"));
    }
    // Another object on another thread carries the cookie...
    std::unique_ptr<QThread> worker(QThread::create([&] {
        html h;
        h.Get(server.url("/worker"));
        h.Get(server.url("/drop/ticket"));
    }));
    worker->start();
    QVERIFY(worker->wait(30000));
    QVERIFY(cookieHeaderOf(server, "/worker").contains("ticket=7"));

    // ... and its deletion counts for everybody.
    html h;
    h.Get(server.url("/after"));
    QVERIFY(!cookieHeaderOf(server, "/after").contains("ticket"));
}

void TestCookieStore::browserLoginAccompaniesRequests()
{
    MiniHttpServer server(cookiePages);
    const QUrl site(server.url("/"));

    // A login in the browser leaves its session cookie in the profile.
    QVERIFY(browse(server.url("/set/session=abc")));
    QTRY_VERIFY_WITH_TIMEOUT(storeHolds(site, "session", "abc"), 10000);

    html h;
    h.Get(server.url("/mystatus"));
    QVERIFY(cookieHeaderOf(server, "/mystatus").contains("session=abc"));

    // A cookie a page's script sets counts as well.
    QVERIFY(browse(server.url("/page"), QStringLiteral("document.cookie = 'pref=x1; path=/';")));
    QTRY_VERIFY_WITH_TIMEOUT(storeHolds(site, "pref", "x1"), 10000);
    h.Get(server.url("/mystatus2"));
    const QByteArray sent = cookieHeaderOf(server, "/mystatus2");
    QVERIFY2(sent.contains("session=abc") && sent.contains("pref=x1"), sent.constData());
}

void TestCookieStore::cookiesOfRequestsReachBrowser()
{
    MiniHttpServer server(cookiePages);
    // The browser attached before the responses come.
    QVERIFY(browse(server.url("/browser0")));

    // Set by a response to a worker's request: the browser sends it too.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        html h;
        h.Get(server.url("/set/fromhtml=42"));
    }));
    worker->start();
    QVERIFY(worker->wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(browse(server.url("/browser1"))
                                 && cookieHeaderOf(server, "/browser1").contains("fromhtml=42"), 10000);

    // Deleted by a response: gone from the browser as well.
    html h;
    h.Get(server.url("/drop/fromhtml"));
    QTRY_VERIFY_WITH_TIMEOUT(browse(server.url("/browser2"))
                                 && !cookieHeaderOf(server, "/browser2").contains("fromhtml"), 10000);
}

QTEST_MAIN(TestCookieStore)
#include "tst_cookiestore.moc"
