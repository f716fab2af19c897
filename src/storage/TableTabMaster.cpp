/*
 * Keeps one login ID's list tabs in T_TabMaster and the TabId column of that login's T_BidData
 * rows. Tab names are checked, without case, against the list Load returns before anything is
 * written, and new tab IDs are drawn with Db::RandomNumberText(5) until one is unused for this
 * login. Writes go through UserWrite::Run. Deleting a tab sets its auctions' TabId to '0' and
 * closes the gap in SortNumber, moves check the target tab and report the rows they could not
 * find, and ReorderTabs numbers the tabs from 1.
 */
#include "storage/TableTabMaster.h"

#include "storage/BidListQuery.h"
#include "storage/BoundQuery.h"
#include "storage/Database.h"
#include "storage/IdDraw.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {

QString tabMissingMessage(const QString &tabId)
{
    return QStringLiteral("タブ（ID %1）が見つかりません。").arg(tabId);
}

} // namespace

TableTabMaster::TableTabMaster(const QString &loginId) : m_loginId(loginId) {}

QVector<ListTab> TableTabMaster::Load() const
{
    // rowid breaks ties, so tabs with equal SortNumber keep the order they were inserted in.
    QSqlQuery q = BoundQuery::Run(QStringLiteral("SELECT TabId,TabName,SortNumber FROM T_TabMaster "
                                                 "WHERE LoginId=:DATA_LOGINID ORDER BY SortNumber ASC, rowid ASC"),
                                  {{":DATA_LOGINID", m_loginId}});
    QVector<ListTab> tabs;
    while (q.next())
        tabs.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt()});
    return tabs;
}

QString TableTabMaster::NewTabId() const
{
    // The login is bound once and DrawUnused binds each candidate at :TAB_ID, so an ID is unused
    // only within this login and two logins may share one; the result is empty when no unused ID
    // was drawn.
    QSqlQuery q = BoundQuery::Prepare(QStringLiteral("SELECT COUNT(*) AS Cnt FROM T_TabMaster "
                                                     "WHERE TabId=:TAB_ID AND LoginId=:DATA_LOGINID"),
                                      {{":DATA_LOGINID", m_loginId}});
    return IdDraw::DrawUnused([] { return Db::RandomNumberText(5); }, q, QStringLiteral(":TAB_ID"));
}

bool TableTabMaster::IsTabNameFree(const QString &name, const QString &exceptTabId) const
{
    const QString folded = name.toCaseFolded();
    for (const ListTab &t : Load())
        if (t.tabId != exceptTabId && t.name.toCaseFolded() == folded)
            return false;
    return true;
}

QString TableTabMaster::TabNameProblem(const QString &name, const QString &exceptTabId) const
{
    // An empty name is reported before a taken one.
    if (name.isEmpty())
        return QStringLiteral("タブ名を入力してください。");
    if (!IsTabNameFree(name, exceptTabId))
        return QStringLiteral("タブ名「%1」は既に使われています。別の名前を入力してください。").arg(name);
    return QString();
}

bool TableTabMaster::tabExists(const QString &tabId) const
{
    return BoundQuery::Count(QStringLiteral("SELECT COUNT(*) FROM T_TabMaster WHERE TabId=:TAB_ID AND LoginId=:DATA_LOGINID"),
                             {{":TAB_ID", tabId}, {":DATA_LOGINID", m_loginId}})
        > 0;
}

NewTabResult TableTabMaster::AddTab(const QString &name, int sortNumber)
{
    NewTabResult out;
    const QString problem = TabNameProblem(name);
    if (!problem.isEmpty()) {
        out.result.message = problem;
        return out;
    }
    // The ID is drawn before the write, outside the transaction.
    ListTab tab{NewTabId(), name, sortNumber};
    if (tab.tabId.isEmpty()) {
        out.result.message = QStringLiteral("新しいタブのIDを決められませんでした。もう一度お試しください。");
        return out;
    }
    // A negative sort number puts the tab at the end: with tabs at 1, 2 and 3 it gets 4, and with
    // no tabs COALESCE gives 0 + 1 = 1.
    if (tab.sortNumber < 0)
        tab.sortNumber = BoundQuery::Count(QStringLiteral("SELECT COALESCE(MAX(SortNumber),0)+1 FROM T_TabMaster "
                                                          "WHERE LoginId=:DATA_LOGINID"),
                                           {{":DATA_LOGINID", m_loginId}});
    out.result = UserWrite::Run([&](StoreResult &r) {
        BoundQuery::Run(QStringLiteral("INSERT INTO T_TabMaster(TabId,TabName,LoginId,SortNumber) "
                                       "VALUES(:DATA_TABID,:DATA_TABNAME,:DATA_LOGIN_ID,:DATA_SORTNUMBER)"),
                        {{":DATA_TABID", tab.tabId},
                         {":DATA_TABNAME", tab.name},
                         {":DATA_LOGIN_ID", m_loginId},
                         {":DATA_SORTNUMBER", tab.sortNumber}});
        r.rows = 1;
        return QString();
    });
    // item is filled only on success, so a refused result keeps a default ListTab.
    if (out.result.ok)
        out.item = tab;
    return out;
}

StoreResult TableTabMaster::RenameTab(const QString &tabId, const QString &name)
{
    const QVector<ListTab> tabs = Load();
    const auto tab = std::find_if(tabs.cbegin(), tabs.cend(), [&](const ListTab &t) { return t.tabId == tabId; });
    if (tab == tabs.cend())
        return StoreResult{false, 0, tabMissingMessage(tabId)};
    // An unchanged name succeeds with zero rows before the name check; TabNameProblem skips this
    // tab's own ID, so a change of case only passes.
    if (name == tab->name)
        return StoreResult{true, 0, QString()};
    const QString problem = TabNameProblem(name, tabId);
    if (!problem.isEmpty())
        return StoreResult{false, 0, problem};
    return UserWrite::RunStatement(
        QStringLiteral("UPDATE T_TabMaster SET TabName=:DATA_TABNAME WHERE TabId=:TAB_ID AND LoginId=:DATA_LOGINID"),
        {{":DATA_TABNAME", name}, {":TAB_ID", tabId}, {":DATA_LOGINID", m_loginId}});
}

StoreResult TableTabMaster::DeleteTab(const QString &tabId)
{
    return UserWrite::Run([&](StoreResult &r) {
        const BoundQuery::Values tab = {{":TAB_ID", tabId}, {":DATA_LOGINID", m_loginId}};
        // Reading the position, returning the auctions, deleting the row and shifting the others
        // all run in one UserWrite::Run call.
        QSqlQuery place = BoundQuery::Run(
            QStringLiteral("SELECT SortNumber FROM T_TabMaster WHERE TabId=:TAB_ID AND LoginId=:DATA_LOGINID"), tab);
        if (!place.next())
            return tabMissingMessage(tabId);
        const int sortNumber = place.value(0).toInt();
        // The SELECT is closed before the updates run on the same connection.
        place.finish();

        // The tab's auctions go back to the main list.
        r.rows = BoundQuery::Run(QStringLiteral("UPDATE T_BidData SET TabId='0' "
                                                "WHERE TabId=:TAB_ID AND LoginId=:DATA_LOGINID"),
                                 tab)
                     .numRowsAffected();
        BoundQuery::Run(QStringLiteral("DELETE FROM T_TabMaster WHERE TabId=:TAB_ID AND LoginId=:DATA_LOGINID"), tab);
        // The tabs behind it move up one place.
        BoundQuery::Run(QStringLiteral("UPDATE T_TabMaster SET SortNumber=SortNumber-1 "
                                       "WHERE SortNumber>:SORT_NUMBER AND LoginId=:DATA_LOGINID"),
                        {{":SORT_NUMBER", sortNumber}, {":DATA_LOGINID", m_loginId}});
        return QString();
    });
}

QString TableTabMaster::moveProblem(bool nothingToMove, const QString &tabId) const
{
    if (nothingToMove)
        return QStringLiteral("移動する行を選択してください");
    // The main tab needs no T_TabMaster row; any other target must exist for this login.
    if (tabId != MainTabId() && !tabExists(tabId))
        return QStringLiteral("移動先の") + tabMissingMessage(tabId);
    return QString();
}

StoreResult TableTabMaster::MoveAuctionsToTab(const QStringList &auctionIds, const QString &tabId)
{
    const QString problem = moveProblem(auctionIds.isEmpty(), tabId);
    if (!problem.isEmpty())
        return StoreResult{false, 0, problem};
    return UserWrite::Run([&](StoreResult &r) {
        QSqlQuery q = BoundQuery::Prepare(QStringLiteral("UPDATE T_BidData SET TabId=:DATA_TABID "
                                                         "WHERE Aid=:AID AND LoginId=:DATA_LOGINID"),
                                          {{":DATA_TABID", tabId}, {":DATA_LOGINID", m_loginId}});
        return UserWrite::UpdateEachAuction(q, auctionIds, m_loginId, r);
    });
}

StoreResult TableTabMaster::MoveRowsToTab(const QList<BidRowKey> &rows, const QString &tabId)
{
    const QString problem = moveProblem(rows.isEmpty(), tabId);
    if (!problem.isEmpty())
        return StoreResult{false, 0, problem};
    return UserWrite::Run([&](StoreResult &r) {
        QSqlQuery q = BoundQuery::Prepare(QStringLiteral("UPDATE T_BidData SET TabId=:DATA_TABID "
                                                         "WHERE Aid=:AID AND DisplayId=:DISPLAY_ID "
                                                         "AND LoginId=:DATA_LOGINID"),
                                          {{":DATA_TABID", tabId}, {":DATA_LOGINID", m_loginId}});
        QStringList missing;
        for (const BidRowKey &row : rows) {
            // The tab and login stay bound from Prepare; only the row's key changes on each pass.
            BoundQuery::Bind(q, {{":AID", row.aid}, {":DISPLAY_ID", row.displayId}});
            Db::Exec(q);
            // A key that matches no row is kept as "aid/displayId" for the message instead of
            // stopping the loop.
            if (q.numRowsAffected() > 0)
                r.rows += q.numRowsAffected();
            else
                missing << row.aid + QLatin1Char('/') + row.displayId;
        }
        if (missing.isEmpty())
            return QString();
        // Five unmatched rows give "5行（a/1、b/2、c/3 など）…", naming at most three of them.
        return QStringLiteral("%1行（%2%3）はログインID「%4」の落札データにありません。")
            .arg(missing.size())
            .arg(missing.mid(0, 3).join(QStringLiteral("、")), missing.size() > 3 ? QStringLiteral(" など") : QString(),
                 m_loginId);
    });
}

StoreResult TableTabMaster::ReorderTabs(const QStringList &orderedTabIds)
{
    QSet<QString> stored;
    for (const ListTab &t : Load())
        stored.insert(t.tabId);
    const QSet<QString> given(orderedTabIds.cbegin(), orderedTabIds.cend());
    // Same set and no repeats: ["a", "a", "b"] against stored {a, b} has equal sets but 3 entries,
    // so it is refused.
    if (given != stored || given.size() != orderedTabIds.size())
        return StoreResult{false, 0, QStringLiteral("タブの並びが保存されているタブと合わないため、並び順を保存できませんでした。")};
    return UserWrite::Run([&](StoreResult &r) {
        QSqlQuery q = BoundQuery::Prepare(QStringLiteral("UPDATE T_TabMaster SET SortNumber=:DATA_SORTNUMBER "
                                                         "WHERE TabId=:TAB_ID AND LoginId=:DATA_LOGINID"),
                                          {{":DATA_LOGINID", m_loginId}});
        for (int k = 0; k < orderedTabIds.size(); ++k) {
            // The position k is stored as k + 1, so the sort numbers run from 1 with no gaps.
            BoundQuery::Bind(q, {{":DATA_SORTNUMBER", k + 1}, {":TAB_ID", orderedTabIds.at(k)}});
            Db::Exec(q);
            r.rows += q.numRowsAffected();
        }
        return QString();
    });
}

int TableTabMaster::TabOfAuction(const QString &auctionId) const
{
    // The lookup is made with this object's login ID.
    return TabIdOfAuction(m_loginId, auctionId);
}
