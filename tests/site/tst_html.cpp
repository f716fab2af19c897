// Page transport: GET and POST as the scanners rely on them, failures that end
// in an empty page, and the conversion of what arrived.
#include "MiniHttpServer.h"
#include "TestCertificate.h"
#include "SiteDouble.h"

#include "core/Cp932.h"
#include "site/Html.h"
#include "core/EventWait.h"

#include <QJsonObject>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QElapsedTimer>
#include <QtTest>

#include <thread>

namespace {

using Request = MiniHttpServer::Request;

// Serves `response` for every request, and a fixed page at "/final".
MiniHttpServer::Handler serving(const QByteArray &response)
{
    // Only "/final" gets its own page, so a redirect row that ends on "final page" shows the
    // redirect was followed rather than its own body being read.
    return [response](const Request &r) -> std::optional<QByteArray> {
        if (r.target == "/final")
            return MiniHttpServer::answer("200 OK", "final page");
        return response;
    };
}

// Builds a piece exactly pieceSize bytes long: the text, one NUL, then 'x' filler. For example,
// "first" with 65536 gives 5 + 1 + 65530 bytes. The text must be shorter than pieceSize.
QByteArray pieceWithNul(const QByteArray &text, int pieceSize)
{
    QByteArray piece = text + '\0';
    piece += QByteArray(pieceSize - piece.size(), 'x');
    return piece;
}

} // namespace

// Drives the html transport against a local MiniHttpServer, or the site double, and checks the
// page text, the requests the server recorded and how long failures take. Several cases change
// process-wide defaults and put them back before their checks can return early.
class TestHtml : public QObject
{
    Q_OBJECT
private slots:
    void getReadsBody_data();
    void getReadsBody();
    void failedRequestLeavesPageEmpty_data();
    void failedRequestLeavesPageEmpty();
    void bodySizeLimit_data();
    void bodySizeLimit();
    void certificatesAreVerified();
    void postSendsFormToPathOnly_data();
    void postSendsFormToPathOnly();
    void postKeepsFormAndReadsAnswer();
    void workerThreadsFetchOnTheirOwn();
    void hungTransferEndsWhenCancelled_data();
    void hungTransferEndsWhenCancelled();
    void faultySiteEndsWithinLimits_data();
    void faultySiteEndsWithinLimits();
    void toShiftJisFollowsDeclaredCharset();
    void toShiftJisReadsEverySiteEncoding_data();
    void toShiftJisReadsEverySiteEncoding();
};

void TestHtml::getReadsBody_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QByteArray>("page");

    // Status codes do not matter: a 404 or 500 body is kept as the page, just like a 200 body.
    QTest::newRow("ok") << MiniHttpServer::answer("200 OK", "<p>page</p>\n") << QByteArray("<p>page</p>\n");
    QTest::newRow("not found, read like any page")
        << MiniHttpServer::answer("404 Not Found", "<p>missing</p>") << QByteArray("<p>missing</p>");
    QTest::newRow("server error, read like any page")
        << MiniHttpServer::answer("500 Internal Server Error", "oops") << QByteArray("oops");
    QTest::newRow("NUL ends the text") << MiniHttpServer::answer("200 OK", QByteArray("abc\0def", 7))
                                       << QByteArray("abc");
    // Each 64 KiB piece is cut at its first NUL, and the filler after it is dropped. The last
    // part, "third", has no NUL and is kept whole, so the page is "firstsecondthird".
    QTest::newRow("NUL ends the text of each 64 KiB piece")
        << MiniHttpServer::answer("200 OK", pieceWithNul("first", 65536) + pieceWithNul("second", 65536) + "third")
        << QByteArray("firstsecondthird");
    {
        // Arriving in socket-sized parts that do not line up with the pieces.
        QByteArray body, text;
        // The head grows by 1500 bytes a step, up to 39 * 1500 = 58500 plus two digits. Each NUL
        // therefore lands at a different offset but always inside its 65536-byte piece.
        for (int k = 0; k < 40; ++k) {
            const QByteArray head = QByteArray::number(k) + QByteArray(k * 1500, 'a');
            body += pieceWithNul(head, 65536);
            text += head;
        }
        QTest::newRow("NUL ends the text of each of 40 pieces")
            << MiniHttpServer::answer("200 OK", body + "end") << text + "end";
    }
    QTest::newRow("empty body") << MiniHttpServer::answer("200 OK", "") << QByteArray();
    // An HTTP/1.0 answer with no Content-Length has a body that ends only when the server closes
    // the connection.
    QTest::newRow("no length, ended by close") << QByteArray("HTTP/1.0 200 OK\r\n\r\nuntil close")
                                               << QByteArray("until close");
    QTest::newRow("redirect followed")
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: /final\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        << QByteArray("final page");
    // The nine-byte body "redirect!" must be discarded; only the target's page counts.
    QTest::newRow("redirect with a body followed")
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: /final\r\nContent-Length: 9\r\nConnection: close\r\n\r\nredirect!")
        << QByteArray("final page");
}

// Each row checks both ends: the text the html object returns, and the first request the server
// logged (method, full path with query, user agent).
void TestHtml::getReadsBody()
{
    QFETCH(QByteArray, response);
    QFETCH(QByteArray, page);
    MiniHttpServer server(serving(response));
    html h;
    h.Get(server.url("/jp/show/mystatus?select=won"));
    QCOMPARE(h.PageText(), page);
    const QList<Request> requests = server.requests();
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests[0].method, QByteArray("GET"));
    QCOMPARE(requests[0].target, QByteArray("/jp/show/mystatus?select=won"));
    // GET sends the user agent "MyApp". The POST test expects a different one.
    QCOMPARE(requests[0].headers.value("user-agent"), QByteArray("MyApp"));
}

void TestHtml::failedRequestLeavesPageEmpty_data()
{
    // Each kind makes the transfer fail in a different way. Only "hang", "cut" and "garbage" reach
    // the server's handler; the other kinds never get an answer from it.
    QTest::addColumn<QString>("kind");
    QTest::newRow("connection refused") << "refused";
    QTest::newRow("no answer") << "hang";
    QTest::newRow("body cut short") << "cut";
    QTest::newRow("not HTTP") << "garbage";
    QTest::newRow("not an address") << "invalid";
    QTest::newRow("local file") << "file";
}

void TestHtml::failedRequestLeavesPageEmpty()
{
    QFETCH(QString, kind);
    // "/good" always answers, so the first Get below succeeds. Every other target behaves as the
    // row's kind says, and unmatched kinds get a line that is not an HTTP status.
    MiniHttpServer server([kind](const Request &r) -> std::optional<QByteArray> {
        if (r.target == "/good")
            return MiniHttpServer::answer("200 OK", "earlier page");
        if (kind == "hang")
            return std::nullopt;
        if (kind == "cut")
            return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly a part");
        return QByteArray("this is not an answer\r\n\r\n");
    });

    QString url = server.url("/page");
    if (kind == "refused") {
        // Listening on port 0 and closing at once gives a local port that had just been free, so
        // the connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        url = QStringLiteral("http://127.0.0.1:%1/page").arg(closed.serverPort());
        closed.close();
    } else if (kind == "invalid") {
        url = QStringLiteral("no address at all");
    } else if (kind == "file") {
        // A file URL: a scheme other than HTTP must also end with an empty page.
        url = QStringLiteral("file://localhost" TESSALY_SOURCE_DIR "/CMakeLists.txt");
    }

    html h;
    // A 300 ms time-out keeps the "hang" row short.
    h.SetTimeout(300);
    // A good page is fetched first, so the check below shows a failure clears the earlier text
    // rather than leaving it in place.
    h.Get(server.url("/good"));
    QCOMPARE(h.PageText(), QByteArray("earlier page"));
    h.Get(url);
    QCOMPARE(h.PageText(), QByteArray());
    // The response headers are cleared along with the page.
    QVERIFY(h.ResponseHeaders().isEmpty());
    // POST with a form field takes the same failing path and also ends with an empty page.
    h.AddFormField("a", "1");
    h.Post(url);
    QCOMPARE(h.PageText(), QByteArray());
}

// A body of exactly the limit is read; one byte more is refused, whether the
// length was announced or the body simply went on.
void TestHtml::bodySizeLimit_data()
{
    // "announced" chooses between a Content-Length body and a body that runs until the connection
    // closes.
    QTest::addColumn<bool>("announced");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("read");
    // The limit matches the SetMaxBodySize call in the test body.
    const int limit = 300 * 1000;
    QTest::newRow("announced, at the limit") << true << limit << true;
    QTest::newRow("announced, one byte over") << true << limit + 1 << false;
    QTest::newRow("until close, at the limit") << false << limit << true;
    QTest::newRow("until close, one byte over") << false << limit + 1 << false;
    // Twenty times the limit, 6,000,000 bytes, must still end as a refusal.
    QTest::newRow("until close, far over") << false << 20 * limit << false;
}

void TestHtml::bodySizeLimit()
{
    QFETCH(bool, announced);
    QFETCH(int, size);
    QFETCH(bool, read);
    const QByteArray body(size, 'p');
    MiniHttpServer server(serving(announced ? MiniHttpServer::answer("200 OK", body)
                                            : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body));
    html h;
    h.SetMaxBodySize(300 * 1000);
    h.Get(server.url("/big"));
    // A body over the limit is refused whole: the page is empty, not cut off at the limit.
    QCOMPARE(h.PageText().size(), read ? size : 0);
    // The next request of the same object is not disturbed by the refusal.
    h.Get(server.url("/final"));
    QCOMPARE(h.PageText(), QByteArray("final page"));
}

void TestHtml::certificatesAreVerified()
{
    // Loads the PEM certificate and elliptic-curve key from TestCertificate.h. The server below
    // serves TLS with them.
    const QSslCertificate certificate{QByteArray(TestCertificate)};
    const QSslKey key(QByteArray(TestKey), QSsl::Ec);
    QVERIFY(!certificate.isNull());
    QVERIFY(!key.isNull());
    MiniHttpServer server([](const Request &) -> std::optional<QByteArray> {
        return MiniHttpServer::answer("200 OK", "secret page");
    }, certificate, key);

    // The default configuration does not trust this certificate. The handshake fails before any
    // request line, so the server logs no request.
    html untrusted;
    untrusted.SetTimeout(5000);
    untrusted.Get(server.url("/page"));
    QCOMPARE(untrusted.PageText(), QByteArray());
    QVERIFY(server.requests().isEmpty());

    // The same server once its certificate is trusted: the failure above was
    // the verification, not the server.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    // A copy of the saved default, with the test certificate added as a CA.
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(certificate);
    // The default SSL configuration is process-wide. It is put back at the next step but one.
    QSslConfiguration::setDefaultConfiguration(trusting);
    // Resets the transport between changing the default and the trusted request.
    html::ResetConnections();
    html trusted;
    trusted.SetTimeout(5000);
    trusted.Get(server.url("/page"));
    // Restored before QCOMPARE, which returns on failure. That way a failed check cannot leave
    // later cases trusting the test certificate.
    QSslConfiguration::setDefaultConfiguration(saved);
    QCOMPARE(trusted.PageText(), QByteArray("secret page"));
}

void TestHtml::postSendsFormToPathOnly_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("sent");
    // A "?" with nothing after it is dropped, like a full query. The POST goes to the path alone.
    QTest::newRow("empty query") << "/config/login?" << QByteArray("/config/login");
    QTest::newRow("query") << "/config/login?.src=auc&.done=x" << QByteArray("/config/login");
    QTest::newRow("no query") << "/jp/config/leavefeedback" << QByteArray("/jp/config/leavefeedback");
}

// The form fields are joined with "&&", so "a=1&&b=2&&c=3" is 3 + 2 + 3 + 2 + 3 = 13 bytes, which
// matches the Content-Length checked below.
void TestHtml::postSendsFormToPathOnly()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, sent);
    MiniHttpServer server(serving(MiniHttpServer::answer("200 OK", "done")));
    html h;
    h.AddFormField("a", "1");
    h.AddFormField("b", "2");
    h.AddFormField("c", "3");
    h.Post(server.url(target));
    QCOMPARE(h.PageText(), QByteArray("done"));

    const QList<Request> requests = server.requests();
    QCOMPARE(requests.size(), 1);
    const Request &r = requests[0];
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.target, sent);
    QCOMPARE(r.body, QByteArray("a=1&&b=2&&c=3"));
    QCOMPARE(r.headers.value("content-length"), QByteArray("13"));
    QCOMPARE(r.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    // POST sends a different user agent than the "MyApp" sent by GET.
    QCOMPARE(r.headers.value("user-agent"), QByteArray("Microsoft Internet Explorer"));
}

void TestHtml::postKeepsFormAndReadsAnswer()
{
    // A status page, its body read in 1028-byte pieces, each up to its NUL.
    const QByteArray body = pieceWithNul("one", 1028) + pieceWithNul("two", 1028) + "three";
    // A 403 answer whose body arrives in 1028-byte pieces. As with GET, each piece is cut at its
    // NUL.
    MiniHttpServer server(serving(MiniHttpServer::answer("403 Forbidden", body)));

    html h;
    // A POST with no form fields still goes out, with an empty body and Content-Length 0.
    h.Post(server.url("/logout"));
    QCOMPARE(h.PageText(), QByteArray("onetwothree"));

    h.AddFormField(".lg", "jp");
    h.AddFormField("logout", "1");
    // Posting twice shows the form is not cleared by Post: both requests carry the same body, and
    // FormData still holds it afterwards.
    h.Post(server.url("/logout"));
    h.Post(server.url("/logout"));
    QCOMPARE(h.FormData(), QStringLiteral(".lg=jp&&logout=1"));

    const QList<Request> requests = server.requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[0].body, QByteArray());
    QCOMPARE(requests[0].headers.value("content-length"), QByteArray("0"));
    QCOMPARE(requests[1].body, QByteArray(".lg=jp&&logout=1"));
    QCOMPARE(requests[2].body, QByteArray(".lg=jp&&logout=1"));
}

// A request the server never answers is aborted at once when its job is
// cancelled or the program quits, not awaited for the whole time-out; later
// requests of that thread are not sent at all.
void TestHtml::hungTransferEndsWhenCancelled_data()
{
    // Two ways to end a hung transfer: cancelling the job of this worker thread, or the
    // program-wide quit.
    QTest::addColumn<bool>("quit");
    QTest::newRow("job cancelled") << false;
    QTest::newRow("program quits") << true;
}

void TestHtml::hungTransferEndsWhenCancelled()
{
    QFETCH(bool, quit);
    // This server accepts each request but never answers it.
    MiniHttpServer server([](const Request &) -> std::optional<QByteArray> { return std::nullopt; });
    std::atomic<int> sent{0};
    // Starts non-empty so the later check proves the hung Get overwrote it with an empty page.
    QByteArray page("untouched");
    QElapsedTimer clock;
    // The html object lives and works entirely on the worker thread.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        html h;
        ++sent;
        h.Get(server.url("/hang"));
        page = h.PageText();
        h.Get(server.url("/after"));
    }));
    clock.start();
    worker->start();
    // Cancels only after the hung request has reached the server, so an in-flight transfer is what
    // gets aborted.
    QTRY_VERIFY(server.requests().size() == 1);
    if (quit)
        EventWait::BeginQuit();
    else
        EventWait::StopAllOn(worker.get());
    // A 20 s cap on the wait.
    QVERIFY(worker->wait(20000));
    // Clears the quit flag so later cases run normally.
    EventWait::ResetQuitting();
    QVERIFY2(clock.elapsed() < 20000, "the transfer waited for its time-out");
    QCOMPARE(page, QByteArray());
    // Only "/hang" was logged. The "/after" Get on the cancelled thread was never sent.
    QCOMPARE(server.requests().size(), 1);
}

// A byte a second keeps the time-out from ending a drip: the time limit must.
constexpr int FaultTimeout = 1500;
// The per-request limit. With FaultTimeout at 1500, a drip of one byte a second never lets the
// idle time-out fire, so this 3000 ms limit ends it. That gives the 3000 + 1000 bound in the data.
constexpr int FaultTimeLimit = 3000;

void TestHtml::faultySiteEndsWithinLimits_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("pageRead");  // the answer is a page (an error page is read like any other)
    QTest::addColumn<int>("endsWithinMs");
    QTest::addColumn<int>("requests");  // a reset is not always noticed as such: asked several times
    // A 1000 ms margin on each bound.
    const int soon = 1000;
    QTest::newRow("hang after the headers") << "hangAfterHeaders" << false << FaultTimeout + soon << 1;
    QTest::newRow("hang mid-body") << "hangMidBody" << false << FaultTimeout + soon << 1;
    // A reset is asked for ten times. All ten must come back empty within 2000 ms in total.
    QTest::newRow("reset mid-body") << "resetMidBody" << false << 2 * soon << 10;
    // Random bytes and a 500 status are still answers, so a non-empty page is expected.
    QTest::newRow("random bytes") << "randomBody" << true << soon << 1;
    QTest::newRow("status 500") << "serverError" << true << soon << 1;
    QTest::newRow("redirect loop") << "redirectLoop" << false << soon << 1;
    QTest::newRow("redirect to another scheme") << "redirectOtherScheme" << false << soon << 1;
    QTest::newRow("endless body") << "endlessBody" << false << soon << 1;
    QTest::newRow("one byte a second") << "slowDrip" << false << FaultTimeLimit + soon << 1;
}

void TestHtml::faultySiteEndsWithinLimits()
{
    QFETCH(QString, fault);
    QFETCH(bool, pageRead);
    QFETCH(int, endsWithinMs);
    QFETCH(int, requests);
    QJsonObject pages;
    // A 4000-character body gives the mid-body faults room to cut or stall partway through.
    pages.insert(QStringLiteral("/page"), QStringLiteral("<html><body>%1</body></html>").arg(QString(4000, QLatin1Char('x'))));
    QJsonObject faults;
    faults.insert(QStringLiteral("/page"), fault);
    SiteDouble site;
    QVERIFY2(site.start(QJsonObject{{QStringLiteral("pages"), pages}, {QStringLiteral("faults"), faults}}),
             qPrintable(site.errorString()));

    // Process-wide defaults, picked up by the html object created on the worker.
    html::SetDefaultTimeout(FaultTimeout);
    html::SetDefaultTimeLimit(FaultTimeLimit);
    html::SetDefaultMaxBodySize(1024 * 1024);
    QList<QByteArray> answers;
    QElapsedTimer clock;
    clock.start();
    // The worker repeats the Get "requests" times, so slow faults count each time against the one
    // clock.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        html h;
        for (int k = 0; k < requests; ++k) {
            h.Get(site.baseUrl() + QStringLiteral("/page"));
            answers.append(h.PageText());
        }
    }));
    worker->start();
    // 8000 ms: the time limit plus 5 s of slack before the request is counted as never ending.
    const bool ended = worker->wait(FaultTimeLimit + 5000);
    const qint64 took = clock.elapsed();
    // Sets the defaults back before any QVERIFY can return, so a failure cannot leave later cases
    // with short limits.
    html::SetDefaultTimeout(60 * 1000);
    html::SetDefaultTimeLimit(180 * 1000);
    html::SetDefaultMaxBodySize(32 * 1024 * 1024);
    QVERIFY2(ended, "the request outlived its limits");
    QVERIFY2(took < endsWithinMs, qPrintable(QStringLiteral("%1 ms").arg(took)));
    QCOMPARE(answers.size(), requests);
    // Each answer must be empty or non-empty exactly as pageRead says.
    for (const QByteArray &page : std::as_const(answers))
        QCOMPARE(!page.isEmpty(), pageRead);
}

void TestHtml::workerThreadsFetchOnTheirOwn()
{
    // The answer echoes the request target, so each thread can recognise its own pages.
    MiniHttpServer server([](const Request &r) -> std::optional<QByteArray> {
        return MiniHttpServer::answer("200 OK", "page of " + r.target);
    });
    // Neither thread runs an event loop of its own.
    QByteArray fromQThread;
    QByteArray fromStdThread;
    // QThread::create runs the lambda without exec(), and std::thread has no Qt loop at all. Each
    // Get must therefore run its transfer by itself.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < 3; ++i) {
            html h;
            h.Get(server.url("/q"));
            fromQThread += h.PageText();
        }
    }));
    worker->start();
    std::thread plain([&] {
        for (int i = 0; i < 3; ++i) {
            html h;
            h.Get(server.url("/s"));
            fromStdThread += h.PageText();
        }
    });
    // The plain thread is joined first. Then the QThread gets up to 30 s.
    plain.join();
    QVERIFY(worker->wait(30000));
    // Three fetches per thread, concatenated in order.
    QCOMPARE(fromQThread, QByteArray("page of /qpage of /qpage of /q"));
    QCOMPARE(fromStdThread, QByteArray("page of /spage of /spage of /s"));
}

void TestHtml::toShiftJisFollowsDeclaredCharset()
{
    // "落札" in EUC-JP is also well-formed Shift_JIS; only the server's
    // declaration tells them apart.
    const QByteArray eucJp("\xCD\xEE\xBB\xA5");
    // The charset is declared only in the Content-Type header.
    MiniHttpServer server(serving(MiniHttpServer::answer("200 OK", eucJp, "Content-Type: text/html; charset=EUC-JP\r\n")));
    html h;
    h.Get(server.url("/item"));
    // Before conversion, PageText is the raw bytes as received.
    QCOMPARE(h.PageText(), eucJp);
    QCOMPARE(h.ResponseHeader("content-type"), QByteArray("text/html; charset=EUC-JP"));
    // ToShiftJis rewrites the page in place. The result is then read back through Cp932.
    h.ToShiftJis();
    QCOMPARE(Cp932::toUnicode(h.PageText()), QStringLiteral("落札"));
}

void TestHtml::toShiftJisReadsEverySiteEncoding_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<bool>("inHeader");
    QTest::addColumn<bool>("inMeta");
    // 3 encodings × 3 ways of naming them = 9 rows. "named nowhere" leaves ToShiftJis to work out
    // the encoding without any declaration.
    for (const char *enc : {"euc-jp", "shift_jis", "utf-8"}) {
        QTest::addRow("%s, named by the server", enc) << QString::fromLatin1(enc) << true << false;
        QTest::addRow("%s, named by the page", enc) << QString::fromLatin1(enc) << false << true;
        QTest::addRow("%s, named nowhere", enc) << QString::fromLatin1(enc) << false << false;
    }
}

void TestHtml::toShiftJisReadsEverySiteEncoding()
{
    QFETCH(QString, encoding);
    QFETCH(bool, inHeader);
    QFETCH(bool, inMeta);
    // The rows mix kanji, kana, circled and bracketed symbols, a wave dash, half-width katakana
    // and a price. Each encoding's mapping of all of them is exercised.
    const QString body = QStringLiteral(
        "<table>\n"
        "<tr><td>落札したオークションの一覧です。出品者からの連絡をお待ちください。</td></tr>\n"
        "<tr><td>商品の発送が完了しましたら、取引ナビでご連絡いたします。</td></tr>\n"
        "<tr><td>①万年筆 ～ ㈱文具堂 ｶﾞﾗｽﾍﾟﾝ 12,500 円</td></tr>\n"
        "</table>\n");
    // The meta tag, when present, is the only charset named inside the page.
    const QString meta = inMeta ? QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=%1\">\n").arg(encoding)
                                : QString();
    QJsonObject pages;
    pages.insert(QStringLiteral("/jp/show/page"), QStringLiteral("<html><head>") + meta + QStringLiteral("</head><body>") + body + QStringLiteral("</body></html>"));
    QJsonObject fixture;
    fixture.insert(QStringLiteral("encoding"), encoding);
    fixture.insert(QStringLiteral("charsetInHeader"), inHeader);
    fixture.insert(QStringLiteral("pages"), pages);

    SiteDouble site;
    QVERIFY2(site.start(fixture), qPrintable(site.errorString()));
    html h;
    h.Get(site.baseUrl() + QStringLiteral("/jp/show/page"));
    QVERIFY(!h.PageText().isEmpty());
    h.ToShiftJis();
    const QString page = Cp932::toUnicode(h.PageText());
    QString expected = body;
    // Half-width katakana is expected to come out as its full-width form.
    expected.replace(QStringLiteral("ｶﾞﾗｽﾍﾟﾝ"), QStringLiteral("ガラスペン"));
    // contains rather than equality, because the page also carries the html, head and body
    // wrapping.
    QVERIFY2(page.contains(expected), qPrintable(page));
}

QTEST_GUILESS_MAIN(TestHtml)
#include "tst_html.moc"
