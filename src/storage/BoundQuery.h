#pragma once
// A statement on the main connection with its named values bound in one go:
//   BoundQuery::Run(sql, {{":DATA_ID", id}, {":DATA_LOGINID", loginId}})
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace BoundQuery {

using Values = std::initializer_list<std::pair<const char *, QVariant>>;

// Prepared (Db::CreateQuery) with `values` bound; not run yet.
QSqlQuery Prepare(const QString &sql, Values values);
// Prepared, bound and run (Db::Exec); throws Db::DatabaseError on failure.
QSqlQuery Run(const QString &sql, Values values);
// Binds further values on a prepared statement.
void Bind(QSqlQuery &q, Values values);

// The first column of the first row as an integer (0 without a row).
int Count(const QString &sql, Values values);

} // namespace BoundQuery
