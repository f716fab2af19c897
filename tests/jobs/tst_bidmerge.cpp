// Writing a downloaded won list into the database, in both modes, over a real
// SQLite file: what stored rows keep, what moves, what is marked deleted, and
// that a failure leaves the file as it was.
#include "jobs/BidMerge.h"
#include "storage/Database.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString Login = QStringLiteral("o'brien_jp");   // an apostrophe in the login ID
// The same aids stored under this login prove that every merge touches only the login it is given.
const QString Other = QStringLiteral("another_id");

// The site's text for an end time a few days from today, and the stored form.
QPair<QString, QString> endTimeSoon()
{
    // Site end times carry no year; the test expects the merge to add the year of d, three days
    // ahead.
    const QDate d = QDate::currentDate().addDays(3);
    // Month unpadded, day and hour padded with spaces to width two, minute unpadded: the 3rd of
    // March at 9:05 reads 3月 3日  9時5分 and is stored as Y年03月03日 09時05分, Y being d's year.
    const QString shown = QStringLiteral("%1月%2日 %3時%4分").arg(d.month()).arg(d.day(), 2).arg(9, 2).arg(5);
    const QString stored = QStringLiteral("%1年%2月%3日 09時05分")
                               .arg(d.year())
                               .arg(d.month(), 2, 10, QLatin1Char('0'))
                               .arg(d.day(), 2, 10, QLatin1Char('0'));
    return { shown, stored };
}

// A downloaded row at position index; the URL ends in the aid, the title defaults to a fixed
// prefix plus the aid, and every row shares the same price and end time.
CollectedBid bid(int index, const QString &aid, const QString &seller = QStringLiteral("seller_a"),
                 const QString &title = QString())
{
    CollectedBid b;
    b.Index = index;
    b.Aid = aid;
    b.Url = QStringLiteral("http://page.example/jp/auction/") + aid;
    b.Title = title.isEmpty() ? QStringLiteral("タイトル ") + aid : title;
    // The separator lets the tests see that the merge stores digits only.
    b.Price = QStringLiteral("1,234");
    b.DisplayId = seller;
    b.EndDateTime = endTimeSoon().first;
    return b;
}

// Inserts a stored row directly, without the merge; its title, price 500, tab 7, first flag and
// memo differ from anything a downloaded row carries, so later checks show which columns a merge
// kept.
void store(const QString &login, const QString &aid, int index, const QString &seller = QStringLiteral("seller_a"))
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "INSERT INTO T_BidData(Aid,Title,DisplayId,Price,[Index],LoginId,TabId,FirstFlg,Remarks,DeleteFlg) "
        "VALUES(:a,:t,:s,'500',:i,:l,'7','●',:m,false)"));
    q.bindValue(QStringLiteral(":a"), aid);
    q.bindValue(QStringLiteral(":t"), QStringLiteral("stored ") + aid);
    q.bindValue(QStringLiteral(":s"), seller);
    q.bindValue(QStringLiteral(":i"), index);
    q.bindValue(QStringLiteral(":l"), login);
    q.bindValue(QStringLiteral(":m"), QStringLiteral("memo of ") + aid);
    Db::Exec(q);
}

// Snapshot of a stored row; count is how many rows match, which exposes duplicates.
struct Stored
{
    int index = 0;
    bool deleted = false;
    int count = 0;
    QString title, price, endTime, flag, memo, tab;
    bool updated = false;
};

Stored row(const QString &login, const QString &aid)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT [Index],DeleteFlg,Title,Price,EndDataTime,FirstFlg,Remarks,TabId,UpdateFlg "
        "FROM T_BidData WHERE LoginId=:l AND Aid=:a"));
    q.bindValue(QStringLiteral(":l"), login);
    q.bindValue(QStringLiteral(":a"), aid);
    Db::Exec(q);
    Stored s;
    // With several matches the fields hold the last row returned; with none they keep their
    // defaults and count stays 0.
    while (q.next()) {
        ++s.count;
        s.index = q.value(0).toInt();
        s.deleted = q.value(1).toBool();
        s.title = q.value(2).toString();
        s.price = q.value(3).toString();
        s.endTime = q.value(4).toString();
        s.flag = q.value(5).toString();
        s.memo = q.value(6).toString();
        s.tab = q.value(7).toString();
        s.updated = q.value(8).toBool();
    }
    return s;
}

} // namespace

class TestBidMerge : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The file is deleted before opening so each test starts with no rows from earlier tests;
        // the tables used below must exist once the open succeeds.
        QFile::remove(m_dir.filePath(QStringLiteral("Tessaly.db")));
        QString error;
        QVERIFY2(Db::OpenMainDatabase(m_dir.filePath(QStringLiteral("Tessaly.db")), &error), qPrintable(error));
        // seller_b is given a display name, so an inserted row of seller_b gets that name and a
        // seller without an entry gets an empty one.
        QSqlQuery q = Db::CreateQuery(QStringLiteral("INSERT INTO T_DisplayMaster(Id,Name) VALUES('seller_b','山田 太郎')"));
        Db::Exec(q);
    }
    // Closing here lets the next init delete the file.
    void cleanup() { Db::CloseMainDatabase(); }

    void fullMergeKeepsKnownRowsAndMarksVanishedOnes();
    void newOnlyMergeShiftsPositionsAndInsertsOnTop();
    void newOnlyMergeWithNothingNewChangesNothing();
    void failedMergeLeavesTheFileAsItWas();
    void newestStoredAuctionSkipsDeletedRows();
    void newOnlyMergeNeverStoresAnAuctionTwice();
};

void TestBidMerge::fullMergeKeepsKnownRowsAndMarksVanishedOnes()
{
    store(Login, QStringLiteral("a1"), 1);
    store(Login, QStringLiteral("a2"), 2);
    store(Login, QStringLiteral("gone"), 3);
    store(Login, QStringLiteral("moved"), 4, QStringLiteral("old_seller"));
    store(Other, QStringLiteral("a1"), 9);

    // new1 is new at the top, a1 and a2 each move down one, and moved comes back under a different
    // seller.
    const QList<CollectedBid> rows{ bid(1, QStringLiteral("new1"), QStringLiteral("seller_b"), QStringLiteral("Tom's \"レア\" 盤")),
                                    bid(2, QStringLiteral("a1")), bid(3, QStringLiteral("a2")),
                                    bid(4, QStringLiteral("moved"), QStringLiteral("new_seller")) };
    // The stored aids the merge may mark deleted: those with no downloaded row of the same aid and
    // seller end in Vanished, here gone and moved.
    const QSet<QString> shown{ QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("gone"), QStringLiteral("moved") };
    const BidMergeResult r = BidMerge::MergeFull(Login, rows, shown);
    QVERIFY2(r.Ok, qPrintable(r.ErrorText));

    // Known rows: new position, not deleted, flags, memo and tab kept.
    const Stored a1 = row(Login, QStringLiteral("a1"));
    QCOMPARE(a1.index, 2);
    QVERIFY(!a1.deleted);
    QVERIFY(a1.updated);
    QCOMPARE(a1.flag, QStringLiteral("●"));
    QCOMPARE(a1.memo, QStringLiteral("memo of a1"));
    QCOMPARE(a1.tab, QStringLiteral("7"));
    // The downloaded title does not overwrite the stored one.
    QCOMPARE(a1.title, QStringLiteral("stored a1"));
    QCOMPARE(row(Login, QStringLiteral("a2")).index, 3);

    // No longer listed: old position, marked deleted.
    const Stored gone = row(Login, QStringLiteral("gone"));
    // gone keeps position 3, now shared with the live a2; only the deleted flag tells them apart.
    QCOMPARE(gone.index, 3);
    QVERIFY(gone.deleted);

    // The other account's row of the same auction is untouched.
    const Stored other = row(Other, QStringLiteral("a1"));
    QCOMPARE(other.index, 9);
    QVERIFY(!other.deleted);

    // New rows: digits only, the year completed, the title unchanged.
    const Stored n = row(Login, QStringLiteral("new1"));
    QCOMPARE(n.count, 1);
    QCOMPARE(n.index, 1);
    QCOMPARE(n.title, QStringLiteral("Tom's \"レア\" 盤"));
    QCOMPARE(n.price, QStringLiteral("1234"));
    QCOMPARE(n.endTime, endTimeSoon().second);
    // New rows get tab 0, while stored rows keep tab 7.
    QCOMPARE(n.tab, QStringLiteral("0"));
    QVERIFY(!n.deleted);

    // A stored auction under another seller counts as new: a second row.
    QCOMPARE(row(Login, QStringLiteral("moved")).count, 2);

    // Inserted lists both new rows in download order: new1, then moved under new_seller, which has
    // no display name.
    QCOMPARE(r.Inserted.size(), 2);
    QCOMPARE(r.Inserted.at(0).Aid, QStringLiteral("new1"));
    QCOMPARE(r.Inserted.at(0).Name, QStringLiteral("山田 太郎"));
    QCOMPARE(r.Inserted.at(0).Price, QStringLiteral("1234"));
    QCOMPARE(r.Inserted.at(1).Name, QString());
    // NewIndex maps each known aid to its downloaded position.
    QCOMPARE(r.NewIndex.value(QStringLiteral("a1")), 2);
    QCOMPARE(r.NewIndex.value(QStringLiteral("a2")), 3);
    QCOMPARE(r.Vanished, (QSet<QString>{ QStringLiteral("gone"), QStringLiteral("moved") }));
}

void TestBidMerge::newOnlyMergeShiftsPositionsAndInsertsOnTop()
{
    // A row at position -1 and another account's row at position 1 must not move.
    store(Login, QStringLiteral("a1"), 1);
    store(Login, QStringLiteral("a2"), 2);
    store(Login, QStringLiteral("bought"), -1);
    store(Other, QStringLiteral("x"), 1);

    QList<CollectedBid> rows;
    for (int k = 1; k <= 45; ++k)
        rows.append(bid(k, QStringLiteral("n%1").arg(k)));
    rows[1].EndDateTime = QStringLiteral("--");   // not a date: stored without end time
    const BidMergeResult r = BidMerge::MergeNewOnly(Login, rows);
    QVERIFY2(r.Ok, qPrintable(r.ErrorText));
    // Shift is the count of new rows, 45, and the stored rows at positions 1 and 2 move down by
    // it, a1 to 46 and a2 to 47.
    QCOMPARE(r.Shift, 45);
    QCOMPARE(r.Inserted.size(), 45);

    QCOMPARE(row(Login, QStringLiteral("n1")).index, 1);
    QCOMPARE(row(Login, QStringLiteral("n45")).index, 45);
    QCOMPARE(row(Login, QStringLiteral("n2")).endTime, QString());
    QCOMPARE(row(Login, QStringLiteral("a1")).index, 46);
    QCOMPARE(row(Login, QStringLiteral("a2")).index, 47);
    QCOMPARE(row(Login, QStringLiteral("a1")).memo, QStringLiteral("memo of a1"));
    QCOMPARE(row(Login, QStringLiteral("bought")).index, -1);
    QCOMPARE(row(Other, QStringLiteral("x")).index, 1);

    // The newest stored auction is the one the next new-only download stops at.
    QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT Aid FROM T_BidData WHERE [LoginId]=:DATA_LOGINID AND [Index]=1"));
    q.bindValue(QStringLiteral(":DATA_LOGINID"), Login);
    Db::Exec(q);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("n1"));
    // A second row at position 1 would mean the shift missed a stored row.
    QVERIFY(!q.next());
}

void TestBidMerge::newOnlyMergeWithNothingNewChangesNothing()
{
    store(Login, QStringLiteral("a1"), 1);
    // An empty download is still Ok and shifts nothing.
    const BidMergeResult r = BidMerge::MergeNewOnly(Login, {});
    QVERIFY(r.Ok);
    QCOMPARE(r.Shift, 0);
    QVERIFY(r.Inserted.isEmpty());
    QCOMPARE(row(Login, QStringLiteral("a1")).index, 1);
}

void TestBidMerge::failedMergeLeavesTheFileAsItWas()
{
    store(Login, QStringLiteral("a1"), 1);
    store(Login, QStringLiteral("a2"), 2);
    // A trigger makes the third insert fail half-way through the merge.
    QSqlQuery t = Db::CreateQuery(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON T_BidData WHEN NEW.Aid='n3' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The trigger stays in place for both merges below, so each one fails on n3.
    Db::Exec(t);

    const QList<CollectedBid> rows{ bid(1, QStringLiteral("n1")), bid(2, QStringLiteral("n2")), bid(3, QStringLiteral("n3")) };
    // Whatever was written before the trigger fires is gone afterwards, as the checks show, and a
    // failed merge reports no inserted rows.
    const BidMergeResult newOnly = BidMerge::MergeNewOnly(Login, rows);
    QVERIFY(!newOnly.Ok);
    QVERIFY(!newOnly.ErrorText.isEmpty());
    QVERIFY(newOnly.Inserted.isEmpty());
    // a1 still at position 1 shows the shift did not survive the failure.
    QCOMPARE(row(Login, QStringLiteral("a1")).index, 1);
    QCOMPARE(row(Login, QStringLiteral("n1")).count, 0);

    // a1 is listed as stored but absent from the download, so a successful run would mark it
    // deleted; here it stays live.
    const BidMergeResult full = BidMerge::MergeFull(Login, rows, { QStringLiteral("a1") });
    QVERIFY(!full.Ok);
    QVERIFY(!row(Login, QStringLiteral("a1")).deleted);
    QVERIFY(!row(Login, QStringLiteral("a2")).deleted);
    QCOMPARE(row(Login, QStringLiteral("n2")).count, 0);
}

// After a full download in which the newest stored auction vanished, a
// deleted row and a live row both carry position 1: the stop is the live one.
void TestBidMerge::newestStoredAuctionSkipsDeletedRows()
{
    store(Login, QStringLiteral("top"), 1);
    store(Login, QStringLiteral("second"), 2);
    // top drops out of the download and fresh takes position 1, so top is marked deleted at 1
    // beside the live fresh.
    const BidMergeResult full = BidMerge::MergeFull(Login, { bid(1, QStringLiteral("fresh")), bid(2, QStringLiteral("second")) },
                                                    { QStringLiteral("top"), QStringLiteral("second") });
    QVERIFY2(full.Ok, qPrintable(full.ErrorText));
    QVERIFY(row(Login, QStringLiteral("top")).deleted);
    QCOMPARE(row(Login, QStringLiteral("top")).index, 1);
    QCOMPARE(BidMerge::NewestStoredAuctionId(Login), QStringLiteral("fresh"));
    QCOMPARE(BidMerge::NewestStoredAuctionId(Other), QString());

    // Only deleted rows, or none live at a position: no stop, every page is read.
    store(Other, QStringLiteral("bought"), -1);
    // A live row at position -1 does not count as the newest either.
    QCOMPARE(BidMerge::NewestStoredAuctionId(Other), QString());
}

// A new-only scan that ran past a stop missing from the site meets auctions
// already stored: they move to their new positions and are not stored again.
void TestBidMerge::newOnlyMergeNeverStoresAnAuctionTwice()
{
    store(Login, QStringLiteral("a1"), 1);
    store(Login, QStringLiteral("a2"), 2);
    // One new row on top, then a1 and a2 a step lower; the third argument names a1.
    const QList<CollectedBid> rows{ bid(1, QStringLiteral("n1")), bid(2, QStringLiteral("a1")), bid(3, QStringLiteral("a2")) };
    const BidMergeResult r = BidMerge::MergeNewOnly(Login, rows, { QStringLiteral("a1") });
    QVERIFY2(r.Ok, qPrintable(r.ErrorText));
    // Only n1 is inserted; a1 and a2 are matched to their stored rows.
    QCOMPARE(r.Inserted.size(), 1);
    QCOMPARE(r.Inserted.at(0).Aid, QStringLiteral("n1"));
    QCOMPARE(row(Login, QStringLiteral("a1")).count, 1);
    // With one new row, a1 moves from 1 to 2 and a2 from 2 to 3, matching their downloaded
    // positions.
    QCOMPARE(row(Login, QStringLiteral("a1")).index, 2);
    QCOMPARE(row(Login, QStringLiteral("a1")).memo, QStringLiteral("memo of a1"));
    QCOMPARE(row(Login, QStringLiteral("a2")).count, 1);
    QCOMPARE(row(Login, QStringLiteral("a2")).index, 3);
    // NewIndex holds only a1, the aid passed in the third argument.
    QCOMPARE(r.NewIndex, (QHash<QString, int>{ { QStringLiteral("a1"), 2 } }));
    // n1 is now the stop for the next new-only download.
    QCOMPARE(BidMerge::NewestStoredAuctionId(Login), QStringLiteral("n1"));
}

QTEST_GUILESS_MAIN(TestBidMerge)
#include "tst_bidmerge.moc"
