#pragma once
// The local database: one SQLite file, "Tessaly.db" in the data folder.
//
// The main connection lives as long as the main window. Service objects that
// keep a connection of their own open one with OpenOwnConnection and close it
// with CloseOwnConnection. Every connection belongs to the GUI thread.
//
// Statements use named parameters: ":DATA_<COLUMN>" for a value to store or
// look up, ":WHERE_<COLUMN>" for the old value that selects the row when the
// same column is also being set. Values always travel as bound parameters,
// never spliced into the SQL text, so any text (apostrophes included) reaches
// the database unchanged.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <atomic>
#include <functional>
#include <stdexcept>

struct sqlite3;

namespace Db {

// A statement that could not be prepared or run. what() holds a Japanese
// message in UTF-8 with the driver's own text.
class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A statement that failed because of the file (FileFailureMessage below):
// what() is already the whole message for the user.
class FileError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// Words for the user when the database file could not be written or read:
// a full disk, a file or folder that cannot be written, a damaged file,
// another program holding the file. They say what happened to which file
// (`path`; empty: the open main database) and what to do, with the driver's
// own text (`detail`) in parentheses. Empty for any other failure.
QString FileFailureMessage(int sqliteResultCode, const QString &detail, const QString &path = QString());
// SQLite's result code of the last failed call on the connection, 0 when
// there is none.
int LastResultCode(const QSqlDatabase &db);

// Layout version this program writes into PRAGMA user_version.
int CurrentLayoutVersion();
// The mark in PRAGMA application_id that tells a Tessaly database.
int ApplicationId();
// The layout version the open main database holds (its PRAGMA user_version;
// the program brings an older file up to CurrentLayoutVersion() when it opens
// it); CurrentLayoutVersion() when none is open.
int MainLayoutVersion();

// Opens (creating the tables on a new file, or bringing an older layout up to
// date in place) the database at `path` as the main connection. A file that is
// not a Tessaly database, comes from a newer Tessaly or is damaged is left
// exactly as it is: the call returns false and *errorMessage says what is
// wrong, in words for the user. The whole file is read for damage only when
// the last run did not close it; otherwise CheckWholeFile does that later.
bool OpenMainDatabase(const QString &path, QString *errorMessage);
void CloseMainDatabase();
bool IsMainDatabaseOpen();
QSqlDatabase MainConnection();
// The SQLite connection underneath a connection of the Qt layer (null when
// there is none), for the reads and statements that go to SQLite directly.
sqlite3 *SqliteHandle(const QSqlDatabase &db);

// A further connection to the same file under its own name (use
// UniqueConnectionName for names that cannot clash). Throws DatabaseError when
// the main database is not open or the file cannot be opened.
QSqlDatabase OpenOwnConnection(const QString &connectionName);
// Closes and forgets a connection opened with OpenOwnConnection. Every query
// made on it must be gone by then.
void CloseOwnConnection(const QString &connectionName);

// Reads the whole open database file for damage (PRAGMA quick_check) on a
// connection of the calling thread; run it on a worker. An empty text when
// the file is whole (or *stop was set before the check ended), otherwise a
// message for the user.
QString CheckWholeFile(const std::atomic_bool *stop = nullptr);

// Opens a read-only connection to the main database file on the calling
// thread (a list read in the background), runs `body` with it and closes it
// again. Throws DatabaseError when the file cannot be opened. With `path`,
// the file at that path, whether or not the main database is open.
void WithReadConnection(const std::function<void(const QSqlDatabase &)> &body, const QString &path = QString());
QString UniqueConnectionName(const QString &prefix);

// True while a transaction is open on the main connection (a merge or a
// batch of writes runs). A write made for the user meanwhile would become part
// of that transaction and be undone with it: such writes are refused instead.
bool MainConnectionInTransaction();

// What tells whether stored data changed between two moments: the rows
// changed through the main connection, and the engine's data version, which
// moves when any other connection commits. A stamp taken while the main
// connection is closed or inside a transaction matches no other.
struct ChangeStamp
{
    qint64 ownChanges = -1;
    qint64 othersVersion = -1;
    bool valid() const { return ownChanges >= 0 && othersVersion >= 0; }
    bool operator==(const ChangeStamp &o) const
    {
        return valid() && ownChanges == o.ownChanges && othersVersion == o.othersVersion;
    }
    bool operator!=(const ChangeStamp &o) const { return !(*this == o); }
};
ChangeStamp MainChangeStamp();

// A new forward-only query prepared on the main connection (or on `db`).
// Throws DatabaseError when the SQL does not prepare.
QSqlQuery CreateQuery(const QString &sql);
QSqlQuery CreateQuery(const QSqlDatabase &db, const QString &sql);
// exec(); throws DatabaseError when the statement fails.
void Exec(QSqlQuery &q);

// n random decimal digits, leading zeros allowed (folder UniqueIdName).
QString RandomDigits(int n);
// n random decimal digits, the first not "0" (TabId).
QString RandomNumberText(int n);
// True when `table` (T_NaviTemplate or T_EvaluationTemplate) has no row whose
// SaveName equals saveName. Throws DatabaseError for any other table name.
bool IsSaveNameFree(const QString &table, const QString &saveName);

} // namespace Db
