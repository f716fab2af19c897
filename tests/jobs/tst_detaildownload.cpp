// The detail download against the site double over real HTTP, and its store
// into T_BidData: quantities and prices of stored winners, further winners
// added, the immediate purchase, pages without a winners table or cut off,
// typed IDs with blanks, and the line limits of the winners table.
#include "DownloadTestSupport.h"
#include "SiteDouble.h"
#include "core/Cp932.h"
#include "jobs/BidDetailDownload.h"
#include "jobs/BidDetailStore.h"
#include "storage/Database.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Login owns the won list and the session in the double. OtherLogin only has stored rows, which
// show that a store for Login leaves other logins alone.
const QString Login = QStringLiteral("buyer_1");
const QString OtherLogin = QStringLiteral("buyer_2");

// One entry of an auction's winners table; contact defaults to "navi", and "mail" is passed where
// the other contact kind is wanted.
QJsonObject winner(const QString &id, const QString &quantity, const QString &price,
                   const QString &contact = QStringLiteral("navi"))
{
    return QJsonObject{ { QStringLiteral("id"), id },
                        { QStringLiteral("quantity"), quantity },
                        { QStringLiteral("price"), price },
                        { QStringLiteral("contact"), contact } };
}

// One auction for the double. The title defaults to "商品 " followed by the ID; the price and end
// time are fixed because no test reads them.
QJsonObject auction(const QString &aid, const QString &seller, const QJsonArray &winners,
                    const QString &title = QString())
{
    return QJsonObject{ { QStringLiteral("aid"), aid },
                        { QStringLiteral("title"), title.isEmpty() ? QStringLiteral("商品 ") + aid : title },
                        { QStringLiteral("price"), QStringLiteral("1,000") },
                        { QStringLiteral("endTime"), QStringLiteral("12月5日 21時3分") },
                        { QStringLiteral("seller"), seller },
                        { QStringLiteral("winners"), winners } };
}

// The auctions in won are listed for Login; those in others exist in the double without being in
// that list, as the immediate purchase needs.
QJsonObject fixture(const QJsonArray &won, const QJsonArray &others = QJsonArray())
{
    const QJsonObject account{ { QStringLiteral("id"), Login }, { QStringLiteral("won"), won } };
    return QJsonObject{ { QStringLiteral("accounts"), QJsonArray{ account } },
                        { QStringLiteral("auctions"), others },
                        { QStringLiteral("session"), Login } };
}

// Stores a row the way an earlier download would have left it, with price '999', remarks 'memo'
// and no quantity, so the tests can tell which columns Store overwrites and which it keeps.
void store(const QString &login, const QString &aid, const QString &seller, int index)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "INSERT INTO T_BidData(Aid,Title,DisplayId,Price,Url,[Index],LoginId,Remarks) "
        "VALUES(:a,:t,:s,'999',:u,:i,:l,'memo')"));
    q.bindValue(QStringLiteral(":a"), aid);
    q.bindValue(QStringLiteral(":t"), QStringLiteral("stored ") + aid);
    q.bindValue(QStringLiteral(":s"), seller);
    q.bindValue(QStringLiteral(":u"), QStringLiteral("http://page.example/") + aid);
    q.bindValue(QStringLiteral(":i"), index);
    q.bindValue(QStringLiteral(":l"), login);
    Db::Exec(q);
}

// "index|title|quantity|price|deleted|memo|url" of every row of the auction and ID.
QStringList rowsOf(const QString &login, const QString &aid, const QString &id)
{
    // Ordered by rowid, so rows come back in insertion order.
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT [Index],Title,Quantity,Price,DeleteFlg,Remarks,Url FROM T_BidData "
        "WHERE LoginId=:l AND Aid=:a AND DisplayId=:d ORDER BY rowid"));
    q.bindValue(QStringLiteral(":l"), login);
    q.bindValue(QStringLiteral(":a"), aid);
    q.bindValue(QStringLiteral(":d"), id);
    return DownloadTestSupport::RowsAsText(q);
}

// A winners block as the selected-rows reader sees it; `filler` lines without
// markers stand between the ID and the contact link of the first row.
QByteArray handMadePage(int filler, int fillerBeforeTable = 0)
{
    // The title line starts the count within which the winners table marker must appear (see
    // lineLimits).
    QString s = QStringLiteral("<html><body>\n<!-- TITLEBAR -->\n<h1 property=\"auction:Title\">手作り</h1>\n");
    // Each extra paragraph pushes the LISTTABLE marker one line further from the title.
    for (int k = 0; k < fillerBeforeTable; ++k)
        s += QStringLiteral("<p>説明 %1</p>\n").arg(k);
    s += QStringLiteral("<!-- SELLERINFORMATION -->\n<!-- LISTTABLE -->\n<tr>\n<td class=\"decBg01 decBg05\">w1</td>\n");
    // Filler cells sit between w1's ID cell and its contact link; the row has no new row marker
    // until its closing tag.
    for (int k = 0; k < filler; ++k)
        s += QStringLiteral("<td>&nbsp;</td>\n");
    // w1's price "2,000 円" should be read as "2,000". An empty decDel row stands between the two
    // winners, and w2 has the navi contact link.
    s += QStringLiteral("<td><a href=\"mailto:w1@example.jp\">mail</a></td>\n"
                        "<td class=\"decBg01 decBg05\">2</td>\n<td class=\"decBg01 decBg05\">2,000 円</td>\n</tr>\n"
                        "<tr class=\"decDel\"></tr>\n<tr>\n<td class=\"decBg01 decBg05\">w2</td>\n"
                        "<td><a href=\"/jp/show/contact?aID=x\">navi</a></td>\n"
                        "<td class=\"decBg01 decBg05\">1</td>\n<td class=\"decBg01 decBg05\">900 円</td>\n</tr>\n"
                        "<!-- /LISTTABLE -->\n<!-- /SELLERINFORMATION -->\n</body></html>\n");
    // Encoded in CP932 because ReadPage works on page bytes in that encoding.
    return Cp932::fromUnicode(s);
}

} // namespace

// init opens a fresh database and cleanup closes it, so each test starts without stored rows.
class TestDetailDownload : public QObject
{
    Q_OBJECT
    SiteDouble m_site;
    QTemporaryDir m_dir;

    // A new download object for each call, fetching pages from the double and decoding them as
    // CP932.
    BidDetailResult run(const QStringList &aids, DetailMode mode)
    {
        BidDetailDownload download(m_site.baseUrl(), &html::FetchInCp932);
        return download.Run(aids, mode);
    }

private slots:
    // Started with an empty won list; each test installs its own fixture.
    void initTestCase() { QVERIFY2(m_site.start(fixture({})), qPrintable(m_site.errorString())); }
    void init()
    {
        QString error;
        // other_b and the name "他の 落札者" are passed at setup; the store later reports that name for
        // other_b's added row.
        QVERIFY2(DownloadTestSupport::OpenFreshDatabase(m_dir.path(), QStringLiteral("other_b"), QStringLiteral("他の 落札者"), &error),
                 qPrintable(error));
    }
    void cleanup() { Db::CloseMainDatabase(); }

    void selectedRowsUpdateQuantityAndPrice()
    {
        // On b100 the seller seller_a is also the only winner. b200 has three winners, Seller_B,
        // other_b and buyer_1, in that order.
        QVERIFY(m_site.setFixture(fixture(
            { auction(QStringLiteral("b100"), QStringLiteral("seller_a"),
                      { winner(QStringLiteral("seller_a"), QStringLiteral("2"), QStringLiteral("2,400")) }),
              auction(QStringLiteral("b200"), QStringLiteral("Seller_B"),
                      { winner(QStringLiteral("Seller_B"), QStringLiteral("1"), QStringLiteral("1,000")),
                        winner(QStringLiteral("other_b"), QStringLiteral("3"), QStringLiteral("12,000"), QStringLiteral("mail")),
                        winner(QStringLiteral("buyer_1"), QStringLiteral("1"), QStringLiteral("1,000")) }) })));
        store(Login, QStringLiteral("b100"), QStringLiteral("seller_a"), 1);
        // Stored with lower-case seller_b, while the page shows Seller_B.
        store(Login, QStringLiteral("b200"), QStringLiteral("seller_b"), 2);
        // Same auction under another login, with index 5; it must come through the store
        // unchanged.
        store(OtherLogin, QStringLiteral("b100"), QStringLiteral("seller_a"), 5);

        const BidDetailResult r = run({ QStringLiteral("b100"), QStringLiteral("b200") }, DetailMode::SelectedRows);
        QCOMPARE(r.Status, int(DownloadStatus::Completed));
        QCOMPARE(r.Messages(), QStringList());
        const QList<WinnerRow> rows = r.Rows();
        // One winner from b100 plus three from b200 gives 4, in page order, so position 2 is
        // other_b and position 3 is buyer_1.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(2).DisplayId, QStringLiteral("other_b"));
        QCOMPARE(rows.at(2).Quantity, QStringLiteral("3"));
        QCOMPARE(rows.at(2).Price, QStringLiteral("12,000"));
        QCOMPARE(rows.at(3).DisplayId, QStringLiteral("buyer_1"));
        // The detail address comes from the double's path for the auction.
        QVERIFY(rows.at(0).Url.endsWith(QStringLiteral("/jp/auction/b100")));

        const BidDetailStoreResult s = BidDetailStore::Store(Login, DetailMode::SelectedRows, rows);
        QVERIFY2(s.Ok, qPrintable(s.ErrorText));
        // Stored winners: quantity and price; the seller matched without case.
        QCOMPARE(rowsOf(Login, QStringLiteral("b100"), QStringLiteral("seller_a")),
                 QStringList{ QStringLiteral("1|stored b100|2|2400|0|memo|http://page.example/b100") });
        // Fields 2 and 3 are quantity and price; the page's "1,000" is stored as 1000 without the
        // comma.
        QCOMPARE(rowsOf(Login, QStringLiteral("b200"), QStringLiteral("seller_b")).value(0).section(QLatin1Char('|'), 2, 3),
                 QStringLiteral("1|1000"));
        // Further winners: rows of the same auction, with its position, title and address.
        QCOMPARE(rowsOf(Login, QStringLiteral("b200"), QStringLiteral("other_b")),
                 QStringList{ QStringLiteral("2|stored b200|3|12000|0||http://page.example/b200") });
        // Added holds the new rows for other_b and buyer_1 on b200; the first one's index "2" is
        // copied from the stored b200 row.
        QCOMPARE(s.Added.size(), 2);
        QCOMPARE(s.Added.at(0).Name, QStringLiteral("他の 落札者"));
        QCOMPARE(s.Added.at(0).Index, QStringLiteral("2"));
        // Updated holds the two stored winners, seller_a on b100 and seller_b on b200; the price
        // "2,400" is reported as "2400".
        QCOMPARE(s.Updated.size(), 2);
        QCOMPARE(s.Updated.at(0).Aid, QStringLiteral("b100"));
        QCOMPARE(s.Updated.at(0).Quantity, QStringLiteral("2"));
        QCOMPARE(s.Updated.at(0).Price, QStringLiteral("2400"));
        // The other login's row is untouched.
        QCOMPARE(rowsOf(OtherLogin, QStringLiteral("b100"), QStringLiteral("seller_a")).value(0).section(QLatin1Char('|'), 2, 3),
                 QStringLiteral("|999"));
    }

    void immediatePurchaseAddsARow()
    {
        // q300 is only in others, so it is not in Login's won list; its title has symbols and
        // full-width characters that must pass through unchanged.
        QVERIFY(m_site.setFixture(fixture(
            {}, { auction(QStringLiteral("q300"), QStringLiteral("shop_q"),
                          { winner(QStringLiteral("buyer_1"), QStringLiteral("1"), QStringLiteral("5,500")) },
                          QStringLiteral("即決 ①レコード ～限定～ 1/2")) })));
        QVERIFY(!BidDetailStore::IsInWonList(Login, QStringLiteral("q300")));
        // In PromptDecision mode an auction outside the won list is still read, giving its one
        // winner row.
        const BidDetailResult r = run({ QStringLiteral("q300") }, DetailMode::PromptDecision);
        QCOMPARE(r.Status, int(DownloadStatus::Completed));
        QCOMPARE(r.Rows().size(), 1);
        QCOMPARE(r.Auctions.at(0).Title, QStringLiteral("即決 ①レコード ～限定～ 1/2"));

        const BidDetailStoreResult s = BidDetailStore::Store(Login, DetailMode::PromptDecision, r.Rows());
        QVERIFY2(s.Ok, qPrintable(s.ErrorText));
        QCOMPARE(s.Added.size(), 1);
        const QStringList stored = rowsOf(Login, QStringLiteral("q300"), QStringLiteral("buyer_1"));
        QCOMPARE(stored.size(), 1);
        // Index -1 marks a row added this way; the price "5,500" is stored as 5500.
        QCOMPARE(stored.at(0).section(QLatin1Char('|'), 0, 3), QStringLiteral("-1|即決 ①レコード ～限定～ 1/2|1|5500"));
        // The stored address is the double's detail address, since no earlier row supplied one.
        QCOMPARE(stored.at(0).section(QLatin1Char('|'), 6), m_site.baseUrl() + QStringLiteral("/jp/auction/q300"));
        // Downloaded again: the row at -1 does not make it a won auction, and
        // the second store refreshes the row instead of adding one.
        QVERIFY(!BidDetailStore::IsInWonList(Login, QStringLiteral("q300")));
        QVERIFY(BidDetailStore::Store(Login, DetailMode::PromptDecision, r.Rows()).Ok);
        QCOMPARE(rowsOf(Login, QStringLiteral("q300"), QStringLiteral("buyer_1")).size(), 1);
        // A row stored with a real index, here 4, does count as won, but only for the login it was
        // stored under.
        store(Login, QStringLiteral("w1"), QStringLiteral("s"), 4);
        QVERIFY(BidDetailStore::IsInWonList(Login, QStringLiteral("w1")));
        QVERIFY(!BidDetailStore::IsInWonList(OtherLogin, QStringLiteral("w1")));
    }

    void pagesWithoutWinners_data()
    {
        // The text the site error produces for the double's 404 answer; it is appended to the
        // per-auction messages below.
        const QString missing = QStringLiteral("サイトがエラーを返しました（ステータス404）。ブラウザでサイトを確認してください。");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("aid");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("auctionsRead");
        // Modes are kept as int in the data columns and cast back to DetailMode in the test.
        const int selected = int(DetailMode::SelectedRows);
        const int prompt = int(DetailMode::PromptDecision);
        // e1 exists but has no winners: selected mode skips it silently, and both auctions are
        // read.
        QTest::newRow("selected, no winners table") << selected << QStringLiteral("e1") << int(DownloadStatus::Completed)
                                                    << QStringList() << 2;
        QTest::newRow("immediate purchase, no winners table")
            << prompt << QStringLiteral("e1") << int(DownloadStatus::Completed)
            << QStringList{ QStringLiteral("e1：落札者がいません") } << 2;
        // In selected mode an auction that cannot be found ends the download: the status is Failed
        // and e2 is never read, so only one auction is counted.
        QTest::newRow("selected, no such auction (no seller block): the download ends")
            << selected << QStringLiteral("nothere") << int(DownloadStatus::Failed)
            << QStringList{ QStringLiteral("nothere：落札者情報が見つかりません。処理を中止します。") + missing } << 1;
        // In prompt mode the same missing auction only adds a message, and the download goes on to
        // e2.
        QTest::newRow("immediate purchase, no such auction")
            << prompt << QStringLiteral("nothere") << int(DownloadStatus::Completed)
            << QStringList{ QStringLiteral("nothere：落札者情報を取得できませんでした。") + missing } << 2;
        // Spaces and the ideographic space around the ID are trimmed, so the ID becomes e2 and e2
        // is read twice.
        QTest::newRow("immediate purchase, blanks around the ID")
            << prompt << QStringLiteral(" \u3000e2 ") << int(DownloadStatus::Completed) << QStringList() << 2;
        // Full-width "ｅ２" becomes "e2", so, as in the previous row, e2 is read twice.
        QTest::newRow("immediate purchase, full-width letters and digits")
            << prompt << QStringLiteral("\uFF45\uFF12") << int(DownloadStatus::Completed) << QStringList() << 2;
        // Inner blanks and slashes are not removed, so the ID stays as typed and the double
        // answers with 404.
        QTest::newRow("immediate purchase, a blank and a slash inside the ID stay in it")
            << prompt << QStringLiteral("e2 /../e2") << int(DownloadStatus::Completed)
            << QStringList{ QStringLiteral("e2 /../e2：落札者情報を取得できませんでした。") + missing } << 2;
        // An ID made of blanks only is reported as invalid, and the download still goes on to e2.
        QTest::newRow("immediate purchase, only blanks")
            << prompt << QStringLiteral("\u3000 ") << int(DownloadStatus::Completed)
            << QStringList{ QStringLiteral("入力されたオークションIDは不正です") } << 2;
    }
    void pagesWithoutWinners()
    {
        QFETCH(int, mode);
        QFETCH(QString, aid);
        QFETCH(int, status);
        QFETCH(QStringList, messages);
        QFETCH(int, auctionsRead);
        QVERIFY(m_site.setFixture(fixture(
            { auction(QStringLiteral("e1"), QStringLiteral("s1"), QJsonArray()),
              auction(QStringLiteral("e2"), QStringLiteral("s2"),
                      { winner(QStringLiteral("buyer_1"), QStringLiteral("1"), QStringLiteral("700")) }) })));
        // The auction asked for, then one with a winner.
        const BidDetailResult r = run({ aid, QStringLiteral("e2") }, DetailMode(mode));
        QCOMPARE(r.Status, status);
        QCOMPARE(r.Messages(), messages);
        QCOMPARE(r.Auctions.size(), auctionsRead);
        const int expectedRows = (auctionsRead == 2 ? 1 : 0) + (BidDetailDownload::CleanAuctionId(aid) == QStringLiteral("e2") ? 1 : 0);
        QCOMPARE(r.Rows().size(), expectedRows);
        for (const WinnerRow &row : r.Rows())
            QCOMPARE(row.Aid, QStringLiteral("e2"));
    }

    void tableCutOff_data()
    {
        QTest::addColumn<bool>("tableClosed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString unexpected = QStringLiteral("ページが想定した内容ではありませんでした（サイトが変わった可能性があります）。"
                                                  "ブラウザでサイトを確認してください。");
        // Without a closing table the cut page fails as a whole: no rows at all, not even c1's
        // first winner, and c2 is never read.
        QTest::newRow("page breaks off inside the second row")
            << false << int(DownloadStatus::Failed) << QStringLiteral("c1：落札者情報が見つかりません。処理を中止します。") + unexpected;
        // When the table closes right after x2's ID, the download completes with a message; s1
        // from c1 and s2 from c2 give the 2 rows.
        QTest::newRow("second row ends after its ID, the table closes")
            << true << int(DownloadStatus::Completed) << QStringLiteral("c1：落札者一覧が途中で切れています。") + unexpected;
    }
    void tableCutOff()
    {
        QFETCH(bool, tableClosed);
        QFETCH(int, status);
        QFETCH(QString, message);
        // c1 has two winners so that the second one can be cut off; c2 shows whether the download
        // goes on after c1.
        QJsonObject f = fixture({ auction(QStringLiteral("c1"), QStringLiteral("s1"),
                                          { winner(QStringLiteral("s1"), QStringLiteral("1"), QStringLiteral("100")),
                                            winner(QStringLiteral("x2"), QStringLiteral("2"), QStringLiteral("200")) }),
                                  auction(QStringLiteral("c2"), QStringLiteral("s2"),
                                          { winner(QStringLiteral("s2"), QStringLiteral("1"), QStringLiteral("300")) }) });
        QVERIFY(m_site.setFixture(f));
        // The double's own page, cut after the second winner's ID.
        QString page = Cp932::toUnicode(DownloadTestSupport::Fetch(m_site.baseUrl() + QStringLiteral("/jp/auction/c1")));
        // The cut falls at the end of the line holding x2's ID; the ID is searched with its angle
        // brackets so that only the cell matches.
        const qsizetype cut = page.indexOf(QStringLiteral("\n"), page.indexOf(QStringLiteral(">x2<")));
        QVERIFY(cut > 0);
        // cut + 1 keeps the newline of the ID line.
        page.truncate(cut + 1);
        if (tableClosed)
            page += QStringLiteral("</table>\n<!-- /LISTTABLE -->\n<!-- /SELLERINFORMATION -->\n</body></html>\n");
        // The "pages" entry replaces what the double serves at that path; the fixture is installed
        // again so the override takes effect.
        f.insert(QStringLiteral("pages"), QJsonObject{ { QStringLiteral("/jp/auction/c1"), page } });
        QVERIFY(m_site.setFixture(f));

        const BidDetailResult r = run({ QStringLiteral("c1"), QStringLiteral("c2") }, DetailMode::SelectedRows);
        QCOMPARE(r.Status, status);
        QCOMPARE(r.Messages(), QStringList{ message });
        // A row read only in part is never taken.
        for (const WinnerRow &row : r.Rows())
            QVERIFY(row.DisplayId != QStringLiteral("x2"));
        QCOMPARE(r.Rows().size(), tableClosed ? 2 : 0);
    }

    void lineLimits_data()
    {
        QTest::addColumn<int>("filler");
        QTest::addColumn<int>("beforeTable");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("rows");
        const int selected = int(DetailMode::SelectedRows);
        const int prompt = int(DetailMode::PromptDecision);
        // Two lines pass before the first row's ID; one count runs on to its
        // price. The table marker is looked for in the 500 lines after the title.
        QTest::newRow("99 lines without a row marker") << 97 << 0 << selected << int(DownloadStatus::Completed) << 2;
        QTest::newRow("100 lines without a row marker") << 98 << 0 << selected << int(DownloadStatus::Stopped) << 0;
        QTest::newRow("winners table on line 500") << 0 << 498 << prompt << int(DownloadStatus::Completed) << 2;
        QTest::newRow("winners table on line 501") << 0 << 499 << prompt << int(DownloadStatus::Stopped) << 0;
    }
    void lineLimits()
    {
        QFETCH(int, filler);
        QFETCH(int, beforeTable);
        QFETCH(int, mode);
        QFETCH(int, status);
        QFETCH(int, rows);
        // ReadPage is given the bytes directly, so no request is made.
        const DetailAuction a = BidDetailDownload::ReadPage(handMadePage(filler, beforeTable), QStringLiteral("h1"),
                                                            QStringLiteral("http://x/h1"), DetailMode(mode));
        QCOMPARE(a.Status, status);
        QCOMPARE(a.Rows.size(), rows);
        if (rows == 2) {
            QCOMPARE(a.Rows.at(0).DisplayId, QStringLiteral("w1"));
            QCOMPARE(a.Rows.at(0).Quantity, QStringLiteral("2"));
            QCOMPARE(a.Rows.at(0).Price, QStringLiteral("2,000"));
            QCOMPARE(a.Rows.at(1).DisplayId, QStringLiteral("w2"));
            QCOMPARE(a.Rows.at(1).Price, QStringLiteral("900"));
        } else {
            QCOMPARE(a.Message, QStringLiteral("h1：落札者一覧を読み取れませんでした。処理を中止します。"));
        }
    }

    void stopEndsBeforeTheNextAuction()
    {
        QVERIFY(m_site.setFixture(fixture(
            { auction(QStringLiteral("s1"), QStringLiteral("x"), { winner(QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("1")) }),
              auction(QStringLiteral("s2"), QStringLiteral("y"), { winner(QStringLiteral("y"), QStringLiteral("1"), QStringLiteral("1")) }) })));
        int read = 0;
        // The stop check returns true once one auction has been reported, so the download stops
        // before fetching s2.
        BidDetailDownload download(m_site.baseUrl(), &DownloadTestSupport::Fetch, [&read] { return read == 1; });
        // The callback runs for each auction read and counts it; this is what makes the stop check
        // above return true after s1.
        const BidDetailResult r = download.Run({ QStringLiteral("s1"), QStringLiteral("s2") }, DetailMode::SelectedRows,
                                               [&read](const DetailAuction &) { ++read; });
        // Stopping keeps what was read: s1's one auction and its one winner row.
        QCOMPARE(r.Status, int(DownloadStatus::Stopped));
        QCOMPARE(r.Auctions.size(), 1);
        QCOMPARE(r.Rows().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDetailDownload)
#include "tst_detaildownload.moc"
