/*
 * Writes workflow columns of T_BidData for a set of auctions of one login. Each public setter
 * checks its kind, picks the columns and list sub-items, and passes them to writeColumns.
 * writeColumns builds a single UPDATE bound to the login ID and runs it through UserWrite::Run.
 * The returned BidRowsChange carries the outcome and, on success, what the list should repaint.
 */
#include "storage/BidWorkflowTable.h"

#include "core/WorkflowFlags.h"
#include "storage/BoundQuery.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// List sub-items that a caller repaints from BidRowsChange.subItems after a contact, evaluation or
// memo change.
constexpr int ContactSubItem = 13;
constexpr int EvaluationSubItem = 14;
constexpr int MemoSubItem = 15;

// Only the message is set, so auctionIds stays empty and no row of the list changes.
BidRowsChange refused(const QString &message)
{
    BidRowsChange change;
    change.result.message = message;
    return change;
}

} // namespace

BidWorkflowTable::BidWorkflowTable(const QString &loginId) : m_loginId(loginId) {}

BidRowsChange BidWorkflowTable::SetFlags(const QStringList &auctionIds, int kind, const QString &value)
{
    if (!WorkflowFlags::IsFlagKind(kind))
        return refused(QStringLiteral("変更するフラグの種類が正しくありません（%1）。").arg(kind));
    return writeColumns(auctionIds, WorkflowFlags::FlagColumns(kind), WorkflowFlags::FlagSubItems(kind), value);
}

BidRowsChange BidWorkflowTable::SetContactMethod(const QStringList &auctionIds, int kind)
{
    // Only kinds 0 to 2 are accepted; for example, kind 3 is refused before any SQL is built.
    if (kind < 0 || kind > 2)
        return refused(QStringLiteral("連絡方法の種類が正しくありません（%1）。").arg(kind));
    return writeColumns(auctionIds, {QStringLiteral("ContactMethod")}, {ContactSubItem},
                        WorkflowFlags::ContactMethodValue(kind));
}

BidRowsChange BidWorkflowTable::SetEvaluationMark(const QStringList &auctionIds, int kind)
{
    if (kind < 0 || kind > 2)
        return refused(QStringLiteral("要評価の種類が正しくありません（%1）。").arg(kind));
    return writeColumns(auctionIds, {QStringLiteral("EvaluationUnnecessary")}, {EvaluationSubItem},
                        WorkflowFlags::EvaluationMarkValue(kind));
}

BidRowsChange BidWorkflowTable::WriteMemo(const QStringList &auctionIds, const QString &memo)
{
    return writeColumns(auctionIds, {QStringLiteral("Remarks")}, {MemoSubItem}, memo);
}

BidRowsChange BidWorkflowTable::SetFlagsAfterPost(const QStringList &auctionIds, const TemplateFlags &chosen,
                                                  const QString &value, const QString &sellerId)
{
    QStringList columns;
    QList<int> subItems;
    // Flag i of `chosen` stands for kind FirstFlag + i. For example, chosen[0] and chosen[2]
    // append the columns and sub-items of FirstFlag and FirstFlag + 2, in that order and kept
    // parallel.
    for (int i = 0; i < 5; ++i) {
        if (!chosen[size_t(i)])
            continue;
        const int kind = WorkflowFlags::FirstFlag + i;
        columns += WorkflowFlags::FlagColumns(kind);
        subItems += WorkflowFlags::FlagSubItems(kind);
    }
    // With no flag chosen, the database is not touched and the result succeeds with an empty
    // auctionIds.
    if (columns.isEmpty()) {
        BidRowsChange nothing;
        nothing.result.ok = true;
        return nothing;
    }
    return writeColumns(auctionIds, columns, subItems, value, sellerId);
}

BidRowsChange BidWorkflowTable::writeColumns(const QStringList &auctionIds, const QStringList &columns,
                                             const QList<int> &subItems, const QString &value,
                                             const QString &sellerId)
{
    // An empty selection is refused before any SQL is built.
    if (auctionIds.isEmpty())
        return refused(QStringLiteral("行を選択してください"));

    // Column names come from the fixed lists above, never from outside.
    QStringList sets;
    // Each column gets its own placeholder; for example, columns {A, B} give
    // "A=:DATA_VALUE0,B=:DATA_VALUE1".
    for (int i = 0; i < columns.size(); ++i)
        sets << columns.at(i) + QStringLiteral("=:DATA_VALUE%1").arg(i);
    QString sql = QStringLiteral("UPDATE T_BidData SET %1 WHERE Aid=:AID AND LoginId=:DATA_LOGINID")
                      .arg(sets.join(QLatin1Char(',')));
    // An empty sellerId adds no seller condition, so every row of the auction for this login
    // matches.
    if (!sellerId.isEmpty())
        sql += QStringLiteral(" AND DisplayId=:DATA_SELLER");
    // The stored text is never NULL: an empty value is the empty text.
    const QString stored = value.isNull() ? QStringLiteral("") : value;

    BidRowsChange change;
    change.subItems = subItems;
    change.value = stored;
    change.result = UserWrite::Run([&](StoreResult &r) {
        // :AID stays unbound here and is left to UpdateEachAuction, which receives the auction
        // list.
        QSqlQuery q = BoundQuery::Prepare(sql, {{":DATA_LOGINID", m_loginId}});
        if (!sellerId.isEmpty())
            q.bindValue(QStringLiteral(":DATA_SELLER"), sellerId);
        for (int i = 0; i < columns.size(); ++i)
            q.bindValue(QStringLiteral(":DATA_VALUE%1").arg(i), stored);
        return UserWrite::UpdateEachAuction(q, auctionIds, m_loginId, r);
    });
    // Filling auctionIds only on success keeps callers from repainting after a failure; duplicate
    // IDs collapse in the set.
    if (change.result.ok)
        change.auctionIds = QSet<QString>(auctionIds.cbegin(), auctionIds.cend());
    return change;
}
