/*
 * Builds a synthetic history database by opening the main database through Db, taking its raw
 * SQLite handle and filling it with three prepared INSERT statements. Each statement is reused
 * through a bind, step and reset cycle. All seller rows are written first, then each auction row
 * followed by its own messages. Everything runs inside one BEGIN/COMMIT, and the connection is
 * closed before returning.
 */
#pragma once
// The data folder of a user with years of history, for the benchmarks: the
// account "heavy_buyer" with `auctions` won auctions (one seller for every
// eight), `messagesEach` navi messages each, flags and memos on some, written
// in one transaction straight through SQLite.
#include "core/Constants.h"
#include "storage/Database.h"

#include <QDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace BigDataFolder {

// Creates Tessaly.db in `dir` (which becomes the working directory) and fills it.
inline bool Fill(const QString &dir, int auctions, int messagesEach)
{
    // The working directory is changed before InitConstants and DatabaseFilePath are called, so
    // the path is taken after the switch to `dir`.
    QDir::setCurrent(dir);
    Tessaly::InitConstants();
    QString error;
    if (!Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    sqlite3 *db = Db::SqliteHandle(Db::MainConnection());
    // One transaction for every insert, so SQLite does not commit each row on its own.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *bid = nullptr, *navi = nullptr, *seller = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO T_BidData(Aid,Title,DisplayId,Price,EndDataTime,Url,[Index],LoginId,TabId,"
                           "PaymentFlg,Remarks) VALUES(?,?,?,?,?,?,?,'heavy_buyer','0',?,?)", -1, &bid, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO T_Navi(Aid,WriteId,[Number],Subject,Message,WriteDate,RecFlg,NewFlg,"
                           "UnsealingFlg,FolderID,LoginId,DisplayId) VALUES(?,?,?,?,?,?,?,0,?,?,'heavy_buyer',?)",
                       -1, &navi, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO T_DisplayMaster(Id,Name) VALUES(?,?)", -1, &seller, nullptr);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because most bound arrays are
    // temporaries that die right after the call.
    auto text = [](sqlite3_stmt *s, int i, const QByteArray &v) {
        sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    };
    // One seller per eight auctions, at least one: 20 auctions give 2 sellers, and 5 give 1, which
    // keeps `k % sellers` below from dividing by zero.
    const int sellers = std::max(1, auctions / 8);
    for (int k = 0; k < sellers; ++k) {
        text(seller, 1, QStringLiteral("seller_%1").arg(k).toUtf8());
        text(seller, 2, QStringLiteral("出品者 %1 様").arg(k).toUtf8());
        sqlite3_step(seller);
        sqlite3_reset(seller);
    }
    for (int k = 0; k < auctions; ++k) {
        // Auction ids count up from a fixed base, e.g. k=3 gives "h10000003".
        const QByteArray aid = QStringLiteral("h%1").arg(10000000 + k).toUtf8();
        const QByteArray sellerId = QStringLiteral("seller_%1").arg(k % sellers).toUtf8();
        text(bid, 1, aid);
        text(bid, 2, QStringLiteral("ヴィンテージ 腕時計 自動巻き 動作品 No.%1").arg(k).toUtf8());
        text(bid, 3, sellerId);
        // Prices cycle, e.g. k=2 gives 100 + 74 = 174.
        text(bid, 4, QByteArray::number(100 + (k * 37) % 50000));
        // For k=13 the end time is "2026年02月14日 21時05分": year 20+6, month 1+1, day 1+13.
        text(bid, 5, QStringLiteral("20%1年%2月%3日 21時05分").arg(20 + k % 7).arg(1 + k % 12, 2, 10, QLatin1Char('0'))
                         .arg(1 + k % 28, 2, 10, QLatin1Char('0')).toUtf8());
        text(bid, 6, "http://page.auctions.example/jp/auction/" + aid);
        sqlite3_bind_int(bid, 7, k + 1);
        // Every third auction gets the payment mark, and every eleventh a memo.
        text(bid, 8, k % 3 == 0 ? QByteArray("●") : QByteArray());
        text(bid, 9, k % 11 == 0 ? QStringLiteral("同梱希望").toUtf8() : QByteArray());
        sqlite3_step(bid);
        sqlite3_reset(bid);
        for (int m = 1; m <= messagesEach; ++m) {
            // Even-numbered messages come from the seller (RecFlg 1, folder "000"), and odd ones
            // are the buyer's own.
            const bool received = m % 2 == 0;
            text(navi, 1, aid);
            text(navi, 2, received ? sellerId : QByteArray("heavy_buyer"));
            sqlite3_bind_int(navi, 3, m);
            text(navi, 4, QStringLiteral("お取引について").toUtf8());
            text(navi, 5, QStringLiteral("お世話になっております。発送いたしました。%1").arg(m).toUtf8());
            text(navi, 6, "2025/06/01 10:00");
            sqlite3_bind_int(navi, 7, received ? 1 : 0);
            // UnsealingFlg is 0 when (k+m) is a multiple of 5, e.g. k=3, m=2.
            sqlite3_bind_int(navi, 8, (k + m) % 5 != 0 ? 1 : 0);
            text(navi, 9, received ? "000" : "001");
            text(navi, 10, sellerId);
            sqlite3_step(navi);
            sqlite3_reset(navi);
        }
    }
    // The statements are finalized before the commit and the close of the connection they belong
    // to.
    sqlite3_finalize(bid);
    sqlite3_finalize(navi);
    sqlite3_finalize(seller);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    Db::CloseMainDatabase();
    return true;
}


} // namespace BigDataFolder
