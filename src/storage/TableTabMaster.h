#pragma once
// The user's list tabs of one login ID (T_TabMaster) and the tab each won
// auction is filed in (T_BidData.TabId). Every statement is bound to the login
// ID: tabs and auctions of another account are neither seen nor changed.
//
// The main list is tab "0"; it is never stored. Stored tabs carry their place
// in the tab row as SortNumber, the first user tab 1.
#include <QString>
#include <QStringList>
#include <QVector>

#include "storage/UserWrite.h"

struct ListTab
{
    QString tabId;  // five digits, the first not "0"
    QString name;
    int sortNumber = 0;
};

using NewTabResult = StoredItem<ListTab>;

// One row of the won list: an auction can have several rows, one per ID of
// its winners table.
struct BidRowKey
{
    QString aid;
    QString displayId;
};

class TableTabMaster
{
public:
    // The main list's tab ID.
    static QString MainTabId() { return QStringLiteral("0"); }

    explicit TableTabMaster(const QString &loginId);
    virtual ~TableTabMaster() = default;

    const QString &loginId() const { return m_loginId; }

    // The login's tabs in tab-row order.
    QVector<ListTab> Load() const;

    // A tab ID no tab of this login has.
    QString NewTabId() const;
    // No tab of this login has the name (compared without case). A rename
    // passes the tab's own ID as `exceptTabId`, so changing only the case of a
    // name is allowed.
    bool IsTabNameFree(const QString &name, const QString &exceptTabId = QString()) const;
    // Why a name cannot be given to a tab (empty, or taken by another tab of
    // this login); the empty text when it can.
    QString TabNameProblem(const QString &name, const QString &exceptTabId = QString()) const;

    // Stores a new tab under a fresh ID behind the last one (or at
    // `sortNumber` when it is given). Refused for an empty or taken name.
    NewTabResult AddTab(const QString &name, int sortNumber = -1);
    // Gives a tab a new name. The tab's own name is accepted and changes
    // nothing; an empty or taken name is refused.
    StoreResult RenameTab(const QString &tabId, const QString &name);
    // Deletes a tab in one transaction: its auctions go back to the main list
    // (result.rows counts them) and the tabs behind it move up one place.
    StoreResult DeleteTab(const QString &tabId);
    // Files the auctions in tab `tabId` ("0" the main list). Refused when the
    // tab is not one of this login or an auction is not a row of this login.
    StoreResult MoveAuctionsToTab(const QStringList &auctionIds, const QString &tabId);
    // Files single rows (auction and ID) in tab `tabId`, in one transaction;
    // the other rows of the same auctions stay where they are. Refused like
    // MoveAuctionsToTab when a row is not one of this login.
    StoreResult MoveRowsToTab(const QList<BidRowKey> &rows, const QString &tabId);
    // Rewrites SortNumber from the tab row: the tab at orderedTabIds[k] gets
    // k + 1. The list must hold exactly the login's tabs.
    StoreResult ReorderTabs(const QStringList &orderedTabIds);

    // The tab an auction of this login is filed in: 0 for the main list, for
    // an empty tab text and when there is no such auction.
    int TabOfAuction(const QString &auctionId) const;

private:
    bool tabExists(const QString &tabId) const;
    // Why nothing can be moved into tab `tabId`; empty when it can.
    QString moveProblem(bool nothingToMove, const QString &tabId) const;

    QString m_loginId;
};
