#include "storage/TableDisplayMaster.h"

#include "storage/Database.h"

#include <QSqlQuery>
#include <QVariant>

namespace TableDisplayMaster {

SellerInfo Read(const QString &sellerId)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT Name,MailMain,Post,Address,Tel FROM T_DisplayMaster WHERE Id=:DATA_ID"));
    q.bindValue(QStringLiteral(":DATA_ID"), sellerId);
    Db::Exec(q);
    SellerInfo info;
    if (q.next()) {
        info.found = true;
        info.name = q.value(0).toString();
        info.mail = q.value(1).toString();
        info.post = q.value(2).toString();
        info.address = q.value(3).toString();
        info.tel = q.value(4).toString();
    }
    return info;
}

StoreResult Save(const QString &sellerId, const QString &name, const QString &mail)
{
    if (sellerId.isEmpty())
        return StoreResult{false, 0, QStringLiteral("出品者IDがないため、出品者情報を保存できません。")};
    return UserWrite::Run([&](StoreResult &r) {
        QSqlQuery update = Db::CreateQuery(QStringLiteral(
            "UPDATE T_DisplayMaster SET Name=:DATA_NAME,MailMain=:DATA_MAILMAIN WHERE Id=:DATA_ID"));
        update.bindValue(QStringLiteral(":DATA_NAME"), name.isNull() ? QStringLiteral("") : name);
        update.bindValue(QStringLiteral(":DATA_MAILMAIN"), mail.isNull() ? QStringLiteral("") : mail);
        update.bindValue(QStringLiteral(":DATA_ID"), sellerId);
        Db::Exec(update);
        r.rows = update.numRowsAffected();
        if (r.rows > 0)
            return QString();
        QSqlQuery insert = Db::CreateQuery(QStringLiteral(
            "INSERT INTO T_DisplayMaster(Id,Name,MailMain) VALUES(:DATA_ID,:DATA_NAME,:DATA_MAILMAIN)"));
        insert.bindValue(QStringLiteral(":DATA_ID"), sellerId);
        insert.bindValue(QStringLiteral(":DATA_NAME"), name.isNull() ? QStringLiteral("") : name);
        insert.bindValue(QStringLiteral(":DATA_MAILMAIN"), mail.isNull() ? QStringLiteral("") : mail);
        Db::Exec(insert);
        r.rows = insert.numRowsAffected();
        return QString();
    });
}

} // namespace TableDisplayMaster
