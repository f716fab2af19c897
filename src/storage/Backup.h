#pragma once
// Copies of the user's data: Tessaly.db and setting.ini, kept in the backup
// folder (`<data folder>/backup` unless setting.ini names another), one
// folder per copy named by its date and time, e.g. "2025-06-01_213005_auto".
//
// A copy is taken from the live database through SQLite's online backup,
// inside one read transaction, so it is the state of one moment however much
// another connection writes meanwhile. It is written under a name ending in
// ".partial", renamed "….unchecked" once complete, checked whole (PRAGMA
// integrity_check) and only then given its final name: a folder named by
// date, time and kind alone is always a complete, checked copy, and a half
// copy (a kill, a full disk) never counts. Older copies are removed only
// after the new one is in place, by the keep rule below.
//
// A restore runs in two halves. PrepareRestore, while the program runs: the
// chosen copy is put beside the live files (folder "Tessaly-restore"), checked
// there, and the current data is kept as one more copy; nothing live changes.
// CompleteRestore, at the next start before the database is opened: the
// prepared files take the live ones' places. Each of its steps can be done
// again, so a start that is cut short finishes the restore at the start after.
//
// Nothing here needs the GUI; Take, CheckCopy and PrepareRestore read the
// database through a connection of the calling thread, so they run on a worker.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>

class IniFile;

namespace Backup {

// Why a copy was taken; part of its name.
enum class Kind {
    Automatic,      // when the program closed ("auto")
    Manual,         // 今すぐバックアップ ("manual")
    BeforeRestore,  // the data a restore replaced ("restore")
    BeforeImport,   // the data before a settings import ("import")
};
QString KindCaption(Kind kind);  // 自動, 手動, 復元前, インポート前

// ---- where and how many (section "Backup" of setting.ini) ---------------------------

inline const char *const Section = "Backup";
constexpr int DefaultKeepNewest = 10;

struct Options
{
    QString folder;  // absolute
    int keepNewest = DefaultKeepNewest;
    bool automatic = true;  // a copy when the program closes, once a day
};
// `<data folder>/backup`.
QString DefaultFolder();
// Folder (default DefaultFolder(); a relative path counts from the data
// folder), Keep (1 to 100, default 10) and Automatic (bool, default 1).
Options ReadOptions(const IniFile &ini);
void WriteOptions(IniFile &ini, const Options &options);

// ---- the copies ---------------------------------------------------------------------

struct Copy
{
    QString folder;       // the copy's folder
    QDateTime taken;      // from its name (local time)
    Kind kind = Kind::Automatic;
    qint64 databaseBytes = 0;
    qint64 deals = -1;     // rows of T_BidData when it was taken; -1 unknown
    qint64 messages = -1;  // rows of T_Navi
    bool hasSettings = false;
};

// The name of a copy taken at `taken`, e.g. "2025-06-01_213005_auto".
QString CopyName(const QDateTime &taken, Kind kind);
// The date and kind in a copy's name; false for any other name (a ".partial"
// folder included).
bool ParseCopyName(const QString &name, QDateTime *taken, Kind *kind);

// The complete copies in `folder`, newest first.
QVector<Copy> List(const QString &folder);

// Which copies stay: the newest `keepNewest`, and the newest copy of each of
// the twelve calendar months up to the month of `now`. Returns one flag per
// entry of `taken`, in its order.
QVector<bool> KeepRule(const QVector<QDateTime> &taken, int keepNewest, const QDateTime &now);

// True when `folder` holds no copy taken when the program closed on `today`
// (checked or still waiting for its check).
bool AutomaticDue(const QString &folder, const QDate &today);

// ---- taking a copy ------------------------------------------------------------------

struct TakeInput
{
    QString databasePath;  // the live database
    QString settingsPath;  // setting.ini (a missing file is not copied)
    QString folder;        // the backup folder (made when missing)
    Kind kind = Kind::Manual;
    int keepNewest = DefaultKeepNewest;
    QDateTime now;         // the copy's date; empty: the current time
    // Set from another thread, the copy stops at its next step and counts as
    // failed; nothing of it stays.
    const std::atomic_bool *stop = nullptr;
    // Called between steps of the copy, inside its read transaction (tests
    // write through another connection here).
    std::function<void()> betweenSteps;
    int pagesPerStep = 4096;
};

struct TakeResult
{
    bool ok = false;
    bool stopped = false;  // ended by *stop
    QString message;       // when !ok: what happened, for the user
    Copy copy;             // when ok
    QStringList removed;   // folders of older copies the keep rule removed
};

// A copy in two halves. Write: the database through the online backup and
// setting.ini, under a temporary name, then renamed "<name>.unchecked":
// complete, but not counted as a copy yet (List and restore do not see it).
// Settle: the files synced, the database checked whole, the copy given its
// final name, then the older copies the keep rule lets go removed. A copy the
// check finds damaged is removed and the result says so; one stopped during
// the check stays unchecked for the next Settle.
//
// Closing waits only for Write (within a deadline); the check of that copy
// runs off the window's path at the next start (SettlePending).
TakeResult Write(const TakeInput &input);
TakeResult Settle(const QString &writtenFolder, int keepNewest, const std::atomic_bool *stop = nullptr,
                  const QDateTime &now = QDateTime());
// Settles every copy in `folder` that waits for its check, oldest first.
QVector<TakeResult> SettlePending(const QString &folder, int keepNewest, const std::atomic_bool *stop = nullptr);
// Write, then Settle.
TakeResult Take(const TakeInput &input);

// Write on a thread of its own, waited for at most `deadlineMs` (what closing
// waits for). Past the deadline the copy is told to stop, which it does at
// its next step, leaving nothing; the result then says the copy did not
// finish in time. A copy stuck in the system past a further grace of a few
// seconds is left to end by itself (or with the process); its half copy
// never counts.
TakeResult WriteWithin(const TakeInput &input, int deadlineMs);
// The time closing gives the copy of a database of `bytes`: ample for a
// working disk (15 s, and 1 s more for every 40 MB), short enough that a
// hanging one does not keep the program from ending.
int CloseDeadlineMs(qint64 databaseBytes);

// Checks a copy before it is put back: its database is a Tessaly database
// this version can open and PRAGMA integrity_check finds no damage. Empty when
// it may be used, otherwise a message for the user.
QString CheckCopy(const Copy &copy, const std::atomic_bool *stop = nullptr);

// ---- restoring ----------------------------------------------------------------------

struct RestoreInput
{
    Copy chosen;
    QString dataFolder;    // where Tessaly.db and setting.ini live
    QString backupFolder;  // where the current data is kept as a copy
    int keepNewest = DefaultKeepNewest;
    const std::atomic_bool *stop = nullptr;
};

struct RestoreResult
{
    bool ok = false;
    QString message;  // when !ok: why nothing changed
    Copy keptCurrent; // when ok: the copy of the data the restore replaces
};

// The first half: checks the chosen copy, keeps the current data as a copy,
// and prepares the files. When it fails, nothing is changed or left behind.
RestoreResult PrepareRestore(const RestoreInput &input);
// Drops a prepared restore (the user changed their mind before the restart).
void DiscardPreparedRestore(const QString &dataFolder);
// True when a prepared restore waits in `dataFolder`.
bool RestorePending(const QString &dataFolder);
// The second half, before anything opens the database (the single-instance
// guard held). Returns what the user is told at this start: that the copy is
// back (and where the replaced data is kept), or why it is not; empty when
// nothing was pending. The text is also stored for the message list
// (TakeNotices).
QString CompleteRestore(const QString &dataFolder);

// ---- what the next start tells the user ----------------------------------------------

// Remembers a line for the message list of the next start (a failed backup
// at close, the outcome of a restore).
void AddNotice(IniFile &ini, const QString &text);
// The lines remembered so far, removed from setting.ini.
QStringList TakeNotices(IniFile &ini);

// ---- restarting -----------------------------------------------------------------------

// The program asks to be started again once it has ended (a prepared
// restore is completed by that start).
void RequestRestart();
bool RestartRequested();

} // namespace Backup
