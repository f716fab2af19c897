#pragma once
// What the template tables and their readers share: the rule for names
// (SaveName is never empty and unique in its table, compared without case,
// because templates are looked up by name) and a runner for statements with
// bound values.
#include <QPair>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVector>

namespace TemplateTables {

// Empty when `name` may be given to a new row or in a rename in `table`
// (T_NaviTemplate or T_EvaluationTemplate); otherwise a message for the user.
QString NameProblem(const QString &table, const QString &name);

// Gives the row of `table` whose `keyColumn` equals `key` the name
// `newName` when the name rule allows it; false with a message otherwise.
bool Rename(const QString &table, const QString &keyColumn, const QString &key, const QString &newName,
            QString *error);

// Puts `message` into *error (when given) and returns false.
bool Refuse(QString *error, const QString &message);

// Prepares `sql` on the main connection, binds each (parameter, value) and
// runs it; the query is returned positioned before its first row.
QSqlQuery Run(const QString &sql, const QVector<QPair<QString, QVariant>> &values);

} // namespace TemplateTables
