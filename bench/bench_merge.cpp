// Merging a downloaded won list of 10,000 rows into a database that already
// holds 10,000 rows of the same login, in both modes, against a bare insert of
// the same rows in one transaction. Prints the time of each merge as a ratio
// to the bare insert (goal: at most 1.5).
#include "jobs/BidMerge.h"
#include "storage/Database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString Login = QStringLiteral("bench_buyer");
constexpr int Rows = 10000;

QList<CollectedBid> downloaded(int first)
{
    QList<CollectedBid> rows;
    for (int k = 0; k < Rows; ++k) {
        CollectedBid b;
        b.Index = k + 1;
        b.Aid = QStringLiteral("b%1").arg(first + k);
        b.Url = QStringLiteral("http://page.auctions.example/jp/auction/") + b.Aid;
        b.Title = QStringLiteral("ヴィンテージ 腕時計 自動巻き 動作品 No.%1").arg(k);
        b.Price = QStringLiteral("%1,%2").arg(1 + k % 90).arg(k % 1000, 3, 10, QLatin1Char('0'));
        b.DisplayId = QStringLiteral("seller_%1").arg(k % 300);
        // one auction ending every 37 minutes, going back from today: no two alike
        const QDateTime end = QDateTime(QDate::currentDate(), QTime(23, 0)).addSecs(-37 * 60 * qint64(k % 4000));
        b.EndDateTime = QStringLiteral("%1月%2日 %3時%4分")
                            .arg(end.date().month()).arg(end.date().day()).arg(end.time().hour()).arg(end.time().minute());
        rows.append(b);
    }
    return rows;
}

// A fresh database holding 10,000 stored rows (IDs from 1,000,000).
bool prepare(const QTemporaryDir &dir)
{
    static int serial = 0;
    const QString path = dir.filePath(QStringLiteral("Tessaly%1.db").arg(++serial));
    QString error;
    if (!Db::OpenMainDatabase(path, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    QSqlDatabase db = Db::MainConnection();
    db.transaction();
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "INSERT INTO T_BidData(Aid,Title,DisplayId,Price,EndDataTime,Url,[Index],UpdateFlg,LoginId) "
        "VALUES(:a,:t,:s,'1000','2026年01月01日 10時00分',:u,:i,true,:l)"));
    for (const CollectedBid &b : downloaded(1000000)) {
        q.bindValue(QStringLiteral(":a"), b.Aid);
        q.bindValue(QStringLiteral(":t"), b.Title);
        q.bindValue(QStringLiteral(":s"), b.DisplayId);
        q.bindValue(QStringLiteral(":u"), b.Url);
        q.bindValue(QStringLiteral(":i"), b.Index);
        q.bindValue(QStringLiteral(":l"), Login);
        Db::Exec(q);
    }
    db.commit();
    return true;
}

// The same rows inserted as they are, one prepared statement, one
// transaction, through the same access path the merge uses: statements
// prepared on the SQLite connection under the main connection.
Q_NEVER_INLINE qint64 bareInsert(const QList<CollectedBid> &rows)
{
    QElapsedTimer t;
    t.start();
    const QVariant handle = Db::MainConnection().driver()->handle();
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    const char *sql = "INSERT INTO T_BidData(Aid,Title,DisplayId,Price,EndDataTime,Url,[Index],UpdateFlg,LoginId) "
                      "VALUES(?,?,?,?,?,?,?,true,?)";
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    const QByteArray login = Login.toUtf8();
    for (const CollectedBid &b : rows) {
        const QByteArray fields[] = {b.Aid.toUtf8(), b.Title.toUtf8(), b.DisplayId.toUtf8(), b.Price.toUtf8(),
                                     b.EndDateTime.toUtf8(), b.Url.toUtf8()};
        for (int k = 0; k < 6; ++k)
            sqlite3_bind_text(stmt, k + 1, fields[k].constData(), int(fields[k].size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 7, b.Index);
        sqlite3_bind_text(stmt, 8, login.constData(), int(login.size()), SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return t.nsecsElapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;

    // New rows (not stored yet) and a full list that repeats the stored rows.
    const QList<CollectedBid> fresh = downloaded(2000000);
    QList<CollectedBid> full = downloaded(1000000);
    for (int k = 0; k < Rows / 10; ++k)
        full[k] = fresh[k];   // a tenth of the list is new

    // Rounds interleave the three, each on a fresh copy of the same database,
    // so every side sees the same machine conditions; the figures are the
    // best and the median of the rounds.
    std::vector<double> bare, newOnly, fullMerge, newOnlyRatio, fullRatio;
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 9;
    for (int r = 0; r < rounds; ++r) {
        if (!prepare(dir))
            return 1;
        bare.push_back(double(bareInsert(fresh)));
        Db::CloseMainDatabase();

        if (!prepare(dir))
            return 1;
        QElapsedTimer t;
        t.start();
        if (!BidMerge::MergeNewOnly(Login, fresh).Ok)
            return 1;
        newOnly.push_back(double(t.nsecsElapsed()));
        Db::CloseMainDatabase();

        if (!prepare(dir))
            return 1;
        t.restart();
        if (!BidMerge::MergeFull(Login, full, {}).Ok)
            return 1;
        fullMerge.push_back(double(t.nsecsElapsed()));
        Db::CloseMainDatabase();
        newOnlyRatio.push_back(newOnly.back() / bare.back());
        fullRatio.push_back(fullMerge.back() / bare.back());
    }
    auto best = [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); };
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };

    std::printf("rows merged into a table of %d: %d, %d rounds\n", Rows, Rows, rounds);
    std::printf("bare insert in one transaction: best %.1f ms, median %.1f ms\n", best(bare) / 1e6, median(bare) / 1e6);
    std::printf("new-only merge: best %.1f ms, median %.1f ms; ratio of rounds median %.2f; ratio %.2f (goal <= 1.5)\n",
                best(newOnly) / 1e6, median(newOnly) / 1e6, median(newOnlyRatio), best(newOnly) / best(bare));
    std::printf("full merge:     best %.1f ms, median %.1f ms; ratio of rounds median %.2f; ratio %.2f (goal <= 1.5)\n",
                best(fullMerge) / 1e6, median(fullMerge) / 1e6, median(fullRatio), best(fullMerge) / best(bare));
    return 0;
}
