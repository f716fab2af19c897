#include "jobs/NaviStore.h"

#include "core/TextUtils.h"
#include "storage/Database.h"
#include "storage/Transaction.h"

#include <QSqlQuery>
#include <QVariant>

#include <stdexcept>

namespace NaviStore {
namespace {

const char *const ReceiveFolder = "000";
const char *const SendFolder = "001";

QString writeDateOf(const QString &shown)
{
    try {
        return NaviDateWithYear(shown);
    } catch (const std::invalid_argument &) {
        return shown;
    }
}

QVariant numberValue(const QString &number)
{
    bool ok = false;
    const int n = number.toInt(&ok);
    return ok ? QVariant(n) : QVariant(number);
}

} // namespace

int NewestStoredNumber(const QString &loginId, const QString &aid)
{
    QSqlQuery q = Db::CreateQuery(
        QStringLiteral("SELECT MAX(Number) AS MAX_NUM FROM T_Navi WHERE Aid=:AID AND LoginId=:LOGIN_ID"));
    q.bindValue(QStringLiteral(":AID"), aid);
    q.bindValue(QStringLiteral(":LOGIN_ID"), loginId);
    Db::Exec(q);
    return q.next() ? q.value(0).toInt() : 0;
}

bool CheckNaviNumberDuplicates(const QString &loginId, const QString &aid, const QString &title,
                               const QString &sellerId, QString *messageLine)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT COUNT([Number]) AS NumberCount FROM T_Navi"
        " WHERE Aid=:AID AND DisplayId=:DISPLAY_ID AND LoginId=:LOGIN_ID"
        " GROUP BY [Number] ORDER BY COUNT([Number]) DESC LIMIT 1"));
    q.bindValue(QStringLiteral(":AID"), aid);
    q.bindValue(QStringLiteral(":DISPLAY_ID"), sellerId);
    q.bindValue(QStringLiteral(":LOGIN_ID"), loginId);
    Db::Exec(q);
    const bool twice = q.next() && q.value(0).toInt() > 1;
    q.finish();
    if (!twice)
        return false;

    QSqlQuery del = Db::CreateQuery(
        QStringLiteral("DELETE FROM T_Navi WHERE Aid=:AID AND DisplayId=:DISPLAY_ID AND LoginId=:LOGIN_ID"));
    del.bindValue(QStringLiteral(":AID"), aid);
    del.bindValue(QStringLiteral(":DISPLAY_ID"), sellerId);
    del.bindValue(QStringLiteral(":LOGIN_ID"), loginId);
    Db::Exec(del);
    if (messageLine) {
        *messageLine = aid + QStringLiteral("：") + title + QStringLiteral(" ナビNo重複 取得前にナビを削除します(")
            + sellerId + QStringLiteral(")");
    }
    return true;
}

NaviBatchStoreResult Store(const QString &loginId, const QList<NaviAuctionResult> &auctions)
{
    NaviBatchStoreResult result;
    const QString error = Db::InTransaction([&] {
        QSqlQuery title = Db::CreateQuery(
            QStringLiteral("SELECT Title FROM T_BidData WHERE Aid=:DATA_AID AND LoginId=:DATA_LOGINID ORDER BY rowid LIMIT 1"));
        QSqlQuery name = Db::CreateQuery(QStringLiteral("SELECT Name,MailMain FROM T_DisplayMaster WHERE Id=:DATA_ID"));
        QSqlQuery insert = Db::CreateQuery(QStringLiteral(
            "INSERT INTO T_Navi (Aid,WriteId,[Number],Subject,Message,WriteDate,RecFlg,NewFlg,FolderID,LoginId,DisplayId)"
            " VALUES(:DATA_AID,:DATA_WRITE_ID,:DATA_NO,:DATA_SUBJECT,:DATA_MSG,:DATA_DATE,:DATA_RECFLG,:DATA_NEWFLG,"
            ":DATA_FOLDER_ID,:DATA_LOGINID,:DATA_DISPLAYID)"));

        for (const NaviAuctionResult &auction : auctions) {
            if (auction.Result != NaviAuctionResult::Complete || auction.Messages.isEmpty())
                continue;
            NaviStoreResult stored;
            stored.Aid = auction.Aid;
            stored.SellerId = auction.SellerId;
            title.bindValue(QStringLiteral(":DATA_AID"), auction.Aid);
            title.bindValue(QStringLiteral(":DATA_LOGINID"), loginId);
            Db::Exec(title);
            if (title.next())
                stored.Title = title.value(0).toString();
            title.finish();

            for (const NaviMessage &m : auction.Messages) {
                StoredNavi s;
                s.Aid = auction.Aid;
                s.Title = stored.Title;
                s.WriteId = m.WriteId;
                s.Number = m.Number;
                s.Subject = m.Subject;
                s.Message = m.Message;
                s.WriteDate = writeDateOf(m.Date);
                s.Received = m.Received;
                s.FolderId = QString::fromLatin1(m.Received ? ReceiveFolder : SendFolder);

                insert.bindValue(QStringLiteral(":DATA_AID"), s.Aid);
                insert.bindValue(QStringLiteral(":DATA_WRITE_ID"), s.WriteId);
                insert.bindValue(QStringLiteral(":DATA_NO"), numberValue(s.Number));
                insert.bindValue(QStringLiteral(":DATA_SUBJECT"), s.Subject);
                insert.bindValue(QStringLiteral(":DATA_MSG"), s.Message);
                insert.bindValue(QStringLiteral(":DATA_DATE"), s.WriteDate);
                insert.bindValue(QStringLiteral(":DATA_RECFLG"), int(s.Received));
                insert.bindValue(QStringLiteral(":DATA_NEWFLG"), int(s.Received));
                insert.bindValue(QStringLiteral(":DATA_FOLDER_ID"), s.FolderId);
                insert.bindValue(QStringLiteral(":DATA_LOGINID"), loginId);
                insert.bindValue(QStringLiteral(":DATA_DISPLAYID"), auction.SellerId);
                Db::Exec(insert);

                name.bindValue(QStringLiteral(":DATA_ID"), s.WriteId);
                Db::Exec(name);
                if (name.next())
                    s.WriterName = name.value(0).toString();
                name.finish();

                if (s.Received)
                    ++stored.ReceivedCount;
                stored.Stored.append(s);
            }
            if (stored.ReceivedCount > 0) {
                stored.MessageLine = stored.Aid + QStringLiteral("：") + stored.Title + QStringLiteral("：新着")
                    + QString::number(stored.ReceivedCount) + QStringLiteral("件");
            }
            result.Auctions.append(stored);
        }
    });
    if (!error.isEmpty()) {
        result = NaviBatchStoreResult();
        result.ErrorText = error;
        return result;
    }
    result.Ok = true;
    return result;
}

QString AddToNaviCount(const QString &column, int added, int addedReceived)
{
    const auto [received, total] = ParseNaviCount(column);
    const int t = total + added;
    const int r = received + addedReceived;
    return r > 0 ? QStringLiteral("%1(%2)").arg(t).arg(r) : QString::number(t);
}

} // namespace NaviStore
