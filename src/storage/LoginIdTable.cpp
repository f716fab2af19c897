/*
 * Reads, adds and replaces the rows of T_LoginId. Replace deletes every row and then calls
 * Register once for each account.
 */
#include "storage/LoginIdTable.h"

#include "storage/Database.h"

#include <QSqlQuery>
#include <QVariant>

namespace LoginIdTable {

QVector<RegisteredLogin> ReadAll()
{
    // Ordered by rowid, so accounts come back in the order their rows were inserted.
    QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT LoginId, Main FROM T_LoginId ORDER BY rowid"));
    Db::Exec(q);
    QVector<RegisteredLogin> logins;
    while (q.next())
        logins.append({q.value(0).toString(), q.value(1).toBool()});
    return logins;
}

void Register(const QString &loginId, bool main)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "INSERT INTO T_LoginId(LoginId,PassWord,Main) VALUES(:DATA_LOGINID,'',:DATA_MAIN)"));
    q.bindValue(QStringLiteral(":DATA_LOGINID"), loginId);
    q.bindValue(QStringLiteral(":DATA_MAIN"), main);
    Db::Exec(q);
}

void Replace(const QVector<RegisteredLogin> &logins)
{
    // Deleting first and inserting after is all-or-nothing only inside the caller's transaction.
    // An insert that throws leaves the earlier rows deleted.
    QSqlQuery remove = Db::CreateQuery(QStringLiteral("DELETE FROM T_LoginId"));
    Db::Exec(remove);
    for (const RegisteredLogin &login : logins)
        Register(login.loginId, login.main);
}

} // namespace LoginIdTable
