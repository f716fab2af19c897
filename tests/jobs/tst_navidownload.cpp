// The navi download against the site double over real HTTP, and its store
// into T_Navi: first and later downloads, several auctions read at once on
// their own threads, numbers stored once and copies stored twice merged,
// received messages, failed message pages (nothing of the auction kept, all
// fetched again later), contact pages that cannot be read or belong to
// another account, and the characters that differ between the Japanese
// encodings.
#include "DownloadTestSupport.h"
#include "SiteDouble.h"
#include "jobs/NaviDownload.h"
#include "jobs/NaviStore.h"
#include "storage/Database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// Every download and store here runs as this login, which is also the account the fixture's
// session is logged in as. OtherLogin only seeds or reads rows, to show that each login's messages
// stay apart.
const QString Login = QStringLiteral("buyer_1");
const QString OtherLogin = QStringLiteral("buyer_2");

// The keys in extra (writer, subject, no, procedureError) go in first, and body and sent are set
// after them, so a body passed in extra is replaced. The sent key is written only when true, so a
// message from the seller simply lacks it.
QJsonObject message(const QString &body, bool sent = false, const QJsonObject &extra = QJsonObject())
{
    QJsonObject m = extra;
    m.insert(QStringLiteral("body"), body);
    if (sent)
        m.insert(QStringLiteral("sent"), true);
    return m;
}

// Extra keys such as naviUnavailable or naviProcedureError are copied first, and the fixed keys
// are written over them. The end time is today's month and day at 21:03, in the site's Japanese
// form.
QJsonObject auction(const QString &aid, const QString &seller, const QJsonArray &navi,
                    const QJsonObject &extra = QJsonObject())
{
    QJsonObject a = extra;
    a.insert(QStringLiteral("aid"), aid);
    a.insert(QStringLiteral("title"), QStringLiteral("商品 ") + aid);
    a.insert(QStringLiteral("price"), QStringLiteral("1,000"));
    a.insert(QStringLiteral("endTime"), QStringLiteral("%1月%2日 21時3分").arg(QDate::currentDate().month()).arg(QDate::currentDate().day()));
    a.insert(QStringLiteral("seller"), seller);
    a.insert(QStringLiteral("navi"), navi);
    return a;
}

// Builds one account, buyer_1, holding the given won auctions, with the session logged in as that
// account. Each setFixture call replaces the double's whole state, so auctions from an earlier
// fixture are gone.
QJsonObject fixture(const QJsonArray &won, const QString &encoding = QStringLiteral("euc-jp"))
{
    const QJsonObject account{ { QStringLiteral("id"), Login }, { QStringLiteral("won"), won } };
    return QJsonObject{ { QStringLiteral("accounts"), QJsonArray{ account } },
                        { QStringLiteral("session"), Login },
                        { QStringLiteral("encoding"), encoding } };
}

// Messages numbered 1..n, the odd ones from the seller.
QJsonArray messages(int n)
{
    // For example, messages(3) gives numbers 1 and 3 from the seller and 2 sent by the buyer, so
    // two are received; messages(30) gives 15 received.
    QJsonArray list;
    for (int k = 1; k <= n; ++k)
        list.append(message(QStringLiteral("メッセージ%1\n二行目").arg(k), k % 2 == 0));
    return list;
}

void storeTitle(const QString &login, const QString &aid)
{
    // The store takes the auction title from this row. That is why the lines read "題 a1" and not
    // the site's "商品 a1".
    QSqlQuery q = Db::CreateQuery(QStringLiteral("INSERT INTO T_BidData(Aid,Title,DisplayId,[Index],LoginId) VALUES(:a,:t,'x',1,:l)"));
    q.bindValue(QStringLiteral(":a"), aid);
    q.bindValue(QStringLiteral(":t"), QStringLiteral("題 ") + aid);
    q.bindValue(QStringLiteral(":l"), login);
    Db::Exec(q);
}

// "number|writer|received|new|opened|folder|seller|subject|date|text" of the
// stored messages, by number.
QStringList stored(const QString &login, const QString &aid)
{
    // Ordering by rowid after Number keeps copies of one number in the order they were inserted.
    // Field 7 of each line is Subject and field 9 is Message.
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT Number,WriteId,RecFlg,NewFlg,UnsealingFlg,FolderID,DisplayId,Subject,WriteDate,Message FROM T_Navi "
        "WHERE LoginId=:l AND Aid=:a ORDER BY Number, rowid"));
    q.bindValue(QStringLiteral(":l"), login);
    q.bindValue(QStringLiteral(":a"), aid);
    return DownloadTestSupport::RowsAsText(q);
}

void insertNavi(const QString &login, const QString &aid, const QString &seller, int number)
{
    // Seeds a bare earlier-stored message in folder '000', with the seller as writer and display
    // id. The flags it does not name keep the table's defaults. Calling it twice with one number
    // makes a duplicate copy.
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "INSERT INTO T_Navi(Aid,WriteId,Number,Subject,Message,LoginId,DisplayId,FolderID) VALUES(:a,:s,:n,'s','m',:l,:s,'000')"));
    q.bindValue(QStringLiteral(":a"), aid);
    q.bindValue(QStringLiteral(":s"), seller);
    q.bindValue(QStringLiteral(":n"), number);
    q.bindValue(QStringLiteral(":l"), login);
    Db::Exec(q);
}

} // namespace

// initTestCase starts the double once, and each test sets its own fixture. init and cleanup open
// and close a fresh database in the temporary directory, so every test starts with empty tables.
class TestNaviDownload : public QObject
{
    Q_OBJECT
    SiteDouble m_site;
    QTemporaryDir m_dir;

    // A negative newest asks the store for the highest number held for Login. Only messages above
    // it are then wanted: with 1..3 stored, a later download returns just 5 and 4.
    NaviAuctionResult download(const QString &aid, const QString &seller, int newest = -1)
    {
        NaviDownload d(m_site.baseUrl(), &html::FetchInCp932, {}, Login);
        // The target holds the auction id, the newest number held, and the seller, in that order.
        return d.Download({ aid, newest < 0 ? NaviStore::NewestStoredNumber(Login, aid) : newest, seller });
    }

    // Posts a message through the double's control path. The double numbers it after the auction's
    // existing messages, which gives 4 and then 5 in the later-downloads test.
    void append(const QString &aid, const QString &writer, const QString &text)
    {
        const QJsonObject o{ { QStringLiteral("aid"), aid }, { QStringLiteral("writer"), writer },
                             { QStringLiteral("subject"), QStringLiteral("その他") }, { QStringLiteral("text"), text } };
        int status = 0;
        m_site.request("POST", "/__double/navi", QJsonDocument(o).toJson(), &status);
        QCOMPARE(status, 200);
    }

private slots:
    // Starts with no won auctions. A failed start reports the double's own error text.
    void initTestCase() { QVERIFY2(m_site.start(fixture({})), qPrintable(m_site.errorString())); }
    void init()
    {
        QString error;
        // The seller id and name given here are what turn seller_a's stored messages into
        // WriterName "出品 一郎".
        QVERIFY2(DownloadTestSupport::OpenFreshDatabase(m_dir.path(), QStringLiteral("seller_a"), QStringLiteral("出品 一郎"), &error),
                 qPrintable(error));
    }
    void cleanup() { Db::CloseMainDatabase(); }

    void firstDownloadOfSeveralAuctionsAtOnce()
    {
        QJsonObject f = fixture({ auction(QStringLiteral("a1"), QStringLiteral("seller_a"), messages(3)),
                                  auction(QStringLiteral("a2"), QStringLiteral("seller_b"), QJsonArray()),
                                  auction(QStringLiteral("a3"), QStringLiteral("seller_c"), messages(30)),
                                  auction(QStringLiteral("a4"), QStringLiteral("seller_d"), messages(2),
                                          { { QStringLiteral("naviUnavailable"), true } }) });
        // Every answer is delayed by 20 ms, so the four requests overlap instead of finishing one
        // by one.
        f.insert(QStringLiteral("latencyMs"), 20);
        QVERIFY(m_site.setFixture(f));
        // All four titles are stored, although only auctions with messages produce a line.
        for (const char *aid : { "a1", "a2", "a3", "a4" })
            storeTitle(Login, QString::fromLatin1(aid));

        // Each auction on a thread of its own, all in flight together.
        const QList<NaviTarget> targets{ { QStringLiteral("a1"), 0, QStringLiteral("seller_a") },
                                         { QStringLiteral("a2"), 0, QStringLiteral("seller_b") },
                                         { QStringLiteral("a3"), 0, QStringLiteral("seller_c") },
                                         { QStringLiteral("a4"), 0, QStringLiteral("seller_d") } };
        // The list is sized up front, so each thread writes only its own slot k and no element is
        // shared between threads.
        QList<NaviAuctionResult> results(targets.size());
        QList<QThread *> threads;
        // One const NaviDownload is shared by all four threads. Unlike the helper, it is built
        // without the login argument.
        const NaviDownload d(m_site.baseUrl(), &html::FetchInCp932);
        for (int k = 0; k < targets.size(); ++k)
            threads.append(QThread::create([&d, &targets, &results, k] { results[k] = d.Download(targets.at(k)); }));
        for (QThread *t : threads)
            t->start();
        for (QThread *t : threads) {
            // Each thread is waited for, up to 60 seconds, before it is deleted.
            QVERIFY(t->wait(60000));
            delete t;
        }
        // Resetting the fixture also drops the latency, so later tests are not slowed.
        m_site.setFixture(fixture({}));

        QCOMPARE(results.at(0).Result, NaviAuctionResult::Complete);
        QCOMPARE(results.at(0).Messages.size(), 3);
        QCOMPARE(results.at(0).Messages.at(0).Number, QStringLiteral("3")); // newest first
        QCOMPARE(results.at(1).Result, NaviAuctionResult::Complete);
        QVERIFY(results.at(1).Messages.isEmpty());
        QCOMPARE(results.at(2).Messages.size(), 30);
        // naviUnavailable makes a4's contact page unreadable. Its line is prefixed with the
        // auction id and a full-width colon.
        QCOMPARE(results.at(3).Result, NaviAuctionResult::NoList);
        for (int k = 0; k < 3; ++k)
            QCOMPARE(results.at(k).MessageText, QString());
        QVERIFY(results.at(3).MessageText.startsWith(QStringLiteral("a4：取引ナビのページを読み取れませんでした。")));

        // The results are passed in target order. a2 has no messages and a4 brought none, so only
        // a1 and a3 come back, in that order.
        const NaviBatchStoreResult s = NaviStore::Store(Login, results);
        QVERIFY2(s.Ok, qPrintable(s.ErrorText));
        QCOMPARE(s.Auctions.size(), 2); // only auctions with messages
        QCOMPARE(s.Auctions.at(0).ReceivedCount, 2);
        QCOMPARE(s.Auctions.at(0).MessageLine, QStringLiteral("a1：題 a1：新着2件"));
        QCOMPARE(s.Auctions.at(0).Stored.at(0).WriterName, QStringLiteral("出品 一郎"));
        QCOMPARE(s.Auctions.at(0).Stored.at(1).WriterName, QString()); // sent by the buyer
        // Numbers 1, 3, ..., 29 of a3's thirty messages are from the seller, which makes 15.
        QCOMPARE(s.Auctions.at(1).ReceivedCount, 15);

        const QStringList a1 = stored(Login, QStringLiteral("a1"));
        QCOMPARE(a1.size(), 3);
        const QString year = QString::number(QDate::currentDate().year());
        // Message 1 is received (1), new (1) and unopened (0), filed in folder 000, with the
        // default subject, and dated in the current year.
        QVERIFY2(a1.at(0).startsWith(QStringLiteral("1|seller_a|1|1|0|000|seller_a|その他|") + year + QLatin1Char('/')), qPrintable(a1.at(0)));
        // The newline in the body is stored as CRLF.
        QVERIFY2(a1.at(0).endsWith(QStringLiteral("|メッセージ1\r\n二行目")), qPrintable(a1.at(0)));
        // The buyer's own message is stored as not received and not new, in folder 001.
        QVERIFY2(a1.at(1).startsWith(QStringLiteral("2|buyer_1|0|0|0|001|seller_a|送付先住所、支払い、発送などについて|")), qPrintable(a1.at(1)));
        QCOMPARE(stored(Login, QStringLiteral("a3")).size(), 30);
        // The rows are stored under Login only; OtherLogin gets none.
        QVERIFY(stored(OtherLogin, QStringLiteral("a1")).isEmpty());
    }

    void laterDownloadsStoreOnlyNewerMessages()
    {
        QVERIFY(m_site.setFixture(fixture({ auction(QStringLiteral("b1"), QStringLiteral("seller_a"), messages(3)) })));
        QVERIFY(NaviStore::Store(Login, { download(QStringLiteral("b1"), QStringLiteral("seller_a")) }).Ok);
        QCOMPARE(NaviStore::NewestStoredNumber(Login, QStringLiteral("b1")), 3);
        // The newest number is looked up per login, so a login with nothing stored gives 0.
        QCOMPARE(NaviStore::NewestStoredNumber(OtherLogin, QStringLiteral("b1")), 0);

        // Nothing new: nothing read, nothing stored, no line.
        const NaviAuctionResult same = download(QStringLiteral("b1"), QStringLiteral("seller_a"));
        // With 3 already held and nothing above it, the read is complete but brings no messages.
        QCOMPARE(same.Result, NaviAuctionResult::Complete);
        QVERIFY(same.Messages.isEmpty());
        const NaviBatchStoreResult none = NaviStore::Store(Login, { same });
        QVERIFY(none.Ok);
        // An auction with no messages gets no entry in the store result.
        QVERIFY(none.Auctions.isEmpty());

        // Two messages posted since, one each way.
        append(QStringLiteral("b1"), QStringLiteral("buyer_1"), QStringLiteral("入金しました。"));
        // Written by the seller, this becomes number 5 and counts as received; its newline arrives
        // as CRLF.
        append(QStringLiteral("b1"), QStringLiteral("seller_a"), QStringLiteral("発送しました。\n追跡番号 1234-5678"));
        const NaviAuctionResult later = download(QStringLiteral("b1"), QStringLiteral("seller_a"));
        QCOMPARE(later.Messages.size(), 2);
        // Messages arrive newest first, so 5 comes before 4.
        QCOMPARE(later.Messages.at(0).Number, QStringLiteral("5"));
        QCOMPARE(later.Messages.at(0).Message, QStringLiteral("発送しました。\r\n追跡番号 1234-5678"));
        QCOMPARE(later.Messages.at(1).Number, QStringLiteral("4"));
        const NaviBatchStoreResult s = NaviStore::Store(Login, { later });
        QVERIFY(s.Ok);
        QCOMPARE(s.Auctions.at(0).Stored.size(), 2);
        // Of the two new messages, only 5 was written by the seller.
        QCOMPARE(s.Auctions.at(0).ReceivedCount, 1);
        // The 3 earlier messages plus the 2 new ones make 5 rows.
        QCOMPARE(stored(Login, QStringLiteral("b1")).size(), 5);
    }

    // Copies of one number stored twice (as older versions left them) are
    // merged when the auction is stored after a complete read, into one
    // message that keeps the folder and the opened state of any copy; an
    // auction not read completely changes nothing; a number held is never
    // written again.
    void duplicateNumbersAreMergedOnlyAfterACompleteRead_data()
    {
        // result holds a NaviAuctionResult outcome as an int. after holds the expected rows as
        // "number|folder|opened".
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("after");
        // This is the seeded state after the UPDATE: rows 1 and 2 are the two copies of 1 (the
        // second filed), rows 3 and 4 the two copies of 2 (the first opened), and row 5 is 3, a
        // sent message in 001.
        const QStringList untouched{ QStringLiteral("1|000|0"), QStringLiteral("1|000-001|0"), QStringLiteral("2|000|1"),
                                     QStringLiteral("2|000|0"), QStringLiteral("3|001|0") };
        // After a complete read, each number is kept once. 1 keeps the filed copy's folder
        // 000-001, 2 keeps the opened state, 3 stays although the page no longer lists it, and the
        // buyer-sent 4 is added in 001.
        QTest::newRow("complete") << int(NaviAuctionResult::Complete)
                                  << QStringList{ QStringLiteral("1|000-001|0"), QStringLiteral("2|000|1"),
                                                  QStringLiteral("3|001|0"), QStringLiteral("4|001|0") };
        QTest::newRow("failed") << int(NaviAuctionResult::Failed) << untouched;
        QTest::newRow("no list") << int(NaviAuctionResult::NoList) << untouched;
        QTest::newRow("stopped") << int(NaviAuctionResult::Stopped) << untouched;
        QTest::newRow("another account") << int(NaviAuctionResult::OtherAccount) << untouched;
    }
    void duplicateNumbersAreMergedOnlyAfterACompleteRead()
    {
        QFETCH(int, result);
        QFETCH(QStringList, after);
        // The page lists 1, 2 and 4: the newest stored number, 3, is gone.
        QJsonArray navi = messages(4);
        // Index 2 is message 3. After removing it, the former fourth message is given an explicit
        // no of 4, so the double does not renumber it as 3 by position.
        navi.removeAt(2);
        QJsonObject fourth = navi.at(2).toObject();
        fourth.insert(QStringLiteral("no"), 4);
        navi[2] = fourth;
        QVERIFY(m_site.setFixture(fixture({ auction(QStringLiteral("d1"), QStringLiteral("seller_a"), navi) })));
        storeTitle(Login, QStringLiteral("d1"));
        // In the fresh database these five Login rows take rowids 1 to 5, which the UPDATE below
        // relies on. The two OtherLogin rows come after them.
        insertNavi(Login, QStringLiteral("d1"), QStringLiteral("seller_a"), 1);
        insertNavi(Login, QStringLiteral("d1"), QStringLiteral("seller_a"), 1);
        insertNavi(Login, QStringLiteral("d1"), QStringLiteral("seller_a"), 2);
        insertNavi(Login, QStringLiteral("d1"), QStringLiteral("seller_a"), 2);
        insertNavi(Login, QStringLiteral("d1"), QStringLiteral("seller_a"), 3);
        insertNavi(OtherLogin, QStringLiteral("d1"), QStringLiteral("seller_a"), 1);
        insertNavi(OtherLogin, QStringLiteral("d1"), QStringLiteral("seller_a"), 1);
        // The user filed the second copy of 1, opened the first copy of 2;
        // 3 is a sent message in the send folder.
        QSqlQuery q = Db::CreateQuery(QStringLiteral(
            "UPDATE T_Navi SET FolderID=CASE WHEN rowid=2 THEN '000-001' WHEN [Number]=3 THEN '001' ELSE FolderID END,"
            " UnsealingFlg=(rowid=3), RecFlg=([Number]<>3) WHERE LoginId=:l"));
        q.bindValue(QStringLiteral(":l"), Login);
        Db::Exec(q);

        // Every message on the page is read; only 4 is new.
        NaviAuctionResult r = download(QStringLiteral("d1"), QStringLiteral("seller_a"));
        QCOMPARE(r.Result, NaviAuctionResult::Complete);
        QCOMPARE(r.Messages.size(), 3);
        // The outcome is overwritten to stand for each other result. Its messages are cleared, as
        // the failed and no-list reads in the tests below come back without any.
        r.Result = NaviAuctionResult::Outcome(result);
        if (r.Result != NaviAuctionResult::Complete)
            r.Messages.clear();

        const NaviBatchStoreResult s = NaviStore::Store(Login, { r });
        QVERIFY2(s.Ok, qPrintable(s.ErrorText));
        QSqlQuery rows = Db::CreateQuery(QStringLiteral(
            "SELECT Number, FolderID, UnsealingFlg FROM T_Navi WHERE LoginId=:l AND Aid='d1' ORDER BY Number, rowid"));
        rows.bindValue(QStringLiteral(":l"), Login);
        QCOMPARE(DownloadTestSupport::RowsAsText(rows), after);
        // OtherLogin's two copies of 1 are neither merged nor removed.
        QCOMPARE(stored(OtherLogin, QStringLiteral("d1")).size(), 2); // another login's messages stay
        if (r.Result == NaviAuctionResult::Complete) {
            QCOMPARE(s.Auctions.size(), 1);
            QCOMPARE(s.Auctions.at(0).Stored.size(), 1);
            // One extra copy of 1 and one of 2 were removed, which makes 2.
            QCOMPARE(s.Auctions.at(0).DuplicatesRemoved, 2);
            QCOMPARE(s.Auctions.at(0).DuplicateLine, QStringLiteral("d1：題 d1 ナビNo重複 重複していた2件を削除しました(seller_a)"));
            // The only new message, 4, was sent by the buyer, so nothing was received and there is
            // no message line.
            QCOMPARE(s.Auctions.at(0).MessageLine, QString()); // 4 was sent by the buyer
        } else {
            QVERIFY(s.Auctions.isEmpty());
        }

        // Storing the same read again writes nothing.
        const NaviBatchStoreResult again = NaviStore::Store(Login, { r });
        QVERIFY(again.Ok);
        QVERIFY(again.Auctions.isEmpty());
        QCOMPARE(DownloadTestSupport::RowsAsText(rows), after);
    }

    void receivedMeansWrittenByTheSellerInAnyCase()
    {
        // Neither message is marked as sent, so whether it counts as received rests only on the
        // writer. The writer, the auction's seller and the target's seller differ in letter case
        // only.
        QJsonArray navi{ message(QStringLiteral("a"), false, { { QStringLiteral("writer"), QStringLiteral("SELLER_a") } }),
                         message(QStringLiteral("b"), false, { { QStringLiteral("writer"), QStringLiteral("somebody") } }) };
        QVERIFY(m_site.setFixture(fixture({ auction(QStringLiteral("r1"), QStringLiteral("Seller_A"), navi) })));
        const NaviAuctionResult r = download(QStringLiteral("r1"), QStringLiteral("seller_A"));
        QCOMPARE(r.Messages.size(), 2);
        // Newest first, so message a, listed first on the page, is at index 1.
        QCOMPARE(r.Messages.at(1).WriteId, QStringLiteral("SELLER_a"));
        QVERIFY(r.Messages.at(1).Received);
        QVERIFY(!r.Messages.at(0).Received);
        const NaviBatchStoreResult s = NaviStore::Store(Login, { r });
        // The received message is filed in 000 and the other in 001.
        QCOMPARE(s.Auctions.at(0).Stored.at(1).FolderId, QStringLiteral("000"));
        QCOMPARE(s.Auctions.at(0).Stored.at(0).FolderId, QStringLiteral("001"));
    }

    void failedMessagePage_data()
    {
        QTest::addColumn<QJsonObject>("auctionExtra");
        QTest::addColumn<int>("failing"); // message number whose page fails, 0: every page
        // When this is empty, the double's own detail page for the failing message is marked with
        // procedureError. Otherwise this HTML replaces that page.
        QTest::addColumn<QString>("pageOverride");
        QTest::addColumn<QString>("line");
        // The line is prefixed with the auction id f1 and a full-width colon.
        const QString procedure = QStringLiteral("f1：メッセージ取得時に正しい手順でアクセスされていません。というエラーが発生しました。"
                                                 "ブラウザでアクセスして確認してください。");
        // Message 3's page reports that it was not reached by the right steps.
        QTest::newRow("one page says the access was wrong") << QJsonObject() << 3 << QString() << procedure;
        QTest::newRow("every page of the auction says so")
            << QJsonObject{ { QStringLiteral("naviProcedureError"), true } } << 0 << QString() << procedure;
        QTest::newRow("a page without its text block")
            << QJsonObject() << 3 << QStringLiteral("<html><body><p>メンテナンス中</p></body></html>")
            << QStringLiteral("f1：メッセージ取得時に予期せぬエラーが発生しました。ページが想定した内容ではありませんでした"
                              "（サイトが変わった可能性があります）。ブラウザでサイトを確認してください。");
        // Message 2's page has its block but no body text, which gives a different line than a
        // page without the block.
        QTest::newRow("a page with a block but no text")
            << QJsonObject() << 2 << QStringLiteral("<html><body><span>本文なし</span></body></html>")
            << QStringLiteral("f1：メッセージ本文が見つかりませんでした。ページが想定した内容ではありませんでした"
                              "（サイトが変わった可能性があります）。ブラウザでサイトを確認してください。");
    }
    void failedMessagePage()
    {
        QFETCH(QJsonObject, auctionExtra);
        QFETCH(int, failing);
        QFETCH(QString, pageOverride);
        QFETCH(QString, line);
        QJsonArray navi = messages(4);
        // The index is failing - 1 because the array is 0-based and message numbers start at 1.
        if (failing > 0 && pageOverride.isEmpty()) {
            QJsonObject m = navi.at(failing - 1).toObject();
            m.insert(QStringLiteral("procedureError"), true);
            navi[failing - 1] = m;
        }
        QJsonObject f = fixture({ auction(QStringLiteral("f1"), QStringLiteral("seller_a"), navi, auctionExtra) });
        if (!pageOverride.isEmpty()) {
            // This is the path of message failing's detail page for f1, as requested for the buyer
            // buyer_1.
            f.insert(QStringLiteral("pages"),
                     QJsonObject{ { QStringLiteral("/show/contact_detail?aID=f1&no=%1&bid=buyer_1").arg(failing), pageOverride } });
        }
        QVERIFY(m_site.setFixture(f));
        // With 1 stored, the download wants 4, 3 and 2 only.
        insertNavi(Login, QStringLiteral("f1"), QStringLiteral("seller_a"), 1);

        // Messages 4, 3 and 2 are new; one of their pages fails: none is kept.
        const NaviAuctionResult r = download(QStringLiteral("f1"), QStringLiteral("seller_a"));
        QCOMPARE(r.Result, NaviAuctionResult::Failed);
        QVERIFY(r.Messages.isEmpty());
        QCOMPARE(r.MessageText, line);
        const NaviBatchStoreResult s = NaviStore::Store(Login, { r });
        QVERIFY(s.Ok);
        QVERIFY(s.Auctions.isEmpty());
        // Only the seeded row 1 is left; nothing from the failed read is stored.
        QCOMPARE(stored(Login, QStringLiteral("f1")).size(), 1);

        // Once the pages answer, the next download brings all three.
        QVERIFY(m_site.setFixture(fixture({ auction(QStringLiteral("f1"), QStringLiteral("seller_a"), messages(4)) })));
        const NaviAuctionResult again = download(QStringLiteral("f1"), QStringLiteral("seller_a"));
        QCOMPARE(again.Messages.size(), 3);
        QVERIFY(NaviStore::Store(Login, { again }).Ok);
        // The seeded row plus the three messages fetched now make 4.
        QCOMPARE(stored(Login, QStringLiteral("f1")).size(), 4);
    }

    // A contact page that cannot be read has its line, saying why; one that
    // greets another account ends the auction without one (the window says
    // why once for the whole download).
    void contactPagesThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("page"); // replaces the double's page; empty: its own
        // Names a fault the double injects on the contact path; empty means no fault.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("line");
        const QString unexpected = QStringLiteral("ページが想定した内容ではありませんでした（サイトが変わった可能性があります）。"
                                                  "ブラウザでサイトを確認してください。");
        // Unreadable-page lines begin with this prefix, and the explanation that the page was
        // unexpected follows it.
        const QString notRead = QStringLiteral("m1：取引ナビのページを読み取れませんでした。");
        QTest::newRow("maintenance page") << QStringLiteral("<html><body><p>ただいまメンテナンス中です</p></body></html>")
                                          << QString() << int(NaviAuctionResult::NoList) << notRead + unexpected;
        // The list starts but the page never ends, which is treated like the maintenance page:
        // NoList.
        QTest::newRow("list without the end of the page")
            << QStringLiteral("<html><body><h2>メッセージ一覧</h2>\n<a href=\"/show/contact_detail?aID=m1&no=1&x\"><b>件名</b></a>\n")
            << QString() << int(NaviAuctionResult::NoList) << notRead + unexpected;
        // The list is complete, but its message has no writer, so the read fails with the
        // message-list line.
        QTest::newRow("a message without its writer")
            << QStringLiteral("<html><body><h2>メッセージ一覧</h2>\n<a href=\"/show/contact_detail?aID=m1&no=1&x\"><b>件名</b></a>\n"
                              "<small>12月1日 10時0分</small>\n</body></html>\n")
            << QString() << int(NaviAuctionResult::Failed) << QStringLiteral("m1：メッセージ一覧を読み取れませんでした。") + unexpected;
        // An empty literal is not null, so it still replaces the double's page with an empty
        // answer.
        QTest::newRow("empty answer") << QStringLiteral("") << QString() << int(NaviAuctionResult::Failed)
                                      << QStringLiteral("m1：取引ナビのページを取得できませんでした。") + unexpected;
        // The page is null, so the double serves its own page, and the injected fault answers with
        // status 500.
        QTest::newRow("status 500") << QString() << QStringLiteral("serverError") << int(NaviAuctionResult::Failed)
                                    << QStringLiteral("m1：取引ナビのページを取得できませんでした。サイトがエラーを返しました（ステータス500）。"
                                                      "時間をおいてもう一度お試しください。直らないときはブラウザでサイトを確認してください。");
        // The greeting names buyer_2, so the result is OtherAccount with no line and OtherLoginId
        // set to buyer_2.
        QTest::newRow("another account's page")
            << QStringLiteral("<html><body><p>こんにちは、buyer_2 さん</p><h2>メッセージ一覧</h2>\n</body></html>\n")
            << QString() << int(NaviAuctionResult::OtherAccount) << QString();
        // BUYER_1 matches buyer_1 despite the letter case. The list is empty, so the read is
        // complete with no messages.
        QTest::newRow("this account's page, in other letters")
            << QStringLiteral("<html><body><p>こんにちは、BUYER_1 さん</p><h2>メッセージ一覧</h2>\n</body></html>\n")
            << QString() << int(NaviAuctionResult::Complete) << QString();
    }
    void contactPagesThatCannotBeRead()
    {
        QFETCH(QString, page);
        QFETCH(QString, fault);
        QFETCH(int, result);
        QFETCH(QString, line);
        QJsonObject f = fixture({ auction(QStringLiteral("m1"), QStringLiteral("seller_a"), messages(2)) });
        // isNull, not isEmpty, is the test here, so only rows given QString() keep the double's
        // own page.
        if (!page.isNull())
            f.insert(QStringLiteral("pages"), QJsonObject{ { QStringLiteral("/jp/show/contact"), page } });
        if (!fault.isEmpty())
            f.insert(QStringLiteral("faults"), QJsonObject{ { QStringLiteral("/jp/show/contact"), fault } });
        QVERIFY(m_site.setFixture(f));
        const NaviAuctionResult r = download(QStringLiteral("m1"), QStringLiteral("seller_a"));
        QCOMPARE(int(r.Result), result);
        QVERIFY(r.Messages.isEmpty());
        QCOMPARE(r.MessageText, line);
        // OtherLoginId is expected only for the OtherAccount outcome.
        QCOMPARE(r.OtherLoginId, result == int(NaviAuctionResult::OtherAccount) ? QStringLiteral("buyer_2") : QString());
    }

    void charactersAndEntitiesArriveAsWritten_data()
    {
        // The double serves its pages in each of these encodings, while the download always
        // fetches through the helper's FetchInCp932.
        QTest::addColumn<QString>("encoding");
        QTest::newRow("euc-jp") << QStringLiteral("euc-jp");
        QTest::newRow("shift_jis") << QStringLiteral("shift_jis");
        QTest::newRow("utf-8") << QStringLiteral("utf-8");
    }
    void charactersAndEntitiesArriveAsWritten()
    {
        QFETCH(QString, encoding);
        // The site writes markup characters as entities; ～ − ① ㈱ are mapped
        // differently by the encodings' Unicode tables.
        const QString body = QStringLiteral("〒100-0001 東京都千代田区1\u22122\u22123 ㈱山田商店 気付\n"
                                            "お届けは12/5～12/7、①②③の順に。\n"
                                            "A&amp;B &lt;重要&gt; &quot;至急&quot; &#9834;");
        const QString subject = QStringLiteral("住所&amp;支払い");
        QJsonArray navi{ message(body, false, { { QStringLiteral("subject"), subject } }) };
        QVERIFY(m_site.setFixture(fixture({ auction(QStringLiteral("j1"), QStringLiteral("seller_a"), navi) }, encoding)));
        const NaviAuctionResult r = download(QStringLiteral("j1"), QStringLiteral("seller_a"));
        QCOMPARE(r.Messages.size(), 1);
        QVERIFY(NaviStore::Store(Login, { r }).Ok);
        // Field 9 of the stored line is the Message column.
        const QString text = stored(Login, QStringLiteral("j1")).value(0).section(QLatin1Char('|'), 9);
        // The minus sign reads as CP932 has it (full-width hyphen-minus), the
        // wave dash as the full-width tilde.
        QCOMPARE(text, QStringLiteral("〒100-0001 東京都千代田区1\uFF0D2\uFF0D3 ㈱山田商店 気付\r\n"
                                      "お届けは12/5\uFF5E12/7、①②③の順に。\r\n"
                                      "A&B <重要> \"至急\" \u266A"));
        // Field 7, the subject, arrives with its entity decoded as well.
        QCOMPARE(stored(Login, QStringLiteral("j1")).value(0).section(QLatin1Char('|'), 7, 7), QStringLiteral("住所&支払い"));
    }
};

// The tests run without a GUI application, and the thread test needs only the core event classes.
QTEST_GUILESS_MAIN(TestNaviDownload)
#include "tst_navidownload.moc"
