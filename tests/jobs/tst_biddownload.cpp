// The won-list worker against the site double over real HTTP: several pages,
// the stop at the newest stored auction, the empty list, and a list page the
// site breaks off.
#include "SiteDouble.h"
#include "jobs/ThreadBidDownload.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {

// Builds the n-th won auction the double lists, n counting from 1. The aid falls as n rises, so
// n=1 gives c1999999 and n=2 gives c1999998, each distinct. The test calls this again for the
// expected values, so its output must depend on n alone.
QJsonObject won(int n)
{
    QJsonObject o;
    o.insert(QStringLiteral("aid"), QStringLiteral("c%1").arg(2000000 - n));
    // Every title carries non-ASCII text, and row 2 also an apostrophe and double quotes, so each
    // encoding row checks that the text comes back exactly as listed.
    o.insert(QStringLiteral("title"), n == 2 ? QStringLiteral("Levi's 501 ヴィンテージ \"赤耳\"")
                                             : QStringLiteral("出品物 その%1 ①～⑩").arg(n));
    // The price is n, a comma, then n modulo 1000 padded to three digits: n=2 gives 2,002 and
    // n=123 gives 123,123. The worker is expected to keep the comma.
    o.insert(QStringLiteral("price"), QStringLiteral("%1,%2").arg(n).arg(n % 1000, 3, 10, QLatin1Char('0')));
    // Month, day, hour and minute are derived from n so rows differ: n=50 gives month 3, day 23,
    // hour 2, minute 50.
    o.insert(QStringLiteral("endTime"), QStringLiteral("%1月%2日 %3時%4分").arg(1 + n % 12).arg(1 + n % 28).arg(n % 24).arg(n % 60));
    o.insert(QStringLiteral("seller"), QStringLiteral("seller_%1").arg(n % 9));
    return o;
}

// One account, buyer_1, whose won list holds wonCount auctions from won(); the session names the
// same account, and the encoding key is what the data rows of the first test vary.
QJsonObject fixture(int wonCount, const QString &encoding = QStringLiteral("euc-jp"))
{
    QJsonArray list;
    for (int n = 1; n <= wonCount; ++n)
        list.append(won(n));
    QJsonObject account{ { QStringLiteral("id"), QStringLiteral("buyer_1") },
                         { QStringLiteral("password"), QStringLiteral("secret1") },
                         { QStringLiteral("won"), list } };
    return QJsonObject{ { QStringLiteral("accounts"), QJsonArray{ account } },
                        { QStringLiteral("session"), QStringLiteral("buyer_1") },
                        { QStringLiteral("encoding"), encoding } };
}

} // namespace

class TestBidDownload : public QObject
{
    Q_OBJECT
    SiteDouble m_site;

    // Runs one worker to its end on its own thread, as the window does.
    void runWorker(ThreadBidDownload &w, const QString &stopAid = QString())
    {
        w.ClosedUserHost = m_site.baseUrl();
        w.StopAid = stopAid;
        // The spy is attached before start() so the finished signal cannot be missed.
        QSignalSpy finished(&w, &QThread::finished);
        w.start();
        QTRY_VERIFY_WITH_TIMEOUT(finished.size() == 1, 60000);
        // Waits for the thread to exit fully before the test reads the worker's lists and
        // counters.
        QVERIFY(w.wait(10000));
        // Everything the worker sent (progress, lines) is delivered here.
        QCoreApplication::sendPostedEvents();
    }

private slots:
    // Each test installs its own fixture with setFixture; the double only needs to be running
    // here.
    void initTestCase() { QVERIFY2(m_site.start(fixture(0)), qPrintable(m_site.errorString())); }

    void fullDownloadReadsEveryPage_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::newRow("euc-jp") << QStringLiteral("euc-jp");
        QTest::newRow("shift_jis") << QStringLiteral("shift_jis");
        QTest::newRow("utf-8") << QStringLiteral("utf-8");
    }
    void fullDownloadReadsEveryPage()
    {
        QFETCH(QString, encoding);
        QVERIFY(m_site.setFixture(fixture(123, encoding)));
        ThreadBidDownload w;
        int progressMax = -1, steps = 0;
        // Both lambdas are connected to this test object on the main thread, so the worker
        // thread's emissions arrive queued and are delivered by the event processing in runWorker.
        connect(&w, &JobWorker::progressStarted, this, [&](int total) { progressMax = total; });
        connect(&w, &JobWorker::progressAdvanced, this, [&](int n) { steps += n; });
        runWorker(w);
        QCOMPARE(w.Status, int(DownloadStatus::Completed));
        QCOMPARE(w.ErrorMessage, QString());
        QCOMPARE(w.TotalCount, 123);
        QCOMPARE(progressMax, 123);
        QCOMPARE(steps, 123);
        QCOMPARE(w.AidList.size(), 123);
        QCOMPARE(w.IndexList.last(), 123);
        for (int n : { 1, 2, 50, 51, 123 }) {
            const QJsonObject o = won(n);
            // The lists are 0-based while n counts from 1.
            const int k = n - 1;
            QCOMPARE(w.AidList.at(k), o.value(QStringLiteral("aid")).toString());
            QCOMPARE(w.TitleList.at(k), o.value(QStringLiteral("title")).toString());
            QCOMPARE(w.PriceList.at(k), o.value(QStringLiteral("price")).toString());
            QCOMPARE(w.EndDateTimeList.at(k), o.value(QStringLiteral("endTime")).toString());
            QCOMPARE(w.DisplayIdList.at(k), o.value(QStringLiteral("seller")).toString());
            QVERIFY(w.UrlList.at(k).endsWith(QStringLiteral("/jp/auction/") + w.AidList.at(k)));
        }
        // Three list pages were asked for, numbered from 1.
        int listPages = 0;
        for (const QJsonValue &v : m_site.log()) {
            const QString target = v.toObject().value(QStringLiteral("target")).toString();
            if (target.contains(QStringLiteral("select=won")))
                ++listPages;
        }
        QCOMPARE(listPages, 3);
        m_site.reset();
    }

    void newOnlyStopsAtTheNewestStoredAuction()
    {
        QVERIFY(m_site.setFixture(fixture(80)));
        ThreadBidDownload w;
        // Stopping at auction 58 of 80 keeps the 57 rows above it; the stop row itself is not
        // collected.
        runWorker(w, won(58).value(QStringLiteral("aid")).toString());
        QCOMPARE(w.Status, int(DownloadStatus::Completed));
        QCOMPARE(w.DoneCount, 57);
        QCOMPARE(w.AidList.last(), won(57).value(QStringLiteral("aid")).toString());
    }

    void accountWithoutWonAuctions()
    {
        QVERIFY(m_site.setFixture(fixture(0)));
        ThreadBidDownload w;
        runWorker(w);
        QCOMPARE(w.Status, int(DownloadStatus::NoData));
        QVERIFY(w.AidList.isEmpty());
    }

    void brokenSecondPageFails()
    {
        QJsonObject f = fixture(70);
        // The pages entry maps the second list page's path to a maintenance notice, so the 70
        // auctions cannot all be read.
        f.insert(QStringLiteral("pages"),
                 QJsonObject{ { QStringLiteral("/jp/show/mystatus?alocale=0jp&select=won&apg=2"),
                                QStringLiteral("<html><body>ただいまメンテナンス中です</body></html>") } });
        QVERIFY(m_site.setFixture(f));
        ThreadBidDownload w;
        runWorker(w);
        QCOMPARE(w.Status, int(DownloadStatus::Failed));
        QCOMPARE(w.ErrorMessage, QStringLiteral("次ページ取得失敗"));
    }

    void unreachableSiteFails()
    {
        ThreadBidDownload w;
        // Nothing is expected to listen on port 1 of the local host, so the first fetch fails.
        w.ClosedUserHost = QStringLiteral("http://127.0.0.1:1");
        w.Scan();
        QCOMPARE(w.Status, int(DownloadStatus::Failed));
        // A fetch that fails outright leaves the error text empty.
        QCOMPARE(w.ErrorMessage, QString());
    }
};

QTEST_GUILESS_MAIN(TestBidDownload)
#include "tst_biddownload.moc"
