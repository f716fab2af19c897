// Flags, contact method, evaluation mark, memo and seller data as stored:
// every change is bound to its login and stored whole or not at all.
#include <QtTest>

#include "DealFixture.h"
#include "core/WorkflowFlags.h"
#include "storage/BidWorkflowTable.h"
#include "storage/TableDisplayMaster.h"

using namespace DealFixture;

namespace {

// Every test acts as Buyer; Other owns rows with the same auction ID, and those rows must never
// change.
const QString Buyer = QStringLiteral("buyer");
const QString Other = QStringLiteral("other");

// The five flags of an auction of a login, "<null>" for NULL.
QStringList flagsOf(const QString &aid, const QString &login = Buyer)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT FirstFlg,PaymentFlg,ReceiptFlg,EvaluationFlg,EndFlg FROM T_BidData WHERE Aid=:A AND LoginId=:L"));
    q.bindValue(QStringLiteral(":A"), aid);
    q.bindValue(QStringLiteral(":L"), login);
    Db::Exec(q);
    QStringList flags;
    // An auction with no row for this login gives an empty list, not five "<null>" entries, so a
    // missing row never compares equal to Untouched.
    if (q.next())
        for (int i = 0; i < 5; ++i)
            flags << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
    return flags;
}

// Same login filter as flagsOf: the auction ID alone would also match the other account's row of
// the same ID.
QString columnOf(const QString &column, const QString &aid, const QString &login = Buyer)
{
    const QVariant v = value(QStringLiteral("SELECT %1 FROM T_BidData WHERE Aid=:A AND LoginId=:L").arg(column),
                             {{QStringLiteral("A"), aid}, {QStringLiteral("L"), login}});
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

// The flags of a row that no change has reached since init created it.
const QStringList Untouched(5, QStringLiteral("<null>"));

} // namespace

// Each slot works on one scratch database that init empties and refills before every test function
// and every data row.
class TestBidWorkflow : public QObject
{
    Q_OBJECT
private:
    // Opened once for the whole test case; initTestCase stops everything with the opening error if
    // this failed.
    ScratchDatabase m_db;

private slots:
    void initTestCase() { QVERIFY2(m_db.isOpen(), qPrintable(m_db.error())); }

    void init()
    {
        // Clears all tables first, so no row or flag from an earlier test or data row carries
        // over.
        emptyTables();
        // a1, a2 and a3 belong to Buyer; a3 is never selected by setFlags, so it shows that
        // unselected rows stay.
        for (const char *aid : {"a1", "a2", "a3"})
            auction(QLatin1String(aid), Buyer);
        // The other account won an auction with the same ID.
        auction(QStringLiteral("a1"), Other);
        // x9 exists only under Other, so Buyer naming it must be refused.
        auction(QStringLiteral("x9"), Other);
    }

    // kind is a WorkflowFlags value passed as int; value is the text written into each flag column
    // that kind selects.
    void setFlags_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");  // flags of a1 and a2 afterwards
        const QString n = QStringLiteral("<null>");
        QTest::newRow("paid, mark") << int(WorkflowFlags::PaymentFlag) << QStringLiteral("●")
                                    << QStringList{n, QStringLiteral("●"), n, n, n};
        QTest::newRow("ended, date") << int(WorkflowFlags::EndFlag) << QStringLiteral("03/05")
                                     << QStringList{n, n, n, n, QStringLiteral("03/05")};
        // AllFlags writes the same text into all five columns in one call.
        QTest::newRow("all five, own mark") << int(WorkflowFlags::AllFlags) << QStringLiteral("済")
                                            << QStringList(5, QStringLiteral("済"));
        // A null value clears the column to empty text, not NULL: flagsOf shows QString() for it,
        // where it would show "<null>" for NULL.
        QTest::newRow("address, cleared") << int(WorkflowFlags::FirstFlag) << QString()
                                          << QStringList{QString(), n, n, n, n};
    }
    void setFlags()
    {
        QFETCH(int, kind);
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        BidWorkflowTable table(Buyer);
        // One call covers both auctions; the returned change reports the rows written, the sub
        // items of the kind, the value and the IDs actually changed.
        const BidRowsChange change = table.SetFlags({QStringLiteral("a1"), QStringLiteral("a2")}, kind, value);
        QVERIFY2(change.result.ok, qPrintable(change.result.message));
        QCOMPARE(change.result.rows, 2);
        // The sub items must be exactly what WorkflowFlags::FlagSubItems gives for the same kind.
        QCOMPARE(change.subItems, WorkflowFlags::FlagSubItems(kind));
        QCOMPARE(change.value, value.isNull() ? QString() : value);
        // Compared as a set, so the order of the given IDs does not matter.
        QCOMPARE(change.auctionIds, (QSet<QString>{QStringLiteral("a1"), QStringLiteral("a2")}));
        QCOMPARE(flagsOf(QStringLiteral("a1")), expected);
        QCOMPARE(flagsOf(QStringLiteral("a2")), expected);
        // The unselected row and the other account's row with the same ID stay.
        QCOMPARE(flagsOf(QStringLiteral("a3")), Untouched);
        QCOMPARE(flagsOf(QStringLiteral("a1"), Other), Untouched);
    }

    void setThenClear()
    {
        BidWorkflowTable table(Buyer);
        const QStringList rows{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")};
        QVERIFY(table.SetFlags(rows, WorkflowFlags::AllFlags, QStringLiteral("●")).result.ok);
        // Clearing ReceiptFlag on a2 alone touches only the third column; the other four keep the
        // mark from the first call.
        QVERIFY(table.SetFlags({QStringLiteral("a2")}, WorkflowFlags::ReceiptFlag, QString()).result.ok);
        QCOMPARE(flagsOf(QStringLiteral("a2")),
                 (QStringList{QStringLiteral("●"), QStringLiteral("●"), QString(), QStringLiteral("●"), QStringLiteral("●")}));
        // Counted over the whole table: 3, not 4, because Other's a1 shares the ID but was not
        // written.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM T_BidData WHERE FirstFlg='●'")).toInt(), 3);
    }

    // An auction of another account (or none at all) among the rows: nothing
    // is stored, and the message names it.
    void refusesRowsOfAnotherLogin()
    {
        BidWorkflowTable table(Buyer);
        // a1 is Buyer's but x9 is only Other's, so the whole call fails and even a1 is left as it
        // was.
        const BidRowsChange change =
            table.SetFlags({QStringLiteral("a1"), QStringLiteral("x9")}, WorkflowFlags::PaymentFlag, QStringLiteral("●"));
        QVERIFY(!change.result.ok);
        QVERIFY2(change.result.message.contains(QStringLiteral("x9")), qPrintable(change.result.message));
        // No auction IDs are reported on failure, so nothing appears changed.
        QVERIFY(change.auctionIds.isEmpty());
        QCOMPARE(flagsOf(QStringLiteral("a1")), Untouched);
        QCOMPARE(flagsOf(QStringLiteral("x9"), Other), Untouched);
    }

    // A thousand rows in one transaction: a failure at the last one leaves
    // all the others as they were; without it every row is written.
    void thousandRowsAllOrNothing()
    {
        QStringList rows;
        {
            QSqlDatabase db = Db::MainConnection();
            QVERIFY(db.transaction());
            for (int i = 0; i < 1000; ++i) {
                // Zero-padded to four digits: i = 7 gives "m0007", so the IDs run m0000 to m0999
                // and rows.last() is m0999.
                rows << QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0'));
                auction(rows.last(), Buyer);
            }
            QVERIFY(db.commit());
        }
        BidWorkflowTable table(Buyer);
        // The fixture makes the write of m0999 fail; the 999 rows written before it must be rolled
        // back, so the count below is 0, not 999.
        failWritesOf(QStringLiteral("T_BidData"), rows.last());
        BidRowsChange change = table.SetFlags(rows, WorkflowFlags::EndFlag, QStringLiteral("●"));
        QVERIFY(!change.result.ok);
        QVERIFY(!change.result.message.isEmpty());
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM T_BidData WHERE EndFlg IS NOT NULL")).toInt(), 0);

        // Fresh rows again, with the same table object used for the second call.
        emptyTables();
        for (const QString &aid : rows)
            auction(aid, Buyer);
        change = table.SetFlags(rows, WorkflowFlags::EndFlag, QStringLiteral("●"));
        QVERIFY2(change.result.ok, qPrintable(change.result.message));
        // One row per ID, 1000 in all.
        QCOMPARE(change.result.rows, 1000);
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM T_BidData WHERE EndFlg='●'")).toInt(), 1000);
    }

    // A change never joins a transaction another operation has open.
    void refusedInsideAnotherTransaction()
    {
        QSqlDatabase db = Db::MainConnection();
        // A transaction left open on the main connection before the change is asked for.
        QVERIFY(db.transaction());
        const BidRowsChange change =
            BidWorkflowTable(Buyer).SetFlags({QStringLiteral("a1")}, WorkflowFlags::PaymentFlag, QStringLiteral("●"));
        // Rolled back before any check, so the connection is free again whatever the result.
        QVERIFY(db.rollback());
        QVERIFY(!change.result.ok);
        QVERIFY(!change.result.message.isEmpty());
        QCOMPARE(flagsOf(QStringLiteral("a1")), Untouched);
    }

    // kind 0, 1 and 2 each store their own text; 0 stores empty text, which columnOf shows as
    // QString() rather than "<null>".
    void contactAndEvaluation_data()
    {
        QTest::addColumn<bool>("contact");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("stored");
        QTest::newRow("contact navi") << true << 1 << QStringLiteral("ナビ");
        QTest::newRow("contact mail") << true << 2 << QStringLiteral("メール");
        QTest::newRow("contact blank") << true << 0 << QString();
        QTest::newRow("evaluation needed") << false << 1 << QStringLiteral("必要");
        QTest::newRow("evaluation not needed") << false << 2 << QStringLiteral("不要");
        QTest::newRow("evaluation blank") << false << 0 << QString();
    }
    void contactAndEvaluation()
    {
        QFETCH(bool, contact);
        QFETCH(int, kind);
        QFETCH(QString, stored);
        BidWorkflowTable table(Buyer);
        const QStringList rows{QStringLiteral("a1"), QStringLiteral("a3")};
        const BidRowsChange change = contact ? table.SetContactMethod(rows, kind) : table.SetEvaluationMark(rows, kind);
        QVERIFY2(change.result.ok, qPrintable(change.result.message));
        // Each of the two setters reports a single sub item of its own.
        QCOMPARE(change.subItems, QList<int>{contact ? 13 : 14});
        const QString column = contact ? QStringLiteral("ContactMethod") : QStringLiteral("EvaluationUnnecessary");
        QCOMPARE(columnOf(column, QStringLiteral("a1")), stored);
        QCOMPARE(columnOf(column, QStringLiteral("a3")), stored);
        // a2 was not selected and Other's a1 only shares the ID, so both stay NULL.
        QCOMPARE(columnOf(column, QStringLiteral("a2")), QStringLiteral("<null>"));
        QCOMPARE(columnOf(column, QStringLiteral("a1"), Other), QStringLiteral("<null>"));
        // A kind outside the three is refused.
        const BidRowsChange bad = contact ? table.SetContactMethod(rows, 3) : table.SetEvaluationMark(rows, -1);
        QVERIFY(!bad.result.ok);
        QCOMPARE(columnOf(column, QStringLiteral("a1")), stored);
    }

    void memo()
    {
        BidWorkflowTable table(Buyer);
        // Quotes, CRLF, a second line in another script and SQL-like text must all be stored and
        // read back exactly.
        const QString text = QStringLiteral("it's \"fragile\"\r\n二行目; DROP TABLE T_BidData;--");
        BidRowsChange change = table.WriteMemo({QStringLiteral("a2")}, text);
        QVERIFY2(change.result.ok, qPrintable(change.result.message));
        QCOMPARE(change.result.rows, 1);
        QCOMPARE(columnOf(QStringLiteral("Remarks"), QStringLiteral("a2")), text);

        // A memo for an auction this login does not have is not "saved".
        change = table.WriteMemo({QStringLiteral("x9")}, QStringLiteral("lost?"));
        QVERIFY(!change.result.ok);
        QVERIFY(!change.result.message.isEmpty());
        QCOMPARE(columnOf(QStringLiteral("Remarks"), QStringLiteral("x9"), Other), QStringLiteral("<null>"));

        // The empty memo clears.
        QVERIFY(table.WriteMemo({QStringLiteral("a2")}, QString()).result.ok);
        // The empty memo is stored as empty text, not NULL.
        QCOMPARE(columnOf(QStringLiteral("Remarks"), QStringLiteral("a2")), QString());
        // An empty list of auctions is refused.
        QVERIFY(!table.WriteMemo({}, QStringLiteral("x")).result.ok);
    }

    void seller()
    {
        // An ID with no row reads as not found.
        QVERIFY(!TableDisplayMaster::Read(QStringLiteral("o'neil")).found);
        StoreResult r = TableDisplayMaster::Save(QStringLiteral("o'neil"), QStringLiteral("O'Neil 様"),
                                                 QStringLiteral("o'neil@example.jp"));
        QVERIFY2(r.ok, qPrintable(r.message));
        // A row put in directly with an address and no name, so Save must update it rather than
        // add a second row.
        insertRow(QStringLiteral("T_DisplayMaster"), {{QStringLiteral("Id"), QStringLiteral("kept")},
                                                      {QStringLiteral("Address"), QStringLiteral("東京都")}});
        // "KEPT" in another case reaches the "kept" row: the count below stays 2 and the address
        // survives the save.
        r = TableDisplayMaster::Save(QStringLiteral("KEPT"), QStringLiteral("新しい名前"), QString());
        QVERIFY2(r.ok, qPrintable(r.message));

        // The upper-case ID finds the row saved as "o'neil".
        SellerInfo info = TableDisplayMaster::Read(QStringLiteral("O'NEIL"));
        QVERIFY(info.found);
        QCOMPARE(info.name, QStringLiteral("O'Neil 様"));
        QCOMPARE(info.mail, QStringLiteral("o'neil@example.jp"));
        info = TableDisplayMaster::Read(QStringLiteral("kept"));
        QCOMPARE(info.name, QStringLiteral("新しい名前"));
        QCOMPARE(info.address, QStringLiteral("東京都"));
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM T_DisplayMaster")).toInt(), 2);

        // An empty seller ID is refused with a message.
        r = TableDisplayMaster::Save(QString(), QStringLiteral("x"), QStringLiteral("y"));
        QVERIFY(!r.ok);
        QVERIFY(!r.message.isEmpty());
    }
};

// Runs with a QCoreApplication only; no widgets are needed.
QTEST_GUILESS_MAIN(TestBidWorkflow)
#include "tst_bidworkflow.moc"
