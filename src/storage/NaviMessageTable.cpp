#include "storage/NaviMessageTable.h"

#include "storage/BidListQuery.h"
#include "storage/Database.h"
#include "storage/TableNaviFolderMaster.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

QString textAt(const QSqlQuery &q, int field)
{
    const QVariant v = q.value(field);
    return v.isNull() ? QString() : v.toString();
}

QString missingMessagesText(const QVector<NaviMessageKey> &missing, const QString &loginId)
{
    return QStringLiteral("%1件のメッセージ（商品ID %2 の No.%3%4）はログインID「%5」のメッセージにありません。")
        .arg(missing.size())
        .arg(missing.first().aid)
        .arg(missing.first().number)
        .arg(missing.size() > 1 ? QStringLiteral(" など") : QString(), loginId);
}

// The stored state of one message of the login: found, received, opened.
struct StoredState
{
    bool found = false;
    bool received = false;
    bool opened = false;
};

class StateReader
{
public:
    StateReader(const QString &loginId, const QString &extraCondition = QString())
        : m_q(Db::CreateQuery(QStringLiteral("SELECT RecFlg,UnsealingFlg FROM T_Navi "
                                             "WHERE Aid=:AID AND [Number]=:NUMBER AND LoginId=:DATA_LOGINID")
                              + extraCondition))
    {
        m_q.bindValue(QStringLiteral(":DATA_LOGINID"), loginId);
    }
    QSqlQuery &query() { return m_q; }
    StoredState read(const NaviMessageKey &key)
    {
        m_q.bindValue(QStringLiteral(":AID"), key.aid);
        m_q.bindValue(QStringLiteral(":NUMBER"), key.number);
        Db::Exec(m_q);
        StoredState s;
        if (m_q.next())
            s = {true, m_q.value(0).toBool(), m_q.value(1).toBool()};
        m_q.finish();
        return s;
    }

private:
    QSqlQuery m_q;
};

} // namespace

NaviMessageTable::NaviMessageTable(const QString &loginId) : m_loginId(loginId) {}

QVector<NaviMessageRow> NaviMessageTable::LoadFolder(const QString &folderId) const
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT T_Navi.Aid,T_Navi.DisplayId,T_Navi.[Number],T_Navi.Subject,T_Navi.Message,T_Navi.WriteDate,"
        "T_Navi.RecFlg,T_Navi.UnsealingFlg,T_BidData.Title,T_DisplayMaster.Name FROM "
        "(T_Navi LEFT JOIN T_BidData ON T_Navi.Aid=T_BidData.Aid AND T_Navi.LoginId=T_BidData.LoginId) "
        "LEFT JOIN T_DisplayMaster ON T_Navi.DisplayId=T_DisplayMaster.Id "
        "WHERE T_Navi.FolderID=:DATA_FOLDER_ID AND T_Navi.LoginId=:DATA_LOGINID"));
    q.bindValue(QStringLiteral(":DATA_FOLDER_ID"), folderId);
    q.bindValue(QStringLiteral(":DATA_LOGINID"), m_loginId);
    Db::Exec(q);
    QVector<NaviMessageRow> rows;
    while (q.next()) {
        NaviMessageRow r;
        r.aid = textAt(q, 0);
        r.displayId = textAt(q, 1);
        r.number = q.value(2).toInt();
        r.subject = textAt(q, 3);
        r.message = textAt(q, 4);
        r.writeDate = textAt(q, 5);
        r.received = q.value(6).toBool();
        r.opened = q.value(7).toBool();
        r.title = textAt(q, 8);
        r.name = textAt(q, 9);
        rows.append(std::move(r));
    }
    return rows;
}

QVector<NaviMessageRow> NaviMessageTable::LoadAuction(const QString &auctionId) const
{
    QVector<NaviMessageRow> rows;
    for (const AuctionNaviRow &a : LoadAuctionNavi(m_loginId, auctionId)) {
        NaviMessageRow r;
        r.aid = auctionId;
        r.writeId = a.sub[0];
        r.number = a.sub[1].toInt();
        r.subject = a.sub[2];
        r.message = a.sub[3];
        r.writeDate = a.sub[4];
        r.received = a.icon != 3;
        r.opened = a.icon == 1;
        rows.append(std::move(r));
    }
    return rows;
}

QHash<QString, int> NaviMessageTable::UnopenedByFolder() const
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT FolderID,COUNT(FolderID) AS CntUnsealing FROM T_Navi "
        "WHERE LoginId=:DATA_LOGINID AND UnsealingFlg=0 AND RecFlg=1 GROUP BY FolderID"));
    q.bindValue(QStringLiteral(":DATA_LOGINID"), m_loginId);
    Db::Exec(q);
    QHash<QString, int> counts;
    while (q.next())
        counts.insert(q.value(0).toString(), q.value(1).toInt());
    return counts;
}

int NaviMessageTable::UnopenedTotal() const
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT COUNT(*) FROM T_Navi WHERE LoginId=:DATA_LOGINID AND UnsealingFlg=0 AND RecFlg=1"));
    q.bindValue(QStringLiteral(":DATA_LOGINID"), m_loginId);
    Db::Exec(q);
    return q.next() ? q.value(0).toInt() : 0;
}

QHash<QString, AuctionNaviCount> NaviMessageTable::AuctionCounts(const QStringList &auctionIds) const
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT COUNT(*),COALESCE(SUM(CASE WHEN RecFlg<>0 AND UnsealingFlg=0 THEN 1 ELSE 0 END),0) "
        "FROM T_Navi WHERE Aid=:AID AND LoginId=:DATA_LOGINID"));
    q.bindValue(QStringLiteral(":DATA_LOGINID"), m_loginId);
    QHash<QString, AuctionNaviCount> counts;
    for (const QString &aid : auctionIds) {
        q.bindValue(QStringLiteral(":AID"), aid);
        Db::Exec(q);
        AuctionNaviCount c;
        if (q.next())
            c = {q.value(0).toInt(), q.value(1).toInt()};
        q.finish();
        counts.insert(aid, c);
    }
    return counts;
}

QString NaviMessageTable::NaviCountText(const AuctionNaviCount &count)
{
    if (count.total <= 0)
        return QString();
    QString text = QString::number(count.total);
    if (count.unopened > 0)
        text += QLatin1Char('(') + QString::number(count.unopened) + QLatin1Char(')');
    return text;
}

OpenedChange NaviMessageTable::SetOpened(const QVector<NaviMessageKey> &keys, bool opened)
{
    OpenedChange change;
    change.result = UserWrite::Run([&](StoreResult &r) {
        StateReader state(m_loginId);
        QSqlQuery update = Db::CreateQuery(QStringLiteral(
            "UPDATE T_Navi SET UnsealingFlg=:UNSEALING_FLG "
            "WHERE Aid=:AID AND [Number]=:NUMBER AND LoginId=:DATA_LOGINID AND RecFlg=1"));
        update.bindValue(QStringLiteral(":UNSEALING_FLG"), opened);
        update.bindValue(QStringLiteral(":DATA_LOGINID"), m_loginId);
        QVector<NaviMessageKey> missing;
        for (int k = 0; k < keys.size(); ++k) {
            const StoredState s = state.read(keys.at(k));
            if (!s.found) {
                missing.append(keys.at(k));
                continue;
            }
            if (!s.received || s.opened == opened)
                continue;
            update.bindValue(QStringLiteral(":AID"), keys.at(k).aid);
            update.bindValue(QStringLiteral(":NUMBER"), keys.at(k).number);
            Db::Exec(update);
            r.rows += update.numRowsAffected();
            change.changed.append(k);
            change.perAuction[keys.at(k).aid] += 1;
        }
        return missing.isEmpty() ? QString() : missingMessagesText(missing, m_loginId);
    });
    if (!change.result.ok) {
        change.changed.clear();
        change.perAuction.clear();
    }
    return change;
}

MoveChange NaviMessageTable::MoveToFolder(const QVector<NaviMessageKey> &keys, const QString &fromFolderId,
                                          const QString &toFolderId)
{
    MoveChange change;
    int fromKind = -1, toKind = -1;
    for (const NaviFolder &f : TableNaviFolderMaster(m_loginId).Load()) {
        if (f.id == fromFolderId)
            fromKind = f.stateIndex;
        if (f.id == toFolderId)
            toKind = f.stateIndex;
    }
    if (fromKind < 0 || toKind < 0) {
        change.result.message = QStringLiteral("移動元または移動先のフォルダが見つかりません。");
        return change;
    }
    if (fromKind != toKind) {
        change.result.message = QStringLiteral("受信メッセージと送信メッセージのフォルダの間では移動できません。");
        return change;
    }
    if (fromFolderId == toFolderId) {
        change.result.message = QStringLiteral("同じフォルダへは移動できません。");
        return change;
    }
    change.result = UserWrite::Run([&](StoreResult &r) {
        StateReader state(m_loginId, QStringLiteral(" AND FolderID=:FROM_FOLDER_ID"));
        state.query().bindValue(QStringLiteral(":FROM_FOLDER_ID"), fromFolderId);
        QSqlQuery update = Db::CreateQuery(QStringLiteral(
            "UPDATE T_Navi SET FolderID=:DATA_FOLDER_ID WHERE Aid=:AID AND [Number]=:NUMBER "
            "AND LoginId=:DATA_LOGINID AND FolderID=:FROM_FOLDER_ID"));
        update.bindValue(QStringLiteral(":DATA_FOLDER_ID"), toFolderId);
        update.bindValue(QStringLiteral(":DATA_LOGINID"), m_loginId);
        update.bindValue(QStringLiteral(":FROM_FOLDER_ID"), fromFolderId);
        QVector<NaviMessageKey> missing;
        for (const NaviMessageKey &key : keys) {
            const StoredState s = state.read(key);
            if (!s.found) {
                missing.append(key);
                continue;
            }
            update.bindValue(QStringLiteral(":AID"), key.aid);
            update.bindValue(QStringLiteral(":NUMBER"), key.number);
            Db::Exec(update);
            r.rows += update.numRowsAffected();
            if (s.received && !s.opened)
                change.unopenedMoved += update.numRowsAffected();
        }
        return missing.isEmpty() ? QString() : missingMessagesText(missing, m_loginId);
    });
    if (!change.result.ok)
        change.unopenedMoved = 0;
    return change;
}

StoreResult NaviMessageTable::DeleteAuctionMessages(const QString &auctionId)
{
    return UserWrite::Run([&](StoreResult &r) {
        QSqlQuery q = Db::CreateQuery(QStringLiteral("DELETE FROM T_Navi WHERE Aid=:AID AND LoginId=:DATA_LOGINID"));
        q.bindValue(QStringLiteral(":AID"), auctionId);
        q.bindValue(QStringLiteral(":DATA_LOGINID"), m_loginId);
        Db::Exec(q);
        r.rows = q.numRowsAffected();
        return QString();
    });
}
