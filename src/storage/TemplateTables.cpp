/*
 * Implements the name rule and the statement runner shared by the template tables. NameProblem
 * asks Db::IsSaveNameFree whether the name is free. Rename applies that rule before its UPDATE and
 * reports a refusal through Refuse. Run prepares, binds and executes every statement through the
 * Db helpers.
 */
#include "storage/TemplateTables.h"

#include "storage/Database.h"

namespace TemplateTables {

QString NameProblem(const QString &table, const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("名前が入力されていません。");
    if (!Db::IsSaveNameFree(table, name))
        return QStringLiteral("「%1」という名前は既に存在しています（大文字と小文字は区別しません）。").arg(name);
    return QString();
}

bool Rename(const QString &table, const QString &keyColumn, const QString &key, const QString &newName,
            QString *error)
{
    const QString problem = NameProblem(table, newName);
    if (!problem.isEmpty())
        return Refuse(error, problem);
    // Table and column come from the callers' code, never from input.
    const QSqlQuery q = Run(QStringLiteral("UPDATE %1 SET SaveName=:DATA_NEWSAVENAME WHERE %2=:WHERE_KEY").arg(table, keyColumn),
                            {{QStringLiteral(":DATA_NEWSAVENAME"), newName}, {QStringLiteral(":WHERE_KEY"), key}});
    // No row has that key, so nothing was renamed even though the name passed the rule.
    if (q.numRowsAffected() == 0)
        return Refuse(error, QStringLiteral("名前を変えるテンプレートが見つかりません。"));
    return true;
}

bool Refuse(QString *error, const QString &message)
{
    // A caller may pass a null error when it only needs the bool.
    if (error)
        *error = message;
    return false;
}

QSqlQuery Run(const QString &sql, const QVector<QPair<QString, QVariant>> &values)
{
    QSqlQuery q = Db::CreateQuery(sql);
    for (const auto &v : values)
        q.bindValue(v.first, v.second);
    Db::Exec(q);
    return q;
}

} // namespace TemplateTables
