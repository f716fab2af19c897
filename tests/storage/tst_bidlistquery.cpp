// The won-auction list query: filters, search texts, the row contents and the
// small row updates of the list.
#include <QtTest>

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "core/Constants.h"
#include "storage/BidListQuery.h"
#include "storage/Database.h"

namespace {

struct Auction
{
    QString aid;
    QString login = QStringLiteral("buyer");
    QString tab = QStringLiteral("0");
    QString seller = QStringLiteral("seller1");
    QString title = QStringLiteral("title");
    QString price = QStringLiteral("1000");
    // Five optional flag values bound to FirstFlg, PaymentFlg, ReceiptFlg, EvaluationFlg and
    // EndFlg in that order; a default-constructed (invalid) entry is stored as NULL, which the
    // tests keep apart from an empty string.
    QVariant flags[5];
    bool deleted = false;
};

// Stores one won auction with a fixed end time text '01月02日 03時04分' and [Index] 1, so rows differ
// only in what the Auction fields set; rowContents expects exactly these stored values back as
// caption and end time.
void insertAuction(const Auction &a)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "INSERT INTO T_BidData(Aid,Title,DisplayId,Price,EndDataTime,Url,[Index],LoginId,TabId,DeleteFlg,"
        "FirstFlg,PaymentFlg,ReceiptFlg,EvaluationFlg,EndFlg) VALUES(:DATA_AID,:DATA_TITLE,:DATA_DISPLAYID,"
        ":DATA_PRICE,'01月02日 03時04分','http://x/',1,:DATA_LOGINID,:DATA_TABID,:DATA_DELETEFLG,"
        ":F0,:F1,:F2,:F3,:F4)"));
    q.bindValue(QStringLiteral(":DATA_AID"), a.aid);
    q.bindValue(QStringLiteral(":DATA_TITLE"), a.title);
    q.bindValue(QStringLiteral(":DATA_DISPLAYID"), a.seller);
    q.bindValue(QStringLiteral(":DATA_PRICE"), a.price);
    q.bindValue(QStringLiteral(":DATA_LOGINID"), a.login);
    q.bindValue(QStringLiteral(":DATA_TABID"), a.tab);
    q.bindValue(QStringLiteral(":DATA_DELETEFLG"), a.deleted);
    // An invalid flag is bound as a null QString of type QString, giving a NULL column, while a
    // set QVariant, even an empty string, is stored as given.
    for (int i = 0; i < 5; ++i)
        q.bindValue(QStringLiteral(":F%1").arg(i), a.flags[i].isValid() ? a.flags[i] : QVariant(QMetaType::fromType<QString>()));
    Db::Exec(q);
}

// Stores one navi message; `received` fills both RecFlg and NewFlg, `opened` fills UnsealingFlg,
// and every message gets the same subject, text, date and folder, so only these three flags and
// the login change the list's counts.
void insertNavi(const QString &aid, const QString &login, int number, bool received, bool opened)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "INSERT INTO T_Navi(Aid,WriteId,[Number],Subject,Message,WriteDate,RecFlg,NewFlg,UnsealingFlg,"
        "FolderID,LoginId,DisplayId) VALUES(:A,'w',:N,'s','m','2024/01/01 10:00',:R,:R2,:U,'000',:L,'seller1')"));
    q.bindValue(QStringLiteral(":A"), aid);
    q.bindValue(QStringLiteral(":N"), number);
    q.bindValue(QStringLiteral(":R"), received);
    q.bindValue(QStringLiteral(":R2"), received);
    q.bindValue(QStringLiteral(":U"), opened);
    q.bindValue(QStringLiteral(":L"), login);
    Db::Exec(q);
}

// The auction IDs of the listed rows, sorted, so a comparison with an expected list does not
// depend on the order LoadBidRows returns them in.
QStringList aidsOf(const BidListQuery &query, bool separators = false)
{
    QStringList aids;
    for (const BidListRow &r : LoadBidRows(query, separators))
        aids.append(r.sub[0]);
    aids.sort();
    return aids;
}

// Filter values follow flagFilters_data: 0 asks for the flag done, 1 for not done, 2 for either,
// so the defaults filter nothing; login "buyer" and tab "0" match the defaults of Auction.
BidListQuery query(const QString &seller, const QString &aid, const QString &title,
                   int f0 = 2, int f1 = 2, int f2 = 2, int f3 = 2, int f4 = 2,
                   const QString &login = QStringLiteral("buyer"), const QString &tab = QStringLiteral("0"))
{
    return BuildListQuery(login, tab, seller, aid, title, f0, f1, f2, f3, f4);
}

} // namespace

class TestBidListQuery : public QObject
{
    Q_OBJECT
private:
    // Lives for the whole test run and is the working directory the database is opened in, so the
    // file is removed with it.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        Tessaly::InitConstants();
        QString error;
        QVERIFY2(Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error), qPrintable(error));
    }
    void cleanupTestCase() { Db::CloseMainDatabase(); }

    // Empties the three tables before each test function and each data row, so every case sees
    // only the rows it inserts.
    void init()
    {
        QSqlQuery q(Db::MainConnection());
        QVERIFY(q.exec(QStringLiteral("DELETE FROM T_BidData")));
        QVERIFY(q.exec(QStringLiteral("DELETE FROM T_Navi")));
        QVERIFY(q.exec(QStringLiteral("DELETE FROM T_DisplayMaster")));
    }

    // Flags: NULL and "" both mean not done; any text means done.
    void flagFilters_data()
    {
        QTest::addColumn<QList<int>>("filters");
        QTest::addColumn<QStringList>("expected");
        const QStringList all = {QStringLiteral("a-null"), QStringLiteral("b-empty"), QStringLiteral("c-set"),
                                 QStringLiteral("d-paid")};
        QTest::newRow("all either") << QList<int>{2, 2, 2, 2, 2} << all;
        QTest::newRow("contacted") << QList<int>{0, 2, 2, 2, 2} << QStringList{QStringLiteral("c-set")};
        QTest::newRow("not contacted")
            << QList<int>{1, 2, 2, 2, 2}
            << QStringList{QStringLiteral("a-null"), QStringLiteral("b-empty"), QStringLiteral("d-paid")};
        QTest::newRow("paid") << QList<int>{2, 0, 2, 2, 2} << QStringList{QStringLiteral("d-paid")};
        QTest::newRow("not contacted, paid") << QList<int>{1, 0, 2, 2, 2} << QStringList{QStringLiteral("d-paid")};
        QTest::newRow("ended") << QList<int>{2, 2, 2, 2, 0} << QStringList{};
        QTest::newRow("not received, not evaluated, not ended") << QList<int>{2, 2, 1, 1, 1} << all;
    }
    // The four listed auctions differ only in their flags: a-null has all NULL, b-empty all "",
    // c-set only the first set to "●", d-paid only the second set to "05/01". For the row "not
    // contacted, paid" ({1,0,...}), a-null and b-empty fail the paid test and c-set fails the
    // not-contacted test, leaving d-paid.
    void flagFilters()
    {
        QFETCH(QList<int>, filters);
        QFETCH(QStringList, expected);
        Auction a;
        a.aid = QStringLiteral("a-null");
        insertAuction(a);
        a.aid = QStringLiteral("b-empty");
        for (auto &f : a.flags)
            f = QString(QLatin1String(""));
        insertAuction(a);
        a.aid = QStringLiteral("c-set");
        a.flags[0] = QStringLiteral("●");
        insertAuction(a);
        a.aid = QStringLiteral("d-paid");
        a.flags[0] = QString(QLatin1String(""));
        a.flags[1] = QStringLiteral("05/01");
        insertAuction(a);
        // Never listed: deleted, another login, another tab.
        Auction other;
        other.aid = QStringLiteral("x-deleted");
        other.deleted = true;
        insertAuction(other);
        // Reset to defaults before each case so each unlisted row differs from a listed one in
        // exactly one way.
        other = Auction();
        other.aid = QStringLiteral("x-login");
        other.login = QStringLiteral("someone");
        insertAuction(other);
        other = Auction();
        other.aid = QStringLiteral("x-tab");
        other.tab = QStringLiteral("12345");
        insertAuction(other);

        // The three unlisted rows have all flags NULL, so in every data row they would match the
        // filters if login, tab and deletion were not checked.
        QCOMPARE(aidsOf(query(QString(), QString(), QString(), filters[0], filters[1], filters[2],
                              filters[3], filters[4])),
                 expected);
    }

    void unconditionalQueryHasOnlyLoginTabAndDeleted()
    {
        const BidListQuery q = query(QString(), QString(), QString());
        // lastIndexOf takes the final WHERE of the statement, skipping any earlier one, and the
        // comparison is exact, so a filter of value 2 or an empty text that adds any condition
        // fails here.
        const QString where = q.sql.mid(q.sql.lastIndexOf(QStringLiteral(" WHERE ")));
        QCOMPARE(where, QStringLiteral(" WHERE DeleteFlg=false AND T_BidData.LoginId=:LOGIN_ID_3 "
                                       "AND T_BidData.TabId=:TAB_ID"));
    }

    // A row stored by the download without tab, deletion mark or flags is in the main list.
    void downloadedRowWithDefaultsIsListed()
    {
        // TabId, DeleteFlg and the five flag columns are left to their column defaults; listing
        // the row with every flag filter at 1 (not done) and tab "0" needs those defaults to read
        // as tab 0, not deleted and not done.
        QSqlQuery q = Db::CreateQuery(QStringLiteral(
            "INSERT INTO T_BidData(Aid,Title,DisplayId,Price,EndDataTime,Url,[Index],UpdateFlg,LoginId) "
            "VALUES('plain','t','s','1','','u',1,true,'buyer')"));
        Db::Exec(q);
        QCOMPARE(aidsOf(query(QString(), QString(), QString(), 1, 1, 1, 1, 1)), QStringList{QStringLiteral("plain")});
    }

    // Texts the user types match as typed: apostrophes, and "%" / "_" literally.
    void searchTexts_data()
    {
        QTest::addColumn<QString>("seller");
        QTest::addColumn<QString>("aid");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("apostrophe in title") << QString() << QString() << QStringLiteral("Tom's")
                                             << QStringList{QStringLiteral("q1")};
        QTest::newRow("percent in title") << QString() << QString() << QStringLiteral("50%")
                                          << QStringList{QStringLiteral("q2")};
        QTest::newRow("underscore in seller") << QStringLiteral("a_b") << QString() << QString()
                                              << QStringList{QStringLiteral("q3")};
        QTest::newRow("seller part, any case") << QStringLiteral("SHOP") << QString() << QString()
                                               << QStringList{QStringLiteral("q1"), QStringLiteral("q2")};
        QTest::newRow("apostrophe in seller") << QStringLiteral("o'neil") << QString() << QString()
                                              << QStringList{QStringLiteral("q4")};
        QTest::newRow("auction ID is exact") << QString() << QStringLiteral("q1") << QString()
                                             << QStringList{QStringLiteral("q1")};
        QTest::newRow("auction ID no part match") << QString() << QStringLiteral("q") << QString()
                                                  << QStringList{};
        QTest::newRow("backslash is plain") << QString() << QString() << QStringLiteral("C:\\")
                                            << QStringList{QStringLiteral("q4")};
    }
    void searchTexts()
    {
        QFETCH(QString, seller);
        QFETCH(QString, aid);
        QFETCH(QString, title);
        QFETCH(QStringList, expected);
        // The decoys make wildcards visible: q5 "Toms 5000" would match "50%" if % were a
        // wildcard, "axb" would match seller "a_b" if _ were, and "Tom's" must not drop its
        // apostrophe and match "Toms".
        const struct { const char *aid, *seller, *title; } rows[] = {
            {"q1", "myshop", "Tom's guitar"},
            {"q2", "shop2", "50% off"},
            {"q3", "a_b", "500 yen"},
            {"q4", "o'neil", "C:\\ drive"},
            {"q5", "axb", "Toms 5000"},
        };
        for (const auto &r : rows) {
            Auction a;
            a.aid = QString::fromUtf8(r.aid);
            a.seller = QString::fromUtf8(r.seller);
            a.title = QString::fromUtf8(r.title);
            insertAuction(a);
        }
        QCOMPARE(aidsOf(query(seller, aid, title)), expected);
    }

    // An apostrophe in the login must reach both the list condition and the navi count; "1(1)" is
    // one message, of which one received and unopened.
    void loginWithApostrophe()
    {
        Auction a;
        a.aid = QStringLiteral("mine");
        a.login = QStringLiteral("o'hara");
        insertAuction(a);
        insertNavi(QStringLiteral("mine"), QStringLiteral("o'hara"), 1, true, false);
        const QVector<BidListRow> rows =
            LoadBidRows(query(QString(), QString(), QString(), 2, 2, 2, 2, 2, QStringLiteral("o'hara")), false);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].sub[7], QStringLiteral("1(1)"));
    }

    // Seller name, navi counts of this login only, price format.
    void rowContents()
    {
        QSqlQuery q = Db::CreateQuery(QStringLiteral("INSERT INTO T_DisplayMaster(Id,Name) VALUES('seller1','山田')"));
        Db::Exec(q);
        Auction a;
        a.aid = QStringLiteral("n1");
        a.price = QStringLiteral("1234567");
        insertAuction(a);
        a.aid = QStringLiteral("n2");
        a.seller = QStringLiteral("unknown");
        a.price = QStringLiteral("800");
        insertAuction(a);
        a.aid = QStringLiteral("n3");
        insertAuction(a);
        // n1: three messages, one unopened received, one opened, one sent.
        insertNavi(QStringLiteral("n1"), QStringLiteral("buyer"), 1, true, false);
        insertNavi(QStringLiteral("n1"), QStringLiteral("buyer"), 2, true, true);
        insertNavi(QStringLiteral("n1"), QStringLiteral("buyer"), 3, false, false);
        // n2: two opened; messages of another login do not count.
        insertNavi(QStringLiteral("n2"), QStringLiteral("buyer"), 1, true, true);
        insertNavi(QStringLiteral("n2"), QStringLiteral("buyer"), 2, true, true);
        insertNavi(QStringLiteral("n2"), QStringLiteral("other"), 3, true, false);

        // Run with and without separators: only the price text may change, to "1,234,567", while
        // names, counts, caption and end time stay the same.
        for (bool separators : {false, true}) {
            QHash<QString, BidListRow> byAid;
            for (const BidListRow &r : LoadBidRows(query(QString(), QString(), QString()), separators))
                byAid.insert(r.sub[0], r);
            QCOMPARE(byAid.size(), 3);
            QCOMPARE(byAid["n1"].sub[3], QStringLiteral("山田"));
            QCOMPARE(byAid["n2"].sub[3], QString());
            // The count text is the total followed by the unopened received count in parentheses
            // only when that is above zero: n1 has 3 messages with 1 unopened received, "3(1)"; n2
            // counts its 2 opened messages and not the one of login "other", "2"; n3 has none and
            // gets an empty text.
            QCOMPARE(byAid["n1"].sub[7], QStringLiteral("3(1)"));
            QCOMPARE(byAid["n2"].sub[7], QStringLiteral("2"));
            QCOMPARE(byAid["n3"].sub[7], QString());
            QCOMPARE(byAid["n1"].sub[5], separators ? QStringLiteral("1,234,567") : QStringLiteral("1234567"));
            QCOMPARE(byAid["n2"].sub[5], QStringLiteral("800"));
            QCOMPARE(byAid["n1"].caption, QStringLiteral("1"));
            QCOMPARE(byAid["n1"].sub[6], QStringLiteral("01月02日 03時04分"));
        }

        // The three kinds of n1 message (received unopened, received opened, sent) each give a
        // different icon; the icons are sorted so the row order does not matter.
        const QVector<AuctionNaviRow> navi = LoadAuctionNavi(QStringLiteral("buyer"), QStringLiteral("n1"));
        QCOMPARE(navi.size(), 3);
        QList<int> icons;
        for (const auto &r : navi)
            icons.append(r.icon);
        std::sort(icons.begin(), icons.end());
        QCOMPARE(icons, (QList<int>{0, 1, 3}));
    }

    // The seller names and message counts come with every row as a join of
    // the stored tables gives them: IDs match without case, a seller stored
    // twice gives the row once per name, counts of other logins never count.
    void rowsMatchTheStoredTables()
    {
        QSqlQuery q(Db::MainConnection());
        for (const char *sql : {
                 "INSERT INTO T_DisplayMaster(Id,Name) VALUES('Shop','店舗'),('twice','一'),('TWICE','二'),"
                 "('nameless',NULL),('','空')",
                 "INSERT INTO T_BidData(Aid,Title,DisplayId,Price,[Index],LoginId,TabId,DeleteFlg) VALUES"
                 "('b2','t','SHOP','1200',3,'buyer','0',0),('B1','t','shop','9',1,'buyer','0',0),"
                 "('a9','t','Twice','5',2,'buyer','0',0),('c5','t',NULL,'0',4,'buyer','0',0),"
                 "('c4','t','','0',5,'buyer','0',0),('c3','t','nameless','0',6,'BUYER','0',0),"
                 "('z0','t','unknown','0',7,'buyer','0',0),('é1','t','shop','0',8,'buyer','0',0),"
                 "('b3','t','shop','0',9,'other','0',0)"}) {
            QVERIFY2(q.exec(QString::fromUtf8(sql)), qPrintable(q.lastError().text()));
        }
        // Messages under IDs in another case, of another login, of an auction
        // that is not listed, before and after every listed ID.
        const struct { const char *aid, *login; bool received, opened; } messages[] = {
            {"b1", "buyer", true, false}, {"b1", "Buyer", false, false}, {"B2", "buyer", true, true},
            {"b2", "other", true, false}, {"b3", "buyer", true, false}, {"a0", "buyer", true, false},
            {"zz", "buyer", true, false}, {"É1", "buyer", true, false}, {"é1", "buyer", true, true}};
        int number = 0;
        for (const auto &m : messages)
            insertNavi(QString::fromUtf8(m.aid), QString::fromUtf8(m.login), ++number, m.received, m.opened);

        // The stored tables joined by SQL, one line per row.
        QStringList expected;
        // Nine lines are expected: eight auctions of login buyer in any case (c3 is stored under
        // 'BUYER'; b3 of 'other' is left out) plus a second line for a9, whose seller matches both
        // 'twice' and 'TWICE', ordered by the master rowid.
        QVERIFY(q.exec(QStringLiteral(
            "SELECT T_BidData.Aid,T_BidData.DisplayId,T_DisplayMaster.Name,c.Total,c.Unopened FROM "
            "(T_BidData LEFT JOIN T_DisplayMaster ON T_BidData.DisplayId=T_DisplayMaster.Id) LEFT JOIN "
            "(SELECT Aid,COUNT(*) AS Total,SUM(RecFlg=1 AND UnsealingFlg=0) AS Unopened FROM T_Navi "
            "WHERE LoginId='buyer' GROUP BY Aid) AS c ON c.Aid=T_BidData.Aid "
            "WHERE T_BidData.LoginId='buyer' ORDER BY T_BidData.Aid,T_DisplayMaster.rowid")));
        while (q.next()) {
            QString navi = q.value(3).isNull() ? QString() : q.value(3).toString();
            if (q.value(4).toInt() > 0)
                navi += QLatin1Char('(') + q.value(4).toString() + QLatin1Char(')');
            expected << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), navi}
                            .join(QLatin1Char('|'));
        }
        QCOMPARE(expected.size(), 9);

        QStringList listed;
        // Compared without sorting against the oracle's ORDER BY, so LoadBidRows must give the
        // rows in auction ID order, and a seller stored twice in master order.
        for (const BidListRow &r : LoadBidRows(query(QString(), QString(), QString()), false))
            listed << QStringList{r.sub[BidColumn::Aid], r.sub[BidColumn::DisplayId], r.sub[BidColumn::Name],
                                  r.sub[BidColumn::NaviCount]}
                          .join(QLatin1Char('|'));
        QCOMPARE(listed, expected);
        // Spot checks of the oracle itself.
        QVERIFY(expected.contains(QStringLiteral("B1|shop|店舗|2(1)")));
        QVERIFY(expected.contains(QStringLiteral("a9|Twice|二|")));
        QVERIFY(expected.contains(QStringLiteral("é1|shop|店舗|1")));
    }

    // The end time touches only the auction of this login; the tab of an auction.
    void rowUpdatesStayWithTheirLogin()
    {
        // The same auction ID stored for two logins with different tabs, to show the updates and
        // the tab lookup pick the row by login and ID together.
        Auction a;
        a.aid = QStringLiteral("shared");
        a.tab = QStringLiteral("54321");
        insertAuction(a);
        a.login = QStringLiteral("second");
        a.tab = QStringLiteral("0");
        insertAuction(a);

        StoreEndTime(QStringLiteral("buyer"), QStringLiteral("shared"), QStringLiteral("2024年02月03日 04時05分"));
        QSqlQuery q(Db::MainConnection());
        // Ordered by LoginId, 'buyer' comes before 'second', so the second row read is the other
        // login's, still holding the end time insertAuction stored.
        QVERIFY(q.exec(QStringLiteral("SELECT LoginId,EndDataTime FROM T_BidData ORDER BY LoginId")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("buyer"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("2024年02月03日 04時05分"));
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), QStringLiteral("01月02日 03時04分"));

        // The tab is returned as a number; the row of login 'second' gives 0 from its tab "0", and
        // an auction with no row also gives 0.
        QCOMPARE(TabIdOfAuction(QStringLiteral("buyer"), QStringLiteral("shared")), 54321);
        QCOMPARE(TabIdOfAuction(QStringLiteral("second"), QStringLiteral("shared")), 0);
        QCOMPARE(TabIdOfAuction(QStringLiteral("buyer"), QStringLiteral("missing")), 0);
    }
};

// Builds main with a non-GUI application; the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestBidListQuery)
#include "tst_bidlistquery.moc"
