// The final request of a post: the form's fields in the bytes a browser would
// send for the page's charset (the browsers' own Shift_JIS and EUC-JP
// tables, numeric references for what a charset lacks), and the one-shot
// POST that goes out once on a connection of its own with the shared
// cookies: whole answers in every framing, "sent" but unanswered when the
// connection closes or hangs, "not sent" when no connection was made.
#include "MiniHttpServer.h"
#include "site/CookieStore.h"
#include "site/FormEncoding.h"
#include "site/OneShotPost.h"

#include <QNetworkCookie>
#include <QTcpServer>
#include <QtTest>

class TestFinalRequest : public QObject
{
    Q_OBJECT

    static OneShotPost::Result send(const QString &url, int timeLimitMs = 30000)
    {
        OneShotPost::Request request;
        request.url = QUrl(url);
        request.body = "body=%82%A0&subject=1";
        request.referer = QUrl(QStringLiteral("http://127.0.0.1/jp/config/contact_confirm"));
        request.timeLimitMs = timeLimitMs;
        bool done = false;
        OneShotPost::Result result;
        OneShotPost::Send(request, [&](const OneShotPost::Result &r) {
            result = r;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 60000))
            qFatal("no answer");
        return result;
    }

private slots:
    void encodesAsTheBrowserDoes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii, blank, reserved") << QStringLiteral("a b&c=d+e/~") << QByteArray("EUC-JP")
                                               << QByteArray("a+b%26c%3Dd%2Be%2F%7E");
        QTest::newRow("kana, Shift_JIS") << QStringLiteral("あ～") << QByteArray("Shift_JIS") << QByteArray("%82%A0%81%60");
        QTest::newRow("kana, EUC-JP") << QStringLiteral("あ～") << QByteArray("EUC-JP") << QByteArray("%A4%A2%A1%C1");
        QTest::newRow("NEC row 13, EUC-JP") << QStringLiteral("①") << QByteArray("euc-jp") << QByteArray("%AD%A1");
        QTest::newRow("IBM extension, Shift_JIS") << QStringLiteral("髙") << QByteArray("shift_jis")
                                                  << QByteArray("%FB%FC");
        QTest::newRow("half-width kana") << QStringLiteral("ｱ") << QByteArray("EUC-JP") << QByteArray("%8E%B1");
        QTest::newRow("minus sign as the form sends it") << QStringLiteral("\u2212") << QByteArray("Shift_JIS")
                                                         << QByteArray("%81%7C");
        QTest::newRow("no form: numeric reference") << QStringLiteral("😀") << QByteArray("EUC-JP")
                                                    << QByteArray("%26%23128512%3B");
        QTest::newRow("UTF-8 page") << QStringLiteral("あ") << QByteArray("UTF-8") << QByteArray("%E3%81%82");
    }

    void encodesAsTheBrowserDoes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, charset);
        QFETCH(QByteArray, bytes);
        QCOMPARE(FormEncoding::UrlEncoded({{QStringLiteral("k"), text}}, charset), "k=" + bytes);
    }

    void answersInEveryFraming_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("length") << MiniHttpServer::answer("200 OK", "<p>done</p>") << QByteArray("<p>done</p>");
        QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                               "4\r\n<p>d\r\n7\r\none</p>\r\n0\r\n\r\n")
                                 << QByteArray("<p>done</p>");
        QTest::newRow("to the end of the connection") << QByteArray("HTTP/1.1 200 OK\r\n\r\n<p>done</p>")
                                                      << QByteArray("<p>done</p>");
    }

    void answersInEveryFraming()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, body);
        MiniHttpServer server([&](const MiniHttpServer::Request &) { return answer; });
        const QUrl url(server.url(QStringLiteral("/jp/config/contact_submit")));
        QNetworkCookie session("Y", "token1");
        session.setDomain(QStringLiteral("127.0.0.1"));
        session.setPath(QStringLiteral("/"));
        CookieStore::setCookiesFromUrl({session}, url);

        const OneShotPost::Result r = send(url.toString());
        QVERIFY(r.sent);
        QVERIFY2(r.answered, qPrintable(r.error));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, body);
        const QList<MiniHttpServer::Request> seen = server.requests();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().method, QByteArray("POST"));
        QCOMPARE(seen.first().body, QByteArray("body=%82%A0&subject=1"));
        QCOMPARE(seen.first().headers.value("cookie"), QByteArray("Y=token1"));
        QCOMPARE(seen.first().headers.value("connection"), QByteArray("close"));
        QCOMPARE(seen.first().headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    }

    // Whatever happens to the connection once the request is out, it is not
    // sent again and the outcome is unknown.
    void neverSentTwice_data()
    {
        QTest::addColumn<bool>("hang");
        QTest::newRow("closed without an answer") << false;
        QTest::newRow("no answer in time") << true;
    }

    void neverSentTwice()
    {
        QFETCH(bool, hang);
        MiniHttpServer server([&](const MiniHttpServer::Request &) -> std::optional<QByteArray> {
            if (hang)
                return std::nullopt;
            return QByteArray();
        });
        const OneShotPost::Result r = send(server.url(QStringLiteral("/submit")), hang ? 300 : 30000);
        QVERIFY(r.sent);
        QVERIFY(!r.answered);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.connections(), 1);
    }

    void nothingSentWithoutAConnection()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        const OneShotPost::Result r = send(QStringLiteral("http://127.0.0.1:%1/submit").arg(port));
        QVERIFY(!r.sent);
        QVERIFY(!r.answered);
    }
};

QTEST_MAIN(TestFinalRequest)
#include "tst_finalrequest.moc"
