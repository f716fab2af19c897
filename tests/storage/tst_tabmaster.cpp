// The user's list tabs: names, IDs, order, deletion with the auctions going
// back to the main list, moving auctions; all per login.
#include <QtTest>

#include "DealFixture.h"
#include "storage/IdDraw.h"
#include "storage/TableTabMaster.h"

using namespace DealFixture;

namespace {

// Two logins: most tests put rows under both, to show that a TableTabMaster built for one login
// never reads or changes the other's rows.
const QString Buyer = QStringLiteral("buyer");
const QString Other = QStringLiteral("other");

// Renders each tab as "place:name" in the order Load returned them, so one comparison checks names
// and places together; tabs A at 1 and B at 2 give "1:A", "2:B".
QStringList names(const QVector<ListTab> &tabs)
{
    QStringList out;
    for (const ListTab &t : tabs)
        out << QStringLiteral("%1:%2").arg(t.sortNumber).arg(t.name);
    return out;
}

// Reads an auction's TabId from T_BidData for one login, so the tests check what was stored rather
// than what the class reports; the tests expect "0" for an auction on the main list.
QString tabOf(const QString &aid, const QString &login = Buyer)
{
    return value(QStringLiteral("SELECT TabId FROM T_BidData WHERE Aid=:A AND LoginId=:L"),
                 {{QStringLiteral("A"), aid}, {QStringLiteral("L"), login}})
        .toString();
}

// Returns the new tab's ID, or an empty string when AddTab refuses the name. The refusal message
// is logged first, so a failing test shows why.
QString addTab(TableTabMaster &table, const QString &name)
{
    const NewTabResult r = table.AddTab(name);
    if (!r.result.ok)
        qWarning("%s", qPrintable(r.result.message));
    return r.item.tabId;
}

} // namespace

class TestTabMaster : public QObject
{
    Q_OBJECT
private:
    // One scratch database serves the whole test program; init empties its tables before each
    // test, so rows from one test never reach the next.
    ScratchDatabase m_db;

private slots:
    void initTestCase() { QVERIFY2(m_db.isOpen(), qPrintable(m_db.error())); }
    void init() { emptyTables(); }

    // Tabs added without a place get places 1, 2, 3 in the order they were added.
    void addedTabsInOrder()
    {
        TableTabMaster table(Buyer);
        for (const char *name : {"A", "B", "C"})
            QVERIFY(!addTab(table, QString::fromLatin1(name)).isEmpty());
        const QVector<ListTab> tabs = table.Load();
        QCOMPARE(names(tabs), (QStringList{QStringLiteral("1:A"), QStringLiteral("2:B"), QStringLiteral("3:C")}));
        for (const ListTab &t : tabs) {
            // Each ID drawn for a new tab has five characters and never begins with '0'.
            QCOMPARE(t.tabId.size(), 5);
            QVERIFY(t.tabId.at(0) != QLatin1Char('0'));
        }
        // Another account sees none of them.
        QVERIFY(TableTabMaster(Other).Load().isEmpty());
        // An explicit place is kept.
        const NewTabResult placed = table.AddTab(QStringLiteral("D"), 7);
        QVERIFY(placed.result.ok);
        QCOMPARE(placed.item.sortNumber, 7);
    }

    // Before AddTab runs, Buyer already owns "Books" and "ＢＯＯＫ". So "BOOKS" and the full-width
    // "ｂｏｏｋ" clash by case alone and are refused. The main list's caption, a name containing an
    // apostrophe, and a name that only the other login uses are all accepted.
    void tabNames_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("taken") << Buyer << QStringLiteral("Books") << false;
        QTest::newRow("taken, other case") << Buyer << QStringLiteral("BOOKS") << false;
        QTest::newRow("taken, full-width other case") << Buyer << QStringLiteral("ｂｏｏｋ") << false;
        QTest::newRow("empty") << Buyer << QString() << false;
        QTest::newRow("main list's caption") << Buyer << QStringLiteral("落札") << true;
        QTest::newRow("apostrophe") << Buyer << QStringLiteral("it's") << true;
        QTest::newRow("same name, other account") << Other << QStringLiteral("Books") << true;
    }
    // Each row adds one name as `login`. A refusal must carry a message and an acceptance none,
    // and that login's tab count grows by one only when the name is accepted.
    void tabNames()
    {
        QFETCH(QString, login);
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        TableTabMaster mine(Buyer);
        addTab(mine, QStringLiteral("Books"));
        addTab(mine, QStringLiteral("ＢＯＯＫ"));
        TableTabMaster table(login);
        const int before = int(table.Load().size());
        const NewTabResult r = table.AddTab(name);
        QCOMPARE(r.result.ok, accepted);
        QCOMPARE(r.result.message.isEmpty(), accepted);
        // A refused row's name was taken already or is empty; an accepted row's name is now held
        // by the new tab itself.
        QCOMPARE(table.TabNameProblem(name).isEmpty(), false);  // now taken (or still empty)
        const QVector<ListTab> after = table.Load();
        QCOMPARE(int(after.size()), before + (accepted ? 1 : 0));
        // The new tab was added without a place, so it sorts after the others and is last.
        if (accepted)
            QCOMPARE(after.last().name, name);
    }

    void rename()
    {
        TableTabMaster table(Buyer);
        const QString a = addTab(table, QStringLiteral("alpha"));
        const QString b = addTab(table, QStringLiteral("beta"));
        // addTab takes a non-const reference, which a temporary cannot bind to, so the other
        // login's table is made on the heap and dereferenced.
        const QString theirs = addTab(*std::make_unique<TableTabMaster>(Other), QStringLiteral("gamma"));

        // Renaming a tab to its own current name is not a clash: it succeeds and changes no rows.
        StoreResult r = table.RenameTab(a, QStringLiteral("alpha"));
        QVERIFY(r.ok);
        QCOMPARE(r.rows, 0);
        // "BETA" differs from "beta" only in case, so it clashes with the other tab and is
        // refused; an empty name is refused as well.
        QVERIFY(!table.RenameTab(a, QStringLiteral("BETA")).ok);
        QVERIFY(!table.RenameTab(a, QString()).ok);
        r = table.RenameTab(a, QStringLiteral("Alpha"));  // only the case of its own name
        QVERIFY2(r.ok, qPrintable(r.message));
        r = table.RenameTab(b, QStringLiteral("gamma"));  // the other account's name is free here
        QVERIFY2(r.ok, qPrintable(r.message));
        // The other account's tab cannot be renamed from this one.
        r = table.RenameTab(theirs, QStringLiteral("mine now"));
        QVERIFY(!r.ok);
        QVERIFY(!r.message.isEmpty());
        // Renaming leaves places alone: both own tabs keep 1 and 2, and the other login's tab is
        // untouched.
        QCOMPARE(names(table.Load()), (QStringList{QStringLiteral("1:Alpha"), QStringLiteral("2:gamma")}));
        QCOMPARE(names(TableTabMaster(Other).Load()), QStringList{QStringLiteral("1:gamma")});
    }

    // Deleting the tab at place 2 of 4: its auctions go back to the main list,
    // the tabs at 3 and 4 move to 2 and 3; the other account keeps its own
    // tab with the same ID and its auctions.
    void deleteTab()
    {
        TableTabMaster table(Buyer);
        QStringList ids;
        for (const char *name : {"t1", "t2", "t3", "t4"})
            ids << addTab(table, QString::fromLatin1(name));
        // Inserted directly, because AddTab draws its own IDs; this gives the other login a tab
        // with exactly t2's ID.
        insertRow(QStringLiteral("T_TabMaster"), {{QStringLiteral("TabId"), ids.at(1)},
                                                  {QStringLiteral("TabName"), QStringLiteral("theirs")},
                                                  {QStringLiteral("LoginId"), Other},
                                                  {QStringLiteral("SortNumber"), 1}});
        auction(QStringLiteral("a1"), Buyer, {{QStringLiteral("TabId"), ids.at(1)}});
        auction(QStringLiteral("a2"), Buyer, {{QStringLiteral("TabId"), ids.at(1)}});
        auction(QStringLiteral("a3"), Buyer, {{QStringLiteral("TabId"), ids.at(2)}});
        auction(QStringLiteral("o1"), Other, {{QStringLiteral("TabId"), ids.at(1)}});

        const StoreResult r = table.DeleteTab(ids.at(1));
        QVERIFY2(r.ok, qPrintable(r.message));
        // The expected count of 2 matches a1 and a2, the Buyer auctions in the deleted tab.
        // Neither a3 in t3 nor o1 of the other login counts.
        QCOMPARE(r.rows, 2);
        QCOMPARE(names(table.Load()), (QStringList{QStringLiteral("1:t1"), QStringLiteral("2:t3"), QStringLiteral("3:t4")}));
        QCOMPARE(tabOf(QStringLiteral("a1")), QStringLiteral("0"));
        QCOMPARE(tabOf(QStringLiteral("a2")), QStringLiteral("0"));
        QCOMPARE(tabOf(QStringLiteral("a3")), ids.at(2));
        QCOMPARE(tabOf(QStringLiteral("o1"), Other), ids.at(1));
        QCOMPARE(names(TableTabMaster(Other).Load()), QStringList{QStringLiteral("1:theirs")});

        QVERIFY(!table.DeleteTab(ids.at(1)).ok);  // gone already
    }

    // A trigger aborts every UPDATE of T_TabMaster. Deleting tab a at place 1 needs b moved from 2
    // to 1, so DeleteTab fails partway. The auction must stay in a and both tabs must keep their
    // places, so any step done before the failure has to be undone.
    void deleteFailingMidwayChangesNothing()
    {
        TableTabMaster table(Buyer);
        const QString a = addTab(table, QStringLiteral("a"));
        addTab(table, QStringLiteral("b"));
        auction(QStringLiteral("a1"), Buyer, {{QStringLiteral("TabId"), a}});
        // The trigger is created in the database itself, so it fires for every connection that
        // updates the table.
        QSqlQuery q(Db::MainConnection());
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER fail_midway BEFORE UPDATE ON T_TabMaster "
                                      "BEGIN SELECT RAISE(ABORT,'broken on purpose'); END")));
        QVERIFY(!table.DeleteTab(a).ok);
        QCOMPARE(tabOf(QStringLiteral("a1")), a);
        QCOMPARE(names(table.Load()), (QStringList{QStringLiteral("1:a"), QStringLiteral("2:b")}));
    }

    void moveAuctions()
    {
        TableTabMaster table(Buyer);
        const QString tab = addTab(table, QStringLiteral("A"));
        const QString theirs = addTab(*std::make_unique<TableTabMaster>(Other), QStringLiteral("B"));
        for (const char *aid : {"a1", "a2", "a3", "a4"})
            auction(QLatin1String(aid), Buyer);
        auction(QStringLiteral("o1"), Other);

        // Three of the four Buyer auctions move; a4 stays behind to show that only listed auctions
        // change tab.
        StoreResult r = table.MoveAuctionsToTab({QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")}, tab);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.rows, 3);
        // TabOfAuction returns a number, so the tab's string ID is compared through toInt.
        QCOMPARE(table.TabOfAuction(QStringLiteral("a2")), tab.toInt());
        QCOMPARE(tabOf(QStringLiteral("a4")), QStringLiteral("0"));

        // Into another account's tab, or with another account's auction: refused whole.
        QVERIFY(!table.MoveAuctionsToTab({QStringLiteral("a4")}, theirs).ok);
        // A batch that mixes Buyer's a4 with the other login's o1 is refused whole: a4 stays on
        // the main list, and the message names o1.
        r = table.MoveAuctionsToTab({QStringLiteral("a4"), QStringLiteral("o1")}, tab);
        QVERIFY(!r.ok);
        QVERIFY(r.message.contains(QStringLiteral("o1")));
        QCOMPARE(tabOf(QStringLiteral("a4")), QStringLiteral("0"));
        QCOMPARE(tabOf(QStringLiteral("o1"), Other), QStringLiteral("0"));

        // Back to the main list.
        QVERIFY(table.MoveAuctionsToTab({QStringLiteral("a1")}, TableTabMaster::MainTabId()).ok);
        QCOMPARE(table.TabOfAuction(QStringLiteral("a1")), 0);
    }

    // An auction with several winner rows: a row moves alone, its sibling stays.
    void moveSingleRows()
    {
        TableTabMaster table(Buyer);
        const QString tab = addTab(table, QStringLiteral("A"));
        // Three rows share Aid m1: two Buyer rows told apart by DisplayId, and one Other row.
        // Moving by Aid alone could not pick out one of them.
        auction(QStringLiteral("m1"), Buyer, {{QStringLiteral("DisplayId"), QStringLiteral("first")}});
        auction(QStringLiteral("m1"), Buyer, {{QStringLiteral("DisplayId"), QStringLiteral("second")}});
        auction(QStringLiteral("m1"), Other, {{QStringLiteral("DisplayId"), QStringLiteral("first")}});
        // Reads one row's TabId by Aid, DisplayId and login.
        const auto tabOfRow = [](const QString &id, const QString &login) {
            return value(QStringLiteral("SELECT TabId FROM T_BidData WHERE Aid='m1' AND DisplayId=:D AND LoginId=:L"),
                         {{QStringLiteral("D"), id}, {QStringLiteral("L"), login}})
                .toString();
        };

        StoreResult r = table.MoveRowsToTab({{QStringLiteral("m1"), QStringLiteral("first")}}, tab);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.rows, 1);
        QCOMPARE(tabOfRow(QStringLiteral("first"), Buyer), tab);
        QCOMPARE(tabOfRow(QStringLiteral("second"), Buyer), QStringLiteral("0"));
        QCOMPARE(tabOfRow(QStringLiteral("first"), Other), QStringLiteral("0"));

        // A row this login does not have: nothing moves.
        r = table.MoveRowsToTab({{QStringLiteral("m1"), QStringLiteral("second")}, {QStringLiteral("m1"), QStringLiteral("third")}},
                                tab);
        QVERIFY(!r.ok);
        QVERIFY(r.message.contains(QStringLiteral("third")));
        QCOMPARE(tabOfRow(QStringLiteral("second"), Buyer), QStringLiteral("0"));
        // An empty list of rows is refused rather than treated as nothing to do.
        QVERIFY(!table.MoveRowsToTab({}, tab).ok);
    }

    void reorder()
    {
        TableTabMaster table(Buyer);
        const QString a = addTab(table, QStringLiteral("A"));
        const QString b = addTab(table, QStringLiteral("B"));
        const QString c = addTab(table, QStringLiteral("C"));
        const QString theirs = addTab(*std::make_unique<TableTabMaster>(Other), QStringLiteral("X"));

        // The tab at place 3 dragged onto place 1.
        StoreResult r = table.ReorderTabs({c, a, b});
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(names(table.Load()), (QStringList{QStringLiteral("1:C"), QStringLiteral("2:A"), QStringLiteral("3:B")}));

        // The bad lists are: one own tab missing, the other login's tab added, and a tab given
        // twice. Each is refused with a message, and the order from the previous step stays as it
        // was.
        for (const QStringList &bad : {QStringList{c, a}, QStringList{c, a, b, theirs}, QStringList{c, a, a}}) {
            r = table.ReorderTabs(bad);
            QVERIFY(!r.ok);
            QVERIFY(!r.message.isEmpty());
        }
        QCOMPARE(names(table.Load()), (QStringList{QStringLiteral("1:C"), QStringLiteral("2:A"), QStringLiteral("3:B")}));
        QCOMPARE(names(TableTabMaster(Other).Load()), QStringList{QStringLiteral("1:X")});
    }

    // A drawn identifier the login uses already is drawn again; another
    // account's tabs do not count.
    void drawSkipsTakenIds()
    {
        // Buyer already owns tab 12345.
        insertRow(QStringLiteral("T_TabMaster"), {{QStringLiteral("TabId"), QStringLiteral("12345")},
                                                  {QStringLiteral("TabName"), QStringLiteral("old")},
                                                  {QStringLiteral("LoginId"), Buyer},
                                                  {QStringLiteral("SortNumber"), 1}});
        const QStringList script{QStringLiteral("12345"), QStringLiteral("12345"), QStringLiteral("67890")};
        // Builds a fresh callable for each login, with its own counter starting at 0, so both
        // logins read the script from its first draw.
        auto drawFrom = [](const QStringList &draws) {
            return [draws, next = 0]() mutable { return draws.value(next++); };
        };
        for (const QString &login : {Buyer, Other}) {
            // The login is bound once here, and DrawUnused binds each candidate to :TAB_ID. For
            // Buyer, 12345 counts 1 twice, so the draw moves on to 67890, which counts 0. For
            // Other, the first 12345 already counts 0.
            QSqlQuery count = Db::CreateQuery(QStringLiteral(
                "SELECT COUNT(*) FROM T_TabMaster WHERE TabId=:TAB_ID AND LoginId=:DATA_LOGINID"));
            count.bindValue(QStringLiteral(":DATA_LOGINID"), login);
            const QString id = IdDraw::DrawUnused(drawFrom(script), count, QStringLiteral(":TAB_ID"));
            QCOMPARE(id, login == Buyer ? QStringLiteral("67890") : QStringLiteral("12345"));
        }
        // With real draws, the new ID still follows the five-character, no-leading-'0' form, and
        // can never be 12345 because Buyer holds it.
        const QString fresh = TableTabMaster(Buyer).NewTabId();
        QCOMPARE(fresh.size(), 5);
        QVERIFY(fresh != QStringLiteral("12345") && fresh.at(0) != QLatin1Char('0'));
    }
};

// Runs the tests with a console application object, so no display is needed.
QTEST_GUILESS_MAIN(TestTabMaster)
#include "tst_tabmaster.moc"
