// The fill of the main won-auction list on a data folder kept by
// bench_startup --keep (or any data folder), phase by phase, so that a change
// shows which part of the fill it shortened:
//   engine  - the list's SELECT stepped in SQLite, every column read as text
//             (the floor of any read of these rows),
//   load    - the rows read as the list holds them (LoadBidRows),
//   order   - the rows put in the list's order (SortRows on column 0),
//   fill    - the whole fill of a shown frame, read to painted,
//   own     - the rows read on a fresh read connection of their own, as the
//             window reads them off its thread (by the clock).
// Times are the CPU time of the thread (other programs on the machine change
// them less than the clock), the least of the rounds; the ratios to "engine"
// are what count.
//   bench_fill_phases <data folder> [rounds] [login ID]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

#include "BenchTiming.h"
#include "core/BidListModel.h"
#include "core/Constants.h"
#include "storage/BidListQuery.h"
#include "storage/Database.h"
#include "ui/main/FrameBid.h"

namespace {

// CPU time of this thread, in the manner of QElapsedTimer.
class CpuTimer
{
public:
    void start() { m_start = now(); }
    qint64 nsecsElapsed() const { return now() - m_start; }

private:
    static qint64 now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    qint64 m_start = 0;
};

// The list's SELECT stepped in SQLite directly, every column read as text.
qint64 engineRead(const BidListQuery &query, int *rows)
{
    CpuTimer t;
    t.start();
    sqlite3 *db = *static_cast<sqlite3 *const *>(Db::MainConnection().driver()->handle().constData());
    sqlite3_stmt *s = nullptr;
    QString sql = query.sql;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr);
    for (const auto &b : query.bindings) {
        const int at = sqlite3_bind_parameter_index(s, b.first.toUtf8().constData());
        const QByteArray v = b.second.toString().toUtf8();
        sqlite3_bind_text(s, at, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    const int columns = sqlite3_column_count(s);
    qint64 bytes = 0;
    int n = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            sqlite3_column_text(s, c);
            bytes += sqlite3_column_bytes(s, c);
        }
        ++n;
    }
    sqlite3_finalize(s);
    *rows = n;
    return t.nsecsElapsed() + (bytes < 0 ? 1 : 0);
}

qint64 load(const BidListQuery &query, QVector<BidListRow> *rows)
{
    CpuTimer t;
    t.start();
    *rows = LoadBidRows(query, true);
    return t.nsecsElapsed();
}

qint64 order(QVector<BidListRow> rows)
{
    CpuTimer t;
    t.start();
    BidListModel::SortRows(rows, 0, false);
    return t.nsecsElapsed();
}

qint64 readOnOwnConnection(const BidListQuery &query)
{
    QElapsedTimer t;
    t.start();
    QVector<BidListRow> rows;
    Db::WithReadConnection([&](const QSqlDatabase &db) { rows = LoadBidRows(db, query, true); });
    return t.nsecsElapsed();
}

qint64 fill(TFrameBid &frame, int *rows)
{
    frame.ClearList();
    QCoreApplication::processEvents();
    CpuTimer t;
    t.start();
    frame.FillList();
    frame.repaint();
    QCoreApplication::processEvents();
    const qint64 ns = t.nsecsElapsed();
    *rows = frame.model()->rowCount();
    return ns;
}

// The least of the rounds: what the work costs when nothing else disturbs it.
double leastMs(const std::vector<qint64> &v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_fill_phases <data folder> [rounds] [login ID]\n");
        return 2;
    }
    QDir::setCurrent(QString::fromLocal8Bit(argv[1]));
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const QString login = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("heavy_buyer");
    Tessaly::InitConstants();
    QString error;
    if (!Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const BidListQuery query = BuildListQuery(login, QStringLiteral("0"), QString(), QString(), QString(),
                                              2, 2, 2, 2, 2);
    TFrameBid frame(nullptr, QStringLiteral("0"));
    frame.setLoginId(login);
    frame.setPriceWithSeparators(true);
    frame.resize(1200, 700);
    frame.show();
    QCoreApplication::processEvents();

    std::vector<qint64> engineTimes, loadTimes, orderTimes, fillTimes, ownTimes;
    int engineRows = 0, fillRows = 0;
    QVector<BidListRow> rows;
    for (int round = 0; round <= rounds; ++round) {
        const qint64 e = engineRead(query, &engineRows);
        const qint64 l = load(query, &rows);
        const qint64 o = order(std::move(rows));
        rows = QVector<BidListRow>();
        const qint64 f = fill(frame, &fillRows);
        const qint64 own = readOnOwnConnection(query);
        if (round == 0)
            continue;   // warm-up
        ownTimes.push_back(own);
        engineTimes.push_back(e);
        loadTimes.push_back(l);
        orderTimes.push_back(o);
        fillTimes.push_back(f);
    }
    const double engine = leastMs(engineTimes);
    QTextStream out(stdout);
    out << "rows: " << engineRows << " (list " << fillRows << ")\n";
    auto line = [&](const char *name, double ms) {
        out << qSetFieldWidth(8) << name << qSetFieldWidth(0) << ": " << QString::number(ms, 'f', 1) << " ms ("
            << QString::number(engine > 0 ? ms / engine : 0, 'f', 2) << "x engine)\n";
    };
    line("engine", engine);
    line("load", leastMs(loadTimes));
    line("order", leastMs(orderTimes));
    line("fill", leastMs(fillTimes));
    line("own", leastMs(ownTimes));
    out << "peak memory (VmHWM): " << BenchTiming::peakMemory() << "\n";
    frame.hide();
    Db::CloseMainDatabase();
    return engineRows == fillRows ? 0 : 1;
}
