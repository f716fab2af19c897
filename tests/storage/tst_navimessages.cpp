// Navi messages of a login as the lists show them: a folder's messages, an
// auction's messages, opening, un-opening and filing in other folders, with
// the counts that follow.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include "DealFixture.h"
#include "storage/NaviMessageListModel.h"
#include "storage/NaviMessageTable.h"
#include "storage/TableNaviFolderMaster.h"

using namespace DealFixture;

namespace {

const QString Buyer = QStringLiteral("buyer");
const QString Other = QStringLiteral("other");

bool openedInDb(const QString &aid, int number, const QString &login)
{
    return value(QStringLiteral("SELECT UnsealingFlg FROM T_Navi WHERE Aid=:A AND Number=:N AND LoginId=:L"),
                 {{QStringLiteral("A"), aid}, {QStringLiteral("N"), number}, {QStringLiteral("L"), login}})
        .toBool();
}

QString folderInDb(const QString &aid, int number, const QString &login)
{
    return value(QStringLiteral("SELECT FolderID FROM T_Navi WHERE Aid=:A AND Number=:N AND LoginId=:L"),
                 {{QStringLiteral("A"), aid}, {QStringLiteral("N"), number}, {QStringLiteral("L"), login}})
        .toString();
}

// Column `column` of every row, top to bottom.
QStringList columnTexts(const QAbstractItemModel &m, int column, int role = Qt::DisplayRole)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, column).data(role).toString();
    return out;
}

// Every message of a folder with all its texts, in stored order, the title
// and name of the first stored auction and seller of its IDs.
QVector<NaviMessageRow> wholeFolder(const QString &login, const QString &folder)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT n.Aid, n.DisplayId, n.Number, n.Subject, n.Message, n.WriteDate, n.RecFlg, n.UnsealingFlg, "
        "(SELECT Title FROM T_BidData b WHERE b.Aid=n.Aid AND b.LoginId=n.LoginId ORDER BY b.rowid LIMIT 1), "
        "(SELECT Name FROM T_DisplayMaster d WHERE d.Id=n.DisplayId ORDER BY d.rowid LIMIT 1) "
        "FROM T_Navi n WHERE n.LoginId=:L AND n.FolderID=:F ORDER BY n.rowid"));
    q.bindValue(QStringLiteral(":L"), login);
    q.bindValue(QStringLiteral(":F"), folder);
    Db::Exec(q);
    QVector<NaviMessageRow> rows;
    while (q.next()) {
        NaviMessageRow r;
        r.aid = q.value(0).toString();
        r.displayId = q.value(1).toString();
        r.number = q.value(2).toInt();
        r.subject = q.value(3).toString();
        r.message = q.value(4).toString();
        r.writeDate = q.value(5).toString();
        r.received = q.value(6).toBool();
        r.opened = q.value(7).toBool();
        r.title = q.value(8).toString();
        r.name = q.value(9).toString();
        rows.append(r);
    }
    return rows;
}

} // namespace

class TestNaviMessages : public QObject
{
    Q_OBJECT
private:
    ScratchDatabase m_db;

private slots:
    void initTestCase() { QVERIFY2(m_db.isOpen(), qPrintable(m_db.error())); }

    // a1: messages 1–3 unopened, 4 opened, 10 unopened, all in 受信; 5 sent.
    // a2: one unopened message in 受信_その他2. The other account has the same
    // auction and message numbers, all unopened.
    void init()
    {
        emptyTables();
        TableNaviFolderMaster(Buyer).EnsureDefaultFolders();
        TableNaviFolderMaster(Other).EnsureDefaultFolders();
        auction(QStringLiteral("a1"), Buyer, {{QStringLiteral("Title"), QStringLiteral("本のセット")}});
        insertRow(QStringLiteral("T_DisplayMaster"), {{QStringLiteral("Id"), QStringLiteral("Seller-A1")},
                                                      {QStringLiteral("Name"), QStringLiteral("山田")}});
        for (int n : {1, 2, 3, 10})
            message(QStringLiteral("a1"), n, Buyer, QStringLiteral("000"));
        message(QStringLiteral("a1"), 4, Buyer, QStringLiteral("000"), true, true);
        message(QStringLiteral("a1"), 5, Buyer, QStringLiteral("001"), false);
        message(QStringLiteral("a2"), 1, Buyer, QStringLiteral("000-001"));
        for (int n : {1, 2, 3, 4})
            message(QStringLiteral("a1"), n, Other, QStringLiteral("000"));
    }

    void folderList()
    {
        NaviMessageListModel model(NaviMessageListModel::FolderLayout);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.loadFolder(Buyer, QStringLiteral("000"), 0);
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.columnCount(), 9);
        QCOMPARE(model.unopenedCount(), 4);
        QCOMPARE(model.statusText(), QStringLiteral("件数：5（未開封：4）"));
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("投稿者"));
        const int row = model.findMessage(QStringLiteral("A1"), 4);
        QVERIFY(row >= 0);
        QCOMPARE(model.index(row, 2).data().toString(), QStringLiteral("本のセット"));
        QCOMPARE(model.index(row, 4).data().toString(), QStringLiteral("山田"));
        QCOMPARE(model.index(row, 0).data(NaviMessageListModel::IconIndexRole).toInt(), 1);

        // "No" orders as numbers, the icon column puts unopened first.
        model.sort(5, Qt::AscendingOrder);
        QCOMPARE(columnTexts(model, 5), (QStringList{"1", "2", "3", "4", "10"}));
        model.sort(5, Qt::DescendingOrder);
        QCOMPARE(columnTexts(model, 5), (QStringList{"10", "4", "3", "2", "1"}));
        model.sort(0, Qt::DescendingOrder);
        QCOMPARE(columnTexts(model, 5).first(), QStringLiteral("4"));

        // A seller's name saved in the seller panel shows on every row of
        // that seller at once.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.showSellerName(QStringLiteral("seller-a1"), QStringLiteral("山田 花子"));
        QCOMPARE(columnTexts(model, 4), QStringList(5, QStringLiteral("山田 花子")));
        QCOMPARE(changed.size(), 1);

        model.loadFolder(Buyer, QStringLiteral("001"), 1);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("送信先"));
        QCOMPARE(model.index(0, 0).data(NaviMessageListModel::IconIndexRole).toInt(), 2);
        QCOMPARE(model.unopenedCount(), 0);
    }

    // Titles and names of a folder with many auctions and sellers (read in one
    // pass each): every row gets its own, whatever the case of the IDs.
    void manyAuctionsInAFolder()
    {
        QSqlDatabase db = Db::MainConnection();
        QVERIFY(db.transaction());
        for (int i = 0; i < 300; ++i) {
            const QString aid = QStringLiteral("m%1").arg(i);
            auction(aid.toUpper(), Buyer, {{QStringLiteral("Title"), QStringLiteral("品物 %1").arg(i)}});
            auction(aid, Other, {{QStringLiteral("Title"), QStringLiteral("other's")}});
            insertRow(QStringLiteral("T_DisplayMaster"), {{QStringLiteral("Id"), QStringLiteral("SELLER-") + aid},
                                                          {QStringLiteral("Name"), QStringLiteral("名前 %1").arg(i)}});
            message(aid, 1, Buyer, QStringLiteral("000-000"));
            message(aid, 2, Buyer, QStringLiteral("000-000"));
        }
        message(QStringLiteral("nobody"), 1, Buyer, QStringLiteral("000-000"));
        QVERIFY(db.commit());

        NaviMessageListModel model(NaviMessageListModel::FolderLayout);
        model.loadFolder(Buyer, QStringLiteral("000-000"), 0);
        QCOMPARE(model.rowCount(), 601);
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString aid = model.message(row).aid;
            if (aid == QStringLiteral("nobody")) {
                QCOMPARE(model.message(row).title, QString());
                continue;
            }
            const QString i = aid.mid(1);
            QCOMPARE(model.message(row).title, QStringLiteral("品物 ") + i);
            QCOMPARE(model.message(row).name, QStringLiteral("名前 ") + i);
        }
    }

    // A folder list holds only the stored rows in display order and reads the
    // rows it shows by them; every sort (each column, both directions, one
    // after the other) gives the rows, texts and images of the whole rows
    // read at once and sorted the same way.
    void folderReadByRowMatchesWholeRows()
    {
        QSqlDatabase db = Db::MainConnection();
        QVERIFY(db.transaction());
        const QStringList titles = {QStringLiteral("本"), QStringLiteral("abc"), QStringLiteral("ABD"), QString(),
                                    QStringLiteral("ｶﾒﾗ"), QStringLiteral("カメラ")};
        for (int i = 0; i < 24; ++i) {
            const QString aid = QStringLiteral("s%1").arg(i % 7);
            if (i < 7) {
                auction(i % 2 ? aid.toUpper() : aid, Buyer, {{QStringLiteral("Title"), titles.at(i % titles.size())}});
                insertRow(QStringLiteral("T_DisplayMaster"), {{QStringLiteral("Id"), QStringLiteral("seller-") + aid},
                                                              {QStringLiteral("Name"), titles.at((i + 2) % titles.size())}});
            }
            message(aid, 100 - i * 3 % 17, Buyer, QStringLiteral("000-000"), i % 5 != 4, i % 3 == 0);
        }
        QVERIFY(db.commit());

        NaviMessageListModel byRow(NaviMessageListModel::FolderLayout);
        QAbstractItemModelTester tester(&byRow, QAbstractItemModelTester::FailureReportingMode::QtTest);
        byRow.loadFolder(Buyer, QStringLiteral("000-000"), 0);
        NaviMessageListModel whole(NaviMessageListModel::FolderLayout);
        whole.showRows(Buyer, wholeFolder(Buyer, QStringLiteral("000-000")));
        QCOMPARE(byRow.rowCount(), 24);
        QCOMPARE(byRow.unopenedCount(), whole.unopenedCount());
        auto same = [&](const char *step) {
            for (int column = 0; column < 9; ++column) {
                QCOMPARE(columnTexts(byRow, column), columnTexts(whole, column));
                if (QTest::currentTestFailed())
                    qWarning("after %s, column %d", step, column);
            }
            QCOMPARE(columnTexts(byRow, 0, NaviMessageListModel::IconIndexRole),
                     columnTexts(whole, 0, NaviMessageListModel::IconIndexRole));
            QCOMPARE(columnTexts(byRow, 0, NaviMessageListModel::UnopenedRole),
                     columnTexts(whole, 0, NaviMessageListModel::UnopenedRole));
        };
        same("the read");
        for (int column = 0; column < 9; ++column) {
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                byRow.sort(column, order);
                whole.sort(column, order);
                same(qPrintable(QStringLiteral("sorting column %1").arg(column)));
            }
        }
        // Opened in the list, a row keeps its place and shows its new image.
        const QList<int> rows = {0, 5, 9};
        QCOMPARE(byRow.setOpened(rows, true).result.ok, true);
        for (int row : rows)
            whole.showOpened(whole.message(row).aid, whole.message(row).number, true);
        same("opening");
        byRow.sort(0, Qt::AscendingOrder);
        whole.sort(0, Qt::AscendingOrder);
        same("sorting by image after opening");
        QCOMPARE(byRow.findMessage(whole.message(7).aid, whole.message(7).number), 7);
    }

    // A folder of many messages is read on a list thread: the list is empty
    // meanwhile, a folder chosen before the read is in stays, and the rows
    // come in the order of the sort named.
    void largeFolderIsReadOnAListThread()
    {
        QSqlDatabase db = Db::MainConnection();
        QVERIFY(db.transaction());
        QSqlQuery insert = Db::CreateQuery(QStringLiteral(
            "INSERT INTO T_Navi (Aid, \"Number\", RecFlg, UnsealingFlg, FolderID, LoginId) VALUES (?, ?, ?, ?, '000-000', ?)"));
        const int many = 20001;
        for (int i = 0; i < many; ++i) {
            insert.addBindValue(QStringLiteral("b%1").arg(i % 50));
            insert.addBindValue(i);
            insert.addBindValue(i % 4 != 0);
            insert.addBindValue(i % 3 == 0);
            insert.addBindValue(Buyer);
            QVERIFY(insert.exec());
        }
        QVERIFY(db.commit());

        NaviMessageListModel model(NaviMessageListModel::FolderLayout);
        QSignalSpy read(&model, &NaviMessageListModel::folderRead);
        model.loadFolderSoon(Buyer, QStringLiteral("000-000"), 0, 0, true);
        QVERIFY(model.isReading());
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(read.size(), 0);
        // A small folder chosen meanwhile shows at once and stays.
        model.loadFolderSoon(Buyer, QStringLiteral("000"), 0);
        QCOMPARE(read.size(), 1);
        QCOMPARE(model.rowCount(), 5);
        QVERIFY(!model.isReading());
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.folderId(), QStringLiteral("000"));
        QCOMPARE(read.size(), 1);

        model.loadFolderSoon(Buyer, QStringLiteral("000-000"), 0, 0, true);
        QVERIFY(read.wait());
        QCOMPARE(model.rowCount(), many);
        NaviMessageListModel atOnce(NaviMessageListModel::FolderLayout);
        atOnce.loadFolder(Buyer, QStringLiteral("000-000"), 0);
        atOnce.sort(0, Qt::DescendingOrder);
        QCOMPARE(model.unopenedCount(), atOnce.unopenedCount());
        QCOMPARE(columnTexts(model, 5), columnTexts(atOnce, 5));
        QCOMPARE(columnTexts(model, 0, NaviMessageListModel::IconIndexRole),
                 columnTexts(atOnce, 0, NaviMessageListModel::IconIndexRole));
    }

    void auctionList()
    {
        NaviMessageListModel model(NaviMessageListModel::AuctionLayout);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.loadAuction(Buyer, QStringLiteral("a1"));
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.columnCount(), 6);
        model.sort(2, Qt::AscendingOrder);
        QCOMPARE(columnTexts(model, 2), (QStringList{"1", "2", "3", "4", "5", "10"}));
        QCOMPARE(columnTexts(model, 0, NaviMessageListModel::IconIndexRole),
                 (QStringList{"0", "0", "0", "1", "3", "0"}));
        QCOMPARE(model.index(4, 1).data().toString(), Buyer);  // sent by the buyer
    }

    // Opening from a list: the stored state, the icons, the counts of the
    // list, the folder and the auction follow; sent and already-open messages
    // and the other account's messages stay as they are.
    void openAndUnopen()
    {
        NaviMessageListModel model(NaviMessageListModel::FolderLayout);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.loadFolder(Buyer, QStringLiteral("000"), 0);
        model.sort(5, Qt::AscendingOrder);  // rows: 1 2 3 4 10
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        OpenedChange c = model.setOpened({0, 2, 3}, true);
        QVERIFY2(c.result.ok, qPrintable(c.result.message));
        QCOMPARE(c.changed, (QVector<int>{0, 1}));  // message 4 was open already
        QCOMPARE(c.perAuction.value(QStringLiteral("a1")), 2);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.unopenedCount(), 2);
        QVERIFY(openedInDb(QStringLiteral("a1"), 1, Buyer));
        QVERIFY(openedInDb(QStringLiteral("a1"), 3, Buyer));
        QVERIFY(!openedInDb(QStringLiteral("a1"), 1, Other));
        QCOMPARE(NaviMessageTable(Buyer).UnopenedByFolder().value(QStringLiteral("000")), 2);
        QCOMPARE(NaviMessageTable(Other).UnopenedByFolder().value(QStringLiteral("000")), 4);

        const QHash<QString, AuctionNaviCount> counts =
            NaviMessageTable(Buyer).AuctionCounts({QStringLiteral("a1"), QStringLiteral("zz")});
        QCOMPARE(NaviMessageTable::NaviCountText(counts.value(QStringLiteral("a1"))), QStringLiteral("6(2)"));
        QCOMPARE(NaviMessageTable::NaviCountText(counts.value(QStringLiteral("zz"))), QString());
        QCOMPARE(NaviMessageTable::NaviCountText({3, 0}), QStringLiteral("3"));

        c = model.setOpened({0}, false);
        QVERIFY(c.result.ok);
        QCOMPARE(model.unopenedCount(), 3);
        QVERIFY(!openedInDb(QStringLiteral("a1"), 1, Buyer));
        QCOMPARE(NaviMessageTable(Buyer).UnopenedTotal(), 4);

        // A sent message has no opened state.
        NaviMessageListModel sent(NaviMessageListModel::FolderLayout);
        sent.loadFolder(Buyer, QStringLiteral("001"), 1);
        c = sent.setOpened({0}, true);
        QVERIFY(c.result.ok);
        QVERIFY(c.changed.isEmpty());
        QVERIFY(!openedInDb(QStringLiteral("a1"), 5, Buyer));

        // The same message opened in another list shows there without a write.
        NaviMessageListModel perAuction(NaviMessageListModel::AuctionLayout);
        perAuction.loadAuction(Buyer, QStringLiteral("a1"));
        const int row = model.findMessage(QStringLiteral("a1"), 2);
        QVERIFY(model.setOpened({row}, true).result.ok);
        perAuction.showOpened(QStringLiteral("a1"), 2, true);
        QCOMPARE(perAuction.unopenedCount(), 2);
    }

    // A message that is not the login's (gone, or another account's) refuses
    // the whole change.
    void openRefusesForeignMessages()
    {
        NaviMessageTable table(Buyer);
        const OpenedChange c = table.SetOpened({{QStringLiteral("a1"), 1}, {QStringLiteral("a1"), 99}}, true);
        QVERIFY(!c.result.ok);
        QVERIFY(c.result.message.contains(QStringLiteral("99")));
        QVERIFY(c.changed.isEmpty());
        QVERIFY(!openedInDb(QStringLiteral("a1"), 1, Buyer));
    }

    void fileInFolder()
    {
        NaviMessageListModel model(NaviMessageListModel::FolderLayout);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.loadFolder(Buyer, QStringLiteral("000"), 0);
        model.sort(5, Qt::AscendingOrder);  // rows: 1 2 3 4(open) 10

        MoveChange c = model.moveToFolder({3, 0, 1}, QStringLiteral("000-000"));
        QVERIFY2(c.result.ok, qPrintable(c.result.message));
        QCOMPARE(c.result.rows, 3);
        QCOMPARE(c.unopenedMoved, 2);
        QCOMPARE(columnTexts(model, 5), (QStringList{"3", "10"}));
        QCOMPARE(model.unopenedCount(), 2);
        QCOMPARE(folderInDb(QStringLiteral("a1"), 4, Buyer), QStringLiteral("000-000"));
        QCOMPARE(folderInDb(QStringLiteral("a1"), 1, Other), QStringLiteral("000"));
        const QHash<QString, int> counts = NaviMessageTable(Buyer).UnopenedByFolder();
        QCOMPARE(counts.value(QStringLiteral("000")), 2);
        QCOMPARE(counts.value(QStringLiteral("000-000")), 2);

        // Not onto a folder of the sent kind, nor onto itself, nor a missing one.
        for (const char *target : {"001-000", "000", "000-077"}) {
            c = model.moveToFolder({0}, QLatin1String(target));
            QVERIFY(!c.result.ok);
            QVERIFY(!c.result.message.isEmpty());
        }
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(folderInDb(QStringLiteral("a1"), 3, Buyer), QStringLiteral("000"));

        // A list whose rows were filed elsewhere meanwhile moves nothing.
        NaviMessageTable(Buyer).MoveToFolder({{QStringLiteral("a1"), 10}}, QStringLiteral("000"),
                                             QStringLiteral("000-001"));
        c = model.moveToFolder({0, 1}, QStringLiteral("000-000"));
        QVERIFY(!c.result.ok);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(folderInDb(QStringLiteral("a1"), 3, Buyer), QStringLiteral("000"));
    }

    void deleteAuctionMessages()
    {
        const StoreResult r = NaviMessageTable(Buyer).DeleteAuctionMessages(QStringLiteral("a1"));
        QVERIFY(r.ok);
        QCOMPARE(r.rows, 6);
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM T_Navi WHERE LoginId='other'")).toInt(), 4);
    }
};

QTEST_GUILESS_MAIN(TestNaviMessages)
#include "tst_navimessages.moc"
