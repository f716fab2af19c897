/*
 * Prepares statements on the main connection and binds named values in one go. Run also executes
 * through Db::Exec, and Count reads the first row's first column.
 */
#include "storage/BoundQuery.h"

#include "storage/Database.h"

namespace BoundQuery {

void Bind(QSqlQuery &q, Values values)
{
    for (const auto &v : values)
        q.bindValue(QLatin1String(v.first), v.second);
}

QSqlQuery Prepare(const QString &sql, Values values)
{
    QSqlQuery q = Db::CreateQuery(sql);
    Bind(q, values);
    return q;
}

QSqlQuery Run(const QString &sql, Values values)
{
    QSqlQuery q = Prepare(sql, values);
    Db::Exec(q);
    return q;
}

int Count(const QString &sql, Values values)
{
    QSqlQuery q = Run(sql, values);
    return q.next() ? q.value(0).toInt() : 0;
}

} // namespace BoundQuery
