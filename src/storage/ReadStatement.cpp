/*
 * Wraps one prepared SQLite statement. The constructor prepares it, bind fills its named
 * placeholders, next steps through the rows, and the column readers read the current row. Every
 * SQLite failure goes through fail. That throws Db::FileError when Db::FileFailureMessage has a
 * plain message for the error code, and Db::DatabaseError with the SQL otherwise.
 */
#include "storage/ReadStatement.h"

#include "storage/Database.h"

#include <QAnyStringView>

#include <sqlite3.h>

ReadStatement::ReadStatement(const QSqlDatabase &db, const QString &sql) : ReadStatement(Db::SqliteHandle(db), sql) {}

ReadStatement::ReadStatement(sqlite3 *db, const QString &sql) : m_db(db), m_sql(sql)
{
    // A null connection has no error message for sqlite3_errmsg to return, so the exception is
    // thrown here without going through fail.
    if (!m_db)
        throw Db::DatabaseError(QStringLiteral("SQL文を準備できません: %1").arg(sql).toStdString());
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK)
        fail("SQL文を準備できません: %1\n%2");
}

ReadStatement::~ReadStatement() { sqlite3_finalize(m_stmt); }

void ReadStatement::bind(const QString &name, const QVariant &value)
{
    // Index 0 means the statement has no placeholder of that name, and the value is dropped
    // without an error.
    const int at = sqlite3_bind_parameter_index(m_stmt, name.toUtf8().constData());
    if (at <= 0)
        return;
    int rc = SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // A null integer variant binds NULL rather than 0, and a boolean binds as 0 or 1.
        rc = value.isNull() ? sqlite3_bind_null(m_stmt, at) : sqlite3_bind_int64(m_stmt, at, value.toLongLong());
        break;
    default: {
        const QString text = value.toString();
        // A null QString inside a variant also binds NULL. An empty but non-null text binds an
        // empty string.
        if (value.isNull() || text.isNull()) {
            rc = sqlite3_bind_null(m_stmt, at);
        } else {
            const QByteArray bytes = text.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because `bytes` is freed at the end of
            // this block.
            rc = sqlite3_bind_text(m_stmt, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        }
    }
    }
    if (rc != SQLITE_OK)
        fail("データベースの操作に失敗しました: %1\n%2");
}

bool ReadStatement::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail("データベースの操作に失敗しました: %1\n%2");
    return false;
}

bool ReadStatement::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

bool ReadStatement::isText(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_TEXT; }

qint64 ReadStatement::integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

const char *ReadStatement::utf8(int column, int *size) const
{
    const char *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    *size = sqlite3_column_bytes(m_stmt, column);
    return bytes;
}

QString ReadStatement::text(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return QString();
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column)).toString();
    default: {
        int size = 0;
        const char *bytes = utf8(column, &size);
        // An empty text comes back as a non-null empty QString, so it stays distinct from NULL,
        // which gives a null QString.
        return size == 0 ? QString(QLatin1String("")) : QString::fromUtf8(bytes, size);
    }
    }
}

QString ReadStatement::text(int column, const QString &previous) const
{
    // Only a stored text is compared; a null `previous` or any other column type is converted
    // anew. The comparison runs directly against the UTF-8 bytes, so an equal value costs no new
    // allocation.
    if (!previous.isNull() && sqlite3_column_type(m_stmt, column) == SQLITE_TEXT) {
        int size = 0;
        const char *bytes = utf8(column, &size);
        if (QAnyStringView::equal(QStringView(previous), QUtf8StringView(bytes, size)))
            return previous;
    }
    return text(column);
}

void ReadStatement::fail(const char *message) const
{
    const QString detail = QString::fromUtf8(sqlite3_errmsg(m_db));
    const QString plain = Db::FileFailureMessage(sqlite3_errcode(m_db), detail);
    if (!plain.isEmpty())
        throw Db::FileError(plain.toStdString());
    throw Db::DatabaseError(QString::fromUtf8(message).arg(detail, m_sql).toStdString());
}
