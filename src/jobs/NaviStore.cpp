/*
 * Stores the messages of completely read auctions in T_Navi under one login, and reads back the
 * newest stored number that a download starts from. Store does all its writing inside one
 * Db::InTransaction call. For each complete auction it first merges duplicate copies of a number
 * through mergeDuplicates, then looks up the auction's title, skips numbers already held, inserts
 * the rest and looks up each writer's recorded name. The prepared statements are created once and
 * rebound for every row.
 */
#include "jobs/NaviStore.h"

#include "core/TextUtils.h"
#include "storage/BoundQuery.h"
#include "storage/Database.h"
#include "storage/Transaction.h"

#include <QSqlQuery>
#include <QVariant>

#include <stdexcept>

namespace NaviStore {
namespace {

const char *const ReceiveFolder = "000";
const char *const SendFolder = "001";

// The write date with its year added by NaviDateWithYear. When that throws invalid_argument, the
// date is kept exactly as the page showed it, so one unreadable date does not abort the
// transaction.
QString writeDateOf(const QString &shown)
{
    try {
        return NaviDateWithYear(shown);
    } catch (const std::invalid_argument &) {
        return shown;
    }
}

// Binds "12" as the integer 12, so the held check and the insert use the same value type. A number
// that does not parse as an int is bound as the text itself.
QVariant numberValue(const QString &number)
{
    bool ok = false;
    const int n = number.toInt(&ok);
    return ok ? QVariant(n) : QVariant(number);
}

// The two folders a download files messages in; any other FolderID is one the user chose.
bool isDefaultFolder(const QString &folderId)
{
    return folderId == QLatin1String(ReceiveFolder) || folderId == QLatin1String(SendFolder);
}

// Merges the copies of every number of the auction stored more than once
// into the first of them, which keeps the folder the user filed any copy in
// and is opened when any copy was. Returns the copies removed.
int mergeDuplicates(const QString &loginId, const QString &aid)
{
    // Every copy of each number that is held more than once for this login and auction, ordered by
    // number and then rowid, so the first row of each group is the one kept. Example: number 5 at
    // rowid 10 in "000", unopened, and at rowid 14 in "123", opened, leaves rowid 10 in "123",
    // opened, and deletes rowid 14.
    QSqlQuery copies = BoundQuery::Run(
        QStringLiteral("SELECT rowid,[Number],UnsealingFlg,FolderID FROM T_Navi"
                       " WHERE LoginId=:LOGIN_ID AND Aid=:AID AND [Number] IN ("
                       "SELECT [Number] FROM T_Navi WHERE LoginId=:LOGIN_ID_2 AND Aid=:AID_2"
                       " GROUP BY [Number] HAVING COUNT(*)>1)"
                       " ORDER BY [Number], rowid"),
        {{":LOGIN_ID", loginId}, {":AID", aid}, {":LOGIN_ID_2", loginId}, {":AID_2", aid}});
    struct Kept
    {
        qint64 rowid = 0;
        bool opened = false;
        QString folderId;
    };
    QList<Kept> kept;
    QList<qint64> removed;
    QString number;
    while (copies.next()) {
        const QString n = copies.value(1).toString();
        const bool opened = copies.value(2).toBool();
        const QString folder = copies.value(3).toString();
        // A new number starts a group whose first row is kept; every later row of that group is
        // folded into it and marked for deletion.
        if (kept.isEmpty() || n != number) {
            number = n;
            kept.append({copies.value(0).toLongLong(), opened, folder});
            continue;
        }
        Kept &k = kept.last();
        k.opened = k.opened || opened;
        // Only a default folder gives way, so the first user-chosen folder met in rowid order wins
        // over any later one.
        if (isDefaultFolder(k.folderId) && !isDefaultFolder(folder))
            k.folderId = folder;
        removed.append(copies.value(0).toLongLong());
    }
    // Ends the select before the same table is updated and its rows are deleted.
    copies.finish();

    QSqlQuery update = Db::CreateQuery(
        QStringLiteral("UPDATE T_Navi SET UnsealingFlg=:OPENED, FolderID=:FOLDER_ID WHERE rowid=:ROW AND LoginId=:LOGIN_ID"));
    for (const Kept &k : std::as_const(kept)) {
        BoundQuery::Bind(update, {{":OPENED", int(k.opened)}, {":FOLDER_ID", k.folderId}, {":ROW", k.rowid},
                                  {":LOGIN_ID", loginId}});
        Db::Exec(update);
    }
    QSqlQuery remove = Db::CreateQuery(QStringLiteral("DELETE FROM T_Navi WHERE rowid=:ROW AND LoginId=:LOGIN_ID"));
    for (qint64 rowid : std::as_const(removed)) {
        BoundQuery::Bind(remove, {{":ROW", rowid}, {":LOGIN_ID", loginId}});
        Db::Exec(remove);
    }
    return int(removed.size());
}

} // namespace

// MAX over no rows still yields one row holding NULL, which toInt turns into 0, the same value as
// no stored message.
int NewestStoredNumber(const QString &loginId, const QString &aid)
{
    QSqlQuery q = Db::CreateQuery(
        QStringLiteral("SELECT MAX(Number) AS MAX_NUM FROM T_Navi WHERE Aid=:AID AND LoginId=:LOGIN_ID"));
    q.bindValue(QStringLiteral(":AID"), aid);
    q.bindValue(QStringLiteral(":LOGIN_ID"), loginId);
    Db::Exec(q);
    return q.next() ? q.value(0).toInt() : 0;
}

NaviBatchStoreResult Store(const QString &loginId, const QList<NaviAuctionResult> &auctions)
{
    NaviBatchStoreResult result;
    // The text InTransaction returns is tested below: an empty text is taken as success.
    const QString error = Db::InTransaction([&] {
        QSqlQuery title = Db::CreateQuery(
            QStringLiteral("SELECT Title FROM T_BidData WHERE Aid=:DATA_AID AND LoginId=:DATA_LOGINID ORDER BY rowid LIMIT 1"));
        QSqlQuery name = Db::CreateQuery(QStringLiteral("SELECT Name,MailMain FROM T_DisplayMaster WHERE Id=:DATA_ID"));
        QSqlQuery insert = Db::CreateQuery(QStringLiteral(
            "INSERT INTO T_Navi (Aid,WriteId,[Number],Subject,Message,WriteDate,RecFlg,NewFlg,FolderID,LoginId,DisplayId)"
            " VALUES(:DATA_AID,:DATA_WRITE_ID,:DATA_NO,:DATA_SUBJECT,:DATA_MSG,:DATA_DATE,:DATA_RECFLG,:DATA_NEWFLG,"
            ":DATA_FOLDER_ID,:DATA_LOGINID,:DATA_DISPLAYID)"));

        QSqlQuery held = Db::CreateQuery(QStringLiteral(
            "SELECT 1 FROM T_Navi WHERE LoginId=:LOGIN_ID AND Aid=:AID AND [Number]=:NUMBER LIMIT 1"));

        for (const NaviAuctionResult &auction : auctions) {
            // Only an auction read completely changes what is stored.
            if (auction.Result != NaviAuctionResult::Complete)
                continue;
            NaviStoreResult stored;
            // Merging runs before the held check below, so each duplicated number is down to one
            // row by then. It also runs for a complete auction that has no new messages.
            stored.DuplicatesRemoved = mergeDuplicates(loginId, auction.Aid);
            if (auction.Messages.isEmpty() && stored.DuplicatesRemoved == 0)
                continue;
            stored.Aid = auction.Aid;
            stored.SellerId = auction.SellerId;
            title.bindValue(QStringLiteral(":DATA_AID"), auction.Aid);
            title.bindValue(QStringLiteral(":DATA_LOGINID"), loginId);
            Db::Exec(title);
            // The title comes from the earliest T_BidData row of this auction for this login; it
            // stays empty when there is none.
            if (title.next())
                stored.Title = title.value(0).toString();
            title.finish();

            for (const NaviMessage &m : auction.Messages) {
                // A number held already is not written again.
                BoundQuery::Bind(held, {{":LOGIN_ID", loginId}, {":AID", auction.Aid}, {":NUMBER", numberValue(m.Number)}});
                Db::Exec(held);
                const bool isHeld = held.next();
                held.finish();
                if (isHeld)
                    continue;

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
                // NewFlg follows RecFlg: a received message starts as new, and a sent one does
                // not.
                insert.bindValue(QStringLiteral(":DATA_NEWFLG"), int(s.Received));
                insert.bindValue(QStringLiteral(":DATA_FOLDER_ID"), s.FolderId);
                insert.bindValue(QStringLiteral(":DATA_LOGINID"), loginId);
                insert.bindValue(QStringLiteral(":DATA_DISPLAYID"), auction.SellerId);
                Db::Exec(insert);

                name.bindValue(QStringLiteral(":DATA_ID"), s.WriteId);
                Db::Exec(name);
                // The writer's recorded name from T_DisplayMaster, looked up by WriteId; it stays
                // empty when the writer has no row there.
                if (name.next())
                    s.WriterName = name.value(0).toString();
                name.finish();

                if (s.Received)
                    ++stored.ReceivedCount;
                stored.Stored.append(s);
            }
            // Only received messages produce a line, so an auction where only sent messages were
            // stored gets none. Example: 3 stored with 2 received gives "…：新着2件".
            if (stored.ReceivedCount > 0) {
                stored.MessageLine = stored.Aid + QStringLiteral("：") + stored.Title + QStringLiteral("：新着")
                    + QString::number(stored.ReceivedCount) + QStringLiteral("件");
            }
            if (stored.DuplicatesRemoved > 0) {
                stored.DuplicateLine = stored.Aid + QStringLiteral("：") + stored.Title
                    + QStringLiteral(" ナビNo重複 重複していた%1件を削除しました(").arg(stored.DuplicatesRemoved)
                    + auction.SellerId + QStringLiteral(")");
            }
            // Every message may have been held already; with no merge either, the auction is left
            // out of the result.
            if (stored.Stored.isEmpty() && stored.DuplicatesRemoved == 0)
                continue;
            result.Auctions.append(stored);
        }
    });
    // On failure the result is rebuilt empty, so auctions appended before the failure are not
    // reported as stored.
    if (!error.isEmpty()) {
        result = NaviBatchStoreResult();
        result.ErrorText = error;
        return result;
    }
    result.Ok = true;
    return result;
}

} // namespace NaviStore
