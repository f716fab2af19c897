#include "storage/Database.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <atomic>
#include <exception>
#include <mutex>
#include <random>
#include <vector>

namespace Db {
namespace {

const char *const kMainConnection = "tessaly_main";
const char *const kInspectConnection = "tessaly_inspect";
const char *const kCreateConnection = "tessaly_create";
// Marks the file as ours in the SQLite header ("TSLY").
const int kApplicationId = 0x54534C59;
const QByteArray kSqliteMagic("SQLite format 3\0", 16);

QString g_databasePath;

// ---------------------------------------------------------------------------
// Layout

// Yes/No columns are never NULL and false when a row is inserted without them.
#define YESNO "INTEGER NOT NULL DEFAULT 0"
// Account, seller and auction IDs compare as the site does: without case.
#define ID_TEXT "TEXT COLLATE NOCASE"

struct ColumnDef
{
    const char *name;
    const char *declaration;
};

struct TableDef
{
    const char *name;
    std::vector<ColumnDef> columns;
};

// The tables of the current layout. Columns whose names are SQL keywords are
// quoted when the table is created.
const std::vector<TableDef> &CurrentTables()
{
    static const std::vector<TableDef> tables = {
        {"T_BidData",
         {{"Aid", ID_TEXT},
          {"Title", "TEXT"},
          {"DisplayId", ID_TEXT},
          {"Price", "TEXT"},
          {"Quantity", "TEXT"},
          {"EndDataTime", "TEXT"},
          {"Url", "TEXT"},
          {"Index", "INTEGER"},
          {"UpdateFlg", YESNO},
          {"DeleteFlg", YESNO},
          {"LoginId", ID_TEXT},
          {"TabId", "TEXT DEFAULT '0'"},
          {"FirstFlg", "TEXT"},
          {"PaymentFlg", "TEXT"},
          {"ReceiptFlg", "TEXT"},
          {"EvaluationFlg", "TEXT"},
          {"EndFlg", "TEXT"},
          {"ContactMethod", "TEXT"},
          {"EvaluationUnnecessary", "TEXT"},
          {"Remarks", "TEXT"},
          {"IconFilePath", "TEXT"}}},
        {"T_DisplayMaster",
         {{"Id", ID_TEXT},
          {"Name", "TEXT"},
          {"MailMain", "TEXT"},
          {"Post", "TEXT"},
          {"Address", "TEXT"},
          {"Tel", "TEXT"}}},
        {"T_Navi",
         {{"Aid", ID_TEXT},
          {"WriteId", ID_TEXT},
          {"Number", "INTEGER"},
          {"Subject", "TEXT"},
          {"Message", "TEXT"},
          {"WriteDate", "TEXT"},
          {"RecFlg", YESNO},
          {"NewFlg", YESNO},
          {"UnsealingFlg", YESNO},
          {"FolderID", "TEXT"},
          {"LoginId", ID_TEXT},
          {"DisplayId", ID_TEXT}}},
        {"T_NaviFolderMaster",
         {{"ID", "TEXT"},
          {"Name", "TEXT"},
          {"ImageIndex", "INTEGER"},
          {"SelectImageIndex", "INTEGER"},
          {"StateIndex", "INTEGER"},
          {"SortNumber", "INTEGER"},
          {"ExpandFlg", YESNO},
          {"LoginId", ID_TEXT},
          {"UniqueIdName", "TEXT"}}},
        {"T_NaviTemplate",
         {{"SaveName", "TEXT COLLATE NOCASE"},
          {"Subject", "INTEGER"},
          {"Message", "TEXT"},
          {"FirstFlg", YESNO},
          {"PaymentFlg", YESNO},
          {"ReceiptFlg", YESNO},
          {"EvaluationFlg", YESNO},
          {"EndFlg", YESNO},
          {"NaviTemplateId", "TEXT"},
          {"ParentId", "TEXT"},
          {"FolderFlg", YESNO},
          {"SortNumber", "INTEGER"},
          {"SerialSortNumber", "INTEGER"},
          {"ExpandFlg", YESNO},
          {"IconFilePath", "TEXT"}}},
        {"T_EvaluationTemplate",
         {{"SaveName", "TEXT COLLATE NOCASE"},
          {"Evaluation", "INTEGER"},
          {"Message", "TEXT"},
          {"SortNumber", "INTEGER"},
          {"FirstFlg", YESNO},
          {"PaymentFlg", YESNO},
          {"ReceiptFlg", YESNO},
          {"EvaluationFlg", YESNO},
          {"EndFlg", YESNO}}},
        {"T_TabMaster",
         {{"TabId", "TEXT"},
          {"TabName", "TEXT COLLATE NOCASE"},
          {"LoginId", ID_TEXT},
          {"SortNumber", "INTEGER"}}},
        {"T_LoginId",
         {{"LoginId", ID_TEXT},
          {"PassWord", "TEXT"},
          {"Main", YESNO}}},
        {"T_PersonalData",
         {{"Name", "TEXT"},
          {"NamePhonetic", "TEXT"},
          {"Post", "TEXT"},
          {"Address1", "TEXT"},
          {"Tel", "TEXT"},
          {"Mail", "TEXT"}}},
    };
    return tables;
}

QString quoted(const char *identifier)
{
    return QLatin1Char('"') + QString::fromLatin1(identifier) + QLatin1Char('"');
}

QString errorText(const QSqlError &e)
{
    QString t = e.databaseText();
    if (t.isEmpty())
        t = e.text();
    return t;
}

sqlite3 *handleOf(const QSqlDriver *driver)
{
    const QVariant handle = driver ? driver->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

int resultCodeOf(const QSqlDriver *driver)
{
    sqlite3 *db = handleOf(driver);
    return db ? sqlite3_errcode(db) & 0xFF : 0;
}

// Throws a failed statement as the user reads it: the file's trouble in
// plain words, else the driver's text with the statement.
[[noreturn]] void throwStatementFailure(const QSqlDriver *driver, const QSqlError &error, const QString &sql,
                                        const QString &path = QString())
{
    const QString plain = FileFailureMessage(resultCodeOf(driver), errorText(error), path);
    if (!plain.isEmpty())
        throw FileError(plain.toStdString());
    throw DatabaseError(QStringLiteral("データベースの操作に失敗しました: %1\n%2").arg(errorText(error), sql).toStdString());
}

// A statement of the layout. A new database is made under a name of its own
// (CreateNew); the user knows it by its final name.
void run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        QString shown = db.databaseName();
        if (shown.endsWith(QLatin1String(".new")))
            shown.chop(4);
        throwStatementFailure(db.driver(), q.lastError(), sql, shown);
    }
}

// Layout 1: the nine tables and the indexes the lists and the downloads use.
void CreateLayout1(QSqlDatabase &db)
{
    for (const TableDef &t : CurrentTables()) {
        QStringList cols;
        for (const ColumnDef &c : t.columns)
            cols << quoted(c.name) + QLatin1Char(' ') + QString::fromLatin1(c.declaration);
        run(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(QString::fromLatin1(t.name), cols.join(QStringLiteral(", "))));
    }
    run(db, QStringLiteral("CREATE INDEX IX_BidData_LoginAid ON T_BidData (LoginId, Aid)"));
    run(db, QStringLiteral("CREATE INDEX IX_Navi_AidLogin ON T_Navi (Aid, LoginId)"));
    run(db, QStringLiteral("CREATE INDEX IX_Navi_LoginFolder ON T_Navi (LoginId, FolderID)"));
    run(db, QStringLiteral("CREATE INDEX IX_DisplayMaster_Id ON T_DisplayMaster (Id)"));
    run(db, QStringLiteral("CREATE INDEX IX_NaviFolderMaster_Login ON T_NaviFolderMaster (LoginId, ID)"));
    run(db, QStringLiteral("CREATE INDEX IX_TabMaster_Login ON T_TabMaster (LoginId, TabId)"));
}

// Layout 2: the unopened messages of a login by folder, which the folder tree
// counts again after every open and move, without reading every message.
void CreateLayout2(QSqlDatabase &db)
{
    run(db, QStringLiteral("CREATE INDEX IX_Navi_Unopened ON T_Navi (LoginId, FolderID) "
                           "WHERE RecFlg=1 AND UnsealingFlg=0"));
}

// The message counts of every auction (all messages, unopened received ones),
// kept by triggers as T_Navi changes, so the list reads them by key instead of
// counting the messages of the login at every fill.
void CreateLayout3(QSqlDatabase &db)
{
    run(db, QStringLiteral("CREATE TABLE T_NaviCount (LoginId TEXT COLLATE NOCASE NOT NULL, "
                           "Aid TEXT COLLATE NOCASE NOT NULL, Total INTEGER NOT NULL DEFAULT 0, "
                           "Unopened INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (LoginId, Aid)) WITHOUT ROWID"));
    run(db, QStringLiteral("INSERT INTO T_NaviCount (LoginId, Aid, Total, Unopened) "
                           "SELECT LoginId, Aid, COUNT(*), SUM(RecFlg=1 AND UnsealingFlg=0) FROM T_Navi "
                           "WHERE LoginId IS NOT NULL AND Aid IS NOT NULL GROUP BY LoginId, Aid"));
    const QString add = QStringLiteral(
        "INSERT OR IGNORE INTO T_NaviCount (LoginId, Aid) VALUES (NEW.LoginId, NEW.Aid); "
        "UPDATE T_NaviCount SET Total = Total + 1, Unopened = Unopened + (NEW.RecFlg=1 AND NEW.UnsealingFlg=0) "
        "WHERE LoginId = NEW.LoginId AND Aid = NEW.Aid;");
    const QString remove = QStringLiteral(
        "UPDATE T_NaviCount SET Total = Total - 1, Unopened = Unopened - (OLD.RecFlg=1 AND OLD.UnsealingFlg=0) "
        "WHERE LoginId = OLD.LoginId AND Aid = OLD.Aid; "
        "DELETE FROM T_NaviCount WHERE LoginId = OLD.LoginId AND Aid = OLD.Aid AND Total <= 0;");
    run(db, QStringLiteral("CREATE TRIGGER TR_NaviCount_Insert AFTER INSERT ON T_Navi "
                           "WHEN NEW.LoginId IS NOT NULL AND NEW.Aid IS NOT NULL BEGIN %1 END").arg(add));
    run(db, QStringLiteral("CREATE TRIGGER TR_NaviCount_Delete AFTER DELETE ON T_Navi "
                           "WHEN OLD.LoginId IS NOT NULL AND OLD.Aid IS NOT NULL BEGIN %1 END").arg(remove));
    run(db, QStringLiteral("CREATE TRIGGER TR_NaviCount_UpdateOld AFTER UPDATE OF LoginId, Aid, RecFlg, UnsealingFlg ON T_Navi "
                           "WHEN OLD.LoginId IS NOT NULL AND OLD.Aid IS NOT NULL BEGIN %1 END").arg(remove));
    run(db, QStringLiteral("CREATE TRIGGER TR_NaviCount_UpdateNew AFTER UPDATE OF LoginId, Aid, RecFlg, UnsealingFlg ON T_Navi "
                           "WHEN NEW.LoginId IS NOT NULL AND NEW.Aid IS NOT NULL BEGIN %1 END").arg(add));
}

// The text index of the navi messages, so that a search through every
// stored message reads only the messages holding the searched text. Each
// message is indexed in trigrams with two filler characters after it, so
// that every character of the message begins a trigram and a text of one or
// two characters is found through the trigrams it begins. The triggers keep
// the index in step with T_Navi; the search checks every candidate against
// the message itself, so the index only narrows what is read.
void CreateLayout4(QSqlDatabase &db)
{
    // A file marked with an older layout may already carry the index (a newer
    // program had it open before): it is kept, and filled anew from the messages.
    run(db, QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS T_NaviText USING fts5(Message, content='', "
                           "tokenize='trigram')"));
    run(db, QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS T_NaviTextTerms USING fts5vocab(T_NaviText, 'row')"));
    const QString indexed = QStringLiteral("coalesce(%1.Message,'')||char(1)||char(1)");
    const QString add = QStringLiteral("INSERT INTO T_NaviText(rowid, Message) VALUES (new.rowid, %1);")
                            .arg(indexed.arg(QStringLiteral("new")));
    const QString remove =
        QStringLiteral("INSERT INTO T_NaviText(T_NaviText, rowid, Message) VALUES ('delete', old.rowid, %1);")
            .arg(indexed.arg(QStringLiteral("old")));
    run(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS TR_NaviText_Insert AFTER INSERT ON T_Navi BEGIN %1 END")
                .arg(add));
    run(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS TR_NaviText_Delete AFTER DELETE ON T_Navi BEGIN %1 END")
                .arg(remove));
    run(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS TR_NaviText_Update AFTER UPDATE OF Message ON T_Navi "
                           "BEGIN %1 %2 END")
                .arg(remove, add));
    run(db, QStringLiteral("INSERT INTO T_NaviText(T_NaviText) VALUES ('delete-all')"));
    run(db, QStringLiteral("INSERT INTO T_NaviText(rowid, Message) SELECT rowid, %1 FROM T_Navi")
                .arg(indexed.arg(QStringLiteral("T_Navi"))));
}

// The messages of a folder with what decides their image (received, opened),
// so that a folder list reads the order of a million messages from the index
// alone; it serves every use of the (LoginId, FolderID) index it replaces.
void CreateLayout5(QSqlDatabase &db)
{
    run(db, QStringLiteral("CREATE INDEX IF NOT EXISTS IX_Navi_LoginFolderState ON T_Navi "
                           "(LoginId, FolderID, RecFlg, UnsealingFlg)"));
    run(db, QStringLiteral("DROP INDEX IF EXISTS IX_Navi_LoginFolder"));
}

// Step i brings a file of layout i to layout i + 1; step 0 fills a new file.
// A later layout appends its step here and the file is brought up to date in
// place the next time it is opened.
using MigrationStep = void (*)(QSqlDatabase &);
const std::vector<MigrationStep> &MigrationSteps()
{
    static const std::vector<MigrationStep> steps = {&CreateLayout1, &CreateLayout2, &CreateLayout3, &CreateLayout4,
                                                         &CreateLayout5};
    return steps;
}

// ---------------------------------------------------------------------------
// Opening

struct Inspection
{
    bool usable = false;   // false: refuse with `message`
    bool fresh = false;    // no Tessaly data yet: create the layout
    bool absent = false;   // no file at all, or an empty one: made anew
    int version = 0;       // layout version found
    QString message;
};

QString notOursMessage(const QString &path)
{
    return QStringLiteral("データベースファイル「%1」はTessalyのデータベースではありません。\n"
                          "ファイルには手を加えていません。別の場所へ移すか名前を変えてから、起動し直してください。")
        .arg(QFileInfo(path).absoluteFilePath());
}

QString damagedMessage(const QString &path, const QString &detail)
{
    return QStringLiteral("データベースファイル「%1」が壊れているため開けません（%2）。\n"
                          "ファイルには手を加えていません。バックアップから戻すか、別の場所へ移してから起動し直してください。")
        .arg(QFileInfo(path).absoluteFilePath(), detail);
}

QString damagedInUseMessage(const QString &path, const QString &detail)
{
    return QStringLiteral("データベースファイル「%1」に壊れている箇所が見つかりました（%2）。\n"
                          "これ以上書き込まないよう、Tessalyを終了してファイルをバックアップし、"
                          "バックアップから戻すか、sqlite3 の .recover で取り出せる記録を確かめてください。")
        .arg(QFileInfo(path).absoluteFilePath(), detail);
}

QString cannotOpenMessage(const QString &path, const QString &detail)
{
    return QStringLiteral("データベースファイル「%1」を開けません（%2）。")
        .arg(QFileInfo(path).absoluteFilePath(), detail);
}

// Missing columns of the current layout, as "T_Table.Column"; empty when the
// layout is complete.
QStringList MissingColumns(QSqlDatabase &db)
{
    QStringList missing;
    for (const TableDef &t : CurrentTables()) {
        QSqlQuery q(db);
        QSet<QString> present;
        if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(t.name)))) {
            while (q.next())
                present.insert(q.value(1).toString().toLower());
        }
        if (present.isEmpty()) {
            missing << QString::fromLatin1(t.name);
            continue;
        }
        for (const ColumnDef &c : t.columns) {
            if (!present.contains(QString::fromLatin1(c.name).toLower()))
                missing << QString::fromLatin1(t.name) + QLatin1Char('.') + QString::fromLatin1(c.name);
        }
    }
    return missing;
}

bool pragmaInt(QSqlDatabase &db, const char *pragma, int *value, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA %1").arg(QLatin1String(pragma))) || !q.next()) {
        *error = errorText(q.lastError());
        return false;
    }
    *value = q.value(0).toInt();
    return true;
}

// Looks at an existing file through a read-only connection, so nothing about
// it changes whatever it turns out to be.
// A write-ahead log left behind means the last run did not close the file
// (it was killed, or the machine stopped): only then is the whole file read
// for damage before it is used. A file closed cleanly gets the quick checks
// below here, and the full check later, off the window's path.
bool closedUncleanly(const QString &path)
{
    const QFileInfo wal(path + QStringLiteral("-wal"));
    return wal.exists() && wal.size() > 0;
}

Inspection InspectExisting(const QString &path)
{
    Inspection r;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            r.message = cannotOpenMessage(path, f.errorString());
            return r;
        }
        const QByteArray head = f.read(16);
        if (head != kSqliteMagic) {
            r.message = notOursMessage(path);
            return r;
        }
    }

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kInspectConnection));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            r.message = cannotOpenMessage(path, errorText(db.lastError()));
        } else {
            QString error;
            int appId = 0;
            int version = 0;
            QStringList tables;
            bool ok = pragmaInt(db, "application_id", &appId, &error)
                && pragmaInt(db, "user_version", &version, &error);
            if (ok) {
                QSqlQuery q(db);
                ok = q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
                if (!ok)
                    error = errorText(q.lastError());
                while (ok && q.next())
                    tables << q.value(0).toString();
            }
            if (ok && closedUncleanly(path)) {
                QSqlQuery q(db);
                if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next()) {
                    ok = false;
                    error = errorText(q.lastError());
                } else if (q.value(0).toString() != QLatin1String("ok")) {
                    ok = false;
                    error = q.value(0).toString();
                }
            }

            if (!ok) {
                r.message = damagedMessage(path, error);
            } else if (appId == 0 && version == 0 && tables.isEmpty()) {
                r.usable = true;  // an empty SQLite file holds nothing to lose
                r.fresh = true;
            } else if (appId != kApplicationId) {
                r.message = notOursMessage(path);
            } else if (version > CurrentLayoutVersion()) {
                r.message = QStringLiteral("データベースファイル「%1」は、このTessalyより新しいバージョンで作られています"
                                           "（データ形式 %2、このバージョンが扱えるのは %3 まで）。\n"
                                           "ファイルには手を加えていません。新しいバージョンのTessalyをお使いください。")
                                .arg(QFileInfo(path).absoluteFilePath())
                                .arg(version)
                                .arg(CurrentLayoutVersion());
            } else if (version < 1) {
                r.message = damagedMessage(path, QStringLiteral("データ形式の番号がありません"));
            } else if (version == CurrentLayoutVersion() && !MissingColumns(db).isEmpty()) {
                r.message = damagedMessage(path, QStringLiteral("欠けている表・列: ")
                                                     + MissingColumns(db).join(QStringLiteral(", ")));
            } else {
                r.usable = true;
                r.version = version;
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QLatin1String(kInspectConnection));
    return r;
}

Inspection Inspect(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.exists()) {
        Inspection r;
        r.usable = true;
        r.fresh = true;
        r.absent = true;
        return r;
    }
    if (!fi.isFile()) {
        Inspection r;
        r.message = notOursMessage(path);
        return r;
    }
    if (fi.size() == 0) {
        const QFileInfo wal(path + QStringLiteral("-wal"));
        if (!wal.exists() || wal.size() == 0) {
            Inspection r;
            r.usable = true;
            r.fresh = true;
            r.absent = true;
            return r;
        }
        Inspection r;
        r.message = damagedMessage(path, QStringLiteral("本体のファイルが空です"));
        return r;
    }
    return InspectExisting(path);
}

// Brings the file from `fromVersion` to the current layout in one
// transaction: if any step fails, the file keeps its old layout.
void Migrate(QSqlDatabase &db, int fromVersion)
{
    run(db, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        const auto &steps = MigrationSteps();
        for (int v = fromVersion; v < int(steps.size()); ++v)
            steps[size_t(v)](db);
        run(db, QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId));
        run(db, QStringLiteral("PRAGMA user_version = %1").arg(CurrentLayoutVersion()));
        const QStringList missing = MissingColumns(db);
        if (!missing.isEmpty())
            throw DatabaseError(QStringLiteral("データ形式の更新後に欠けている表・列があります: %1")
                                    .arg(missing.join(QStringLiteral(", ")))
                                    .toStdString());
        run(db, QStringLiteral("COMMIT"));
    } catch (...) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

// Sets the WAL journal, which stays with the file.
void UseWal(QSqlDatabase &db)
{
    QSqlQuery mode(db);
    if (mode.exec(QStringLiteral("PRAGMA journal_mode = WAL")) && mode.next()
        && mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        qWarning("Tessaly.db: journal mode stays %s", qPrintable(mode.value(0).toString()));
}

// A new database is made whole under a name of its own beside `path` and then
// moved into place in one step: a run that ends while the tables are being
// made (killed, a full disk) leaves no half-made file that a later start
// would have to refuse, only a leftover that the next start replaces.
bool CreateNew(const QString &path, QString *message)
{
    const QString made = path + QStringLiteral(".new");
    auto removeMade = [&made] {
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(made + QLatin1String(suffix));
    };
    removeMade();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kCreateConnection));
        db.setDatabaseName(made);
        if (!db.open()) {
            *message = cannotOpenMessage(path, errorText(db.lastError()));
        } else {
            try {
                UseWal(db);
                Migrate(db, 0);
            } catch (const FileError &e) {
                *message = QString::fromUtf8(e.what());
            } catch (const DatabaseError &e) {
                *message = cannotOpenMessage(path, QString::fromUtf8(e.what()));
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QLatin1String(kCreateConnection));
    if (message->isEmpty()) {
        // Closing wrote everything into the file itself; replacing an empty
        // file (or none) by it is one step.
        if (::rename(QFile::encodeName(made).constData(), QFile::encodeName(path).constData()) != 0)
            *message = cannotOpenMessage(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!message->isEmpty())
        removeMade();
    return message->isEmpty();
}

// ---------------------------------------------------------------------------
// Identifiers

std::mutex g_randomMutex;

// Seeded once, from the system's random source: identifiers drawn in the same
// second never repeat each other.
std::mt19937 &generator()
{
    static std::mt19937 g = [] {
        std::seed_seq seed{QRandomGenerator::system()->generate(), QRandomGenerator::system()->generate(),
                           QRandomGenerator::system()->generate(), QRandomGenerator::system()->generate()};
        return std::mt19937(seed);
    }();
    return g;
}

QChar nextDigit()
{
    return QLatin1Char(char('0' + generator()() % 10));
}

} // namespace

// ---------------------------------------------------------------------------

int CurrentLayoutVersion()
{
    return int(MigrationSteps().size());
}

int ApplicationId()
{
    return kApplicationId;
}

int MainLayoutVersion()
{
    if (!IsMainDatabaseOpen())
        return CurrentLayoutVersion();
    QSqlDatabase db = MainConnection();
    int version = 0;
    QString error;
    return pragmaInt(db, "user_version", &version, &error) ? version : CurrentLayoutVersion();
}

bool OpenMainDatabase(const QString &path, QString *errorMessage)
{
    auto fail = [&](const QString &m) {
        if (errorMessage)
            *errorMessage = m;
        return false;
    };
    if (IsMainDatabaseOpen())
        CloseMainDatabase();

    const Inspection found = Inspect(path);
    if (!found.usable)
        return fail(found.message);
    {
        const QFileInfo fi(path);
        const QFileInfo folder(fi.absolutePath());
        if ((fi.exists() && !fi.isWritable()) || !folder.isWritable())
            return fail(QStringLiteral("データベースファイル「%1」に書き込めません。ファイルとそのフォルダーに書き込みできるか確かめてください。")
                            .arg(fi.absoluteFilePath()));
    }

    if (found.absent) {
        QString message;
        if (!CreateNew(path, &message))
            return fail(message);
    }

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kMainConnection));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        QString message;
        if (!db.open()) {
            message = cannotOpenMessage(path, errorText(db.lastError()));
        } else {
            try {
                UseWal(db);
                if (!found.absent && (found.fresh || found.version < CurrentLayoutVersion()))
                    Migrate(db, found.fresh ? 0 : found.version);
            } catch (const FileError &e) {
                message = QString::fromUtf8(e.what());
            } catch (const DatabaseError &e) {
                message = cannotOpenMessage(path, QString::fromUtf8(e.what()));
            }
            if (!message.isEmpty())
                db.close();
        }
        if (message.isEmpty()) {
            g_databasePath = path;
            return true;
        }
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QLatin1String(kMainConnection));
        return fail(message);
    }
}

void CloseMainDatabase()
{
    if (!QSqlDatabase::contains(QLatin1String(kMainConnection)))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(kMainConnection), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(kMainConnection));
    g_databasePath.clear();
}

bool IsMainDatabaseOpen()
{
    return QSqlDatabase::contains(QLatin1String(kMainConnection))
        && QSqlDatabase::database(QLatin1String(kMainConnection), false).isOpen();
}

QSqlDatabase MainConnection()
{
    return QSqlDatabase::database(QLatin1String(kMainConnection), false);
}

QSqlDatabase OpenOwnConnection(const QString &connectionName)
{
    if (g_databasePath.isEmpty())
        throw DatabaseError(QStringLiteral("データベースが開かれていません。").toStdString());
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase existing = QSqlDatabase::database(connectionName, false);
        if (!existing.isOpen() && !existing.open())
            throw DatabaseError(cannotOpenMessage(g_databasePath, errorText(existing.lastError())).toStdString());
        return existing;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(g_databasePath);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const QString detail = errorText(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw DatabaseError(cannotOpenMessage(g_databasePath, detail).toStdString());
    }
    return db;
}

void CloseOwnConnection(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

QString CheckWholeFile(const std::atomic_bool *stop)
{
    QString problem;
    bool stopped = false;
    WithReadConnection([&](const QSqlDatabase &db) {
        sqlite3 *handle = stop ? SqliteHandle(db) : nullptr;
        // A close asked for meanwhile ends the check within a few thousand
        // steps of the engine, however large the file.
        if (handle)
            sqlite3_progress_handler(
                handle, 4096,
                [](void *flag) -> int { return static_cast<const std::atomic_bool *>(flag)->load() ? 1 : 0; },
                const_cast<std::atomic_bool *>(stop));
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next())
            problem = errorText(q.lastError());
        else if (q.value(0).toString() != QLatin1String("ok"))
            problem = q.value(0).toString();
        if (stop && stop->load())
            stopped = true;
        q.finish();
        if (handle)
            sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    });
    return problem.isEmpty() || stopped ? QString() : damagedInUseMessage(g_databasePath, problem);
}

void WithReadConnection(const std::function<void(const QSqlDatabase &)> &body, const QString &filePath)
{
    const QString path = filePath.isEmpty() ? g_databasePath : filePath;
    if (path.isEmpty())
        throw DatabaseError(QStringLiteral("データベースが開かれていません。").toStdString());
    const QString name = UniqueConnectionName(QStringLiteral("reader"));
    std::exception_ptr failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            failure = std::make_exception_ptr(
                DatabaseError(cannotOpenMessage(path, errorText(db.lastError())).toStdString()));
        } else {
            try {
                body(db);
            } catch (...) {
                failure = std::current_exception();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (failure)
        std::rethrow_exception(failure);
}

QString UniqueConnectionName(const QString &prefix)
{
    static std::atomic<int> counter{0};
    return prefix + QLatin1Char('_') + QString::number(++counter);
}

sqlite3 *SqliteHandle(const QSqlDatabase &db)
{
    return handleOf(db.driver());
}

bool MainConnectionInTransaction()
{
    sqlite3 *db = IsMainDatabaseOpen() ? SqliteHandle(MainConnection()) : nullptr;
    return db && sqlite3_get_autocommit(db) == 0;
}

ChangeStamp MainChangeStamp()
{
    ChangeStamp stamp;
    sqlite3 *db = IsMainDatabaseOpen() ? SqliteHandle(MainConnection()) : nullptr;
    if (!db || sqlite3_get_autocommit(db) == 0)
        return stamp;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW) {
        stamp.othersVersion = sqlite3_column_int64(stmt, 0);
        stamp.ownChanges = sqlite3_total_changes64(db);
    }
    sqlite3_finalize(stmt);
    return stamp;
}

QSqlQuery CreateQuery(const QString &sql)
{
    return CreateQuery(MainConnection(), sql);
}

QSqlQuery CreateQuery(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DatabaseError(QStringLiteral("SQL文を準備できません: %1\n%2")
                                .arg(errorText(q.lastError()), sql)
                                .toStdString());
    return q;
}

void Exec(QSqlQuery &q)
{
    if (!q.exec())
        throwStatementFailure(q.driver(), q.lastError(), q.lastQuery());
}

int LastResultCode(const QSqlDatabase &db)
{
    return resultCodeOf(db.driver());
}

QString FileFailureMessage(int sqliteResultCode, const QString &detail, const QString &path)
{
    QString where = path.isEmpty() ? g_databasePath : path;
    where = where.isEmpty() ? QStringLiteral("データベースファイル")
                            : QStringLiteral("データベースファイル「%1」").arg(QFileInfo(where).absoluteFilePath());
    switch (sqliteResultCode & 0xFF) {
    case SQLITE_FULL:
        return QStringLiteral("ディスクの空きが足りないため、%1に書き込めませんでした（%2）。"
                              "ディスクに空きを作ってから、もう一度やり直してください。")
            .arg(where, detail);
    case SQLITE_IOERR:
        return QStringLiteral("%1の読み書きに失敗しました（%2）。"
                              "ディスクの空きが足りないか、ディスクに問題があります。"
                              "ディスクの空きと状態を確かめてから、もう一度やり直してください。")
            .arg(where, detail);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return QStringLiteral("%1に書き込めません（%2）。"
                              "ファイルとそのフォルダーに書き込みできるか確かめてください。")
            .arg(where, detail);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("%1が壊れています（%2）。"
                              "Tessalyを終了し、ファイルをバックアップから戻してください。")
            .arg(where, detail);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("%1を他のプログラムが使っているため、書き込めませんでした（%2）。"
                              "しばらくしてから、もう一度やり直してください。")
            .arg(where, detail);
    default:
        return QString();
    }
}

QString RandomDigits(int n)
{
    std::lock_guard<std::mutex> lock(g_randomMutex);
    QString s;
    s.reserve(qMax(n, 0));
    while (s.size() < n)
        s.append(nextDigit());
    return s;
}

QString RandomNumberText(int n)
{
    std::lock_guard<std::mutex> lock(g_randomMutex);
    QString s;
    s.reserve(qMax(n, 0));
    while (s.size() < n) {
        const QChar d = nextDigit();
        if (s.isEmpty() && d == QLatin1Char('0'))
            continue;
        s.append(d);
    }
    return s;
}

bool IsSaveNameFree(const QString &table, const QString &saveName)
{
    // The table name is part of the SQL text, so only these two are accepted.
    if (table != QLatin1String("T_NaviTemplate") && table != QLatin1String("T_EvaluationTemplate"))
        throw DatabaseError(QStringLiteral("保存名を調べられない表です: %1").arg(table).toStdString());
    QSqlQuery q = CreateQuery(QStringLiteral("SELECT COUNT(*) AS Cnt FROM %1 WHERE SaveName=:DATA_SAVENAME").arg(table));
    q.bindValue(QStringLiteral(":DATA_SAVENAME"), saveName);
    Exec(q);
    return q.next() && q.value(0).toInt() == 0;
}

} // namespace Db
