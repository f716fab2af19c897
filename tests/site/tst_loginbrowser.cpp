// Logging in through the hidden browser against the site double: the form is
// filled and sent, the session then belongs to the account for the program's
// own requests, a wrong password leaves it logged out, and neither a page
// without the form nor a page that never completes holds the caller.
#include "SiteDouble.h"
#include "core/Constants.h"
#include "site/Endpoints.h"
#include "site/HtmlYahoo.h"
#include "site/LoginBrowser.h"
#include "site/WebEngine.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

class TestLoginBrowser : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    SiteDouble m_site;
    LoginBrowser *m_browser = nullptr;

    static QJsonObject fixture()
    {
        auto account = [](const QString &id, const QString &pw) {
            return QJsonObject{ { QStringLiteral("id"), id }, { QStringLiteral("password"), pw },
                                { QStringLiteral("won"), QJsonArray() } };
        };
        return QJsonObject{ { QStringLiteral("accounts"),
                              QJsonArray{ account(QStringLiteral("buyer_1"), QStringLiteral("secret1")),
                                          account(QStringLiteral("buyer_2"),
                                                  QStringLiteral("a\"b'c\\d</script>${x}\u3042")) } } };
    }

    // Logs out, loads the login page and sends the form.
    bool login(const QString &id, const QString &password)
    {
        htmlYahoo().Logout();
        if (!m_browser->NavigateAndWait(QUrl(Endpoints::LoginPageUrl())))
            return false;
        return m_browser->FillAndSubmitAndWait(id, password);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(QDir::setCurrent(m_home.path()));
        Tessaly::InitConstants();
        QVERIFY2(m_site.start(fixture()), qPrintable(m_site.errorString()));
        QVERIFY(m_site.writeSiteKeys(Tessaly::SettingFilePath()));
        m_browser = new LoginBrowser(this);
        m_browser->SetSilent(true);
    }

    // First (the engine is loaded once per process): the first page brings
    // the engine up in steps, not inside the call, and the window's event
    // loop turns between them; the page then loads as usual.
    void firstPageLeavesTheWindowAnswering()
    {
        QVERIFY(!WebEngine::Loaded());
        int turns = 0;
        QTimer turn;
        turn.setInterval(0);
        connect(&turn, &QTimer::timeout, this, [&turns] { ++turns; });
        turn.start();
        QSignalSpy loaded(m_browser, &LoginBrowser::loaded);
        m_browser->Navigate(QUrl(Endpoints::LoginPageUrl()));
        QVERIFY(!WebEngine::Loaded());
        QVERIFY(m_browser->Navigating());
        const int before = turns;
        QTRY_VERIFY_WITH_TIMEOUT(WebEngine::Loaded(), 30000);
        QVERIFY2(turns > before, "the engine came up without the event loop turning");
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 30000);
        QCOMPARE(loaded.first().first().toBool(), true);
    }

    void loginSharesTheSessionWithPageRequests_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("account");
        QTest::newRow("right password") << QStringLiteral("buyer_1") << QStringLiteral("secret1") << QStringLiteral("buyer_1");
        QTest::newRow("wrong password") << QStringLiteral("buyer_1") << QStringLiteral("secret2") << QString();
        QTest::newRow("quotes and script text in the password")
            << QStringLiteral("buyer_2") << QStringLiteral("a\"b'c\\d</script>${x}\u3042") << QStringLiteral("buyer_2");
        QTest::newRow("another account") << QStringLiteral("buyer_2") << QStringLiteral("secret1") << QString();
    }
    void loginSharesTheSessionWithPageRequests()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(QString, account);
        QVERIFY(login(id, password));
        QVERIFY(!m_browser->Navigating());
        htmlYahoo site;
        QCOMPARE(site.IsLoggedIn(), !account.isEmpty());
        QCOMPARE(site.CurrentUserId(), account);
    }

    void pageWithoutTheFormSendsNothing()
    {
        m_site.reset();
        QVERIFY(m_browser->NavigateAndWait(QUrl(m_site.baseUrl() + QStringLiteral("/"))));
        QVERIFY(!m_browser->FillAndSubmitAndWait(QStringLiteral("buyer_1"), QStringLiteral("secret1")));
        QVERIFY(!m_browser->Navigating());
        for (const QJsonValue &p : m_site.posts())
            QVERIFY(!p.toObject().value(QStringLiteral("path")).toString().startsWith(QStringLiteral("/config/login")));
    }

    void lastLoginButtonWins()
    {
        // Two forms: only the one of the last "ログイン" button is sent, with
        // the values filled into every matching input.
        QJsonObject f = fixture();
        f.insert(QStringLiteral("pages"), QJsonObject{ { QStringLiteral("/twoforms"), QStringLiteral(
            "<html><body>"
            "<form method=\"post\" action=\"/config/login_verify2?first\"><input type=\"text\" name=\"login\">"
            "<input type=\"password\" name=\"passwd\"><input type=\"submit\" value=\"ログイン\"></form>"
            "<form method=\"post\" action=\"/config/login_verify2?second\"><input type=\"text\" name=\"login\">"
            "<input type=\"password\" name=\"passwd\"><input type=\"button\" value=\"ログイン\"></form>"
            "</body></html>") } });
        QVERIFY(m_site.setFixture(f));
        htmlYahoo().Logout();
        m_site.reset();
        QVERIFY(m_browser->NavigateAndWait(QUrl(m_site.baseUrl() + QStringLiteral("/twoforms"))));
        QVERIFY(m_browser->FillAndSubmitAndWait(QStringLiteral("buyer_1"), QStringLiteral("secret1")));
        const QJsonArray posts = m_site.posts();
        QCOMPARE(posts.size(), 1);
        QVERIFY(posts.at(0).toObject().value(QStringLiteral("target")).toString().endsWith(QStringLiteral("?second")));
        QCOMPARE(htmlYahoo().CurrentUserId(), QStringLiteral("buyer_1"));
        QVERIFY(m_site.setFixture(fixture()));
    }

    void pageThatNeverCompletesIsGivenUp()
    {
        QTcpServer silent;   // accepts and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        LoginBrowser b;
        b.SetWaitLimit(1500);
        QVERIFY(!b.NavigateAndWait(QUrl(QStringLiteral("http://127.0.0.1:%1/config/login").arg(silent.serverPort()))));
        QVERIFY(!b.Navigating());
    }
};

QTEST_MAIN(TestLoginBrowser)
#include "tst_loginbrowser.moc"
