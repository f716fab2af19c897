/*
 * Takes, checks, prunes and restores copies of the live SQLite database and setting.ini, each copy
 * in a folder named by its time and kind. Write() copies the database through SQLite's online
 * backup into a ".partial" folder and renames it to ".unchecked". Settle() syncs that folder, runs
 * an integrity check, writes backup.json, renames it to its final name and prunes older copies by
 * KeepRule(). Take() chains the two, WriteWithin() runs Write() on a detached thread under a
 * deadline, and SettlePending() finishes copies left unchecked. A restore is staged whole in a
 * folder beside the data by PrepareRestore(), swapped in by CompleteRestore(), and reported
 * through notices kept in the ini file.
 */
#include "storage/Backup.h"

#include "core/Constants.h"
#include "storage/Database.h"
#include "storage/FileWrite.h"
#include "storage/IniFile.h"
#include "storage/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QThread>
#include <QUrl>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <cerrno>
#include <cstring>
#include <exception>
#include <map>

namespace Backup {
namespace {

// The file names inside a copy folder, and the folder suffixes that mark a copy still being
// written (kPartial) or written but not yet checked (kUnchecked).
const char *const kDatabaseName = "Tessaly.db";
const char *const kSettingsName = "setting.ini";
const char *const kNoteName = "backup.json";
const char *const kPartial = ".partial";
const char *const kUnchecked = ".unchecked";
// The restore stage is a folder inside the data folder. Its presence alone is what
// RestorePending() reports.
const char *const kRestoreStage = "Tessaly-restore";

// Maps a Kind to the word used in folder names and to its caption. The words must match the
// alternatives in ParseCopyName's pattern, or List() would skip copies of that kind.
struct KindName
{
    Kind kind;
    const char *name;
    const char *caption;
};
const KindName kKinds[] = {
    {Kind::Automatic, "auto", "自動"},
    {Kind::Manual, "manual", "手動"},
    {Kind::BeforeRestore, "restore", "復元前"},
    {Kind::BeforeImport, "import", "インポート前"},
};

// Gives an empty string for a kind not in the table.
QString kindName(Kind kind)
{
    for (const KindName &k : kKinds)
        if (k.kind == kind)
            return QString::fromLatin1(k.name);
    return QString();
}

QString join(const QString &folder, const char *name)
{
    return QDir(folder).filePath(QString::fromLatin1(name));
}

// Turns a path into an absolute path with native separators, for use in messages.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Set by RequestRestart() and read by RestartRequested(). It is atomic, so any thread may set it.
std::atomic_bool g_restart{false};

// ---- reading a database file -------------------------------------------------------

// What a look at a copy's database found.
struct DatabaseLook
{
    QString problem;  // empty when it is a whole Tessaly database this version opens
    // Both counts stay -1 unless every check before them passed.
    qint64 deals = -1;
    qint64 messages = -1;
};

// SQLite's progress handler interrupts the running statement when this returns nonzero, so setting
// the flag stops a long integrity check.
int stopRequested(void *flag)
{
    return static_cast<const std::atomic_bool *>(flag)->load() ? 1 : 0;
}

// One row of one column of `sql`, as text; false with the engine's words.
bool firstValue(sqlite3 *db, const char *sql, QString *value, QString *error)
{
    // Only SQLITE_ROW counts as success, and the value is taken from column 0 of the first row.
    // When prepare fails, stmt stays null, which sqlite3_finalize accepts.
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    const bool ok = rc == SQLITE_ROW;
    if (ok)
        *value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    else
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return ok;
}

// Reads a database file without changing anything beside it (no journal,
// no lock files): the mark and layout, PRAGMA integrity_check, the counts.
DatabaseLook lookAt(const QString &path, const std::atomic_bool *stop)
{
    DatabaseLook look;
    // A missing or zero-byte file is refused here, since SQLite would open an empty file as an
    // empty database.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0) {
        look.problem = QStringLiteral("データベースのファイルがありません");
        return look;
    }
    // The path is made into a fully encoded file URI, so spaces and non-ASCII characters survive.
    // immutable=1 makes SQLite take no locks and read no journal or WAL, so nothing is created
    // beside the file.
    QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    uri += QStringLiteral("?immutable=1");
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(uri.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even when it fails, and that handle must still be
        // closed. The handle is null only when memory ran out.
        look.problem = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return look;
    }
    // Every 4096 virtual machine steps, the stop flag is consulted.
    if (stop)
        sqlite3_progress_handler(db, 4096, &stopRequested, const_cast<std::atomic_bool *>(stop));
    QString value, error;
    // The checks run in order and stop at the first problem: the application id must be Tessaly's,
    // then the layout number must lie between 1 and CurrentLayoutVersion(). A user_version of 0
    // gives the no-layout-number message, and one above the current version names that version.
    if (!firstValue(db, "PRAGMA application_id", &value, &error)) {
        look.problem = error;
    } else if (value.toInt() != Db::ApplicationId()) {
        look.problem = QStringLiteral("Tessalyのデータベースではありません");
    } else if (!firstValue(db, "PRAGMA user_version", &value, &error)) {
        look.problem = error;
    } else if (value.toInt() < 1 || value.toInt() > Db::CurrentLayoutVersion()) {
        look.problem = value.toInt() < 1 ? QStringLiteral("データ形式の番号がありません")
                                         : QStringLiteral("このTessalyより新しいバージョンのデータです（データ形式 %1）")
                                               .arg(value.toInt());
    } else {
        // Every finding, a few at most, in the engine's words.
        sqlite3_stmt *stmt = nullptr;
        QStringList findings;
        // The argument caps the report at five error rows. A whole database answers with exactly
        // one row, "ok".
        int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(5)", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                findings << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        }
        // A step that ends in something other than SQLITE_DONE, such as an interrupt from the stop
        // flag, adds the engine's error to the findings.
        if (rc != SQLITE_DONE)
            findings << QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        // Any result other than the single "ok" row is a problem, with the findings joined by ";
        // ". Only then are the deals (T_BidData) and messages (T_Navi) counted; the comma
        // expression stores the deals before the second query runs.
        if (findings != QStringList{QStringLiteral("ok")})
            look.problem = findings.join(QStringLiteral("; "));
        else if (!firstValue(db, "SELECT COUNT(*) FROM T_BidData", &value, &error))
            look.problem = error;
        else if ((look.deals = value.toLongLong()), !firstValue(db, "SELECT COUNT(*) FROM T_Navi", &value, &error))
            look.problem = error;
        else
            look.messages = value.toLongLong();
    }
    // A stop overrides whatever was found, since an interrupted statement looks like an error.
    if (stop && stop->load())
        look.problem = QStringLiteral("中止しました");
    sqlite3_close(db);
    return look;
}

// ---- words ------------------------------------------------------------------------

const QString kOlderKept = QStringLiteral("以前のバックアップはそのまま残しています。");

// Why a copy could not be written to `where`, from SQLite's result code or
// the system's error.
QString writeFailureWords(int sqliteCode, const FileWrite::Failure &failure, const QString &where)
{
    // Extended result codes keep the primary code in the low byte. For example, SQLITE_IOERR_WRITE
    // is 778, and 778 & 0xFF is 10, which is SQLITE_IOERR.
    const int primary = sqliteCode & 0xFF;
    // The branches are tried in order: a full disk, then an I/O error, then a refused write, then
    // the generic message. Callers pass SQLITE_OK when only the system error applies.
    // SQLITE_CANTOPEN still reaches the full-disk branch first when the system error says there is
    // no space.
    if (primary == SQLITE_FULL || failure.noSpace())
        return QStringLiteral("ディスクの空きが足りないため、バックアップを作れませんでした（保存先「%1」）。%2"
                              "ディスクに空きを作ってから、もう一度バックアップしてください。")
            .arg(shown(where), kOlderKept);
    if (primary == SQLITE_IOERR || failure.code == EIO)
        return QStringLiteral("バックアップの書き込みに失敗しました（保存先「%1」、%2）。"
                              "ディスクの空きが足りないか、ディスクに問題があります。%3")
            .arg(shown(where), failure.text, kOlderKept);
    if (primary == SQLITE_CANTOPEN || primary == SQLITE_PERM || primary == SQLITE_READONLY || failure.code == EACCES
        || failure.code == EROFS || failure.code == EPERM)
        return QStringLiteral("バックアップの保存先「%1」に書き込めません（%2）。"
                              "保存先に書き込みできるか確かめてください。%3")
            .arg(shown(where), failure.text, kOlderKept);
    return QStringLiteral("バックアップを作れませんでした（保存先「%1」、%2）。%3")
        .arg(shown(where), failure.text, kOlderKept);
}

QString stoppedWords()
{
    return QStringLiteral("バックアップを途中でやめました。") + kOlderKept;
}

// ---- the copy ---------------------------------------------------------------------

bool stopped(const std::atomic_bool *stop)
{
    return stop && stop->load();
}

// A free name in `folder` for a copy taken at `taken`.
QString freeName(const QString &folder, const QDateTime &taken, Kind kind)
{
    // Tries the base name, then base-2, base-3 and so on. A name counts as taken when it exists as
    // a finished copy, a partial copy or an unchecked copy, so a copy in any state is never
    // overwritten.
    const QString base = CopyName(taken, kind);
    QString name = base;
    for (int n = 2; QFileInfo::exists(QDir(folder).filePath(name))
                    || QFileInfo::exists(QDir(folder).filePath(name + QLatin1String(kPartial)))
                    || QFileInfo::exists(QDir(folder).filePath(name + QLatin1String(kUnchecked)));
         ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

// How copying the live database went.
struct CopyOutcome
{
    bool ok = false;
    bool stopped = false;
    bool sourceFailed = false;  // the live database could not be read
    int code = SQLITE_OK;       // SQLite's result code of the failure
    int systemError = 0;        // the system's error number behind it
    QString detail;             // the engine's words
};

// Copies the live database into `target` through the online backup, inside
// one read transaction of a connection of this thread.
CopyOutcome copyDatabase(const TakeInput &in, const QString &target)
{
    CopyOutcome out;
    // An exception from the connection helper is reported as a failure to read the source, with
    // its text as the detail.
    try {
        Db::WithReadConnection(
            [&](const QSqlDatabase &connection) {
                sqlite3 *source = Db::SqliteHandle(connection);
                QString ignored;
                // The read transaction holds one moment of the data for the
                // whole copy: what other connections commit meanwhile is not
                // in it, and the copy never starts over.
                // The pages are read through the file's mapping: no copy
                // through a read call per page.
                if (source)
                    sqlite3_exec(source, "PRAGMA mmap_size=1099511627776", nullptr, nullptr, nullptr);
                // BEGIN is deferred and takes no snapshot by itself. The read of sqlite_schema
                // starts the read transaction, so the snapshot the copy relies on is fixed here.
                if (!source || sqlite3_exec(source, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK
                    || !firstValue(source, "SELECT COUNT(*) FROM sqlite_schema", &ignored, &out.detail)) {
                    out.sourceFailed = true;
                    // The detail from firstValue is replaced by the connection's current error,
                    // which also covers a failed BEGIN.
                    out.detail = source ? QString::fromUtf8(sqlite3_errmsg(source)) : QStringLiteral("no connection");
                    if (source)
                        sqlite3_exec(source, "ROLLBACK", nullptr, nullptr, nullptr);
                    return;
                }
                sqlite3 *dest = nullptr;
                int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &dest,
                                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
                // The copy is a new file of its own, synced and checked once
                // it is whole: it needs no journal.
                if (rc == SQLITE_OK)
                    rc = sqlite3_exec(dest, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
                sqlite3_backup *backup = rc == SQLITE_OK ? sqlite3_backup_init(dest, "main", source, "main") : nullptr;
                if (rc == SQLITE_OK && !backup)
                    rc = sqlite3_errcode(dest);
                // SQLITE_BUSY and SQLITE_LOCKED are retried 499 times with a 20 ms sleep, about 10
                // s in all. The 500th such answer falls through to the break below as a failure.
                int busyRounds = 0;
                while (backup) {
                    if (stopped(in.stop)) {
                        out.stopped = true;
                        break;
                    }
                    // At least one page is copied per step, even when pagesPerStep is zero or
                    // negative. The stop flag and the caller's hook run between steps.
                    rc = sqlite3_backup_step(backup, std::max(1, in.pagesPerStep));
                    if (rc == SQLITE_DONE)
                        break;
                    if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++busyRounds < 500) {
                        QThread::msleep(20);
                        continue;
                    }
                    if (rc != SQLITE_OK)
                        break;
                    if (in.betweenSteps)
                        in.betweenSteps();
                }
                if (backup) {
                    // finish releases the backup object. Its error only replaces a result that was
                    // otherwise SQLITE_DONE, so an earlier error code is kept.
                    const int finished = sqlite3_backup_finish(backup);
                    if (rc == SQLITE_DONE && finished != SQLITE_OK)
                        rc = finished;
                }
                out.ok = rc == SQLITE_DONE && !out.stopped;
                if (!out.ok && !out.stopped) {
                    out.code = rc;
                    out.systemError = dest ? sqlite3_system_errno(dest) : 0;
                    // The destination's own message is preferred, with the generic text for the
                    // code when the destination has none.
                    out.detail = QString::fromUtf8(dest && sqlite3_errcode(dest) != SQLITE_OK ? sqlite3_errmsg(dest)
                                                                                               : sqlite3_errstr(rc));
                }
                // Closing the destination can fail. A close failure turns a success into
                // SQLITE_IOERR so that the copy is not trusted.
                if (sqlite3_close(dest) != SQLITE_OK && out.ok) {
                    out.ok = false;
                    out.code = SQLITE_IOERR;
                    out.detail = QString::fromUtf8(sqlite3_errstr(SQLITE_IOERR));
                }
                // Nothing was written on the source, so COMMIT only ends the read transaction and
                // releases the snapshot.
                sqlite3_exec(source, "COMMIT", nullptr, nullptr, nullptr);
            },
            in.databasePath);
    } catch (const std::exception &e) {
        out.ok = false;
        out.sourceFailed = true;
        out.detail = QString::fromUtf8(e.what());
    }
    return out;
}

bool syncFile(const QString &path, FileWrite::Failure *failure)
{
    QFile f(path);
    // A file that cannot be opened is reported as EIO, so writeFailureWords() gives the I/O
    // message.
    if (!f.open(QIODevice::ReadWrite)) {
        failure->code = EIO;
        failure->text = f.errorString();
        return false;
    }
    if (::fsync(f.handle()) != 0) {
        failure->code = errno;
        failure->text = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

// List() reads deals and messages back from this note and uses -1 when a field is missing.
QByteArray noteOf(const Copy &copy)
{
    QJsonObject o;
    o.insert(QStringLiteral("taken"), copy.taken.toString(Qt::ISODate));
    o.insert(QStringLiteral("kind"), kindName(copy.kind));
    o.insert(QStringLiteral("deals"), copy.deals);
    o.insert(QStringLiteral("messages"), copy.messages);
    o.insert(QStringLiteral("databaseBytes"), copy.databaseBytes);
    return QJsonDocument(o).toJson();
}

void removeFolder(const QString &path)
{
    // An empty path is skipped because QDir of an empty path is the current directory, and
    // removeRecursively() would empty it.
    if (!path.isEmpty())
        QDir(path).removeRecursively();
}

// Removes what a copy cut short left behind (a kill, a full disk).
void removeUnfinished(const QString &folder)
{
    // Only ".partial" folders are removed. ".unchecked" folders are complete and are left for
    // Settle().
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*") + QLatin1String(kPartial)}, QDir::Dirs | QDir::NoDotAndDotDot))
        removeFolder(dir.filePath(name));
}

// Copies written but not checked yet, oldest first.
QStringList pendingCopies(const QString &folder)
{
    const QDir dir(folder);
    QStringList found;
    // Names begin with the date and time, so name order is oldest first. Only names that parse
    // once the suffix is dropped are listed.
    for (const QString &name : dir.entryList({QStringLiteral("*") + QLatin1String(kUnchecked)}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (ParseCopyName(name.chopped(int(qstrlen(kUnchecked))), nullptr, nullptr))
            found << dir.filePath(name);
    return found;
}

// Removes the copies the keep rule lets go, never `keep`.
QStringList prune(const QString &folder, int keepNewest, const QDateTime &now, const QString &keep)
{
    const QVector<Copy> copies = List(folder);
    QVector<QDateTime> dates;
    for (const Copy &c : copies)
        dates << c.taken;
    // List() is sorted newest first and KeepRule() answers per position, so kept[i] belongs to
    // copies[i]. A copy is removed only when the rule lets it go and it is not `keep`.
    const QVector<bool> kept = KeepRule(dates, keepNewest, now);
    QStringList removed;
    for (int i = 0; i < copies.size(); ++i) {
        if (kept.at(i) || QFileInfo(copies.at(i).folder) == QFileInfo(keep))
            continue;
        removeFolder(copies.at(i).folder);
        removed << copies.at(i).folder;
    }
    // The folder is synced after removals so that they last.
    if (!removed.isEmpty())
        FileWrite::SyncFolder(folder);
    return removed;
}

} // namespace

// -----------------------------------------------------------------------------

QString KindCaption(Kind kind)
{
    for (const KindName &k : kKinds)
        if (k.kind == kind)
            return QString::fromUtf8(k.caption);
    return QString();
}

QString DefaultFolder()
{
    return QDir(Tessaly::AppDirectory()).filePath(QStringLiteral("backup"));
}

Options ReadOptions(const IniFile &ini)
{
    const QString section = QString::fromLatin1(Section);
    Options o;
    const QString folder = ini.ReadString(section, QStringLiteral("Folder"), QString()).trimmed();
    // A relative Folder is taken from the program's directory, and an empty one means the default
    // folder. A Keep value outside 1 to 100, such as 0, falls back to DefaultKeepNewest.
    o.folder = folder.isEmpty() ? DefaultFolder() : QDir(Tessaly::AppDirectory()).absoluteFilePath(folder);
    const int keep = ini.ReadInteger(section, QStringLiteral("Keep"), DefaultKeepNewest);
    o.keepNewest = keep >= 1 && keep <= 100 ? keep : DefaultKeepNewest;
    o.automatic = ini.ReadBool(section, QStringLiteral("Automatic"), true);
    return o;
}

void WriteOptions(IniFile &ini, const Options &options)
{
    const QString section = QString::fromLatin1(Section);
    ini.WriteString(section, QStringLiteral("Folder"), options.folder);
    ini.WriteInteger(section, QStringLiteral("Keep"), options.keepNewest);
    ini.WriteBool(section, QStringLiteral("Automatic"), options.automatic);
}

QString CopyName(const QDateTime &taken, Kind kind)
{
    // The fixed-width date and time at the front make string order match time order.
    return taken.toString(QStringLiteral("yyyy-MM-dd_HHmmss_")) + kindName(kind);
}

bool ParseCopyName(const QString &name, QDateTime *taken, Kind *kind)
{
    // The optional -N suffix is the one freeName() adds. The pattern is anchored, so ".partial"
    // and ".unchecked" folders never match.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}_\\d{6})_(auto|manual|restore|import)(-\\d+)?$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch())
        return false;
    const QDateTime t = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd_HHmmss"));
    if (!t.isValid())
        return false;
    if (taken)
        *taken = t;
    // When kind is asked for, it takes the value of the word that matched. The pattern allows only
    // words from kKinds.
    if (kind)
        for (const KindName &k : kKinds)
            if (m.captured(2) == QLatin1String(k.name))
                *kind = k.kind;
    return true;
}

QVector<Copy> List(const QString &folder)
{
    QVector<Copy> copies;
    const QDir dir(folder);
    // A folder is listed only when its name parses and it holds a database file. At most 64 KiB of
    // the note is read.
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        Copy c;
        if (!ParseCopyName(name, &c.taken, &c.kind))
            continue;
        c.folder = dir.filePath(name);
        const QFileInfo database(join(c.folder, kDatabaseName));
        if (!database.isFile())
            continue;
        c.databaseBytes = database.size();
        c.hasSettings = QFileInfo(join(c.folder, kSettingsName)).isFile();
        QFile note(join(c.folder, kNoteName));
        if (note.open(QIODevice::ReadOnly)) {
            const QJsonObject o = QJsonDocument::fromJson(note.read(64 * 1024)).object();
            c.deals = qint64(o.value(QStringLiteral("deals")).toDouble(-1));
            c.messages = qint64(o.value(QStringLiteral("messages")).toDouble(-1));
        }
        copies << c;
    }
    // Newest first. Copies taken in the same second order by folder name descending, so "…-2"
    // comes before the one without a suffix.
    std::sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) {
        return a.taken != b.taken ? a.taken > b.taken : a.folder > b.folder;
    });
    return copies;
}

QVector<bool> KeepRule(const QVector<QDateTime> &taken, int keepNewest, const QDateTime &now)
{
    QVector<int> order(taken.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // The stable sort keeps the input order among equal times. The first keepNewest positions in
    // this order are kept.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return taken.at(a) > taken.at(b); });
    QVector<bool> keep(taken.size(), false);
    for (int k = 0; k < order.size() && k < keepNewest; ++k)
        keep[order.at(k)] = true;
    // The newest copy of each of the last twelve months (this one included).
    const int thisMonth = now.date().year() * 12 + now.date().month() - 1;
    std::map<int, bool> monthHasCopy;
    for (int i : order) {
        const int month = taken.at(i).date().year() * 12 + taken.at(i).date().month() - 1;
        // Copies dated after the current month get nothing from the month rule.
        if (month > thisMonth || thisMonth - month >= 12 || monthHasCopy[month])
            continue;
        monthHasCopy[month] = true;
        keep[i] = true;
    }
    return keep;
}

bool AutomaticDue(const QString &folder, const QDate &today)
{
    // No automatic copy is due when today already has one, whether settled or still waiting to be
    // checked.
    for (const Copy &c : List(folder))
        if (c.kind == Kind::Automatic && c.taken.date() == today)
            return false;
    for (const QString &written : pendingCopies(folder)) {
        QDateTime taken;
        // The default of Manual means a name that fails to parse never counts as an automatic
        // copy.
        Kind kind = Kind::Manual;
        ParseCopyName(QFileInfo(written).fileName().chopped(int(qstrlen(kUnchecked))), &taken, &kind);
        if (kind == Kind::Automatic && taken.date() == today)
            return false;
    }
    return true;
}

TakeResult Write(const TakeInput &in)
{
    TakeResult result;
    const QDateTime now = in.now.isValid() ? in.now : QDateTime::currentDateTime();
    if (!QDir().mkpath(in.folder)) {
        result.message = QStringLiteral("バックアップの保存先「%1」を作れないため、バックアップを作れませんでした。"
                                        "保存先に書き込みできるか確かめてください。")
                             .arg(shown(in.folder));
        return result;
    }
    // Leftovers of an interrupted earlier copy are cleared before a free name is chosen.
    removeUnfinished(in.folder);

    const QString name = freeName(in.folder, now, in.kind);
    const QString partial = QDir(in.folder).filePath(name + QLatin1String(kPartial));
    const QString written = QDir(in.folder).filePath(name + QLatin1String(kUnchecked));
    FileWrite::Failure failure;
    // Each failure removes the partial folder. When the stop flag is set, the message becomes the
    // stopped wording whatever went wrong.
    auto fail = [&](const QString &message) {
        removeFolder(partial);
        result.stopped = stopped(in.stop);
        result.message = result.stopped ? stoppedWords() : message;
        return result;
    };
    // A failure to create the folder is passed as SQLITE_CANTOPEN, so it gets the refused-write
    // message unless the system error says the disk is full.
    if (!QDir().mkdir(partial)) {
        failure.code = errno;
        failure.text = QString::fromLocal8Bit(std::strerror(errno));
        return fail(writeFailureWords(SQLITE_CANTOPEN, failure, in.folder));
    }

    // The database, through the online backup.
    const CopyOutcome copied = copyDatabase(in, join(partial, kDatabaseName));
    if (copied.stopped)
        return fail(stoppedWords());
    if (copied.sourceFailed)
        return fail(QStringLiteral("データベース「%1」を読めないため、バックアップを作れませんでした（%2）。")
                        .arg(shown(in.databasePath), copied.detail));
    if (!copied.ok) {
        failure.code = copied.systemError;
        failure.text = copied.detail;
        return fail(writeFailureWords(copied.code, failure, in.folder));
    }
    // setting.ini as it is now (at close: with the window state just
    // written). Both files are synced when the copy is checked.
    if (!in.settingsPath.isEmpty() && QFileInfo(in.settingsPath).isFile()
        && !FileWrite::CopyWhole(in.settingsPath, join(partial, kSettingsName), &failure, in.stop, false))
        return fail(writeFailureWords(SQLITE_OK, failure, in.folder));
    // The rename is the last step, so an ".unchecked" folder always holds a whole database and,
    // when one existed, the settings.
    if (stopped(in.stop))
        return fail(stoppedWords());
    // Complete now, but not a copy yet: that takes the check.
    if (!FileWrite::Rename(partial, written, &failure))
        return fail(writeFailureWords(SQLITE_OK, failure, in.folder));
    // ok here means written, not checked. The folder returned still carries the ".unchecked"
    // suffix, ready for Settle().
    result.ok = true;
    result.copy.folder = written;
    result.copy.taken = now;
    result.copy.kind = in.kind;
    result.copy.databaseBytes = QFileInfo(join(written, kDatabaseName)).size();
    result.copy.hasSettings = QFileInfo(join(written, kSettingsName)).isFile();
    return result;
}

TakeResult Settle(const QString &written, int keepNewest, const std::atomic_bool *stop, const QDateTime &now)
{
    TakeResult result;
    Copy copy;
    const QString name = QFileInfo(written).fileName().chopped(int(qstrlen(kUnchecked)));
    // Only a folder ending in ".unchecked" whose remaining name parses is accepted.
    if (!QFileInfo(written).fileName().endsWith(QLatin1String(kUnchecked)) || !ParseCopyName(name, &copy.taken, &copy.kind)) {
        result.message = QStringLiteral("確かめるバックアップではありません: %1").arg(shown(written));
        return result;
    }
    const QString folder = QFileInfo(written).absolutePath();
    const QString finished = QDir(folder).filePath(name);
    const QString database = join(written, kDatabaseName);
    FileWrite::Failure failure;
    // On a stop the folder is left as it is, so SettlePending() can check it later. Any other
    // failure removes it.
    auto fail = [&](const QString &message) {
        result.stopped = stopped(stop);
        if (result.stopped) {
            // Complete as it is: it is checked another time.
            result.message = stoppedWords();
        } else {
            removeFolder(written);
            result.message = message;
        }
        return result;
    };

    // On the disk for good, then checked whole before it counts.
    copy.hasSettings = QFileInfo(join(written, kSettingsName)).isFile();
    // Both files are flushed to disk before they are read back, so the check sees what is stored.
    if (!syncFile(database, &failure) || (copy.hasSettings && !syncFile(join(written, kSettingsName), &failure)))
        return fail(writeFailureWords(SQLITE_OK, failure, folder));
    const DatabaseLook look = lookAt(database, stop);
    if (stopped(stop))
        return fail(stoppedWords());
    if (!look.problem.isEmpty())
        return fail(QStringLiteral("%1に作ったバックアップを確かめたところ、壊れていました（%2）。"
                                   "このコピーは残していません。%3ディスクに問題がないか確かめてください。")
                        .arg(copy.taken.toString(QStringLiteral("yyyy/MM/dd HH:mm")), look.problem, kOlderKept));
    copy.deals = look.deals;
    copy.messages = look.messages;
    copy.databaseBytes = QFileInfo(database).size();
    // The note is written only after the check, with counts and size taken from the checked file.
    if (!FileWrite::WriteWhole(join(written, kNoteName), noteOf(copy), &failure))
        return fail(writeFailureWords(SQLITE_OK, failure, folder));
    FileWrite::SyncFolder(written);

    // Only now does it count as a copy; then the older ones may go.
    if (!FileWrite::Rename(written, finished, &failure))
        return fail(writeFailureWords(SQLITE_OK, failure, folder));
    FileWrite::SyncFolder(folder);
    copy.folder = finished;
    result.ok = true;
    result.copy = copy;
    // An invalid now falls back to the current time.
    result.removed = prune(folder, keepNewest, now.isValid() ? now : QDateTime::currentDateTime(), finished);
    return result;
}

QVector<TakeResult> SettlePending(const QString &folder, int keepNewest, const std::atomic_bool *stop)
{
    QVector<TakeResult> results;
    // Copies are settled oldest first, and the stop flag is checked between them.
    for (const QString &written : pendingCopies(folder)) {
        if (stopped(stop))
            break;
        results << Settle(written, keepNewest, stop);
    }
    return results;
}

TakeResult Take(const TakeInput &in)
{
    TakeResult written = Write(in);
    if (!written.ok)
        return written;
    // The ".unchecked" folder returned by Write() is handed to Settle(), which picks the current
    // time when in.now is invalid.
    return Settle(written.copy.folder, in.keepNewest, in.stop, in.now);
}

TakeResult WriteWithin(const TakeInput &input, int deadlineMs)
{
    // The worker owns a share of this state because it is detached and can outlive the call.
    struct Shared
    {
        std::atomic_bool stop{false};
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        TakeResult result;
    };
    auto shared = std::make_shared<Shared>();
    // The input is copied into the thread with the stop pointer set to the shared flag, so setting
    // the flag reaches Write().
    TakeInput in = input;
    in.stop = &shared->stop;
    std::thread([shared, in] {
        TakeResult r = Write(in);
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->result = std::move(r);
        shared->done = true;
        shared->finished.notify_all();
    }).detach();

    std::unique_lock<std::mutex> lock(shared->mutex);
    // A negative deadline waits zero milliseconds.
    if (shared->finished.wait_for(lock, std::chrono::milliseconds(std::max(0, deadlineMs)), [&] { return shared->done; }))
        return shared->result;
    // After the deadline the stop flag is raised and Write() is given three more seconds. A copy
    // that still succeeded in that time is returned; any other end gives the stopped result with
    // the timeout message. Only Write() runs here, so a finished copy stays ".unchecked" for
    // SettlePending().
    shared->stop = true;
    // The seconds are rounded up: a deadline of 15500 ms is reported as 16.
    const QString late = QStringLiteral("終了時のバックアップが%1秒のうちに終わらなかったため、途中でやめました。%2"
                                        "保存先のディスクを確かめてから、「今すぐバックアップ」でやり直してください。")
                             .arg((deadlineMs + 999) / 1000)
                             .arg(kOlderKept);
    if (shared->finished.wait_for(lock, std::chrono::seconds(3), [&] { return shared->done; })
        && shared->result.ok)
        return shared->result;
    TakeResult r;
    r.stopped = true;
    r.message = late;
    return r;
}

int CloseDeadlineMs(qint64 databaseBytes)
{
    // 15 s plus 1 s for each whole 40 MiB of database, with the extra capped at 3600 s. For
    // example, 100 MiB gives 100 / 40 = 2, so 17000 ms.
    return 15000 + int(std::min<qint64>(databaseBytes / (40LL << 20), 3600) * 1000);
}

QString CheckCopy(const Copy &copy, const std::atomic_bool *stop)
{
    // Gives an empty string when the copy's database passes every check in lookAt().
    const DatabaseLook look = lookAt(join(copy.folder, kDatabaseName), stop);
    if (look.problem.isEmpty())
        return QString();
    return QStringLiteral("このバックアップ（%1）は壊れているため、戻せません（%2）。今のデータはそのままです。"
                          "ほかのバックアップを選んでください。")
        .arg(copy.taken.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")), look.problem);
}

// -----------------------------------------------------------------------------
// Restoring

namespace {

QString stagePath(const QString &dataFolder)
{
    return join(dataFolder, kRestoreStage);
}

QString takenText(const QDateTime &taken)
{
    return taken.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

} // namespace

RestoreResult PrepareRestore(const RestoreInput &in)
{
    RestoreResult result;
    const QString stage = stagePath(in.dataFolder);
    const QString partial = stage + QLatin1String(kPartial);
    auto fail = [&](const QString &message) {
        removeFolder(partial);
        result.message = message;
        return result;
    };
    // Any stage left by an earlier attempt is removed first, finished or not.
    removeFolder(partial);
    removeFolder(stage);
    FileWrite::Failure failure;
    const QString stageFailure = QStringLiteral("戻す準備ができませんでした（「%1」、%2）。今のデータはそのままです。"
                                                "ディスクの空きと、データフォルダーに書き込みできるかを確かめてください。");
    if (!QDir().mkdir(partial)) {
        failure.text = QString::fromLocal8Bit(std::strerror(errno));
        return fail(stageFailure.arg(shown(partial), failure.text));
    }

    // A chosen copy without a database gets CheckCopy()'s message, which names the missing file.
    if (!QFileInfo(join(in.chosen.folder, kDatabaseName)).isFile())
        return fail(CheckCopy(in.chosen));
    if (!QFileInfo(join(in.chosen.folder, kDatabaseName)).isFile())
        return fail(CheckCopy(in.chosen));
    // The copy is put beside the live files and checked there, so what is
    // checked is exactly what takes the live file's place.
    const QString stagedDatabase = join(partial, kDatabaseName);
    if (!FileWrite::CopyWhole(join(in.chosen.folder, kDatabaseName), stagedDatabase, &failure, in.stop))
        return fail(stopped(in.stop) ? QStringLiteral("戻すのをやめました。今のデータはそのままです。")
                                     : stageFailure.arg(shown(stagedDatabase), failure.text));
    Copy staged = in.chosen;
    staged.folder = partial;
    // The staged file is the one checked, not the original in the backup folder.
    const QString problem = CheckCopy(staged, in.stop);
    if (stopped(in.stop))
        return fail(QStringLiteral("戻すのをやめました。今のデータはそのままです。"));
    if (!problem.isEmpty())
        return fail(problem);
    if (in.chosen.hasSettings
        && !FileWrite::CopyWhole(join(in.chosen.folder, kSettingsName), join(partial, kSettingsName), &failure, in.stop))
        return fail(stageFailure.arg(shown(join(partial, kSettingsName)), failure.text));

    // The data the restore replaces is kept as one more copy first.
    TakeInput keep;
    keep.databasePath = join(in.dataFolder, kDatabaseName);
    keep.settingsPath = join(in.dataFolder, kSettingsName);
    keep.folder = in.backupFolder;
    keep.kind = Kind::BeforeRestore;
    keep.keepNewest = in.keepNewest;
    keep.stop = in.stop;
    const TakeResult kept = Take(keep);
    if (!kept.ok)
        return fail(QStringLiteral("今のデータをバックアップできなかったため、戻すのをやめました。今のデータはそのままです。\n")
                    + kept.message);

    // The note records the chosen copy's time and where the replaced data went, for the message
    // CompleteRestore() writes.
    QJsonObject note;
    note.insert(QStringLiteral("restored"), takenText(in.chosen.taken));
    note.insert(QStringLiteral("kept"), kept.copy.folder);
    if (!FileWrite::WriteWhole(join(partial, kNoteName), QJsonDocument(note).toJson(), &failure))
        return fail(stageFailure.arg(shown(partial), failure.text));
    FileWrite::SyncFolder(partial);
    // Renaming the partial folder to the stage name is what makes RestorePending() true, so a
    // stage is only ever seen whole.
    if (!FileWrite::Rename(partial, stage, &failure))
        return fail(stageFailure.arg(shown(stage), failure.text));
    FileWrite::SyncFolder(in.dataFolder);
    result.ok = true;
    result.keptCurrent = kept.copy;
    return result;
}

void DiscardPreparedRestore(const QString &dataFolder)
{
    removeFolder(stagePath(dataFolder) + QLatin1String(kPartial));
    removeFolder(stagePath(dataFolder));
}

bool RestorePending(const QString &dataFolder)
{
    return QFileInfo(stagePath(dataFolder)).isDir();
}

QString CompleteRestore(const QString &dataFolder)
{
    const QString stage = stagePath(dataFolder);
    // A leftover partial stage never counts as pending. With nothing staged, the answer is an
    // empty string.
    removeFolder(stage + QLatin1String(kPartial));
    if (!RestorePending(dataFolder))
        return QString();
    const QString live = join(dataFolder, kDatabaseName);
    const QString replaced = live + QStringLiteral(".replaced");
    const QString stagedDatabase = join(stage, kDatabaseName);
    const QString settings = join(dataFolder, kSettingsName);
    QJsonObject note;
    {
        QFile f(join(stage, kNoteName));
        if (f.open(QIODevice::ReadOnly))
            note = QJsonDocument::fromJson(f.read(64 * 1024)).object();
    }
    IniFile currentIni(settings);
    // The options are read from the current settings before they may be replaced, so the restored
    // ini file gets them back below.
    const Options options = ReadOptions(currentIni);
    FileWrite::Failure failure;
    // Giving up removes the stage, leaves the live files as they are, and records the message as a
    // notice in the current settings.
    auto abandon = [&](const QString &why) {
        removeFolder(stage);
        const QString text = QStringLiteral("バックアップに戻せませんでした（%1）。今のデータのまま起動しました。").arg(why);
        IniFile ini(settings);
        AddNotice(ini, text);
        return text;
    };

    if (QFileInfo(stagedDatabase).isFile()) {
        // The live data still has writes in its log (the last run did not
        // end cleanly after the restore was prepared): they are kept as one
        // more copy before the file is replaced.
        const QFileInfo log(live + QStringLiteral("-wal"));
        // A non-empty "-wal" file holds writes not yet in the main file. Take() reads through a
        // connection to the live database, so these writes are saved too, and the note is updated
        // to name this newer copy.
        if (QFileInfo(live).isFile() && log.exists() && log.size() > 0) {
            TakeInput keep;
            keep.databasePath = live;
            keep.settingsPath = settings;
            keep.folder = options.folder;
            keep.kind = Kind::BeforeRestore;
            keep.keepNewest = options.keepNewest;
            const TakeResult kept = Take(keep);
            if (!kept.ok)
                return abandon(kept.message);
            note.insert(QStringLiteral("kept"), kept.copy.folder);
        }
        // The live file is moved aside, so it can be put back if the swap fails.
        if (QFileInfo(live).isFile() && !FileWrite::Rename(live, replaced, &failure))
            return abandon(failure.text);
        // The live file's log and index must not meet the restored file.
        bool logsGone = true;
        // A stale "-wal" or "-shm" file next to the restored database would be applied to it by
        // SQLite when it next opens, so all three side files must go before the swap.
        for (const char *suffix : {"-wal", "-shm", "-journal"}) {
            const QString side = live + QLatin1String(suffix);
            if (QFileInfo::exists(side) && !QFile::remove(side))
                logsGone = false;
        }
        if (!logsGone || !FileWrite::Rename(stagedDatabase, live, &failure)) {
            // The original is put back as far as possible, without reporting a second failure.
            FileWrite::Rename(replaced, live, nullptr);
            return abandon(logsGone ? failure.text : QStringLiteral("ログファイルを消せません"));
        }
        FileWrite::SyncFolder(dataFolder);
    }
    if (QFileInfo(join(stage, kSettingsName)).isFile()) {
        // Where the copies live, how many are kept and the lines not yet
        // shown stay as the user has them now.
        const QStringList notices = Settings::ReadTextList(currentIni, QString::fromLatin1(Section), QStringLiteral("Notice"));
        if (FileWrite::Rename(join(stage, kSettingsName), settings, &failure)) {
            IniFile restored(settings);
            WriteOptions(restored, options);
            // The count passed is the restored file's own number of notice lines, as AddNotice()
            // and TakeNotices() pass the number already stored. If the rename fails, the current
            // settings stay.
            Settings::WriteTextList(restored, QString::fromLatin1(Section), QStringLiteral("Notice"),
                                    int(Settings::ReadTextList(restored, QString::fromLatin1(Section), QStringLiteral("Notice")).size()),
                                    notices);
        }
    }
    removeFolder(stage);
    // The moved-aside original is removed only once the restore is done.
    QFile::remove(replaced);
    FileWrite::SyncFolder(dataFolder);
    // The time and folder come from the note. A note that could not be read gives empty text in
    // both places.
    const QString text = QStringLiteral("%1のバックアップに戻しました。戻す前のデータは「%2」に残しています。")
                             .arg(note.value(QStringLiteral("restored")).toString(),
                                  shown(note.value(QStringLiteral("kept")).toString()));
    IniFile ini(settings);
    AddNotice(ini, text);
    return text;
}

void AddNotice(IniFile &ini, const QString &text)
{
    const QString section = QString::fromLatin1(Section);
    QStringList items = Settings::ReadTextList(ini, section, QStringLiteral("Notice"));
    // The list is rewritten with its earlier length passed beside it, so the new text becomes the
    // last line.
    const int before = int(items.size());
    items << text;
    Settings::WriteTextList(ini, section, QStringLiteral("Notice"), before, items);
}

QStringList TakeNotices(IniFile &ini)
{
    const QString section = QString::fromLatin1(Section);
    const QStringList items = Settings::ReadTextList(ini, section, QStringLiteral("Notice"));
    // Returns the stored lines and clears them. The file is written only when there was something
    // to clear.
    if (!items.isEmpty())
        Settings::WriteTextList(ini, section, QStringLiteral("Notice"), int(items.size()), {});
    return items;
}

void RequestRestart()
{
    g_restart = true;
}

bool RestartRequested()
{
    return g_restart.load();
}

} // namespace Backup
