/*
 * Reads and writes the navi messages of one login in T_Navi, for the navi message list and its
 * counters. A folder list is read in two steps: ReadFolderIds gives the folder's row numbers with
 * image groups in stored order, then LoadMessages fills whole rows for just the numbers asked for,
 * and FolderColumn reads a single column when the list sorts. SetOpened and MoveToFolder each run
 * inside UserWrite::Run: through eachMessage, a StateReader checks each key's stored state before
 * the prepared update runs, and the reported change is cleared when the write fails. The remaining
 * queries count received, unopened messages per folder, per login and per auction.
 */
#include "storage/NaviMessageTable.h"

#include "storage/BidListQuery.h"
#include "storage/BoundQuery.h"
#include "storage/Database.h"
#include "storage/DistinctIds.h"
#include "storage/ReadStatement.h"
#include "storage/TableNaviFolderMaster.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace {

// Names only the first missing key, plus " など" when there are more. For 3 missing keys whose first
// is auction X No.2, it reads "3件のメッセージ（商品ID X の No.2 など）…". Its caller calls it only when
// `missing` is not empty, since first() needs an element.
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
    // Stays false when no stored row matches the key; received and opened are then false too and
    // carry no meaning.
    bool found = false;
    bool received = false;
    bool opened = false;
};

// One prepared statement is reused for every key: the login is bound once here, and the auction ID
// and number are bound on each read. Placeholders added through extraCondition must be bound by
// the caller through query(), as MoveToFolder does.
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
    // Exposes the statement so that placeholders of the extra condition can be bound once, before
    // any read.
    QSqlQuery &query() { return m_q; }
    StoredState read(const NaviMessageKey &key)
    {
        BoundQuery::Bind(m_q, {{":AID", key.aid}, {":NUMBER", key.number}});
        Db::Exec(m_q);
        StoredState s;
        // Only the first matching row is looked at; any later matches are ignored.
        if (m_q.next())
            s = {true, m_q.value(0).toBool(), m_q.value(1).toBool()};
        // Ends the active result so the same statement can run again for the next key.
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
    // Keys are visited in order, and k is the key's position in `keys`, which `written` receives.
    // A missing key is collected and the loop goes on, so the text counts every missing key, while
    // found keys are still updated.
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
        // The count can be 0 when the update's own conditions (RecFlg=1, or the source folder)
        // leave the row out. It can be above 1 when several stored rows share the key. Both r.rows
        // and `written` get that count.
        r.rows += update.numRowsAffected();
        written(k, s, update.numRowsAffected());
    }
    return missing.isEmpty() ? QString() : missingMessagesText(missing, loginId);
}

} // namespace

NaviMessageTable::NaviMessageTable(const QString &loginId) : m_loginId(loginId) {}

namespace {

// The group of a message's image in a folder list: 0 unopened, 1 opened, 2 sent.
quint8 imageGroup(qint64 received, qint64 opened)
{
    // Any nonzero value counts as set. Received and unopened gives 0, received and opened gives 1,
    // and not received gives 2 whatever the opened flag holds.
    return received != 0 ? (opened != 0 ? 1 : 0) : 2;
}

// Looks up each distinct auction ID's title among this login's T_BidData rows. The result is
// indexed by the positions that aids.add() returned.
QVector<QString> titlesOf(const DistinctIds &aids, const QString &loginId)
{
    return aids.texts(QStringLiteral("SELECT Aid,Title FROM T_BidData WHERE LoginId=:DATA_LOGINID"),
                      QStringLiteral("SELECT Aid,Title FROM T_BidData WHERE Aid=:ID AND LoginId=:DATA_LOGINID"), loginId);
}

// Seller names are not stored per login, so no login ID is passed.
QVector<QString> namesOf(const DistinctIds &sellers)
{
    return sellers.texts(QStringLiteral("SELECT Id,Name FROM T_DisplayMaster"),
                         QStringLiteral("SELECT Id,Name FROM T_DisplayMaster WHERE Id=:ID"), QString());
}

} // namespace

// Takes its connection as a parameter, so it can run on a connection other than the main one. A
// negative limit reads the whole folder.
FolderMessageIds ReadFolderIds(const QSqlDatabase &db, const QString &loginId, const QString &folderId, int limit)
{
    ReadStatement q(db, QStringLiteral("SELECT rowid,RecFlg,UnsealingFlg FROM T_Navi "
                                       "WHERE LoginId=:DATA_LOGINID AND FolderID=:DATA_FOLDER_ID"));
    q.bind(QStringLiteral(":DATA_LOGINID"), loginId);
    q.bind(QStringLiteral(":DATA_FOLDER_ID"), folderId);
    std::vector<std::pair<qint64, quint8>> rows;
    FolderMessageIds out;
    while (q.next()) {
        // On reaching the (limit+1)th row, the function gives up with complete false and no ids.
        // With limit 500, a folder of 500 rows is returned in full and one of 501 is not.
        if (limit >= 0 && int(rows.size()) >= limit) {
            out.complete = false;
            return out;
        }
        rows.emplace_back(q.integer(0), imageGroup(q.integer(1), q.integer(2)));
    }
    // The index holds them by image state, each state in stored order: the
    // runs merged back into stored order.
    auto runStart = rows.begin();
    // Pairs compare by row number first, and row numbers are unique, so each run is an ascending
    // stretch of row numbers. Each run is merged into the sorted prefix, so the result is in
    // row-number order whatever order the rows came in. For example, 5,9 (unopened) followed by
    // 3,7 (opened) merges into 3,5,7,9.
    while (runStart != rows.end()) {
        auto runEnd = std::is_sorted_until(runStart, rows.end());
        if (runStart != rows.begin())
            std::inplace_merge(rows.begin(), runStart, runEnd);
        runStart = runEnd;
    }
    // ids and groups are parallel: the same index gives a row and its image group.
    out.ids.reserve(qsizetype(rows.size()));
    out.groups.reserve(qsizetype(rows.size()));
    for (const auto &[id, group] : rows) {
        out.ids.append(id);
        out.groups.append(group);
    }
    return out;
}

FolderMessageIds NaviMessageTable::FolderIds(const QString &folderId, int limit) const
{
    return ReadFolderIds(Db::MainConnection(), m_loginId, folderId, limit);
}

// The result has one row per id, at the same position. An id with no stored row for this login
// keeps a row left as constructed, and no title or name is looked up for it.
QVector<NaviMessageRow> NaviMessageTable::LoadMessages(const QVector<qint64> &ids) const
{
    QVector<NaviMessageRow> rows(ids.size());
    if (ids.isEmpty())
        return rows;
    // The row numbers are ours (integers), written into the statement; the
    // rows are found by them, not through the login's index ("+").
    QStringList list;
    list.reserve(ids.size());
    for (qint64 id : ids)
        list.append(QString::number(id));
    ReadStatement q(Db::MainConnection(),
                    QStringLiteral("SELECT rowid,Aid,DisplayId,[Number],Subject,Message,WriteDate,RecFlg,UnsealingFlg "
                                   "FROM T_Navi WHERE rowid IN (%1) AND +LoginId=:DATA_LOGINID")
                        .arg(list.join(QLatin1Char(','))));
    q.bind(QStringLiteral(":DATA_LOGINID"), m_loginId);
    // With a duplicated id, emplace keeps the first position, so later copies of that id stay
    // unfilled.
    std::unordered_map<qint64, int> at;
    for (int i = 0; i < ids.size(); ++i)
        at.emplace(ids.at(i), i);
    while (q.next()) {
        const auto found = at.find(q.integer(0));
        if (found == at.end())
            continue;
        NaviMessageRow &r = rows[found->second];
        r.id = found->first;
        r.aid = q.text(1);
        r.displayId = q.text(2);
        r.number = int(q.integer(3));
        r.subject = q.text(4);
        r.message = q.text(5);
        r.writeDate = q.text(6);
        r.received = q.integer(7) != 0;
        r.opened = q.integer(8) != 0;
    }
    // Each distinct auction ID and seller ID is looked up once, however many rows share it. A -1
    // marks a row without a stored message.
    DistinctIds aids, sellers;
    QVector<int> aidOf, sellerOf;
    for (const NaviMessageRow &r : rows) {
        aidOf.append(r.id ? aids.add(r.aid) : -1);
        sellerOf.append(r.id ? sellers.add(r.displayId) : -1);
    }
    const QVector<QString> titles = titlesOf(aids, m_loginId);
    const QVector<QString> names = namesOf(sellers);
    for (int i = 0; i < rows.size(); ++i) {
        if (aidOf.at(i) >= 0)
            rows[i].title = titles.at(aidOf.at(i));
        if (sellerOf.at(i) >= 0)
            rows[i].name = names.at(sellerOf.at(i));
    }
    return rows;
}

// Columns follow the folder layout: 1 and 2 both read Aid (the ID, or the title looked up from
// it), and 3 and 4 both read DisplayId (the ID, or the seller name). Column 5 fills `numbers`, and
// the other columns fill `texts`, parallel to the returned row numbers. Outside 1..8 nothing is
// read and neither pointer is touched.
QVector<qint64> NaviMessageTable::FolderColumn(const QString &folderId, int column, QVector<QString> *texts,
                                               QVector<qint64> *numbers) const
{
    static const char *const fields[] = {nullptr, "Aid", "Aid", "DisplayId", "DisplayId", "[Number]",
                                         "Subject", "Message", "WriteDate"};
    QVector<qint64> ids;
    if (column < 1 || column > 8)
        return ids;
    ReadStatement q(Db::MainConnection(), QStringLiteral("SELECT rowid,%1 FROM T_Navi "
                                                         "WHERE LoginId=:DATA_LOGINID AND FolderID=:DATA_FOLDER_ID")
                                              .arg(QLatin1String(fields[column])));
    q.bind(QStringLiteral(":DATA_LOGINID"), m_loginId);
    q.bind(QStringLiteral(":DATA_FOLDER_ID"), folderId);
    DistinctIds distinct;
    QVector<int> positions;
    while (q.next()) {
        ids.append(q.integer(0));
        if (column == 5) {
            numbers->append(q.integer(1));
            continue;
        }
        const QString text = q.text(1);
        // Title and name columns show looked-up texts, so only positions into the distinct IDs are
        // kept at first; the lookups run once after the scan.
        if (column == 2 || column == 4)
            positions.append(distinct.add(text));
        else
            texts->append(text);
    }
    if (column == 2 || column == 4) {
        const QVector<QString> looked = column == 2 ? titlesOf(distinct, m_loginId) : namesOf(distinct);
        texts->reserve(positions.size());
        for (int p : positions)
            texts->append(looked.at(p));
    }
    return ids;
}

// Returns the row numbers of one message (auction ID and number) in one folder of this login, or
// an empty vector when it is not filed there.
QVector<qint64> NaviMessageTable::FolderIdsOf(const QString &folderId, const QString &auctionId, int number) const
{
    ReadStatement q(Db::MainConnection(), QStringLiteral("SELECT rowid FROM T_Navi INDEXED BY IX_Navi_AidLogin "
                                                         "WHERE Aid=:AID AND LoginId=:DATA_LOGINID "
                                                         "AND FolderID=:DATA_FOLDER_ID AND [Number]=:NUMBER"));
    q.bind(QStringLiteral(":DATA_LOGINID"), m_loginId);
    q.bind(QStringLiteral(":DATA_FOLDER_ID"), folderId);
    q.bind(QStringLiteral(":AID"), auctionId);
    q.bind(QStringLiteral(":NUMBER"), number);
    QVector<qint64> ids;
    while (q.next())
        ids.append(q.integer(0));
    return ids;
}

// In each auction row, sub holds poster, number, subject, message and date as texts. Icon 3 marks
// a sent message and icon 1 an opened one, so icon 0 gives a received, unopened row. A number that
// is not numeric becomes 0.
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

// A folder with no received, unopened message does not appear in the hash at all.
QHash<QString, int> NaviMessageTable::UnopenedByFolder() const
{
    QSqlQuery q = BoundQuery::Run(QStringLiteral("SELECT FolderID,COUNT(FolderID) AS CntUnsealing FROM T_Navi "
                                                 "INDEXED BY IX_Navi_Unopened "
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
        QStringLiteral("SELECT COUNT(*) FROM T_Navi INDEXED BY IX_Navi_Unopened "
                       "WHERE LoginId=:DATA_LOGINID AND UnsealingFlg=0 AND RecFlg=1"),
        {{":DATA_LOGINID", m_loginId}});
}

// Every requested auction gets an entry; one without messages gets zero counts, and COALESCE keeps
// the sum at 0 rather than NULL.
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
    // A total of 5 with 2 unopened gives "5(2)", 5 with none unopened gives "5", and a total of 0
    // gives an empty text.
    if (count.total <= 0)
        return QString();
    QString text = QString::number(count.total);
    if (count.unopened > 0)
        text += QLatin1Char('(') + QString::number(count.unopened) + QLatin1Char(')');
    return text;
}

// Only keys of received messages whose flag differs from `opened` are written; sent messages and
// keys already in that state are skipped. changed holds positions in `keys`, and perAuction counts
// the written keys per auction.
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
    // After a failed write nothing is reported as changed, so the caller applies no part of it.
    if (!change.result.ok) {
        change.changed.clear();
        change.perAuction.clear();
    }
    return change;
}

// Both folders must be known to this login, of the same kind (stateIndex) and different from each
// other. Otherwise the result carries a message and nothing is written; for example, moving from a
// received folder to a sent one is refused.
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
        // The state read is narrowed to the source folder, so a key not filed there counts as
        // missing. FROM_FOLDER_ID is bound once for all reads.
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
                // Counts the moved rows that were received but unopened, using the number of rows
                // the update affected.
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
    // Removes every message of the auction for this login, whatever folder it is filed in.
    return UserWrite::RunStatement(QStringLiteral("DELETE FROM T_Navi WHERE Aid=:AID AND LoginId=:DATA_LOGINID"),
                                   {{":AID", auctionId}, {":DATA_LOGINID", m_loginId}});
}
