#include "storage/NaviMessageTable.h"

#include "storage/BidListQuery.h"
#include "storage/BoundQuery.h"
#include "storage/Database.h"
#include "storage/DistinctIds.h"
#include "storage/TableNaviFolderMaster.h"

#include <QSqlQuery>
#include <QVariant>

#include <functional>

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
        : m_q(BoundQuery::Prepare(QStringLiteral("SELECT RecFlg,UnsealingFlg FROM T_Navi "
                                                 "WHERE Aid=:AID AND [Number]=:NUMBER AND LoginId=:DATA_LOGINID")
                                      + extraCondition,
                                  {{":DATA_LOGINID", loginId}}))
    {
    }
    QSqlQuery &query() { return m_q; }
    StoredState read(const NaviMessageKey &key)
    {
        BoundQuery::Bind(m_q, {{":AID", key.aid}, {":NUMBER", key.number}});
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

// Runs `update` (":AID" and ":NUMBER" bound per key) on every key whose
// stored state `wanted` accepts and tells `written` about each. A key that
// `state` does not find makes the message refusing the whole change.
QString eachMessage(StateReader &state, QSqlQuery &update, const QVector<NaviMessageKey> &keys,
                    const QString &loginId, StoreResult &r, const std::function<bool(const StoredState &)> &wanted,
                    const std::function<void(int, const StoredState &, int)> &written)
{
    QVector<NaviMessageKey> missing;
    for (int k = 0; k < keys.size(); ++k) {
        const StoredState s = state.read(keys.at(k));
        if (!s.found) {
            missing.append(keys.at(k));
            continue;
        }
        if (!wanted(s))
            continue;
        BoundQuery::Bind(update, {{":AID", keys.at(k).aid}, {":NUMBER", keys.at(k).number}});
        Db::Exec(update);
        r.rows += update.numRowsAffected();
        written(k, s, update.numRowsAffected());
    }
    return missing.isEmpty() ? QString() : missingMessagesText(missing, loginId);
}

} // namespace

NaviMessageTable::NaviMessageTable(const QString &loginId) : m_loginId(loginId) {}

QVector<NaviMessageRow> NaviMessageTable::LoadFolder(const QString &folderId) const
{
    // The folder's rows come from T_Navi alone, through its (LoginId,
    // FolderID) index; titles and seller names are looked up once per auction
    // and seller afterwards instead of joined in per row.
    const BoundQuery::Values folder = {{":DATA_FOLDER_ID", folderId}, {":DATA_LOGINID", m_loginId}};
    const int expected = BoundQuery::Count(
        QStringLiteral("SELECT COUNT(*) FROM T_Navi WHERE FolderID=:DATA_FOLDER_ID AND LoginId=:DATA_LOGINID"), folder);
    QSqlQuery q = BoundQuery::Run(QStringLiteral("SELECT Aid,DisplayId,[Number],Subject,Message,WriteDate,RecFlg,UnsealingFlg "
                                                 "FROM T_Navi WHERE FolderID=:DATA_FOLDER_ID AND LoginId=:DATA_LOGINID"),
                                  folder);
    QVector<NaviMessageRow> rows;
    rows.reserve(expected);
    DistinctIds aids, sellers;
    QVector<int> aidOf, sellerOf;  // per row: its auction and seller in aids and sellers
    aidOf.reserve(expected);
    sellerOf.reserve(expected);
    while (q.next()) {
        rows.append(NaviMessageRow());
        NaviMessageRow &r = rows.last();
        r.aid = textAt(q, 0);
        r.displayId = textAt(q, 1);
        r.number = q.value(2).toInt();
        r.subject = textAt(q, 3);
        r.message = textAt(q, 4);
        r.writeDate = textAt(q, 5);
        r.received = q.value(6).toBool();
        r.opened = q.value(7).toBool();
        aidOf.append(aids.add(r.aid));
        sellerOf.append(sellers.add(r.displayId));
    }
    q.finish();

    const QVector<QString> titles = aids.texts(
        QStringLiteral("SELECT Aid,Title FROM T_BidData WHERE LoginId=:DATA_LOGINID"),
        QStringLiteral("SELECT Aid,Title FROM T_BidData WHERE Aid=:ID AND LoginId=:DATA_LOGINID"), m_loginId);
    const QVector<QString> names = sellers.texts(QStringLiteral("SELECT Id,Name FROM T_DisplayMaster"),
                                                 QStringLiteral("SELECT Id,Name FROM T_DisplayMaster WHERE Id=:ID"),
                                                 QString());
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].title = titles.at(aidOf.at(i));
        rows[i].name = names.at(sellerOf.at(i));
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
    QSqlQuery q = BoundQuery::Run(QStringLiteral("SELECT FolderID,COUNT(FolderID) AS CntUnsealing FROM T_Navi "
                                                 "WHERE LoginId=:DATA_LOGINID AND UnsealingFlg=0 AND RecFlg=1 "
                                                 "GROUP BY FolderID"),
                                  {{":DATA_LOGINID", m_loginId}});
    QHash<QString, int> counts;
    while (q.next())
        counts.insert(q.value(0).toString(), q.value(1).toInt());
    return counts;
}

int NaviMessageTable::UnopenedTotal() const
{
    return BoundQuery::Count(
        QStringLiteral("SELECT COUNT(*) FROM T_Navi WHERE LoginId=:DATA_LOGINID AND UnsealingFlg=0 AND RecFlg=1"),
        {{":DATA_LOGINID", m_loginId}});
}

QHash<QString, AuctionNaviCount> NaviMessageTable::AuctionCounts(const QStringList &auctionIds) const
{
    QSqlQuery q = BoundQuery::Prepare(
        QStringLiteral("SELECT COUNT(*),COALESCE(SUM(CASE WHEN RecFlg<>0 AND UnsealingFlg=0 THEN 1 ELSE 0 END),0) "
                       "FROM T_Navi WHERE Aid=:AID AND LoginId=:DATA_LOGINID"),
        {{":DATA_LOGINID", m_loginId}});
    QHash<QString, AuctionNaviCount> counts;
    for (const QString &aid : auctionIds) {
        BoundQuery::Bind(q, {{":AID", aid}});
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
        QSqlQuery update = BoundQuery::Prepare(QStringLiteral("UPDATE T_Navi SET UnsealingFlg=:UNSEALING_FLG "
                                                              "WHERE Aid=:AID AND [Number]=:NUMBER "
                                                              "AND LoginId=:DATA_LOGINID AND RecFlg=1"),
                                               {{":UNSEALING_FLG", opened}, {":DATA_LOGINID", m_loginId}});
        return eachMessage(
            state, update, keys, m_loginId, r,
            [&](const StoredState &s) { return s.received && s.opened != opened; },
            [&](int k, const StoredState &, int) {
                change.changed.append(k);
                change.perAuction[keys.at(k).aid] += 1;
            });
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
    if (fromKind < 0 || toKind < 0)
        change.result.message = QStringLiteral("移動元または移動先のフォルダが見つかりません。");
    else if (fromKind != toKind)
        change.result.message = QStringLiteral("受信メッセージと送信メッセージのフォルダの間では移動できません。");
    else if (fromFolderId == toFolderId)
        change.result.message = QStringLiteral("同じフォルダへは移動できません。");
    if (!change.result.message.isEmpty())
        return change;

    change.result = UserWrite::Run([&](StoreResult &r) {
        StateReader state(m_loginId, QStringLiteral(" AND FolderID=:FROM_FOLDER_ID"));
        BoundQuery::Bind(state.query(), {{":FROM_FOLDER_ID", fromFolderId}});
        QSqlQuery update = BoundQuery::Prepare(QStringLiteral("UPDATE T_Navi SET FolderID=:DATA_FOLDER_ID "
                                                              "WHERE Aid=:AID AND [Number]=:NUMBER "
                                                              "AND LoginId=:DATA_LOGINID AND FolderID=:FROM_FOLDER_ID"),
                                               {{":DATA_FOLDER_ID", toFolderId},
                                                {":DATA_LOGINID", m_loginId},
                                                {":FROM_FOLDER_ID", fromFolderId}});
        return eachMessage(
            state, update, keys, m_loginId, r, [](const StoredState &) { return true; },
            [&](int, const StoredState &s, int rows) {
                if (s.received && !s.opened)
                    change.unopenedMoved += rows;
            });
    });
    if (!change.result.ok)
        change.unopenedMoved = 0;
    return change;
}

StoreResult NaviMessageTable::DeleteAuctionMessages(const QString &auctionId)
{
    return UserWrite::RunStatement(QStringLiteral("DELETE FROM T_Navi WHERE Aid=:AID AND LoginId=:DATA_LOGINID"),
                                   {{":AID", auctionId}, {":DATA_LOGINID", m_loginId}});
}
