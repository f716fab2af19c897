// The navi folders of a login and their tree model: the default folders, new
// IDs and names, renaming and deleting, unopened counts per folder.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include "DealFixture.h"
#include "storage/NaviFolderTreeModel.h"
#include "storage/TableNaviFolderMaster.h"

using namespace DealFixture;

namespace {

// Two logins share one database, so tests can check that each call touches only its own login's
// rows.
const QString Buyer = QStringLiteral("buyer");
const QString Other = QStringLiteral("other");

// Renders a login's folders as one line each, in Load's order: ID, name, image and selected-image
// index, s plus StateIndex, # plus sort number, and a trailing + when expand is set.
QStringList folderRows(const QString &login)
{
    QStringList out;
    // A new TableNaviFolderMaster for each call reads the database as it is now.
    for (const NaviFolder &f : TableNaviFolderMaster(login).Load())
        out << QStringLiteral("%1 %2 %3/%4 s%5 #%6%7")
                   .arg(f.id, f.name)
                   .arg(f.imageIndex)
                   .arg(f.selectImageIndex)
                   .arg(f.stateIndex)
                   .arg(f.sortNumber)
                   .arg(f.expand ? QStringLiteral(" +") : QString());
    return out;
}

// The tree as "name(count)" lines, children indented, in model order.
QStringList treeLines(const QAbstractItemModel &model, const QModelIndex &parent = {}, int depth = 0)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        // The count comes from UnopenedCountRole; a zero adds nothing, so only folders with
        // unopened messages show "(n)".
        const int count = i.data(NaviFolderTreeModel::UnopenedCountRole).toInt();
        // Two spaces per level of depth.
        out << QString(depth * 2, QLatin1Char(' ')) + i.data().toString()
                + (count ? QStringLiteral("(%1)").arg(count) : QString());
        // Depth-first recursion, so children follow their parent directly.
        out << treeLines(model, i, depth + 1);
    }
    return out;
}

} // namespace

class TestNaviFolders : public QObject
{
    Q_OBJECT
private:
    // Opened once for the whole class; initTestCase fails with its error text if it is not open.
    ScratchDatabase m_db;

private slots:
    void initTestCase() { QVERIFY2(m_db.isOpen(), qPrintable(m_db.error())); }
    // emptyTables runs before each test, so every test creates its own folders from nothing.
    void init() { emptyTables(); }

    void defaultFolders()
    {
        TableNaviFolderMaster mine(Buyer);
        // Returns true when it created the defaults; the later calls show it returns false
        // otherwise.
        QVERIFY(mine.EnsureDefaultFolders());
        // Six defaults: the expanded top-level folders 000 and 001, each with two children; the
        // folders under 000 have kind s0, those under 001 kind s1, and sort numbers run 1 to 6.
        const QStringList expected{
            QStringLiteral("000 受信 0/0 s0 #1 +"),        QStringLiteral("000-000 受信_その他1 1/2 s0 #2"),
            QStringLiteral("000-001 受信_その他2 1/2 s0 #3"), QStringLiteral("001 送信 3/3 s1 #4 +"),
            QStringLiteral("001-000 送信_その他1 1/2 s1 #5"), QStringLiteral("001-001 送信_その他2 1/2 s1 #6")};
        QCOMPARE(folderRows(Buyer), expected);
        QVERIFY(!mine.EnsureDefaultFolders());  // once only
        QCOMPARE(folderRows(Buyer), expected);

        // An account that has any folder gets none; another gets its own six.
        insertRow(QStringLiteral("T_NaviFolderMaster"), {{QStringLiteral("ID"), QStringLiteral("000")},
                                                         {QStringLiteral("Name"), QStringLiteral("mine")},
                                                         {QStringLiteral("LoginId"), QStringLiteral("third")}});
        QVERIFY(!TableNaviFolderMaster(QStringLiteral("third")).EnsureDefaultFolders());
        QVERIFY(TableNaviFolderMaster(Other).EnsureDefaultFolders());
        // Thirteen rows: the hand-inserted one for third, plus six each for buyer and other.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM T_NaviFolderMaster")).toInt(), 13);
        // Twelve distinct ten-character UniqueIdName values, one per default folder of both
        // logins; the hand-inserted row, given no UniqueIdName, is not counted.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(DISTINCT UniqueIdName) FROM T_NaviFolderMaster "
                                      "WHERE length(UniqueIdName)=10")).toInt(), 12);
        // An empty login gets no folders.
        QVERIFY(!TableNaviFolderMaster(QString()).EnsureDefaultFolders());
    }

    // Two new folders under 受信 next to 000-000 and 000-001; then a gap is
    // filled again, and names count among folders of the same depth and kind.
    void newFolders()
    {
        TableNaviFolderMaster table(Buyer);
        table.EnsureDefaultFolders();
        struct Step
        {
            // Parent, expected ID and expected name; a null ID marks the delete step.
            const char *parent, *id, *name;
            // Expected stateIndex, which follows the side of the tree: 0 under 000, 1 under 001.
            int kind;
        };
        const Step steps[] = {
            {"000", "000-002", "新規作成0", 0},
            {"000", "000-003", "新規作成1", 0},
            {"001", "001-002", "新規作成0", 1},          // another kind: the names start over
            {"000-002", "000-002-000", "新規作成0", 0},  // one level down
            {"-", nullptr, nullptr, 0},                   // 000-000 deleted here
            {"000", "000-000", "新規作成2", 0},          // the gap is used again
        };
        for (const Step &step : steps) {
            if (!step.id) {
                QVERIFY(table.DeleteFolder(QStringLiteral("000-000")).ok);
                continue;
            }
            // The ID takes the lowest free suffix under the parent: once 000-000 is deleted, the
            // next child of 000 gets 000-000 back although 000-002 and 000-003 exist, and its name
            // goes on from 新規作成0 and 新規作成1 to 新規作成2.
            const NewFolderResult r = table.CreateFolder(QString::fromUtf8(step.parent));
            QVERIFY2(r.result.ok, qPrintable(r.result.message));
            QCOMPARE(r.item.id, QString::fromUtf8(step.id));
            QCOMPARE(r.item.name, QString::fromUtf8(step.name));
            QCOMPARE(r.item.stateIndex, step.kind);
        }
        QVERIFY(!table.CreateFolder(QStringLiteral("005")).result.ok);      // no such parent
        // Other has no folders, so it cannot create one under 000.
        QVERIFY(!TableNaviFolderMaster(Other).CreateFolder(QStringLiteral("000")).result.ok);
        QVERIFY(!table.AddFolder(QString(), QStringLiteral("x"), 0).ok);   // all 999 taken
        QVERIFY(!table.AddFolder(QStringLiteral("000-001"), QStringLiteral("x"), 0).ok);
    }

    void fullParent()
    {
        TableNaviFolderMaster table(Buyer);
        table.EnsureDefaultFolders();
        // The inserts below run in one transaction, committed together.
        QSqlDatabase db = Db::MainConnection();
        QVERIFY(db.transaction());
        // n from 2 to 998 fills 001-002 to 001-998; with the defaults 001-000 and 001-001, that
        // makes 999 children, numbered 000 to 998.
        for (int n = 2; n <= 998; ++n)
            insertRow(QStringLiteral("T_NaviFolderMaster"),
                      {{QStringLiteral("ID"), QStringLiteral("001-%1").arg(n, 3, 10, QLatin1Char('0'))},
                       {QStringLiteral("Name"), QStringLiteral("新規作成%1").arg(n)},
                       {QStringLiteral("StateIndex"), 1},
                       {QStringLiteral("LoginId"), Buyer}});
        QVERIFY(db.commit());
        // With 001 full, NewChildFolderId returns an empty string.
        QCOMPARE(table.NewChildFolderId(QStringLiteral("001")), QString());
        const NewFolderResult r = table.CreateFolder(QStringLiteral("001"));
        QVERIFY(!r.result.ok);
        QVERIFY(!r.result.message.isEmpty());
        // The failed create leaves no row with an empty ID.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM T_NaviFolderMaster WHERE ID=''")).toInt(), 0);
    }

    void rename_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("stored");
        QTest::newRow("sibling's name") << QStringLiteral("000-001") << QStringLiteral("受信_その他1") << false;
        // 000-001 was renamed Work before this check, so "work" clashes with it when case is
        // ignored.
        QTest::newRow("sibling's name, other case") << QStringLiteral("000-000") << QStringLiteral("work") << false;
        // The same name is allowed at the same depth under another parent.
        QTest::newRow("same depth, other parent") << QStringLiteral("000-000") << QStringLiteral("送信_その他1") << true;
        QTest::newRow("empty") << QStringLiteral("000-000") << QString() << false;
        // Top-level folders cannot be renamed.
        QTest::newRow("top level") << QStringLiteral("000") << QStringLiteral("inbox") << false;
        // A name with an apostrophe must read back unchanged.
        QTest::newRow("apostrophe") << QStringLiteral("000-001") << QStringLiteral("it's done") << true;
        // A folder may change the case of its own name.
        QTest::newRow("own name, other case") << QStringLiteral("000-001") << QStringLiteral("WORK") << true;
    }
    void rename()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(bool, stored);
        TableNaviFolderMaster table(Buyer);
        table.EnsureDefaultFolders();
        // Renames 000-001 to Work first, giving the case rows a name to clash with.
        QVERIFY(table.RenameFolder(QStringLiteral("000-001"), QStringLiteral("Work")).ok);
        // Other gets defaults so the checks below can show its rows are untouched.
        TableNaviFolderMaster(Other).EnsureDefaultFolders();

        const StoreResult r = table.RenameFolder(folder, name);
        QCOMPARE(r.ok, stored);
        // Refused rows expect a message, stored rows an empty one.
        QCOMPARE(r.message.isEmpty(), stored);
        const QString now = value(QStringLiteral("SELECT Name FROM T_NaviFolderMaster WHERE ID=:I AND LoginId=:L"),
                                  {{QStringLiteral("I"), folder}, {QStringLiteral("L"), Buyer}})
                                .toString();
        // The name is read back for this folder and this login only.
        QCOMPARE(now == name, stored);
        QCOMPARE(folderRows(Other).size(), 6);
        QVERIFY(folderRows(Other).at(1).contains(QStringLiteral("受信_その他1")));
        // An empty login can rename nothing.
        QVERIFY(!TableNaviFolderMaster(QString()).RenameFolder(folder, name).ok);
    }

    void deleteFolder()
    {
        TableNaviFolderMaster table(Buyer);
        table.EnsureDefaultFolders();
        TableNaviFolderMaster(Other).EnsureDefaultFolders();
        QVERIFY(table.CreateFolder(QStringLiteral("000-000")).result.ok);  // 000-000-000
        // Both logins file a message under aid a1, number 1, in different folders, so the checks
        // below can tell which login's message blocks which folder.
        message(QStringLiteral("a1"), 1, Buyer, QStringLiteral("000-001"));
        message(QStringLiteral("a1"), 1, Other, QStringLiteral("001-000"));

        // 000-000 now has the child 000-000-000, so it cannot be deleted.
        StoreResult r = table.DeleteFolder(QStringLiteral("000-000"));
        QVERIFY(!r.ok);
        QVERIFY(r.message.contains(QStringLiteral("子フォルダ")));
        r = table.DeleteFolder(QStringLiteral("000-001"));
        QVERIFY(!r.ok);
        QVERIFY(r.message.contains(QStringLiteral("メッセージ")));
        // A top-level folder cannot be deleted, and 001-009 does not exist.
        QVERIFY(!table.DeleteFolder(QStringLiteral("001")).ok);
        QVERIFY(!table.DeleteFolder(QStringLiteral("001-009")).ok);

        // Empty: deleted, for this login only (the other's 001-000 holds a
        // message of its own and stays).
        r = table.DeleteFolder(QStringLiteral("001-000"));
        QVERIFY2(r.ok, qPrintable(r.message));
        // rows counts the rows removed; it is one, so Other's 001-000 is left.
        QCOMPARE(r.rows, 1);
        // Six rows: the defaults plus 000-000-000, minus 001-000.
        QCOMPARE(folderRows(Buyer).size(), 6);
        QCOMPARE(folderRows(Other).size(), 6);
        // Child first, then parent: once 000-000-000 is gone, 000-000 has no children left and can
        // be deleted.
        QVERIFY(table.DeleteFolder(QStringLiteral("000-000-000")).ok);
        QVERIFY(table.DeleteFolder(QStringLiteral("000-000")).ok);
    }

    // The tree of the defaults, sorted by name, with unopened counts that
    // follow opening and filing; the model survives the tester throughout.
    void treeModel()
    {
        TableNaviFolderMaster(Buyer).EnsureDefaultFolders();
        // These three messages in 000 give 受信(3); the fourth, made with true, true, is not
        // counted.
        for (int n = 1; n <= 3; ++n)
            message(QStringLiteral("a1"), n, Buyer, QStringLiteral("000"));
        message(QStringLiteral("a1"), 4, Buyer, QStringLiteral("000"), true, true);
        // The message in 001, made with false, adds no count to 送信.
        message(QStringLiteral("a1"), 5, Buyer, QStringLiteral("001"), false);
        message(QStringLiteral("a2"), 1, Buyer, QStringLiteral("000-001"));
        // Other's message does not reach Buyer's counts.
        message(QStringLiteral("b1"), 1, Other, QStringLiteral("000"));
        QVERIFY(TableNaviFolderMaster(Buyer).RenameFolder(QStringLiteral("000-000"), QStringLiteral("zzz")).ok);

        NaviFolderTreeModel model;
        // The tester checks the model's invariants on every change and fails the test on a
        // violation.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.load(Buyer);
        // 受信_その他2(1) counts a2's message filed in 000-001.
        QCOMPARE(treeLines(model), (QStringList{QStringLiteral("受信(3)"), QStringLiteral("  zzz"),
                                                QStringLiteral("  受信_その他2(1)"), QStringLiteral("送信"),
                                                QStringLiteral("  送信_その他1"), QStringLiteral("  送信_その他2")}));
        const QModelIndex inbox = model.indexOfFolder(QStringLiteral("000"));
        QCOMPARE(model.folderId(inbox), QStringLiteral("000"));
        // Top-level folders are not editable, matching the refusal to rename 000.
        QVERIFY(!(model.flags(inbox) & Qt::ItemIsEditable));
        QVERIFY(model.flags(model.indexOfFolder(QStringLiteral("000-001"))) & Qt::ItemIsEditable);
        // Messages from 000 may go to a child of 000, but not into 000 itself or into a folder
        // under 001.
        QVERIFY(model.acceptsMessagesFrom(model.indexOfFolder(QStringLiteral("000-001")), QStringLiteral("000")));
        QVERIFY(!model.acceptsMessagesFrom(inbox, QStringLiteral("000")));
        QVERIFY(!model.acceptsMessagesFrom(model.indexOfFolder(QStringLiteral("001-000")), QStringLiteral("000")));

        // Opening one message elsewhere; the count follows on refresh.
        QSqlQuery q(Db::MainConnection());
        // Marks a1 number 1, one of 受信's three, as opened.
        QVERIFY(q.exec(QStringLiteral("UPDATE T_Navi SET UnsealingFlg=1 WHERE Aid='a1' AND Number=1")));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.refreshCounts();
        // Only one folder's count changed, and a single dataChanged signal is expected.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.unopenedCount(QStringLiteral("000")), 2);

        // Renaming through the model keeps the siblings sorted; a refusal is reported.
        QSignalSpy refused(&model, &NaviFolderTreeModel::storeRefused);
        // No sibling is named aaa, so setData stores it.
        QVERIFY(model.setData(model.indexOfFolder(QStringLiteral("000-000")), QStringLiteral("aaa")));
        // 受信_その他2 is a sibling's name; setData returns false and emits storeRefused once.
        QVERIFY(!model.setData(model.indexOfFolder(QStringLiteral("000-000")), QStringLiteral("受信_その他2")));
        QCOMPARE(refused.count(), 1);
        // The top-level rename is refused too, giving the second storeRefused.
        QVERIFY(!model.setData(inbox, QStringLiteral("inbox")));
        QCOMPARE(refused.count(), 2);

        // Creating and deleting through the model.
        const QModelIndex created = model.createFolder(model.indexOfFolder(QStringLiteral("001")));
        QVERIFY(created.isValid());
        QCOMPARE(created.data().toString(), QStringLiteral("新規作成0"));
        QCOMPARE(created.parent(), model.indexOfFolder(QStringLiteral("001")));
        QVERIFY(!model.deleteFolder(model.indexOfFolder(QStringLiteral("000-001"))));  // holds a message
        QCOMPARE(refused.count(), 3);
        // The new, empty folder can be deleted.
        QVERIFY(model.deleteFolder(created));

        // The tree has its earlier shape, now with aaa and one fewer unopened message in 受信.
        QCOMPARE(treeLines(model), (QStringList{QStringLiteral("受信(2)"), QStringLiteral("  aaa"),
                                                QStringLiteral("  受信_その他2(1)"), QStringLiteral("送信"),
                                                QStringLiteral("  送信_その他1"), QStringLiteral("  送信_その他2")}));
        // Loading an empty login leaves the model without rows.
        model.load(QString());
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestNaviFolders)
#include "tst_navifolders.moc"
