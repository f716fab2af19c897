#pragma once
// A read of many rows straight from SQLite, under a connection the Qt layer
// opened: no value passes through a QVariant, and a text column becomes a
// QString in one conversion from the stored UTF-8. For lists of many
// thousands of rows, where the Qt layer's per-value cost outweighs SQLite's.
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

class ReadStatement
{
public:
    // Prepares `sql` on `db` (or on a connection opened with SQLite itself).
    // Throws Db::DatabaseError when it cannot.
    ReadStatement(const QSqlDatabase &db, const QString &sql);
    ReadStatement(sqlite3 *db, const QString &sql);
    ~ReadStatement();
    ReadStatement(const ReadStatement &) = delete;
    ReadStatement &operator=(const ReadStatement &) = delete;

    // Binds a named placeholder (":NAME") with the Qt driver's rules: a null
    // value or text is NULL, numbers and booleans are integers, anything else
    // its text. A name the statement does not use is ignored.
    void bind(const QString &name, const QVariant &value);

    // The next row; false after the last one. Throws Db::DatabaseError (or
    // Db::FileError) when the read fails.
    bool next();

    bool isNull(int column) const;
    bool isText(int column) const;
    qint64 integer(int column) const;
    // The stored bytes of a column as text: valid until the next call of next().
    const char *utf8(int column, int *size) const;
    // A column as the Qt driver gives it as text: NULL is a null QString, an
    // integer or real its decimal text, text and blobs their UTF-8 decoded.
    QString text(int column) const;
    // The same, sharing `previous` (no new copy) when it holds the same text.
    QString text(int column, const QString &previous) const;

private:
    [[noreturn]] void fail(const char *message) const;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
};
