/*
 * Reads and stores seller rows of T_DisplayMaster through BoundQuery with named parameters. Save
 * runs inside UserWrite::Run and tries an UPDATE first, inserting only when no row matched, so one
 * call both creates and changes a seller.
 */
#include "storage/TableDisplayMaster.h"

#include "storage/BoundQuery.h"

#include <QSqlQuery>
#include <QVariant>

namespace TableDisplayMaster {

SellerInfo Read(const QString &sellerId)
{
    QSqlQuery q = BoundQuery::Run(
        QStringLiteral("SELECT Name,MailMain,Post,Address,Tel FROM T_DisplayMaster WHERE Id=:DATA_ID"),
        {{":DATA_ID", sellerId}});
    SellerInfo info;
    // Only the first matching row is used; with none, the default SellerInfo comes back with found
    // false and every text empty.
    if (q.next())
        info = {true, q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                q.value(4).toString()};
    return info;
}

StoreResult Save(const QString &sellerId, const QString &name, const QString &mail)
{
    if (sellerId.isEmpty())
        return StoreResult{false, 0, QStringLiteral("出品者IDがないため、出品者情報を保存できません。")};
    // What the seller panel shows is stored as it is; an empty box is the empty text.
    const BoundQuery::Values values = {{":DATA_ID", sellerId},
                                       {":DATA_NAME", name.isNull() ? QStringLiteral("") : name},
                                       {":DATA_MAILMAIN", mail.isNull() ? QStringLiteral("") : mail}};
    return UserWrite::Run([&](StoreResult &r) {
        r.rows = BoundQuery::Run(QStringLiteral("UPDATE T_DisplayMaster SET Name=:DATA_NAME,MailMain=:DATA_MAILMAIN "
                                                "WHERE Id=:DATA_ID"),
                                 values)
                     .numRowsAffected();
        // Zero affected rows means no row has this Id yet, so the row is inserted and r.rows then
        // counts the insert instead.
        if (r.rows == 0)
            r.rows = BoundQuery::Run(QStringLiteral("INSERT INTO T_DisplayMaster(Id,Name,MailMain) "
                                                    "VALUES(:DATA_ID,:DATA_NAME,:DATA_MAILMAIN)"),
                                     values)
                         .numRowsAffected();
        // The empty text reports no problem to UserWrite::Run.
        return QString();
    });
}

} // namespace TableDisplayMaster
