// Filling the main won-auction list with 20,000 stored auctions (seller names
// and navi counts included), against reading the same rows joined in one
// SELECT into memory without any widget. Both run side by side in this one process; the ratio
// (fill ÷ plain read) is what counts, goal ≤ 2. Also prints the peak memory.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "BenchTiming.h"
#include "core/BidListModel.h"
#include "core/Constants.h"
#include "storage/BidListQuery.h"
#include "storage/Database.h"
#include "ui/main/FrameBid.h"

namespace {

// Twenty thousand auctions for one login, with seller display names for 2,500 of them.
const int kAuctions = 20000;
const int kSellers = 2500;
const QString kLogin = QStringLiteral("buyer_1");

void run(QSqlQuery &q)
{
    Db::Exec(q);
}

// Fills T_DisplayMaster, T_BidData and T_Navi inside one transaction that is committed at the end,
// so the roughly 50,000 inserts do not each commit alone.
void populate()
{
    QSqlDatabase db = Db::MainConnection();
    db.transaction();
    // Each prepared statement is reused for every row of its table, with its values bound again
    // before each run.
    QSqlQuery seller = Db::CreateQuery(QStringLiteral("INSERT INTO T_DisplayMaster(Id,Name) VALUES(?,?)"));
    for (int s = 0; s < kSellers; ++s) {
        seller.addBindValue(QStringLiteral("seller_%1").arg(s));
        seller.addBindValue(QStringLiteral("出品者 %1 様").arg(s));
        run(seller);
    }
    QSqlQuery bid = Db::CreateQuery(QStringLiteral(
        "INSERT INTO T_BidData(Aid,Title,DisplayId,Price,EndDataTime,Url,[Index],LoginId,FirstFlg,Remarks) "
        "VALUES(?,?,?,?,?,?,?,?,?,?)"));
    QSqlQuery navi = Db::CreateQuery(QStringLiteral(
        "INSERT INTO T_Navi(Aid,WriteId,[Number],Subject,Message,WriteDate,RecFlg,NewFlg,UnsealingFlg,"
        "FolderID,LoginId,DisplayId) VALUES(?,?,?,?,?,?,?,?,?,'000',?,?)"));
    for (int i = 0; i < kAuctions; ++i) {
        const QString aid = QStringLiteral("b%1").arg(1000000000 + i);
        // Seller numbers run modulo 2,700, but only 0 to 2,499 have a display name, so some rows
        // find no name in the join. For example, i = 360 gives 2,520, which is unknown.
        const QString sellerId = QStringLiteral("seller_%1").arg((i * 7) % (kSellers + 200));   // some unknown
        bid.addBindValue(aid);
        bid.addBindValue(QStringLiteral("万年筆 ペン先14K 未使用品 No.%1").arg(i));
        bid.addBindValue(sellerId);
        bid.addBindValue(QString::number(100 + (i * 37) % 50000));
        // Every 50th auction has an empty end time (400 rows). The others get a zero-padded month
        // and day. For example, i = 13 gives "2024年02月14日 21時05分".
        bid.addBindValue(i % 50 == 0 ? QString() : QStringLiteral("2024年%1月%2日 21時05分")
                                                      .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                                      .arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        bid.addBindValue(QStringLiteral("https://page.auctions.example/jp/auction/") + aid);
        bid.addBindValue(i + 1);
        bid.addBindValue(kLogin);
        // Every third auction is flagged ● and every fifth carries a remark, so both columns mix
        // empty and filled values.
        bid.addBindValue(i % 3 == 0 ? QStringLiteral("●") : QString());
        bid.addBindValue(i % 5 == 0 ? QStringLiteral("メモ %1").arg(i) : QString());
        run(bid);
        // An auction gets i % 4 messages, from 0 to 3. That makes 6 in each run of four auctions,
        // so 30,000 in all.
        for (int n = 1; n <= i % 4; ++n) {
            navi.addBindValue(aid);
            navi.addBindValue(sellerId);
            navi.addBindValue(n);
            navi.addBindValue(QStringLiteral("件名"));
            navi.addBindValue(QStringLiteral("本文です。よろしくお願いします。"));
            navi.addBindValue(QStringLiteral("2024/01/02 10:00"));
            navi.addBindValue(true);
            navi.addBindValue(true);
            // Only the first message of an auction is bound false here, and the rest true.
            // FolderID is a literal in the SQL, so eleven values are bound.
            navi.addBindValue(n != 1);
            navi.addBindValue(kLogin);
            navi.addBindValue(sellerId);
            run(navi);
        }
    }
    db.commit();
}

// The same rows with the seller name and the message counts joined in SQL,
// every field read into memory.
qint64 plainRead(const BidListQuery &query, int *rows)
{
    // The timer also covers rewriting and preparing the SQL, not only stepping the rows.
    QElapsedTimer t;
    t.start();
    QString sql = query.sql;
    // Each " FROM T_BidData" becomes two LEFT JOINs. Auctions without a seller name or without a
    // T_NaviCount row are still returned, with those fields NULL.
    sql.replace(QStringLiteral(" FROM T_BidData"),
                QStringLiteral(",T_DisplayMaster.Name,T_NaviCount.Total,T_NaviCount.Unopened FROM ((T_BidData "
                               "LEFT JOIN T_DisplayMaster ON T_BidData.DisplayId=T_DisplayMaster.Id) LEFT JOIN "
                               "T_NaviCount ON T_NaviCount.LoginId=:LOGIN_ID_1 AND T_NaviCount.Aid=T_BidData.Aid)"));
    QSqlQuery q = Db::CreateQuery(sql);
    // The list query's own bindings are reused, so this read selects the same rows and order as
    // the list.
    for (const auto &b : query.bindings)
        q.bindValue(b.first, b.second);
    Db::Exec(q);
    QVector<QStringList> data;
    // The field count is taken once after the query runs, and it covers the three columns added
    // above.
    const int fields = q.record().count();
    while (q.next()) {
        QStringList record;
        record.reserve(fields);
        // Every value is turned into a QString and kept, so this read pays for the conversion and
        // memory as well as the stepping.
        for (int f = 0; f < fields; ++f)
            record.append(q.value(f).toString());
        data.append(record);
    }
    *rows = int(data.size());
    return t.nsecsElapsed();
}

qint64 fill(TFrameBid &frame, int *rows)
{
    // The list is cleared before the timer starts, so each timed fill begins from empty and the
    // clearing is not counted.
    frame.ClearList();
    QElapsedTimer t;
    t.start();
    frame.FillList();
    const qint64 ns = t.nsecsElapsed();
    *rows = frame.model()->rowCount();
    return ns;
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets this run without a display, and a platform already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The temporary folder becomes the working directory before InitConstants and DatabaseFilePath
    // run. It is deleted with everything in it when dir goes out of scope at the end of main.
    QDir::setCurrent(dir.path());
    Tessaly::InitConstants();
    QString error;
    if (!Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    populate();

    TFrameBid frame(nullptr, QStringLiteral("0"));
    frame.setLoginId(kLogin);
    frame.setPriceWithSeparators(true);
    frame.resize(1200, 700);
    // The frame is shown and events are processed once before timing, so the first measured fill
    // does not also pay for the window's first show.
    frame.show();
    QCoreApplication::processEvents();
    // The query is built for the same login and the same "0" that the frame was given.
    const BidListQuery query = BuildListQuery(kLogin, QStringLiteral("0"), QString(), QString(), QString(),
                                              2, 2, 2, 2, 2);

    // Warm up both paths once, then alternate; the medians count.
    int plainRows = 0, fillRows = 0;
    // The warm-up times are thrown away, and the row counts are overwritten by the rounds that
    // follow.
    plainRead(query, &plainRows);
    fill(frame, &fillRows);
    std::vector<qint64> plainTimes, fillTimes;
    for (int round = 0; round < 7; ++round) {
        plainTimes.push_back(plainRead(query, &plainRows));
        fillTimes.push_back(fill(frame, &fillRows));
        // Events the fill queued are drained between rounds so they do not fall into the next
        // round's timing.
        QCoreApplication::processEvents();
    }
    // The lambda takes a copy and sorts it. With seven rounds it returns index 3, the middle
    // value.
    auto median = [](std::vector<qint64> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const qint64 bestPlain = median(plainTimes);
    const qint64 bestFill = median(fillTimes);

    QTextStream out(stdout);
    out << "rows: fill " << fillRows << ", plain read " << plainRows << "\n";
    out << "plain SELECT into memory: " << bestPlain / 1000000.0 << " ms\n";
    out << "fill of the list:         " << bestFill / 1000000.0 << " ms\n";
    out << "ratio fill / plain read:  " << double(bestFill) / double(bestPlain) << " (goal <= 2)\n";
    out << "peak memory (VmHWM):      " << BenchTiming::peakMemory() << "\n";
    frame.hide();
    Db::CloseMainDatabase();
    // The process exits with 1 when the list and the plain read disagree on the number of rows,
    // even though the times are printed.
    return fillRows == plainRows ? 0 : 1;
}
