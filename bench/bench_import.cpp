// The import of an old Jet database against a plain SQLite bulk insert of the
// same rows, side by side in one run.
//
//   build/bench/bench_import [deals] [messages per deal]     (100000 10)
//
// A Jet 4 file of `deals` won auctions and deals × messages-per-deal navi
// messages is made by the tests' Jet writer. Then, each into a new
// Tessaly.db:
//   plain   the same rows, already in memory, inserted with prepared
//           statements in one transaction (the program's layout, its indexes,
//           message counts and text index included);
//   import  the file read through the reader process and merged, as the
//           window does it (read, preview, merge), timed as a whole and by
//           part.
// The goal: import ≤ 2 × plain. A bare insert (tables without indexes,
// counts or text index) is shown for comparison.
#include "JetWriter.h"

#include "core/Constants.h"
#include "jobs/JetFile.h"
#include "jobs/MdbMerge.h"
#include "storage/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

// One login owns every deal, sends every even-numbered message, and is the single T_LoginId row.
const QString Login = QStringLiteral("bench_buyer");

// The number is offset so every ID has nine digits. For example, n = 5 gives "b100000005".
QString aid(qint64 n) { return QStringLiteral("b%1").arg(100000000 + n); }

// Builds one T_BidData row in the writer's column order. Sellers cycle over 997 names, prices run
// from 500 to 30,499, one boolean is true for every 13th deal, and odd deals get ●.
JetWriter::Row deal(qint64 n)
{
    return {aid(n), QStringLiteral("落札品 %1 ①セット～㈱").arg(n), QStringLiteral("seller_%1").arg(n % 997),
            QString::number(500 + n % 30000), QVariant(), QStringLiteral("2023年%1月%2日 21時05分").arg(1 + n % 12).arg(1 + n % 28),
            QStringLiteral("https://page.example/jp/auction/") + aid(n), int(n + 1), true, n % 13 == 0, Login,
            QStringLiteral("0"), n % 2 ? QVariant(QStringLiteral("●")) : QVariant(), QVariant(), QVariant(), QVariant(),
            QVariant(), QStringLiteral("ナビ"), QVariant(), QVariant(), QVariant()};
}

// Message i belongs to deal i / perDeal and is numbered from 1 within it. With perDeal = 10, i =
// 23 gives deal 2, number 4. That number is even, so Login sends it with folder "001" and the
// payment text, because 4 % 3 = 1.
JetWriter::Row message(qint64 i, int perDeal)
{
    const qint64 n = i / perDeal;
    const int m = int(i % perDeal) + 1;
    const bool received = m % 2 == 1;
    QString text = QStringLiteral("お世話になっております。お取引番号 %1 の件です。\r\n").arg(n);
    text += m % 3 ? QStringLiteral("入金を確認いたしました。発送まで今しばらくお待ちください～") : QStringLiteral("①本日発送しました。㈱テスト運輸 追跡番号 %1").arg(i);
    return {aid(n), received ? QStringLiteral("seller_%1").arg(n % 997) : Login, m, QStringLiteral("支払いが完了しました"), text,
            QStringLiteral("2023/%1/%2 10:%3").arg(1 + n % 12).arg(1 + n % 28).arg(m % 60), received, received, true,
            received ? QStringLiteral("000") : QStringLiteral("001"), Login, QStringLiteral("seller_%1").arg(n % 997)};
}

// Each folder gets its own new database: the folder is created, made the working directory, and
// then the main database is opened there.
bool openIn(const QString &folder)
{
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    Tessaly::InitConstants();
    QString error;
    if (!Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    return true;
}

// The rows as SQLite takes them: UTF-8 texts, NULL as an empty list entry.
struct Prepared
{
    QVector<QByteArray> columns;
    // A null QByteArray stands for SQL NULL. insertAll checks isNull, not isEmpty.
    QVector<QVector<QByteArray>> rows;
};

// All rows are built and converted before any timing starts, so the plain insert measures SQLite
// alone. Booleans become "1" or "0" and every other value becomes UTF-8 text.
Prepared prepare(const QVector<JetWriter::Column> &columns, qint64 count, const std::function<JetWriter::Row(qint64)> &make)
{
    Prepared p;
    for (const JetWriter::Column &c : columns)
        p.columns << c.name.toUtf8();
    p.rows.reserve(int(count));
    for (qint64 i = 0; i < count; ++i) {
        const JetWriter::Row r = make(i);
        QVector<QByteArray> values;
        values.reserve(r.size());
        for (int c = 0; c < r.size(); ++c) {
            if (r[c].isNull())
                values << QByteArray();
            else if (columns[c].type == JetWriter::Type::Bool)
                values << (r[c].toBool() ? QByteArray("1") : QByteArray("0"));
            else
                values << r[c].toString().toUtf8();
        }
        p.rows << values;
    }
    return p;
}

// One transaction of prepared inserts; integers bound as integers.
qint64 insertAll(sqlite3 *db, const QByteArray &table, const Prepared &p, const QVector<JetWriter::Column> &columns)
{
    QElapsedTimer t;
    t.start();
    QByteArray sql = "INSERT INTO " + table + " (";
    for (int c = 0; c < p.columns.size(); ++c)
        sql += (c ? ",\"" : "\"") + p.columns[c] + '"';
    // "?," is repeated once per column and the last comma is dropped. For example, three columns
    // give "?,?,?".
    sql += ") VALUES (" + QByteArray("?,").repeated(p.columns.size()).chopped(1) + ')';
    sqlite3_stmt *s = nullptr;
    // If the statement fails to prepare, the error is printed and -1 is returned without inserting
    // anything.
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return -1;
    }
    for (const QVector<QByteArray> &r : p.rows) {
        for (int c = 0; c < r.size(); ++c) {
            const JetWriter::Type type = columns[c].type;
            // Text and Memo values are bound as text with SQLITE_STATIC, because p outlives each
            // step. Any other type, Bool's "1"/"0" included, is bound through toLongLong.
            if (r[c].isNull())
                sqlite3_bind_null(s, c + 1);
            else if (type == JetWriter::Type::Text || type == JetWriter::Type::Memo)
                sqlite3_bind_text(s, c + 1, r[c].constData(), int(r[c].size()), SQLITE_STATIC);
            else
                sqlite3_bind_int64(s, c + 1, r[c].toLongLong());
        }
        sqlite3_step(s);
        // reset keeps the statement prepared for the next row, and every column is bound again
        // before the next step.
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    return t.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("TESSALY_JETREAD", QByteArray(TESSALY_JETREAD_EXE));
    // Without arguments the run has 100,000 deals with 10 messages each, which is 1,000,000
    // messages.
    const qint64 deals = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100000;
    const int perDeal = argc > 2 ? QByteArray(argv[2]).toInt() : 10;
    const qint64 messages = deals * perDeal;
    QTemporaryDir dir;

    // The old file.
    QVector<JetWriter::Table> tables = JetWriter::EmptyLayout();
    // T_BidData and T_Navi are produced row by row through callbacks up to their counts. T_LoginId
    // gets one literal row, and every other table stays empty.
    for (JetWriter::Table &t : tables) {
        if (t.name == QLatin1String("T_BidData")) {
            t.producedRows = deals;
            t.produce = [](qint64 i, JetWriter::Row *r) { *r = deal(i); };
        } else if (t.name == QLatin1String("T_Navi")) {
            t.producedRows = messages;
            t.produce = [perDeal](qint64 i, JetWriter::Row *r) { *r = message(i, perDeal); };
        } else if (t.name == QLatin1String("T_LoginId")) {
            t.rows = {{Login, QStringLiteral("bench-password"), true}};
        }
    }
    const QString file = dir.filePath(QStringLiteral("Tessaly.mdb"));
    QElapsedTimer clock;
    clock.start();
    QString error;
    if (!JetWriter::Write(file, tables, {}, nullptr, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("Jet file: %lld deals, %lld messages, %.0f MB, written in %.1f s\n", deals, messages,
                QFileInfo(file).size() / 1e6, clock.elapsed() / 1000.0);

    const QVector<JetWriter::Column> dealColumns = JetWriter::LayoutColumns(QStringLiteral("T_BidData"));
    const QVector<JetWriter::Column> naviColumns = JetWriter::LayoutColumns(QStringLiteral("T_Navi"));
    // Both row sets are prepared before the plain database is opened, and they are kept in memory
    // for the plain and the bare insert.
    const Prepared dealRows = prepare(dealColumns, deals, deal);
    const Prepared naviRows = prepare(naviColumns, messages, [perDeal](qint64 i) { return message(i, perDeal); });

    // Plain: the same rows into the program's layout, one transaction.
    if (!openIn(dir.filePath(QStringLiteral("plain"))))
        return 1;
    // The plain insert uses the raw SQLite handle of the main connection. BEGIN and COMMIT put
    // both tables in one transaction, and that transaction is what the clock times.
    sqlite3 *db = Db::SqliteHandle(Db::MainConnection());
    clock.restart();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    insertAll(db, "T_BidData", dealRows, dealColumns);
    insertAll(db, "T_Navi", naviRows, naviColumns);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const qint64 plainMs = clock.elapsed();
    // The plain database is closed before openIn opens the import database in another folder.
    Db::CloseMainDatabase();

    // Bare: tables without indexes, counts or text index (for comparison).
    qint64 bareMs = 0;
    {
        QDir().mkpath(dir.filePath(QStringLiteral("bare")));
        sqlite3 *bare = nullptr;
        // The bare database lives in its own folder with WAL journaling. Its tables have untyped
        // columns and no indexes.
        sqlite3_open(dir.filePath(QStringLiteral("bare/bare.db")).toUtf8().constData(), &bare);
        sqlite3_exec(bare, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        // Each pair names a table and points at its prepared rows, so both tables are created the
        // same way.
        for (const auto &t : {std::make_pair(QByteArray("T_BidData"), &dealRows), std::make_pair(QByteArray("T_Navi"), &naviRows)}) {
            QByteArray create = "CREATE TABLE " + t.first + " (";
            for (int c = 0; c < t.second->columns.size(); ++c)
                create += (c ? ",\"" : "\"") + t.second->columns[c] + '"';
            sqlite3_exec(bare, (create + ')').constData(), nullptr, nullptr, nullptr);
        }
        clock.restart();
        sqlite3_exec(bare, "BEGIN", nullptr, nullptr, nullptr);
        insertAll(bare, "T_BidData", dealRows, dealColumns);
        insertAll(bare, "T_Navi", naviRows, naviColumns);
        sqlite3_exec(bare, "COMMIT", nullptr, nullptr, nullptr);
        bareMs = clock.elapsed();
        sqlite3_close(bare);
    }

    // The import, as the window runs it.
    if (!openIn(dir.filePath(QStringLiteral("import"))))
        return 1;
    clock.restart();
    // Read, preview and merge are each timed alone, and the import time is their sum, as the
    // window runs all three.
    const JetFile::ReadResult read = JetFile::Read(file);
    const qint64 readMs = clock.elapsed();
    if (!read.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(read.message));
        return 1;
    }
    clock.restart();
    const MdbMerge::Result preview = MdbMerge::Preview(read.contents, Tessaly::DatabaseFilePath());
    const qint64 previewMs = clock.elapsed();
    clock.restart();
    const MdbMerge::Result merged = MdbMerge::Merge(read.contents, Tessaly::DatabaseFilePath());
    const qint64 mergeMs = clock.elapsed();
    // A failed preview or merge prints both messages joined and stops before any figures are
    // printed.
    if (!preview.ok || !merged.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(merged.message + preview.message));
        return 1;
    }
    const qint64 importMs = readMs + previewMs + mergeMs;
    std::printf("plain insert, program's layout:  %8.1f s\n", plainMs / 1000.0);
    std::printf("bare insert (no index):          %8.1f s\n", bareMs / 1000.0);
    std::printf("import: read %.1f s + preview %.1f s + merge %.1f s = %.1f s\n", readMs / 1000.0, previewMs / 1000.0,
                mergeMs / 1000.0, importMs / 1000.0);
    // qMax guards the division when a step took under 1 ms. For example, plain at 40 s and import
    // at 75 s give 1.88, which is met.
    std::printf("import / plain = %.2f (goal <= 2.00): %s\n", double(importMs) / double(qMax<qint64>(plainMs, 1)),
                importMs <= 2 * plainMs ? "met" : "NOT met");
    std::printf("import / bare  = %.2f\n", double(importMs) / double(qMax<qint64>(bareMs, 1)));
    Db::CloseMainDatabase();
    return 0;
}
