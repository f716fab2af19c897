#pragma once
// The workflow state of the won auctions of one login ID: the five flags, the
// contact method, the evaluation-needed mark and the memo. Every statement is
// bound to the login ID, so rows of another account are never touched.
//
// Each change covers many auctions and is one transaction: when one of the
// auctions is not a row of this login, or a statement fails, nothing is
// stored and the result says why.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "storage/TemplateFlags.h"
#include "storage/UserWrite.h"

// What a change wrote, in the form a won-auction list applies in one pass:
// every row whose auction ID (sub-item 0) is in `auctionIds` gets `value` in
// each of `subItems`.
struct BidRowsChange
{
    StoreResult result;
    QSet<QString> auctionIds;  // the IDs as given (empty unless result.ok)
    QList<int> subItems;
    QString value;
};

class BidWorkflowTable
{
public:
    explicit BidWorkflowTable(const QString &loginId);
    virtual ~BidWorkflowTable() = default;

    const QString &loginId() const { return m_loginId; }

    // Writes `value` into the flag(s) of `kind` (WorkflowFlags::FlagKind) of
    // every auction; the empty text clears them. The value to set comes from
    // WorkflowFlags::FlagSetValue.
    BidRowsChange SetFlags(const QStringList &auctionIds, int kind, const QString &value);
    // kind 0 clears, 1 "ナビ", 2 "メール" (sub-item 13).
    BidRowsChange SetContactMethod(const QStringList &auctionIds, int kind);
    // kind 0 clears, 1 "必要", 2 "不要" (sub-item 14).
    BidRowsChange SetEvaluationMark(const QStringList &auctionIds, int kind);
    // Stores the memo as typed (quotes and line breaks included); the empty
    // text clears it (sub-item 15).
    BidRowsChange WriteMemo(const QStringList &auctionIds, const QString &memo);
    // After a confirmed post: writes `value` into the chosen flags (in flag
    // order) of every auction, in one transaction. With `sellerId` only the
    // auctions' rows of that seller change (an evaluation is for one seller);
    // without it every row of the auctions does (a navi message is for the
    // deal). No chosen flag changes nothing and succeeds.
    BidRowsChange SetFlagsAfterPost(const QStringList &auctionIds, const TemplateFlags &chosen,
                                    const QString &value, const QString &sellerId = QString());

private:
    BidRowsChange writeColumns(const QStringList &auctionIds, const QStringList &columns,
                               const QList<int> &subItems, const QString &value,
                               const QString &sellerId = QString());

    QString m_loginId;
};
