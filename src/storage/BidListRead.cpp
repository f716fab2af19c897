/*
 * Runs won-auction list reads away from the window's thread and prepares their results. After
 * loading, ReadBidList maps each icon path to an image index, sorts the rows by the requested
 * column and queues, in that order, the auction IDs whose end time is empty. Reads run on a
 * two-thread pool, either through a read connection to the open database or, at startup, through
 * SQLite directly on the data file. One process-wide StartupRead carries the startup read from
 * BeginStartupListRead, through a single TakeStartupListRead by the window, to EndStartupListRead,
 * which raises the stop flag and waits. StoredBidListView reads and writes the list's search and
 * order keys.
 */
#include "storage/BidListRead.h"

#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "core/Constants.h"
#include "storage/Database.h"
#include "storage/IniFile.h"
#include "storage/MainWindowSettings.h"
#include "storage/ReadStatement.h"

#include <QFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <memory>

#include <sqlite3.h>

namespace {

const QString kMain = QString::fromLatin1(Tessaly::SectionMain);

// The order matches flagFilters and the flag arguments of BuildListQuery: first, payment, receipt,
// evaluation, end.
const char *const kFlagKeys[5] = {"SearchFirstMail", "SearchPaymentMail", "SearchSendingMail", "SearchEvaluationFlg",
                                  "SearchEndFlg"};

// The threads lists are read on: one serves the list shown (a newer read
// replaces an older one), the other a read ahead that may not be taken over.
QThreadPool *listPool()
{
    // The pool is created on first use and lives for the whole process.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return pool;
}

void noteMissingEndTimes(BidListRead &read)
{
    // The queue is rebuilt from scratch, so it follows the current row order; it is refilled after
    // every sort.
    read.missingEndTimes.clear();
    for (const BidListRow &r : read.rows)
        if (r.sub[BidColumn::EndTime].isEmpty())
            read.missingEndTimes.enqueue(r.sub[BidColumn::Aid]);
}

} // namespace

void ReleaseBidRows(QVector<BidListRow> rows)
{
    // Under 1000 rows the vector is freed on return. Larger vectors are moved into a pool task
    // that replaces them with an empty vector, so they are destroyed on a list thread.
    if (rows.size() < 1000)
        return;   // freed here at once
    QThreadPool *pool = listPool();
    pool->start([rows = std::move(rows)]() mutable { rows = QVector<BidListRow>(); });
}

bool BidListReadInput::sameRows(const BidListReadInput &o) const
{
    // An empty SQL never counts as the same, not even against another empty one. Icons and order
    // are left out because ArrangeBidList can adjust them.
    return !query.sql.isEmpty() && query.sql == o.query.sql && query.bindings == o.query.bindings
        && query.tabId == o.query.tabId && priceWithSeparators == o.priceWithSeparators;
}

BidListRead ReadBidList(const std::function<QVector<BidListRow>()> &load, const BidListReadInput &in)
{
    BidListRead read;
    try {
        // Any std::exception from load ends the read with its message and no rows.
        read.rows = load();
    } catch (const std::exception &e) {
        read.error = QString::fromUtf8(e.what());
        return read;
    }
    for (BidListRow &r : read.rows)
        r.icon = in.icons.value(r.iconPath, -1);
    BidListModel::SortRows(read.rows, in.sortColumn, in.sortDescending);
    noteMissingEndTimes(read);
    return read;
}

QFuture<BidListRead> StartBidListRead(const BidListReadInput &in)
{
    // The input is captured by value, so the caller may change its own copy meanwhile. A failure
    // while getting the read connection also ends up in error.
    return QtConcurrent::run(listPool(), [in] {
        BidListRead read;
        try {
            Db::WithReadConnection([&](const QSqlDatabase &db) {
                read = ReadBidList([&] { return LoadBidRows(db, in.query, in.priceWithSeparators); }, in);
            });
        } catch (const std::exception &e) {
            read.error = QString::fromUtf8(e.what());
        }
        return read;
    });
}

// Only the steps whose inputs differ are redone. The missing end times follow a re-sort only,
// since new icons keep the order.
void ArrangeBidList(BidListRead &read, const BidListReadInput &made, const BidListReadInput &in)
{
    if (made.icons != in.icons)
        for (BidListRow &r : read.rows)
            r.icon = in.icons.value(r.iconPath, -1);
    if (made.sortColumn != in.sortColumn || made.sortDescending != in.sortDescending) {
        BidListModel::SortRows(read.rows, in.sortColumn, in.sortDescending);
        noteMissingEndTimes(read);
    }
}

BidListReadInput StartupListInput(const IniFile &ini)
{
    BidListReadInput in;
    const QString login = ini.ReadString(kMain, QStringLiteral("LoginId"), QString());
    // With no login, the input keeps its empty SQL, which the readers treat as nothing to read.
    if (login.isEmpty())
        return in;
    const StoredBidListView view = StoredBidListView::Read(ini);
    const int *f = view.flagFilters;
    in.query = BuildListQuery(login, QStringLiteral("0"), view.seller, view.auctionId, view.title, f[0], f[1], f[2],
                              f[3], f[4]);
    in.sortColumn = view.sortColumn;
    in.sortDescending = view.sortDescending;
    MainWindowSettings settings;
    settings.ReadSettingKeys(ini, false);
    in.priceWithSeparators = settings.BidDPriceComma;
    return in;
}

QFuture<BidListRead> StartEarlyBidListRead(const QString &path, const BidListReadInput &in,
                                           std::shared_ptr<std::atomic_bool> stop)
{
    return QtConcurrent::run(listPool(), [path, in, stop] {
        BidListRead read;
        if (in.query.sql.isEmpty()) {
            read.error = QStringLiteral("no list to read");
            return read;
        }
        // SQLite alone (the Qt layer wants the application object, which may
        // not exist yet); read-only, so a missing file is not created.
        sqlite3 *db = nullptr;
        // The file name is passed in the file system's encoding. A failed open can still return a
        // handle, so it is closed, and sqlite3_close accepts null.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            read.error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_close(db);
            return read;
        }
        // Waits up to 5 seconds while another connection holds a lock.
        sqlite3_busy_timeout(db, 5000);
        // A stop asked for (the program ends before its window) ends the read
        // within a few thousand steps of the engine.
        if (stop)
            sqlite3_progress_handler(
                db, 4096, [](void *flag) { return static_cast<std::atomic_bool *>(flag)->load() ? 1 : 0; },
                stop.get());
        // The layout check and the rows come from one snapshot.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        try {
            ReadStatement version(db, QStringLiteral("PRAGMA user_version"));
            if (!version.next() || version.integer(0) != Db::CurrentLayoutVersion())
                read.error = QStringLiteral("the file's layout is not the current one");
        } catch (const std::exception &e) {
            read.error = QString::fromUtf8(e.what());
        }
        // The rows are read only when the layout check passed, and ReadBidList's result replaces
        // the whole read.
        if (read.error.isEmpty())
            read = ReadBidList([&] { return LoadBidRows(db, in.query, in.priceWithSeparators); }, in);
        // Ends the read-only transaction opened with BEGIN.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return read;
    });
}

namespace {

// begun is true from Begin until Take; stop and read are kept after Take so End can still stop and
// await the read.
struct StartupRead
{
    bool begun = false;
    BidListReadInput input;
    QFuture<BidListRead> read;
    std::shared_ptr<std::atomic_bool> stop;
};

StartupRead &startupRead()
{
    static StartupRead read;
    return read;
}

} // namespace

void BeginStartupListRead(const QString &databasePath)
{
    StartupRead &s = startupRead();
    s = StartupRead();
    s.begun = true;
    s.input = StartupListInput(IniFile());
    s.stop = std::make_shared<std::atomic_bool>(false);
    // With no login, no read starts: Take still succeeds, but hands over empty SQL and a future
    // that was never started.
    if (!s.input.query.sql.isEmpty())
        s.read = StartEarlyBidListRead(databasePath, s.input, s.stop);
}

void EndStartupListRead()
{
    StartupRead &s = startupRead();
    if (s.stop)
        s.stop->store(true);
    s.read.waitForFinished();
    s = StartupRead();
}

bool TakeStartupListRead(BidListReadInput *input, QFuture<BidListRead> *read)
{
    // A second call returns false, because begun is cleared after the first.
    StartupRead &s = startupRead();
    if (!s.begun)
        return false;
    *input = s.input;
    *read = s.read;
    // The read stays known here, so that the program's end can still stop it.
    s.begun = false;
    s.input = BidListReadInput();
    return true;
}

StoredBidListView StoredBidListView::Read(const IniFile &ini)
{
    StoredBidListView v;
    v.auctionId = ini.ReadString(kMain, QStringLiteral("SearchBidAuctionId"), QString());
    v.title = ini.ReadString(kMain, QStringLiteral("SearchBidTitle"), QString());
    v.seller = ini.ReadString(kMain, QStringLiteral("SearchBidName"), QString());
    for (int g = 0; g < 5; ++g) {
        const int filter = ini.ReadInteger(kMain, QString::fromLatin1(kFlagKeys[g]), 2);
        // Values outside 0 to 2 fall back to 2; for example, 7 becomes 2.
        v.flagFilters[g] = filter >= 0 && filter <= 2 ? filter : 2;
    }
    // The sort column is clamped to a valid column, so -3 becomes 0. Any non-zero SortTypeBid
    // means descending.
    v.sortColumn = std::clamp(ini.ReadInteger(kMain, QStringLiteral("SortColumnBid"), 0), 0,
                              BidListModel::ColumnCount - 1);
    v.sortDescending = ini.ReadInteger(kMain, QStringLiteral("SortTypeBid"), 0) != 0;
    return v;
}

void StoredBidListView::Write(IniFile &ini) const
{
    // Writes the same keys that Read reads back.
    ini.WriteInteger(kMain, QStringLiteral("SortColumnBid"), sortColumn);
    ini.WriteInteger(kMain, QStringLiteral("SortTypeBid"), sortDescending ? 1 : 0);
    ini.WriteString(kMain, QStringLiteral("SearchBidAuctionId"), auctionId);
    ini.WriteString(kMain, QStringLiteral("SearchBidTitle"), title);
    ini.WriteString(kMain, QStringLiteral("SearchBidName"), seller);
    for (int g = 0; g < 5; ++g)
        ini.WriteInteger(kMain, QString::fromLatin1(kFlagKeys[g]), flagFilters[g]);
}
