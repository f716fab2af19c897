// The won-list scan on hand-made pages: totals and page counts, the stop
// auction, every failure of a row marker, and pages that break off or carry
// garbage. The real pages over HTTP are exercised in tst_biddownload.
#include "core/Cp932.h"
#include "jobs/ThreadBidDownload.h"

#include <QMap>
#include <QtTest>

namespace {

// Text fields of one hand-made list row.
struct Row
{
    QString aid, title, price, endTime, seller;
};

// Row n of a made-up list: n=73 has aid x100073 and price 73,573; the end time keeps the spaces
// the pages write, and sellers repeat every 7 rows.
Row rowNo(int n)
{
    return { QStringLiteral("x%1").arg(100000 + n), QStringLiteral("商品その%1").arg(n),
             QStringLiteral("%1,%2").arg(n).arg(500 + n % 100), QStringLiteral("12月 %1日 21時 5分").arg(1 + n % 28),
             QStringLiteral("seller%1").arg(n % 7) };
}

// One row as the list pages write it. `drop` leaves out the line holding that
// marker ("checkbox", "left", "円", "right", "openuser").
QString rowHtml(const Row &r, const QString &drop = QString())
{
    // Each marker sits on its own CRLF line, in the order checkbox, left, 円, right, openuser; they
    // carry the aid, the URL and title, the price, the end time and the seller.
    QString s = QStringLiteral("<tr>\r\n");
    if (drop != QLatin1String("checkbox"))
        s += QStringLiteral("<td><input type=\"checkbox\" name=\"aID\" value=\"%1\"></td>\r\n").arg(r.aid);
    if (drop != QLatin1String("left"))
        s += QStringLiteral("<td align=\"left\"><a href=\"http://page.example/jp/auction/%1\">%2</a></td>\r\n").arg(r.aid, r.title);
    // The yen sign lies outside Latin-1, so it is compared as a QString rather than a
    // QLatin1String.
    if (drop != QStringLiteral("円"))
        s += QStringLiteral("<td><b>%1 円</b></td>\r\n").arg(r.price);
    if (drop != QLatin1String("right"))
        s += QStringLiteral("<td align=\"right\">%1</td>\r\n").arg(r.endTime);
    if (drop != QLatin1String("openuser"))
        s += QStringLiteral("<td><a href=\"http://openuser.example/jp/show/mystatus?userID=%1\">%1</a></td>\r\n").arg(r.seller);
    s += QStringLiteral("</tr>\r\n");
    return s;
}

// A list page encoded as Cp932: only page 1 has the block start and count line, and every page
// wraps its rows between the listing start and end comments.
QByteArray listPage(int page, const QString &countLine, const QList<Row> &rows)
{
    QString s = QStringLiteral("<html><head><title>落札分</title></head><body>\r\n");
    if (page == 1)
        s += QStringLiteral("<!-- DELIMITER START -->\r\n<table>\r\n<tr><td>%1</td></tr>\r\n").arg(countLine);
    s += QStringLiteral("<!-- LISTING START -->\r\n");
    for (const Row &r : rows)
        s += rowHtml(r);
    s += QStringLiteral("<!-- LISTING END -->\r\n</table>\r\n</body></html>\r\n");
    return Cp932::fromUnicode(s);
}

// Pages of 50 rows for `total` auctions.
QMap<int, QByteArray> site(int total, const QString &countLine = QString())
{
    QMap<int, QByteArray> pages;
    // The count line defaults to the total followed by 件中 1～50件目; only page 1 writes it.
    const QString line = countLine.isEmpty() ? QStringLiteral("%1件中 1～50件目").arg(total) : countLine;
    // Pages of 50, rounded up, with one page even for no rows: 120 gives (120+49)/50 = 3 pages,
    // holding rows 1–50, 51–100 and 101–120.
    const int pageCount = total == 0 ? 1 : (total + 49) / 50;
    for (int p = 1; p <= pageCount; ++p) {
        QList<Row> rows;
        for (int n = (p - 1) * 50 + 1; n <= qMin(total, p * 50); ++n)
            rows.append(rowNo(n));
        pages.insert(p, listPage(p, line, rows));
    }
    return pages;
}

// Serves list pages from the map instead of the network, and records each requested URL in order.
class PageScan : public ThreadBidDownload
{
public:
    QMap<int, QByteArray> pages;
    QStringList fetched;

protected:
    FetchedPage FetchPage(const QString &url) override
    {
        fetched.append(url);
        // The page number is whatever follows the last '=', the apg value: …&apg=2 gives 2. Pages
        // not in the map come back as empty byte arrays.
        const int page = url.section(QLatin1Char('='), -1).toInt();
        return pages.value(page);
    }
};

// Turns a UTF-8 literal into Cp932 bytes for hand-written pages.
QByteArray cp(const char *utf8)
{
    return Cp932::fromUnicode(QString::fromUtf8(utf8));
}

} // namespace

class TestBidScan : public QObject
{
    Q_OBJECT
private slots:
    void pageCountFollowsTotal_data();
    void pageCountFollowsTotal();
    void collectsEveryFieldOfARow();
    void stopAuctionEndsTheScan_data();
    void stopAuctionEndsTheScan();
    void missingMarkers_data();
    void missingMarkers();
    void markerLineLimits_data();
    void markerLineLimits();
    void stopRequestEndsAtTheNextRow();
    void brokenPagesDoNotCrash_data();
    void brokenPagesDoNotCrash();
    void progressReachesTheGuiThreadInBatches();
};

// Page 1 is always fetched to read the count, so even 0 announced rows cost one fetch; 51 and 101
// each need one page beyond the full ones.
void TestBidScan::pageCountFollowsTotal_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("pagesFetched");
    QTest::newRow("50") << 50 << 1;
    QTest::newRow("51") << 51 << 2;
    QTest::newRow("100") << 100 << 2;
    QTest::newRow("101") << 101 << 3;
    QTest::newRow("0 rows announced") << 0 << 1;
}

void TestBidScan::pageCountFollowsTotal()
{
    QFETCH(int, total);
    QFETCH(int, pagesFetched);
    PageScan scan;
    // Set here only to check the exact first URL; PageScan ignores the host.
    scan.ClosedUserHost = QStringLiteral("http://closeduser.example");
    scan.pages = site(total);
    scan.Scan();
    QCOMPARE(scan.Status, int(DownloadStatus::Completed));
    QCOMPARE(scan.fetched.size(), pagesFetched);
    QCOMPARE(scan.fetched.first(),
             QStringLiteral("http://closeduser.example/jp/show/mystatus?alocale=0jp&select=won&apg=1"));
    QCOMPARE(scan.TotalCount, total);
    QCOMPARE(scan.DoneCount, total);
    QCOMPARE(scan.AidList.size(), total);
    for (int k = 0; k < total; ++k) {
        // Positions run on across pages: the first row of page 2 is at 51.
        QCOMPARE(scan.IndexList.at(k), k + 1);
        QCOMPARE(scan.AidList.at(k), rowNo(k + 1).aid);
    }
}

void TestBidScan::collectsEveryFieldOfARow()
{
    PageScan scan;
    // Non-ASCII symbols and an apostrophe in the title must survive the Cp932 round trip.
    QList<Row> rows{ { QStringLiteral("b1001"), QStringLiteral("Tom's ①レコード ～限定～ 円盤"),
                       QStringLiteral("12,800"), QStringLiteral("1月 5日 9時 3分"), QStringLiteral("shop_a") } };
    scan.pages.insert(1, listPage(1, QStringLiteral("1件中"), rows));
    scan.Scan();
    QCOMPARE(scan.Status, int(DownloadStatus::Completed));
    QCOMPARE(scan.AidList, QStringList{ QStringLiteral("b1001") });
    QCOMPARE(scan.UrlList, QStringList{ QStringLiteral("http://page.example/jp/auction/b1001") });
    QCOMPARE(scan.TitleList, QStringList{ rows[0].title });
    // The scan keeps the price and the end time as written, separator and spaces included.
    QCOMPARE(scan.PriceList, QStringList{ QStringLiteral("12,800") });
    QCOMPARE(scan.EndDateTimeList, QStringList{ QStringLiteral("1月 5日 9時 3分") });
    QCOMPARE(scan.DisplayIdList, QStringList{ QStringLiteral("shop_a") });

    // A total written with a thousands separator is read whole: 1,060 rows
    // make 22 pages, not one page of one row.
    PageScan comma;
    comma.pages = site(1060, QStringLiteral("1,060件中 1～50件目"));
    comma.Scan();
    QCOMPARE(comma.Status, int(DownloadStatus::Completed));
    QCOMPARE(comma.TotalCount, 1060);
    QCOMPARE(comma.AidList.size(), 1060);
    QCOMPARE(comma.fetched.size(), 22);
}

void TestBidScan::stopAuctionEndsTheScan_data()
{
    QTest::addColumn<QString>("stopAid");
    QTest::addColumn<int>("collected");
    QTest::addColumn<int>("pagesFetched");
    // A stop at row 1 collects nothing and reads one page; at row 73, the 23rd row of page 2, it
    // keeps rows 1–72 after two pages; an aid not listed reads all three pages and keeps 120.
    QTest::newRow("newest already stored") << rowNo(1).aid << 0 << 1;
    QTest::newRow("on the second page") << rowNo(73).aid << 72 << 2;
    QTest::newRow("no longer listed") << QStringLiteral("x999999") << 120 << 3;
}

void TestBidScan::stopAuctionEndsTheScan()
{
    QFETCH(QString, stopAid);
    QFETCH(int, collected);
    QFETCH(int, pagesFetched);
    PageScan scan;
    scan.pages = site(120);
    scan.StopAid = stopAid;
    scan.Scan();
    QCOMPARE(scan.Status, int(DownloadStatus::Completed));
    QCOMPARE(scan.AidList.size(), collected);
    QCOMPARE(scan.DoneCount, collected);
    QCOMPARE(scan.fetched.size(), pagesFetched);
    QVERIFY(!scan.AidList.contains(stopAid));
}

void TestBidScan::missingMarkers_data()
{
    QTest::addColumn<QByteArray>("page1");
    QTest::addColumn<QByteArray>("page2");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("detail");

    // Page 2 of a 60-row site, holding rows 51–60; rows that fail on page 1 never reach it.
    const QByteArray good2 = site(60).value(2);
    // A page saying there are no won auctions is NoData, not a failure.
    QTest::newRow("no won auctions")
        << cp("<html><body>落札したオークションはありません</body></html>") << QByteArray() << int(DownloadStatus::NoData) << QString();
    // An empty page, as PageScan returns for a missing page, fails with no detail.
    QTest::newRow("empty page (failed fetch)") << QByteArray() << QByteArray() << int(DownloadStatus::Failed) << QString();
    QByteArray noDelimiter = site(60).value(1);
    noDelimiter.replace("<!-- DELIMITER START -->", "<!-- -->");
    // Failures found in page 1's header leave the detail empty; only the next-page and row-marker
    // failures set one.
    QTest::newRow("no block start") << noDelimiter << good2 << int(DownloadStatus::Failed) << QString();
    // The count line must hold digits followed by 件中.
    QTest::newRow("no count line")
        << listPage(1, QStringLiteral("60 items"), { rowNo(1) }) << good2 << int(DownloadStatus::Failed) << QString();
    QTest::newRow("count line without digits")
        << listPage(1, QStringLiteral("件中"), { rowNo(1) }) << good2 << int(DownloadStatus::Failed) << QString();
    QTest::newRow("next page without list")
        << site(60).value(1) << cp("<html>メンテナンス中</html>") << int(DownloadStatus::Failed) << QStringLiteral("次ページ取得失敗");

    QByteArray cut2 = good2;
    // Page 2 is cut just before row 55's aid, so its rows break off and the listing end is gone.
    cut2.truncate(cut2.indexOf(rowNo(55).aid.toLatin1()));
    QTest::newRow("next page breaks off") << site(60).value(1) << cut2 << int(DownloadStatus::Failed) << QStringLiteral("次ページ取得失敗");

    // A one-page list of two rows whose second lacks the named marker line, followed by 120 lines
    // without markers, more than the largest search window of 100.
    auto dropped = [](const QString &marker) {
        QString s = QStringLiteral("<!-- DELIMITER START -->\r\n<tr><td>2件中</td></tr>\r\n<!-- LISTING START -->\r\n");
        s += rowHtml(rowNo(1));
        s += rowHtml(rowNo(2), marker);
        for (int k = 0; k < 120; ++k)
            s += QStringLiteral("<tr><td>&nbsp;</td></tr>\r\n");
        s += QStringLiteral("<!-- LISTING END -->\r\n");
        return Cp932::fromUnicode(s);
    };
    QTest::newRow("checkbox") << dropped(QStringLiteral("checkbox")) << QByteArray() << int(DownloadStatus::Failed) << QStringLiteral("商品ID取得失敗[checkbox]");
    QTest::newRow("left") << dropped(QStringLiteral("left")) << QByteArray() << int(DownloadStatus::Failed) << QStringLiteral("URL取得失敗[left]");
    QTest::newRow("yen") << dropped(QStringLiteral("円")) << QByteArray() << int(DownloadStatus::Failed) << QStringLiteral("落札価格取得失敗[円]");
    // A missing end-time line stops the scan with no detail, while the other missing markers fail
    // with a detail naming them.
    QTest::newRow("right") << dropped(QStringLiteral("right")) << QByteArray() << int(DownloadStatus::Stopped) << QString();
    QTest::newRow("openuser") << dropped(QStringLiteral("openuser")) << QByteArray() << int(DownloadStatus::Failed) << QStringLiteral("出品者ID取得失敗[openuser]");
}

void TestBidScan::missingMarkers()
{
    QFETCH(QByteArray, page1);
    QFETCH(QByteArray, page2);
    QFETCH(int, status);
    QFETCH(QString, detail);
    PageScan scan;
    scan.pages.insert(1, page1);
    scan.pages.insert(2, page2);
    scan.Scan();
    QCOMPARE(scan.Status, status);
    QCOMPARE(scan.ErrorMessage, detail);
}

void TestBidScan::markerLineLimits_data()
{
    // A marker is looked for in a fixed number of lines after the previous
    // one; `filler` lines without markers come before the marker's line.
    QTest::addColumn<QString>("marker");
    QTest::addColumn<int>("filler");
    QTest::addColumn<bool>("upperCase");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("detail");
    const int ok = DownloadStatus::Completed;
    const int failed = DownloadStatus::Failed;
    // The checkbox is sought within 100 lines, the yen sign within 45 and the others within 30;
    // one line further and the marker is not found.
    QTest::newRow("checkbox on line 100") << QStringLiteral("checkbox") << 99 << false << ok << QString();
    QTest::newRow("checkbox on line 101") << QStringLiteral("checkbox") << 100 << false << failed << QStringLiteral("商品ID取得失敗[checkbox]");
    QTest::newRow("left on line 30") << QStringLiteral("left") << 29 << false << ok << QString();
    QTest::newRow("left on line 31") << QStringLiteral("left") << 30 << false << failed << QStringLiteral("URL取得失敗[left]");
    QTest::newRow("yen on line 45") << QStringLiteral("円") << 44 << false << ok << QString();
    QTest::newRow("yen on line 46") << QStringLiteral("円") << 45 << false << failed << QStringLiteral("落札価格取得失敗[円]");
    QTest::newRow("right on line 30") << QStringLiteral("right") << 29 << false << ok << QString();
    // Running out of lines while looking for right ends as Stopped, not Failed.
    QTest::newRow("right on line 31") << QStringLiteral("right") << 30 << false << int(DownloadStatus::Stopped) << QString();
    // The right marker is matched regardless of case.
    QTest::newRow("RIGHT on line 30") << QStringLiteral("right") << 29 << true << ok << QString();
    QTest::newRow("RIGHT on line 31") << QStringLiteral("right") << 30 << true << int(DownloadStatus::Stopped) << QString();
    QTest::newRow("openuser on line 30") << QStringLiteral("openuser") << 29 << false << ok << QString();
    QTest::newRow("openuser on line 31") << QStringLiteral("openuser") << 30 << false << failed << QStringLiteral("出品者ID取得失敗[openuser]");
}

void TestBidScan::markerLineLimits()
{
    QFETCH(QString, marker);
    QFETCH(int, filler);
    QFETCH(bool, upperCase);
    QFETCH(int, status);
    QFETCH(QString, detail);
    QString row = rowHtml(rowNo(1));
    if (upperCase)
        row.replace(QStringLiteral("align=\"right\""), QStringLiteral("align=\"RIGHT\""));
    QString lines;
    for (int k = 0; k < filler; ++k) // blank and longer lines, so lines fall across any word boundary
        lines += k % 3 ? QStringLiteral("<td class=\"c%1\">&nbsp;</td>\r\n").arg(k) : QStringLiteral("\r\n");
    // Found case-insensitively so the upper-case RIGHT is also located.
    const qsizetype at = row.indexOf(marker, 0, Qt::CaseInsensitive);
    QVERIFY(at > 0);
    // lastIndexOf finds the line break before the marker, so the filler goes in at the start of
    // the marker's line and pushes it down by filler lines.
    row.insert(row.lastIndexOf(QLatin1Char('\n'), at) + 1, lines);
    PageScan scan;
    // A one-row count with no rows of its own; the built row is spliced in just before the listing
    // end.
    scan.pages.insert(1, listPage(1, QStringLiteral("1件中 1～1件目"), {}).replace(
                             "<!-- LISTING END -->", Cp932::fromUnicode(row) + "<!-- LISTING END -->"));
    scan.Scan();
    QCOMPARE(scan.Status, status);
    QCOMPARE(scan.ErrorMessage, detail);
    const bool ok = status == DownloadStatus::Completed;
    // A row counts only once all its markers are read, so a failure or stop leaves DoneCount at 0.
    QCOMPARE(scan.DoneCount, ok ? 1 : 0);
    if (ok)
        QCOMPARE(scan.AidList, QStringList{rowNo(1).aid});
}

void TestBidScan::stopRequestEndsAtTheNextRow()
{
    PageScan scan;
    scan.pages = site(80);
    // The stop arrives once the count is known: the first row is not read.
    connect(&scan, &JobWorker::progressStarted, this, [&scan] { scan.RequestStop(); });
    scan.Scan();
    QCOMPARE(scan.Status, int(DownloadStatus::Stopped));
    QCOMPARE(scan.DoneCount, 0);
    QCOMPARE(scan.fetched.size(), 1);
}

void TestBidScan::brokenPagesDoNotCrash_data()
{
    QTest::addColumn<QByteArray>("page1");
    QTest::addColumn<int>("status"); // -1: any outcome but a crash

    // Page 1 of a three-row site, the base of every broken variant.
    QByteArray full = site(3).value(1);
    // Cut inside the second row: the last "LISTING" is then the list start.
    const qsizetype cut = full.indexOf("value=\"x100002");
    // cut+5 keeps only the word value of the second row's checkbox attribute.
    QTest::newRow("breaks off mid-row") << full.left(cut + 5) << int(DownloadStatus::Failed);

    QByteArray garbage = full;
    // From 20 bytes past the list start to 5 before its end, every third byte becomes a value
    // between 0x80 and 0xFE, bytes that need not form valid Cp932.
    for (qsizetype k = garbage.indexOf("LISTING START") + 20; k < garbage.indexOf("LISTING END") - 5; k += 3)
        garbage[k] = char(0x80 + (k % 0x7f));
    // Any status is accepted here; only the list lengths are checked.
    QTest::newRow("garbage bytes inside the list") << garbage << -1;

    QByteArray noQuotes = full;
    // Every double quote becomes a space, so attribute values lose their quotes.
    noQuotes.replace('"', ' ');
    QTest::newRow("markers without quotes") << noQuotes << int(DownloadStatus::Failed);

    // A twenty-digit total, too large for an int, fails the scan.
    QTest::newRow("huge total")
        << listPage(1, QStringLiteral("99999999999999999999件中"), { rowNo(1) }) << int(DownloadStatus::Failed);
    // The listing comment comes before the block start, and the page has no rows.
    QTest::newRow("list end before block start")
        << cp("<!-- LISTING -->\r\n<!-- DELIMITER START -->\r\n3件中\r\n") << int(DownloadStatus::Failed);
    QByteArray lf = full;
    // Lines ending in a bare LF instead of CRLF still complete.
    lf.replace("\r\n", "\n");
    QTest::newRow("bare line feeds") << lf << int(DownloadStatus::Completed);
}

void TestBidScan::brokenPagesDoNotCrash()
{
    QFETCH(QByteArray, page1);
    QFETCH(int, status);
    PageScan scan;
    scan.pages.insert(1, page1);
    scan.Scan();
    if (status >= 0)
        QCOMPARE(scan.Status, status);
    // Whatever the outcome, the lists stay the same length: a row is added to all of them or to
    // none.
    QCOMPARE(scan.AidList.size(), scan.UrlList.size());
    QCOMPARE(scan.AidList.size(), scan.DisplayIdList.size());
    QCOMPARE(scan.AidList.size(), scan.IndexList.size());
}

// The worker runs on its own thread and never waits for the GUI: progress
// arrives queued on the GUI thread, in batches that add up to every row.
void TestBidScan::progressReachesTheGuiThreadInBatches()
{
    PageScan scan;
    scan.pages = site(75);
    int started = -1;
    int steps = 0;
    bool allOnGui = true;
    QThread *gui = QThread::currentThread();
    connect(&scan, &JobWorker::progressStarted, this, [&](int total) {
        started = total;
        allOnGui = allOnGui && QThread::currentThread() == gui;
    });
    connect(&scan, &JobWorker::progressAdvanced, this, [&](int n) {
        steps += n;
        allOnGui = allOnGui && QThread::currentThread() == gui;
    });
    QSignalSpy finished(&scan, &QThread::finished);
    scan.start();
    // Waits for the thread to end; queued progress may still be pending afterwards.
    QVERIFY(scan.wait(30000));
    QCOMPARE(finished.size(), 1);
    // QTRY_COMPARE processes events until the queued advances have all been delivered.
    QTRY_COMPARE(steps, 75);
    QVERIFY(allOnGui);
    QCOMPARE(started, 75);
    QCOMPARE(scan.AidList.size(), 75);
}

QTEST_GUILESS_MAIN(TestBidScan)
#include "tst_bidscan.moc"
