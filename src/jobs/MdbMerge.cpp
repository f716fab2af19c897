/*
 * Merges the tables of an old Jet file into the SQLite database without adding what is already
 * there. Planner reads the database inside a transaction and builds a Plan, which holds, for each
 * layout table, the old rows to insert and the values that replace some of their columns, along
 * with summary counts and the passwords to offer. Logins are collected first, then accounts,
 * personal data and sellers, then each login's tabs and folders before its deals and messages,
 * because those two read the tab and folder maps just built. Preview stops at the plan. Merge
 * inserts the planned rows, renumbers the template tree and commits, or rolls everything back on
 * stop or error.
 */
#include "jobs/MdbMerge.h"

#include "storage/Database.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <map>
#include <numeric>
#include <vector>

namespace MdbMerge {
namespace {

using JetFile::Contents;
using JetFile::Table;

// The parent used for the top of the template tree, both for our rows whose ParentId is NULL and
// for old rows without a usable parent.
const QString TopLevel = QStringLiteral("-1");

// IDs compare as SQLite's NOCASE does: ASCII letters without case.
QByteArray fold(QByteArray b)
{
    // Bytes at or above 0x80 are left alone, so only the ASCII letters of UTF-8 text are folded:
    // "AbC" matches "abc", but a non-ASCII letter keeps its case.
    for (char &c : b) {
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    }
    return b;
}

QString text(const QByteArray &b)
{
    return QString::fromUtf8(b);
}

// Names (folders, tabs, templates) compare without case.
QString nameKey(const QByteArray &b)
{
    // Unlike fold, this folds case beyond ASCII, so names in any script match regardless of case.
    return QString::fromUtf8(b).toCaseFolded();
}

bool parseInt(const QByteArray &b, qint64 *v)
{
    bool ok = false;
    *v = b.trimmed().toLongLong(&ok);
    return ok;
}

// Rows of an old table in the order of an integer column (rows without a
// number last), otherwise as stored.
void sortByNumber(const Table &t, int column, QVector<int> &rows)
{
    // Numbered rows come before unnumbered ones and ascend among themselves, and two unnumbered
    // rows compare equal, so stable_sort keeps their stored order: values "3", "", "1" give the
    // rows of 1, 3, then the empty one.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        qint64 x = 0, y = 0;
        const bool hx = parseInt(t.Value(a, column), &x), hy = parseInt(t.Value(b, column), &y);
        if (hx != hy)
            return hx;
        return hx && x < y;
    });
}

// ---------------------------------------------------------------------------
// SQLite, straight: the merge writes up to millions of rows.

[[noreturn]] void fail(sqlite3 *db, const QString &path, const char *sql)
{
    // Uses the wording from Db::FileFailureMessage when it has any; otherwise uses SQLite's
    // message plus the statement. The resulting Db::DatabaseError is caught by Preview and Merge.
    const int code = sqlite3_errcode(db);
    const QString detail = QString::fromUtf8(sqlite3_errmsg(db));
    const QString plain = Db::FileFailureMessage(code, detail, path);
    throw Db::DatabaseError((plain.isEmpty() ? QStringLiteral("データベースの操作に失敗しました: %1\n%2")
                                                   .arg(detail, QString::fromUtf8(sql))
                                             : plain)
                                .toStdString());
}

class Statement
{
public:
    // A failed prepare throws here, so every Statement object holds a prepared statement.
    Statement(sqlite3 *db, const QByteArray &sql, const QString &path) : m_db(db), m_sql(sql), m_path(path)
    {
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &m_s, nullptr) != SQLITE_OK)
            fail(db, path, sql.constData());
    }
    ~Statement() { sqlite3_finalize(m_s); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // SQLITE_TRANSIENT makes SQLite copy the bytes, so pointers into the old table's rows only
    // need to live until the bind returns.
    void text(int i, const char *p, int n) { sqlite3_bind_text(m_s, i, p, n, SQLITE_TRANSIENT); }
    void text(int i, const QByteArray &b)
    {
        // A null array binds NULL and an empty non-null one binds the empty text, keeping apart
        // what JetFile keeps apart.
        if (b.isNull())
            sqlite3_bind_null(m_s, i);
        else
            text(i, b.constData(), int(b.size()));
    }
    void integer(int i, qint64 v) { sqlite3_bind_int64(m_s, i, v); }
    void null(int i) { sqlite3_bind_null(m_s, i); }
    // True while a result row is ready and false at the end; any other return code throws.
    bool step()
    {
        const int rc = sqlite3_step(m_s);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail(m_db, m_path, m_sql.constData());
        return false;
    }
    void run()
    {
        // For statements without result rows: the reset lets the same statement be bound and run
        // again. Bindings stay after a reset, so every parameter must be bound anew for each row.
        step();
        sqlite3_reset(m_s);
    }
    void reset() { sqlite3_reset(m_s); }
    QByteArray column(int i) const
    {
        if (sqlite3_column_type(m_s, i) == SQLITE_NULL)
            return QByteArray();
        const char *p = reinterpret_cast<const char *>(sqlite3_column_text(m_s, i));
        // The length comes from sqlite3_column_bytes, so text containing zero bytes is kept whole.
        return QByteArray(p ? p : "", sqlite3_column_bytes(m_s, i));
    }
    bool isNull(int i) const { return sqlite3_column_type(m_s, i) == SQLITE_NULL; }
    qint64 number(int i) const { return sqlite3_column_int64(m_s, i); }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_s = nullptr;
    QByteArray m_sql;
    QString m_path;
};

void exec(sqlite3 *db, const char *sql, const QString &path)
{
    // Used for the transaction statements BEGIN, BEGIN IMMEDIATE, COMMIT and ROLLBACK.
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db, path, sql);
}

// ---------------------------------------------------------------------------
// The plan: which old rows are added, with which values changed.

enum class Kind { Text, Integer, YesNo };

// kind decides how insert writes an old value: Text as its bytes, Integer parsed (or NULL), YesNo
// as 0 or 1.
struct OurColumn
{
    QString name;
    Kind kind = Kind::Text;
};

// One old row to add; `set` replaces the values of some of our columns.
struct Planned
{
    // row indexes the old Table's rows; each pair in set indexes TablePlan::columns.
    int row = 0;
    std::vector<std::pair<int, QVariant>> set;
};

struct TablePlan
{
    QString name;
    QVector<OurColumn> columns;     // our layout's columns
    QVector<int> oldColumn;         // per our column: the old file's column, -1 for none
    QVector<Planned> rows;

    // Linear lookup without case; -1 when our layout lacks the name.
    int Our(const QString &column) const
    {
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    // A value named for a column our table lacks is dropped without notice.
    void Add(int row, std::initializer_list<std::pair<const char *, QVariant>> values = {})
    {
        Planned p;
        p.row = row;
        for (const auto &v : values) {
            const int c = Our(QString::fromLatin1(v.first));
            if (c >= 0)
                p.set.emplace_back(c, v.second);
        }
        rows.append(std::move(p));
    }
};

struct Plan
{
    Summary summary;
    QVector<PasswordOffer> passwords;
    // prepareTable creates one entry per layout table, so every later lookup by a layout name
    // finds its plan.
    std::map<QString, TablePlan> tables;
};

class Planner
{
public:
    Planner(const Contents &old, sqlite3 *db, const QString &path) : m_old(old), m_db(db), m_path(path) {}

    // Order matters: every per-login pass needs the login indexes from collectLogins, and
    // planDeals and planMessages read the maps that planTabs and planFolders fill for the same
    // login. rowsToAdd sums the planned rows of all tables: for example, 2 accounts and 30 deals
    // give 32.
    Plan Make()
    {
        for (const QString &t : JetFile::LayoutTables())
            prepareTable(t);
        collectLogins();
        planAccounts();
        planPersonalData();
        planSellers();
        for (int i = 0; i < m_plan.summary.logins.size(); ++i) {
            planTabs(i);
            planFolders(i);
            planDeals(i);
            planMessages(i);
        }
        planNaviTemplates();
        planEvaluationTemplates();
        qint64 total = 0;
        for (const auto &t : m_plan.tables)
            total += t.second.rows.size();
        m_plan.summary.rowsToAdd = total;
        return std::move(m_plan);
    }

private:
    const Table &old(const char *table) const { return m_old.Get(QString::fromLatin1(table)); }
    // operator[] creates an empty plan for a name not seen yet.
    TablePlan &plan(const char *table) { return m_plan.tables[QString::fromLatin1(table)]; }

    void prepareTable(const QString &name)
    {
        TablePlan &p = m_plan.tables[name];
        p.name = name;
        // In the rows of table_info, column 1 is the column's name and column 2 its declared type.
        Statement info(m_db, "PRAGMA table_info(\"" + name.toLatin1() + "\")", m_path);
        while (info.step()) {
            OurColumn c;
            c.name = text(info.column(1));
            const QByteArray type = info.column(2).toUpper();
            // Only a declared type that starts with INTEGER and also contains NOT NULL becomes
            // YesNo; other INTEGER types become Integer and everything else Text.
            c.kind = type.startsWith("INTEGER") ? (type.contains("NOT NULL") ? Kind::YesNo : Kind::Integer) : Kind::Text;
            p.columns.append(c);
            // Passwords are never taken from the old file.
            const bool password = name == QLatin1String("T_LoginId") && c.name == QLatin1String("PassWord");
            // The old column is found by name without case; with -1, insert leaves our column out
            // unless a planned row sets it.
            p.oldColumn.append(password ? -1 : m_old.Get(name).Column(c.name));
        }
    }

    // ---- accounts ----------------------------------------------------------------

    int loginIndex(const QByteArray &raw)
    {
        // Blank IDs give -1. Otherwise the folded ID is the key, so "ABC" and "abc" from any table
        // share one entry, which keeps the spelling of the row where it was first seen.
        if (raw.trimmed().isEmpty())
            return -1;
        const QByteArray key = fold(raw);
        const auto it = m_loginIndex.constFind(key);
        if (it != m_loginIndex.constEnd())
            return *it;
        LoginCounts c;
        c.loginId = text(raw);
        m_plan.summary.logins.append(c);
        m_loginKeys.append(key);
        m_loginIndex.insert(key, int(m_plan.summary.logins.size() - 1));
        return int(m_plan.summary.logins.size() - 1);
    }

    // The login of every row of the per-login tables (-1: none).
    void collectLogins()
    {
        // Five tables carry a LoginId; a blank login counts in rowsWithoutLogin, except in
        // T_LoginId, where planAccounts simply skips the row.
        for (const char *t : {"T_LoginId", "T_BidData", "T_Navi", "T_NaviFolderMaster", "T_TabMaster"}) {
            const Table &table = old(t);
            const int col = table.Column(QStringLiteral("LoginId"));
            QVector<int> &of = m_rowLogin[QString::fromLatin1(t)];
            // of maps a row to its login; byLogin lists each login's rows in stored order.
            of.resize(table.rows.size());
            QVector<QVector<int>> &byLogin = m_rowsOf[QString::fromLatin1(t)];
            for (int r = 0; r < table.rows.size(); ++r) {
                of[r] = loginIndex(table.Value(r, col));
                if (of[r] < 0 && qstrcmp(t, "T_LoginId") != 0)
                    ++m_plan.summary.rowsWithoutLogin;
                if (of[r] >= 0) {
                    if (byLogin.size() <= of[r])
                        byLogin.resize(of[r] + 1);
                    byLogin[of[r]].append(r);
                }
            }
        }
        // Gives every table one entry per login, including logins seen only in other tables, so
        // that indexing by login stays in range.
        for (auto &byLogin : m_rowsOf)
            byLogin.resize(m_plan.summary.logins.size());

        // m_registered holds the folded IDs of our accounts; m_hasMain tells whether any of them
        // is already the main one.
        Statement registered(m_db, "SELECT LoginId, Main FROM T_LoginId", m_path);
        while (registered.step()) {
            m_registered.insert(fold(registered.column(0)));
            m_hasMain = m_hasMain || registered.number(1) != 0;
        }
        // ?1 appears four times, so a single binding checks all four tables.
        Statement any(m_db,
                      "SELECT EXISTS(SELECT 1 FROM T_BidData WHERE LoginId=?1) OR EXISTS(SELECT 1 FROM T_Navi WHERE LoginId=?1) "
                      "OR EXISTS(SELECT 1 FROM T_NaviFolderMaster WHERE LoginId=?1) "
                      "OR EXISTS(SELECT 1 FROM T_TabMaster WHERE LoginId=?1)",
                      m_path);
        for (int i = 0; i < m_plan.summary.logins.size(); ++i) {
            any.text(1, m_plan.summary.logins[i].loginId.toUtf8());
            const bool rows = any.step() && any.number(0) != 0;
            any.reset();
            // A login counts as new only when our database has neither an account for it nor rows
            // under it.
            m_plan.summary.logins[i].newLogin = !rows && !m_registered.contains(m_loginKeys[i]);
        }
    }

    void planAccounts()
    {
        // An old account whose folded ID is registered, or repeated earlier in the old file,
        // counts as present. An added account gets the empty password, and Main only when it is
        // the first old row marked main and the database has no main account yet: two old rows
        // with Main=1 give 1 and then 0.
        const Table &t = old("T_LoginId");
        TablePlan &p = plan("T_LoginId");
        const int password = t.Column(QStringLiteral("PassWord"));
        const int mainCol = t.Column(QStringLiteral("Main"));
        bool mainGiven = m_hasMain;
        QSet<QByteArray> seen = m_registered;
        for (int r = 0; r < t.rows.size(); ++r) {
            const int login = m_rowLogin[QStringLiteral("T_LoginId")][r];
            if (login < 0)
                continue;
            const QByteArray key = m_loginKeys[login];
            if (seen.contains(key)) {
                ++m_plan.summary.accounts.present;
                continue;
            }
            seen.insert(key);
            const QByteArray m = t.Value(r, mainCol);
            // Non-empty text other than "0" counts as yes, as it does for the YesNo columns in
            // insert.
            const bool main = !mainGiven && !m.isEmpty() && m != "0";
            mainGiven = mainGiven || main;
            p.Add(r, {{"PassWord", QString(QLatin1String(""))}, {"Main", main ? 1 : 0}});
            ++m_plan.summary.accounts.added;
            const QByteArray pw = t.Value(r, password);
            if (!pw.isEmpty()) {
                // The offer carries the login as spelled in this row, not the folded key.
                m_plan.passwords.append({text(t.Value(r, t.Column(QStringLiteral("LoginId")))), text(pw)});
                ++m_plan.summary.passwords;
            }
        }
    }

    void planPersonalData()
    {
        const Table &t = old("T_PersonalData");
        // At most the first old row is added, and only when our table is still empty; every other
        // row counts as present.
        Statement count(m_db, "SELECT COUNT(*) FROM T_PersonalData", m_path);
        const bool stored = count.step() && count.number(0) > 0;
        for (int r = 0; r < t.rows.size(); ++r) {
            if (!stored && r == 0) {
                plan("T_PersonalData").Add(r);
                ++m_plan.summary.personalData.added;
            } else {
                ++m_plan.summary.personalData.present;
            }
        }
    }

    void planSellers()
    {
        const Table &t = old("T_DisplayMaster");
        QSet<QByteArray> seen;
        // Sellers match by folded Id against ours and against earlier old rows; rows with an empty
        // Id share one key, so only the first of them can be added.
        Statement stored(m_db, "SELECT Id FROM T_DisplayMaster", m_path);
        while (stored.step())
            seen.insert(fold(stored.column(0)));
        const int id = t.Column(QStringLiteral("Id"));
        for (int r = 0; r < t.rows.size(); ++r) {
            const QByteArray key = fold(t.Value(r, id));
            if (seen.contains(key)) {
                ++m_plan.summary.sellers.present;
                continue;
            }
            seen.insert(key);
            plan("T_DisplayMaster").Add(r);
            ++m_plan.summary.sellers.added;
        }
    }

    // ---- per login ---------------------------------------------------------------

    // Old rows of `login` in `table`, ordered by an integer column (rows
    // without one last), then as stored.
    QVector<int> ordered(const char *table, int login, const char *by) const
    {
        const Table &t = old(table);
        // value() gives an empty list for a table or login without rows.
        QVector<int> rows = m_rowsOf.value(QString::fromLatin1(table)).value(login);
        sortByNumber(t, t.Column(QString::fromLatin1(by)), rows);
        return rows;
    }

    void planTabs(int login)
    {
        const Table &t = old("T_TabMaster");
        TablePlan &p = plan("T_TabMaster");
        LoginCounts &counts = m_plan.summary.logins[login];
        QHash<QString, QByteArray> byName;   // name -> tab ID
        QSet<QByteArray> used;
        qint64 lastSort = 0;
        // Tabs match by folded name within the login, so every old ID lands in the map that
        // planDeals follows: old tab "12" named "Books", when ours has "books" as "40", maps 12 to
        // 40.
        Statement stored(m_db, "SELECT TabId, TabName, SortNumber FROM T_TabMaster WHERE LoginId=?", m_path);
        stored.text(1, counts.loginId.toUtf8());
        while (stored.step()) {
            byName.insert(nameKey(stored.column(1)), stored.column(0));
            used.insert(stored.column(0));
            lastSort = std::max(lastSort, stored.number(2));
        }
        QHash<QByteArray, QByteArray> &map = m_tabMap[login];
        const int idCol = t.Column(QStringLiteral("TabId")), nameCol = t.Column(QStringLiteral("TabName"));
        for (int r : ordered("T_TabMaster", login, "SortNumber")) {
            const QByteArray id = t.Value(r, idCol);
            const QString name = nameKey(t.Value(r, nameCol));
            if (byName.contains(name)) {
                map.insert(id, byName.value(name));
                ++counts.tabs.present;
                continue;
            }
            QByteArray newId = id;
            // "0" is never given to a new tab, because planDeals writes "0" for deals without a
            // tab; an empty, "0" or taken ID draws from Db::RandomNumberText until the value is
            // unused.
            if (newId.isEmpty() || newId == "0" || used.contains(newId)) {
                do
                    newId = Db::RandomNumberText(5).toLatin1();
                while (used.contains(newId));
            }
            used.insert(newId);
            byName.insert(name, newId);
            map.insert(id, newId);
            // SortNumber continues after the highest stored for this login: with stored 1 to 4,
            // added tabs get 5 and 6.
            p.Add(r, {{"TabId", text(newId)}, {"SortNumber", ++lastSort}});
            ++counts.tabs.added;
        }
    }

    void planFolders(int login)
    {
        const Table &t = old("T_NaviFolderMaster");
        TablePlan &p = plan("T_NaviFolderMaster");
        LoginCounts &counts = m_plan.summary.logins[login];
        // Loaded once for all logins, because UniqueIdName is compared across the whole table. The
        // empty value is inserted first, so a row without a name always gets a random one.
        if (m_uniqueNames.isEmpty()) {
            Statement all(m_db, "SELECT UniqueIdName FROM T_NaviFolderMaster", m_path);
            while (all.step())
                m_uniqueNames.insert(all.column(0));
            m_uniqueNames.insert(QByteArray());
        }
        QHash<QString, QString> byPath;   // parent ID + '/' + name -> ID
        QSet<QString> used;
        Statement stored(m_db, "SELECT ID, Name FROM T_NaviFolderMaster WHERE LoginId=?", m_path);
        stored.text(1, counts.loginId.toUtf8());
        // Each level adds four characters, "-" and three digits, so "001-004-012" has the parent
        // "001-004"; IDs of three characters or fewer are roots without a parent.
        auto parentOf = [](const QString &id) { return id.size() > 3 ? id.left(id.size() - 4) : QString(); };
        while (stored.step()) {
            const QString id = text(stored.column(0));
            used.insert(id);
            byPath.insert(parentOf(id) + QLatin1Char('/') + nameKey(stored.column(1)), id);
        }
        QHash<QString, QString> &map = m_folderMap[login];
        QHash<QString, int> lastChild;    // parent -> the last number given to an added child
        const int idCol = t.Column(QStringLiteral("ID")), nameCol = t.Column(QStringLiteral("Name"));
        const int uniqueCol = t.Column(QStringLiteral("UniqueIdName"));
        // Byte order puts "001" before "001-004" before "001-004-012", so a parent is mapped
        // before any of its children looks up its new parent.
        QVector<int> rows = m_rowsOf.value(QStringLiteral("T_NaviFolderMaster")).value(login);
        // Parents before their children, siblings in their order.
        std::stable_sort(rows.begin(), rows.end(),
                         [&](int a, int b) { return t.Value(a, idCol) < t.Value(b, idCol); });
        for (int r : rows) {
            const QString id = text(t.Value(r, idCol));
            // Empty IDs and IDs repeated in the old file count as present and are not added.
            if (id.isEmpty() || map.contains(id)) {
                ++counts.folders.present;
                continue;
            }
            const bool top = id.size() <= 3;
            const QString oldParent = parentOf(id);
            // A parent that was never mapped keeps its old ID.
            const QString parent = top ? QString() : map.value(oldParent, oldParent);
            // The two roots are the same folders by their ID, others by
            // their name under the same parent.
            const QString key = top ? id : parent + QLatin1Char('/') + nameKey(t.Value(r, nameCol));
            // A root matches when our database already has that ID for the login; other folders
            // match by new parent plus folded name.
            const QString found = top ? (used.contains(id) ? id : QString()) : byPath.value(key);
            if (!found.isEmpty()) {
                map.insert(id, found);
                ++counts.folders.present;
                continue;
            }
            // A new folder first tries its old last segment under its new parent: old
            // "001-004-012" under new parent "001-007" tries "001-007-012".
            QString newId = top ? id : parent + id.right(4);
            const int number = id.right(3).toInt();
            if (!lastChild.contains(parent))
                lastChild.insert(parent, -1);
            int &last = lastChild[parent];
            // When that ID is taken, or its number is not above the last number given under this
            // parent in this run, the first free number after that last one is used, then any free
            // number from 000. Both loops stop at 998.
            if (!top && (used.contains(newId) || number <= last)) {
                newId.clear();
                for (int n = last + 1; n <= 998 && newId.isEmpty(); ++n) {
                    const QString candidate = parent + QStringLiteral("-%1").arg(n, 3, 10, QLatin1Char('0'));
                    if (!used.contains(candidate))
                        newId = candidate;
                }
                for (int n = 0; n <= 998 && newId.isEmpty(); ++n) {
                    const QString candidate = parent + QStringLiteral("-%1").arg(n, 3, 10, QLatin1Char('0'));
                    if (!used.contains(candidate))
                        newId = candidate;
                }
            }
            if (newId.isEmpty()) {
                // No place left under the parent: its messages go there.
                map.insert(id, parent);
                ++counts.folders.present;
                continue;
            }
            // last keeps the highest number given under this parent, so later siblings get higher
            // numbers and keep their order.
            if (!top)
                last = std::max(last, newId.right(3).toInt());
            used.insert(newId);
            byPath.insert(key, newId);
            map.insert(id, newId);
            QByteArray unique = t.Value(r, uniqueCol);
            // Draws from Db::RandomDigits until the value is unused by every folder of every
            // login.
            while (m_uniqueNames.contains(unique))
                unique = Db::RandomDigits(10).toLatin1();
            m_uniqueNames.insert(unique);
            p.Add(r, {{"ID", newId}, {"UniqueIdName", text(unique)}});
            ++counts.folders.added;
        }
    }

    void planDeals(int login)
    {
        const Table &t = old("T_BidData");
        TablePlan &p = plan("T_BidData");
        LoginCounts &counts = m_plan.summary.logins[login];
        QSet<QByteArray> seen;
        qint64 lastIndex = 0;
        bool stored = false;
        // Deals match by folded Aid within the login, against ours and earlier old rows. Index is
        // renumbered only when the login already has deals stored, continuing after the highest
        // one (stored maximum 7 gives 8, 9); otherwise the old Index is copied.
        Statement q(m_db, "SELECT Aid, \"Index\" FROM T_BidData WHERE LoginId=?", m_path);
        q.text(1, counts.loginId.toUtf8());
        while (q.step()) {
            seen.insert(fold(q.column(0)));
            lastIndex = std::max(lastIndex, q.number(1));
            stored = true;
        }
        const int aidCol = t.Column(QStringLiteral("Aid")), tabCol = t.Column(QStringLiteral("TabId"));
        const QHash<QByteArray, QByteArray> &tabs = m_tabMap[login];
        for (int r : ordered("T_BidData", login, "Index")) {
            const QByteArray key = fold(t.Value(r, aidCol));
            if (seen.contains(key)) {
                ++counts.deals.present;
                continue;
            }
            seen.insert(key);
            const QByteArray tab = t.Value(r, tabCol);
            // An empty or "0" tab, or one missing from the map, becomes "0". A value is set only
            // when it changes, so an unchanged tab is copied from the old row.
            const QByteArray newTab = tab.isEmpty() || tab == "0" ? QByteArray("0") : tabs.value(tab, QByteArray("0"));
            Planned planned;
            planned.row = r;
            if (newTab != tab)
                planned.set.emplace_back(p.Our(QStringLiteral("TabId")), text(newTab));
            if (stored)
                planned.set.emplace_back(p.Our(QStringLiteral("Index")), ++lastIndex);
            p.rows.append(std::move(planned));
            ++counts.deals.added;
        }
    }

    void planMessages(int login)
    {
        const Table &t = old("T_Navi");
        TablePlan &p = plan("T_Navi");
        LoginCounts &counts = m_plan.summary.logins[login];
        QSet<QByteArray> seen;
        // A message's key is the folded Aid, the byte 0x1f and the Number. Old numbers go through
        // parseInt, so " 05" matches a stored 5.
        Statement q(m_db, "SELECT Aid, Number FROM T_Navi WHERE LoginId=?", m_path);
        q.text(1, counts.loginId.toUtf8());
        while (q.step())
            seen.insert(fold(q.column(0)) + '\x1f' + q.column(1));
        const int aidCol = t.Column(QStringLiteral("Aid")), numberCol = t.Column(QStringLiteral("Number"));
        const int folderCol = t.Column(QStringLiteral("FolderID")), recCol = t.Column(QStringLiteral("RecFlg"));
        const int ourFolder = p.Our(QStringLiteral("FolderID"));
        const QHash<QString, QString> &folders = m_folderMap[login];
        // Messages are planned in stored order, and no number is changed.
        for (int r : m_rowsOf.value(QStringLiteral("T_Navi")).value(login)) {
            qint64 number = 0;
            const QByteArray numberText = t.Value(r, numberCol);
            const QByteArray key = fold(t.Value(r, aidCol)) + '\x1f'
                + (parseInt(numberText, &number) ? QByteArray::number(number) : numberText);
            if (seen.contains(key)) {
                ++counts.messages.present;
                continue;
            }
            seen.insert(key);
            Planned planned;
            planned.row = r;
            const QString folder = text(t.Value(r, folderCol));
            QString newFolder = folders.value(folder);
            // A folder missing from the map becomes "001" when RecFlg is empty or "0", otherwise
            // "000".
            if (newFolder.isEmpty()) {
                const QByteArray rec = t.Value(r, recCol);
                newFolder = rec.isEmpty() || rec == "0" ? QStringLiteral("001") : QStringLiteral("000");
            }
            if (newFolder != folder)
                planned.set.emplace_back(ourFolder, newFolder);
            p.rows.append(std::move(planned));
            ++counts.messages.added;
        }
    }

    // ---- templates -------------------------------------------------------------------

    void planNaviTemplates()
    {
        const Table &t = old("T_NaviTemplate");
        // With no old templates nothing is planned, so Merge also skips renumberTemplates.
        if (t.rows.isEmpty())
            return;
        struct Stored
        {
            QString id;
            bool folder;
        };
        QHash<QString, Stored> byName;
        QSet<QString> ids;
        QHash<QString, qint64> nextSort;   // parent -> the next sort number
        Statement stored(m_db, "SELECT NaviTemplateId, ParentId, FolderFlg, SortNumber, SaveName FROM T_NaviTemplate",
                         m_path);
        // Our templates are keyed by folded name across the whole tree, not per parent, and each
        // key records whether it is a folder. nextSort gives each parent one past its highest
        // SortNumber.
        while (stored.step()) {
            const QString id = text(stored.column(0));
            ids.insert(id);
            byName.insert(nameKey(stored.column(4)), {id, stored.number(2) != 0});
            const QString parent = stored.isNull(1) ? TopLevel : text(stored.column(1));
            nextSort[parent] = std::max(nextSort.value(parent), stored.number(3) + 1);
        }
        const int idCol = t.Column(QStringLiteral("NaviTemplateId")), parentCol = t.Column(QStringLiteral("ParentId"));
        const int folderCol = t.Column(QStringLiteral("FolderFlg")), nameCol = t.Column(QStringLiteral("SaveName"));
        const int sortCol = t.Column(QStringLiteral("SortNumber"));
        QSet<QString> oldIds;
        for (int r = 0; r < t.rows.size(); ++r)
            oldIds.insert(text(t.Value(r, idCol)));
        QHash<QString, QVector<int>> children;
        for (int r = 0; r < t.rows.size(); ++r) {
            const QString parent = text(t.Value(r, parentCol));
            // An old row goes under its parent only when that parent is an old ID other than its
            // own; otherwise it hangs at TopLevel.
            children[oldIds.contains(parent) && parent != text(t.Value(r, idCol)) ? parent : TopLevel].append(r);
        }
        for (QVector<int> &c : children)
            sortByNumber(t, sortCol, c);
        TablePlan &p = plan("T_NaviTemplate");
        QSet<int> visited;
        // Walks the old tree depth-first in SortNumber order, carrying the new parent. A name
        // already present counts as present, and an old folder's children then go under the
        // matching folder, or under the current parent when the match is not a folder. Added rows
        // keep their ID unless it is empty or taken, and take the next sort number under their
        // parent.
        std::function<void(const QString &, const QString &)> walk = [&](const QString &oldParent,
                                                                         const QString &newParent) {
            for (int r : children.value(oldParent)) {
                // visited makes sure that no row is planned twice.
                if (visited.contains(r))
                    continue;
                visited.insert(r);
                const QString oldId = text(t.Value(r, idCol));
                const QByteArray f = t.Value(r, folderCol);
                const bool folder = !f.isEmpty() && f != "0";
                const QString name = nameKey(t.Value(r, nameCol));
                const auto found = byName.constFind(name);
                if (found != byName.constEnd()) {
                    ++m_plan.summary.naviTemplates.present;
                    if (folder)
                        walk(oldId, found->folder ? found->id : newParent);
                    continue;
                }
                QString newId = oldId;
                if (newId.isEmpty() || ids.contains(newId)) {
                    do
                        newId = Db::RandomNumberText(5);
                    while (ids.contains(newId));
                }
                ids.insert(newId);
                byName.insert(name, {newId, folder});
                const qint64 sort = nextSort[newParent]++;
                p.Add(r, {{"NaviTemplateId", newId}, {"ParentId", newParent}, {"SortNumber", sort},
                          {"SerialSortNumber", QVariant()}});
                ++m_plan.summary.naviTemplates.added;
                if (folder)
                    walk(oldId, newId);
            }
        };
        walk(TopLevel, TopLevel);
    }

    void planEvaluationTemplates()
    {
        const Table &t = old("T_EvaluationTemplate");
        QSet<QString> names;
        qint64 next = 0;
        // Names match without case; added templates follow the highest stored SortNumber in old
        // order: a stored maximum of 3 gives 4, 5.
        Statement stored(m_db, "SELECT SaveName, SortNumber FROM T_EvaluationTemplate", m_path);
        while (stored.step()) {
            names.insert(nameKey(stored.column(0)));
            next = std::max(next, stored.number(1) + 1);
        }
        QVector<int> rows(t.rows.size());
        std::iota(rows.begin(), rows.end(), 0);
        const int sortCol = t.Column(QStringLiteral("SortNumber")), nameCol = t.Column(QStringLiteral("SaveName"));
        sortByNumber(t, sortCol, rows);
        for (int r : rows) {
            const QString name = nameKey(t.Value(r, nameCol));
            if (names.contains(name)) {
                ++m_plan.summary.evaluationTemplates.present;
                continue;
            }
            names.insert(name);
            plan("T_EvaluationTemplate").Add(r, {{"SortNumber", next++}});
            ++m_plan.summary.evaluationTemplates.added;
        }
    }

    const Contents &m_old;
    sqlite3 *m_db;
    QString m_path;
    Plan m_plan;
    QHash<QByteArray, int> m_loginIndex;
    QVector<QByteArray> m_loginKeys;
    QHash<QString, QVector<int>> m_rowLogin;           // table -> row -> login
    QHash<QString, QVector<QVector<int>>> m_rowsOf;    // table -> login -> rows
    // The folded IDs of the accounts our database already has.
    QSet<QByteArray> m_registered;
    bool m_hasMain = false;
    QHash<int, QHash<QByteArray, QByteArray>> m_tabMap;   // login -> old tab ID -> ours
    QHash<int, QHash<QString, QString>> m_folderMap;      // login -> old folder ID -> ours
    // UniqueIdName values of every login, filled by the first planFolders call.
    QSet<QByteArray> m_uniqueNames;
};

// ---------------------------------------------------------------------------
// Writing

void bindValue(Statement &s, int i, const QVariant &v)
{
    // NULL for an empty QVariant such as SerialSortNumber; integer kinds bind as numbers, for
    // example {"Main", 1}; all others, such as the QString IDs, bind as UTF-8 text.
    if (v.isNull()) {
        s.null(i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        s.integer(i, v.toLongLong());
        return;
    default:
        s.text(i, v.toString().toUtf8());
    }
}

void insert(sqlite3 *db, const QString &path, const Table &old, const TablePlan &p, qint64 &done, qint64 total,
            const std::atomic_bool *stop, const std::function<void(qint64, qint64)> &progress, bool *stopped)
{
    if (p.rows.isEmpty())
        return;
    // Our columns the old file has, and those the plan sets.
    QVector<int> columns;
    // A column is written when the old file has it or when a planned row sets it; our other
    // columns get their defaults. PassWord has no old column, but every account row sets it.
    for (int c = 0; c < p.columns.size(); ++c) {
        bool set = p.oldColumn[c] >= 0;
        for (const Planned &r : p.rows) {
            if (set)
                break;
            for (const auto &s : r.set)
                set = set || s.first == c;
        }
        if (set)
            columns.append(c);
    }
    QByteArray sql = "INSERT INTO \"" + p.name.toLatin1() + "\" (";
    for (int i = 0; i < columns.size(); ++i)
        sql += (i ? ",\"" : "\"") + p.columns[columns[i]].name.toLatin1() + '"';
    sql += ") VALUES (";
    for (int i = 0; i < columns.size(); ++i)
        sql += i ? ",?" : "?";
    sql += ')';
    Statement s(db, sql, path);
    // A value in set wins over the old value; when one column is set twice, the last entry wins.
    for (const Planned &r : p.rows) {
        for (int i = 0; i < columns.size(); ++i) {
            const int c = columns[i];
            const QVariant *set = nullptr;
            for (const auto &v : r.set) {
                if (v.first == c)
                    set = &v.second;
            }
            if (set) {
                bindValue(s, i + 1, *set);
                continue;
            }
            int size = 0;
            bool isNull = true;
            // For a column only some rows set, the other rows pass -1, which Raw reports as NULL.
            const char *value = old.Raw(r.row, p.oldColumn[c], &size, &isNull);
            switch (p.columns[c].kind) {
            case Kind::Text:
                if (isNull)
                    s.null(i + 1);
                else
                    s.text(i + 1, value, size);
                break;
            case Kind::Integer: {
                qint64 n = 0;
                // Text that does not parse as a number is written as NULL.
                if (!isNull && parseInt(QByteArray::fromRawData(value, size), &n))
                    s.integer(i + 1, n);
                else
                    s.null(i + 1);
                break;
            }
            case Kind::YesNo:
                // NULL, empty and "0" give 0, and any other text gives 1, so "1" and "-1" both
                // give 1.
                s.integer(i + 1, !isNull && size > 0 && !(size == 1 && value[0] == '0') ? 1 : 0);
                break;
            }
        }
        s.run();
        // Every 256 rows, counted across tables because done carries on, progress is reported and
        // the stop flag is read. A stop returns at once with *stopped set and leaves the rollback
        // to Merge.
        if (++done % 256 == 0) {
            if (progress)
                progress(done, total);
            if (stop && stop->load()) {
                *stopped = true;
                return;
            }
        }
    }
}

// The template tree's order numbers, counted through once more: siblings
// from 0 in their order, every node in one walk, a folder before its children.
void renumberTemplates(sqlite3 *db, const QString &path)
{
    struct Node
    {
        QString parent;
        bool folder;
        QByteArray sort, serial;
    };
    QHash<QString, Node> nodes;
    QHash<QString, QStringList> children;
    // Reads the whole tree, ours and the rows just inserted, in SortNumber then rowid order; when
    // an ID appears twice, only its first row is kept.
    Statement q(db, "SELECT NaviTemplateId,ParentId,FolderFlg,SortNumber,SerialSortNumber FROM T_NaviTemplate "
                    "WHERE NaviTemplateId IS NOT NULL ORDER BY SortNumber,rowid",
                path);
    while (q.step()) {
        const QString id = text(q.column(0));
        if (nodes.contains(id))
            continue;
        nodes.insert(id, {text(q.column(1)), q.number(2) != 0, q.column(3), q.column(4)});
        children[text(q.column(1))].append(id);
    }
    Statement update(db, "UPDATE T_NaviTemplate SET SortNumber=?1,SerialSortNumber=?2,ParentId=?3 WHERE NaviTemplateId=?4",
                     path);
    int serial = 0;
    QSet<QString> seen;
    // Depth-first from TopLevel: sort counts siblings from 0 and serial counts every node in walk
    // order. A folder A with children B and C, followed by D, gives A 0/0, B 0/1, C 1/2, D 1/3.
    // Rows not reachable from TopLevel are not visited.
    std::function<void(const QString &)> walk = [&](const QString &parent) {
        int sort = 0;
        for (const QString &id : children.value(parent)) {
            if (seen.contains(id))
                continue;
            seen.insert(id);
            const Node &n = nodes[id];
            const int mine = serial++;
            // Only rows whose stored values differ are written.
            if (n.parent != parent || n.sort != QByteArray::number(sort) || n.serial != QByteArray::number(mine)) {
                update.integer(1, sort);
                update.integer(2, mine);
                update.text(3, parent.toUtf8());
                update.text(4, id.toUtf8());
                update.run();
            }
            ++sort;
            if (n.folder)
                walk(id);
        }
    };
    walk(TopLevel);
}

// A connection of the calling thread to `path`.
class Connection
{
public:
    // A named QtSql connection for this call, removed again by the destructor; the 5000 ms busy
    // timeout lets it wait while another connection holds a lock.
    Connection(const QString &path, bool readOnly) : m_name(Db::UniqueConnectionName(QStringLiteral("mdbimport")))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                      : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            m_error = db.lastError().text();
        m_handle = Db::SqliteHandle(db);
    }
    ~Connection()
    {
        {
            // The inner scope lets this QSqlDatabase copy go before removeDatabase, as Qt needs
            // for removing a connection that is no longer in use.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    sqlite3 *handle() const { return m_handle; }
    // The error counts only when no handle was obtained.
    QString error() const { return m_handle ? QString() : m_error; }

private:
    QString m_name;
    QString m_error;
    sqlite3 *m_handle = nullptr;
};

QString undoneMessage(const QString &why)
{
    return QStringLiteral("取り込めませんでした。データベースは取り込む前のままです。\n%1").arg(why);
}

} // namespace

Result Preview(const Contents &old, const QString &databasePath)
{
    Result result;
    // Read-only; the transaction lets every query of the plan see the same state of the database.
    Connection c(databasePath, true);
    if (!c.handle()) {
        result.message = undoneMessage(c.error());
        return result;
    }
    try {
        exec(c.handle(), "BEGIN", databasePath);
        Plan plan = Planner(old, c.handle(), databasePath).Make();
        exec(c.handle(), "COMMIT", databasePath);
        result.summary = plan.summary;
        result.ok = true;
    } catch (const Db::DatabaseError &e) {
        result.message = undoneMessage(QString::fromUtf8(e.what()));
    }
    return result;
}

Result Merge(const Contents &old, const QString &databasePath, const std::atomic_bool *stop,
             const std::function<void(qint64, qint64)> &progress)
{
    Result result;
    Connection c(databasePath, false);
    sqlite3 *db = c.handle();
    if (!db) {
        result.message = undoneMessage(c.error());
        return result;
    }
    bool open = false;
    try {
        // BEGIN IMMEDIATE takes the write lock before planning, so what the plan saw cannot change
        // before the inserts.
        exec(db, "BEGIN IMMEDIATE", databasePath);
        open = true;
        Plan plan = Planner(old, db, databasePath).Make();
        const qint64 total = plan.summary.rowsToAdd;
        qint64 done = 0;
        bool stopped = false;
        if (progress)
            progress(0, total);
        // Plans hold old row indexes, so each table must be inserted from the same old Table the
        // plan was made from.
        for (const QString &name : JetFile::LayoutTables()) {
            insert(db, databasePath, old.Get(name), plan.tables[name], done, total, stop, progress, &stopped);
            if (stopped)
                break;
        }
        // A stop after the last 256-row check still counts, so nothing is committed.
        if (!stopped && stop && stop->load())
            stopped = true;
        if (stopped) {
            // The database is left as before; the result is neither ok nor carries a message.
            exec(db, "ROLLBACK", databasePath);
            result.stopped = true;
            return result;
        }
        // The tree is renumbered only when templates were added.
        if (!plan.tables[QStringLiteral("T_NaviTemplate")].rows.isEmpty())
            renumberTemplates(db, databasePath);
        exec(db, "COMMIT", databasePath);
        open = false;
        if (progress)
            progress(total, total);
        result.summary = plan.summary;
        result.passwords = plan.passwords;
        result.ok = true;
    } catch (const Db::DatabaseError &e) {
        // Rolls back only a transaction that has begun; the plain sqlite3_exec cannot throw from
        // inside this handler.
        if (open)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        result.message = undoneMessage(QString::fromUtf8(e.what()));
    }
    return result;
}

} // namespace MdbMerge
