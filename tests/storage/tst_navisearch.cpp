// The search through every stored navi message: the conditions, text that
// matches only itself, the text index agreeing with reading every message,
// the index following changes, and an older database file getting the index.
#include <QtTest>

#include "DealFixture.h"
#include "storage/NaviSearchTable.h"

#include <QSqlQuery>

namespace {

// One fixture message: store() writes it as a T_Navi row, and scanned() reads the same list to
// work out what a search ought to find.
struct Msg
{
    // With number it makes the "a1#2" key that keysOf and scanned both build; the key leaves out
    // the login, so a1 and a3 keep their keys apart only by auction.
    const char *aid;
    int number;
    // Stored as LoginId, and also as WriteId when the message was sent rather than received.
    const char *login;
    // True stores the auction's seller as WriteId, false stores the login; it is also RecFlg, so
    // "sent only" finds exactly a1#2, a2#2 and a3#2.
    bool received;
    // Stored as Message; the text conditions and the scan in scanned() match against it.
    QString text;
};

// Auction a1 (seller s1 "山田 太郎", title "万年筆 50%オフ") and a2 (seller s2
// "佐藤", title "腕時計") of login "buyer"; a3 of login "other" with the same
// seller as a1.
const QList<Msg> &messages()
{
    // Static, so the list is built once and the returned reference stays valid; store() and
    // scanned() walk it in the same order.
    static const QList<Msg> all = {
        {"a1", 1, "buyer", true, QStringLiteral("在庫は100%あります")},
        {"a1", 2, "buyer", false, QStringLiteral("file_name.txt を送ります")},
        {"a1", 3, "buyer", true, QStringLiteral("It's O'Brien here")},
        {"a2", 1, "buyer", true, QStringLiteral("正規表現 a.b* [x] (y)")},
        {"a2", 2, "buyer", false, QStringLiteral("Tracking No. ABC123")},
        {"a2", 3, "buyer", true, QStringLiteral("本日発送しました。了解")},
        {"a3", 1, "other", true, QStringLiteral("発")},
        {"a3", 2, "other", false, QStringLiteral("ご入金ありがとうございます")},
    };
    return all;
}

// Runs from init() on a fresh database, so every test function starts from these same rows.
void store()
{
    using DealFixture::insertRow;
    insertRow(QStringLiteral("T_DisplayMaster"), {{QStringLiteral("Id"), QStringLiteral("s1")},
                                                  {QStringLiteral("Name"), QStringLiteral("山田 太郎")}});
    insertRow(QStringLiteral("T_DisplayMaster"), {{QStringLiteral("Id"), QStringLiteral("s2")},
                                                  {QStringLiteral("Name"), QStringLiteral("佐藤")}});
    DealFixture::auction(QStringLiteral("a1"), QStringLiteral("buyer"),
                         {{QStringLiteral("Title"), QStringLiteral("万年筆 50%オフ")}, {QStringLiteral("DisplayId"), QStringLiteral("s1")}});
    DealFixture::auction(QStringLiteral("a2"), QStringLiteral("buyer"),
                         {{QStringLiteral("Title"), QStringLiteral("腕時計")}, {QStringLiteral("DisplayId"), QStringLiteral("s2")}});
    DealFixture::auction(QStringLiteral("a3"), QStringLiteral("other"),
                         {{QStringLiteral("Title"), QStringLiteral("other's pen")}, {QStringLiteral("DisplayId"), QStringLiteral("s1")}});
    // The same auction ID stored for the other login too: its title must not leak in.
    DealFixture::auction(QStringLiteral("a1"), QStringLiteral("other"),
                         {{QStringLiteral("Title"), QStringLiteral("別ログインの題名")}, {QStringLiteral("DisplayId"), QStringLiteral("s1")}});
    // Auction a2 gets seller s2 and all others get s1, so a3 of the other login shares seller 山田
    // with a1; that is why the seller-name case also finds a3#1.
    for (const Msg &m : messages()) {
        const QString aid = QLatin1String(m.aid);
        const QString seller = aid == QLatin1String("a2") ? QStringLiteral("s2") : QStringLiteral("s1");
        // Every row is opened, in folder "000", with the same subject, so only auction, login,
        // sender and text set the rows apart.
        insertRow(QStringLiteral("T_Navi"), {{QStringLiteral("Aid"), aid},
                                             {QStringLiteral("WriteId"), m.received ? seller : QLatin1String(m.login)},
                                             {QStringLiteral("Number"), m.number},
                                             {QStringLiteral("Subject"), QStringLiteral("件名")},
                                             {QStringLiteral("Message"), m.text},
                                             {QStringLiteral("RecFlg"), m.received},
                                             {QStringLiteral("UnsealingFlg"), true},
                                             {QStringLiteral("FolderID"), QStringLiteral("000")},
                                             {QStringLiteral("LoginId"), QLatin1String(m.login)},
                                             {QStringLiteral("DisplayId"), seller}});
    }
}

// "a1#2"-style keys of the hits, sorted.
QStringList keysOf(const NaviSearchConditions &c)
{
    // FindRowIds gives the IDs of the matching rows and LoadHits reads their hits; sorting makes
    // the result independent of the order the search returns them.
    QStringList keys;
    for (const NaviSearchHit &h : NaviSearchTable::LoadHits(NaviSearchTable::FindRowIds(c)))
        keys << QStringLiteral("%1#%2").arg(h.row.aid).arg(h.row.number);
    keys.sort();
    return keys;
}

// What reading every message finds: the text anywhere, A to Z without case.
QStringList scanned(const QString &text)
{
    // Reference result: a message matches if it contains the text after lowering both, or contains
    // it as written; e.g. "tracking no" lowers into "tracking no. abc123" and gives a2#2.
    QStringList keys;
    for (const Msg &m : messages()) {
        if (m.text.toLower().contains(text.toLower()) || m.text.contains(text))
            keys << QStringLiteral("%1#%2").arg(QLatin1String(m.aid)).arg(m.number);
    }
    // Sorted the same way as keysOf so that QCOMPARE compares equal lists.
    keys.sort();
    return keys;
}

} // namespace

// Needed so that QTest::addColumn and QFETCH can carry the conditions type in data rows.
Q_DECLARE_METATYPE(NaviSearchConditions)

class TestNaviSearch : public QObject
{
    Q_OBJECT
    std::unique_ptr<DealFixture::ScratchDatabase> m_db;

private slots:
    void init()
    {
        // OpenFresh replaces any earlier scratch database, so no change made by one test function
        // reaches the next.
        QVERIFY(DealFixture::OpenFresh(m_db));
        store();
    }
    // Resetting destroys the scratch database before the next init() opens another.
    void cleanup() { m_db.reset(); }

    // Each row pairs conditions with the sorted keys they must find; the %, _, apostrophe and
    // regex rows check that these characters match only themselves.
    void conditions_data()
    {
        QTest::addColumn<NaviSearchConditions>("conditions");
        QTest::addColumn<QStringList>("expected");
        auto message = [](const QString &text) {
            NaviSearchConditions c;
            c.message = text;
            return c;
        };
        NaviSearchConditions everything;
        QTest::newRow("no condition: every login") << everything
            << QStringList{"a1#1", "a1#2", "a1#3", "a2#1", "a2#2", "a2#3", "a3#1", "a3#2"};
        QTest::newRow("percent sign") << message("%") << QStringList{"a1#1"};
        QTest::newRow("underscore") << message("_") << QStringList{"a1#2"};
        QTest::newRow("apostrophe") << message("'") << QStringList{"a1#3"};
        QTest::newRow("regex characters") << message("a.b*") << QStringList{"a2#1"};
        QTest::newRow("brackets") << message("[x]") << QStringList{"a2#1"};
        QTest::newRow("letters without case") << message("tracking no") << QStringList{"a2#2"};
        QTest::newRow("two characters") << message("発送") << QStringList{"a2#3"};
        QTest::newRow("two characters at the end") << message("了解") << QStringList{"a2#3"};
        // With no login set, the search covers both logins: 本日発送 of buyer and 発 of other.
        QTest::newRow("one character") << message("発") << QStringList{"a2#3", "a3#1"};
        QTest::newRow("absent") << message("見つからない") << QStringList{};

        NaviSearchConditions login;
        login.loginId = QStringLiteral("OTHER");   // IDs without case
        QTest::newRow("login") << login << QStringList{"a3#1", "a3#2"};
        NaviSearchConditions sent;
        sent.received = false;
        QTest::newRow("sent only") << sent << QStringList{"a1#2", "a2#2", "a3#2"};
        NaviSearchConditions sentFromSeller = sent;
        sentFromSeller.sellerId = QStringLiteral("s");
        // Sent rows carry the login as WriteId, and no match is expected here even though their
        // DisplayId begins with "s".
        QTest::newRow("sent only with a seller ID finds nothing") << sentFromSeller << QStringList{};
        NaviSearchConditions name;
        name.sellerName = QStringLiteral("山田");
        QTest::newRow("seller name, received") << name << QStringList{"a1#1", "a1#3", "a3#1"};
        NaviSearchConditions title;
        title.title = QStringLiteral("50%");
        // The other login also stores auction a1, but under a different title, so only buyer's a1
        // messages match.
        QTest::newRow("title of the message's own login") << title << QStringList{"a1#1", "a1#2", "a1#3"};
        NaviSearchConditions aid;
        aid.auctionId = QStringLiteral("a");
        aid.loginId = QStringLiteral("buyer");
        aid.message = QStringLiteral("o");
        // Worked case: login buyer drops a3; of buyer's messages only "It's O'Brien here" and
        // "Tracking No." hold an o once case is ignored, giving a1#3 and a2#2.
        QTest::newRow("combined") << aid << QStringList{"a1#3", "a2#2"};
    }
    void conditions()
    {
        QFETCH(NaviSearchConditions, conditions);
        QFETCH(QStringList, expected);
        QCOMPARE(keysOf(conditions), expected);
    }

    // Every piece of every message, one to four characters long, is found
    // through the index exactly where reading every message finds it.
    void indexAgreesWithReadingEveryMessage()
    {
        // Every substring of one to four characters of every message, with duplicates merged by
        // the set.
        QSet<QString> pieces;
        for (const Msg &m : messages())
            for (int length = 1; length <= 4; ++length)
                for (int at = 0; at + length <= m.text.size(); ++at)
                    pieces.insert(m.text.mid(at, length));
        // Slot 0 counts the searches FindRowIds reports as served by the index, slot 1 all the
        // others.
        int used[2] = {0, 0};
        for (const QString &piece : pieces) {
            NaviSearchConditions c;
            c.message = piece;
            NaviTextLookup lookup = NaviTextLookup::None;
            // Called only to learn the lookup; keysOf runs the search again for the comparison.
            NaviSearchTable::FindRowIds(c, &lookup);
            QCOMPARE(keysOf(c), scanned(piece));
            ++used[lookup == NaviTextLookup::Index ? 0 : 1];
        }
        // Both ways were taken: held by few messages, the index; by many, the scan.
        QVERIFY(used[0] > 0);
        QVERIFY(used[1] > 0);
    }

    // O'Brien is found only in a1#3, and the title must be buyer's a1 title, not the title stored
    // for a1 under the other login.
    void hitsCarryTheirOwnLoginsTitle()
    {
        NaviSearchConditions c;
        c.message = QStringLiteral("O'Brien");
        const QVector<NaviSearchHit> hits = NaviSearchTable::LoadHits(NaviSearchTable::FindRowIds(c));
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits.first().row.title, QStringLiteral("万年筆 50%オフ"));
        QCOMPARE(hits.first().row.name, QStringLiteral("山田 太郎"));
        QCOMPARE(hits.first().loginId, QStringLiteral("buyer"));
    }

    void indexFollowsChangesOfTheMessages()
    {
        // Plain SQL on T_Navi, not through NaviSearchTable, so the index has to follow changes to
        // the table itself.
        QSqlQuery q(Db::MainConnection());
        QVERIFY(q.exec(QStringLiteral("UPDATE T_Navi SET Message='振込先を変更' WHERE Aid='a1' AND Number=1")));
        QVERIFY(q.exec(QStringLiteral("DELETE FROM T_Navi WHERE Aid='a2' AND Number=3")));
        NaviSearchConditions c;
        c.message = QStringLiteral("振込先");
        QCOMPARE(keysOf(c), QStringList{"a1#1"});
        c.message = QStringLiteral("100%");
        QCOMPARE(keysOf(c), QStringList{});
        c.message = QStringLiteral("発");
        // With a2#3 deleted, only other's "発" is left to find.
        QCOMPARE(keysOf(c), QStringList{"a3#1"});
    }

    // A file of the layout before the index gets it when opened, with the
    // messages it already holds.
    void olderFileGetsTheIndex()
    {
        // Taken before closing, so the same file is reopened below.
        const QString path = Tessaly::DatabaseFilePath();
        {
            QSqlQuery q(Db::MainConnection());
            // Drops the text-index triggers and tables and sets user_version to 3, so the file has
            // the layout from before the index.
            for (const char *sql : {"DROP TRIGGER TR_NaviText_Insert", "DROP TRIGGER TR_NaviText_Delete",
                                    "DROP TRIGGER TR_NaviText_Update", "DROP TABLE T_NaviTextTerms",
                                    "DROP TABLE T_NaviText", "PRAGMA user_version = 3"})
                QVERIFY2(q.exec(QLatin1String(sql)), sql);
        }
        Db::CloseMainDatabase();
        QString error;
        QVERIFY2(Db::OpenMainDatabase(path, &error), qPrintable(error));
        // Reopening must have raised the file to the current layout version.
        QCOMPARE(DealFixture::value(QStringLiteral("PRAGMA user_version")).toInt(), Db::CurrentLayoutVersion());
        NaviSearchConditions c;
        c.message = QStringLiteral("ありがとう");
        NaviTextLookup lookup = NaviTextLookup::None;
        QCOMPARE(NaviSearchTable::FindRowIds(c, &lookup).size(), 1);
        // "ありがとう" occurs only in a3#2, so finding it through the index shows that the rebuilt
        // index holds the messages stored before it existed.
        QCOMPARE(int(lookup), int(NaviTextLookup::Index));
        QCOMPARE(keysOf(c), QStringList{"a3#2"});
    }

    void loginIds()
    {
        // Expected: the two logins of the fixture, in this order.
        QCOMPARE(NaviSearchTable::LoginIds(), (QStringList{"buyer", "other"}));
    }
};

QTEST_GUILESS_MAIN(TestNaviSearch)
#include "tst_navisearch.moc"
