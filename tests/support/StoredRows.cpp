/*
 * Dumps every table of the open main database as comparable text. It reads the table names from
 * sqlite_master in name order, selects all rows of each, and joins the column values with a 0x1F
 * separator. It sorts each table's rows, then writes the table name followed by its rows.
 */
#include "StoredRows.h"

#include "storage/Database.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace TestSupport {

QString StoredRows()
{
    QStringList tables;
    QSqlQuery names = Db::CreateQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    Db::Exec(names);
    while (names.next())
        tables << names.value(0).toString();
    QString out;
    for (const QString &t : std::as_const(tables)) {
        // The name is put in double quotes so tables whose names are keywords or hold odd
        // characters still query.
        QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT * FROM \"%1\"").arg(t));
        Db::Exec(q);
        QStringList rows;
        while (q.next()) {
            QString row;
            for (int c = 0; c < q.record().count(); ++c)
                row += q.value(c).toString() + QLatin1Char('\x1f');
            rows << row;
        }
        // Sorting makes the text independent of the order in which SQLite returns rows.
        rows.sort();
        out += t + QLatin1Char('\n') + rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    return out;
}

} // namespace TestSupport
