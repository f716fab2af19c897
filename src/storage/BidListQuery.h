#pragma once

// The query behind a won-auction list and the loading of its rows.

#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <array>

#include "core/BidListModel.h"

struct sqlite3;

struct BidListQuery
{
    QString sql;                                   // SQL text with named placeholders
    QVector<QPair<QString, QVariant>> bindings;    // placeholder -> value
    QString tabId;                                 // the tab the query lists
};

// The rows of `loginId` in tab `tabId` that are not deleted, joined with the
// seller name and the navi counts, filtered by the search texts and the five
// flag filters (0 done, 1 not done, 2 either). Every outside text is bound as a
// parameter; "%" and "_" in the seller and title texts match literally.
BidListQuery BuildListQuery(const QString &loginId, const QString &tabId,
                            const QString &sellerText, const QString &auctionIdText,
                            const QString &titleText, int first, int payment,
                            int receipt, int evaluation, int end);

// The rows of the data viewer: the login's auctions marked deleted, or every
// auction of the login from one seller (deleted ones included).
enum class ViewerRows { Deleted, OfSeller };
BidListQuery BuildViewerQuery(const QString &loginId, ViewerRows rows, const QString &sellerId = QString());

// Runs the query on the main connection (forward-only) and returns its rows in
// database order. The price is given with thousands separators when asked.
// Throws Db::DatabaseError when the statement fails.
QVector<BidListRow> LoadBidRows(const BidListQuery &query, bool priceWithSeparators);
// The same on another connection (a read on another thread), also one opened
// with SQLite itself.
QVector<BidListRow> LoadBidRows(const QSqlDatabase &db, const BidListQuery &query, bool priceWithSeparators);
QVector<BidListRow> LoadBidRows(sqlite3 *db, const BidListQuery &query, bool priceWithSeparators);

// One message of an auction's navi, as its per-auction list shows it: icon 3
// for a message the user sent, else 1 when opened and 0 when unopened;
// sub-items writer ID, number, subject, message text, posting time.
struct AuctionNaviRow
{
    int icon = 0;
    std::array<QString, 5> sub;
};

// The stored messages of one auction of this login, in database order.
QVector<AuctionNaviRow> LoadAuctionNavi(const QString &loginId, const QString &auctionId);

// The tab an auction of this login lives in: 0 when the stored text is "0" or
// empty, or when there is no such auction.
int TabIdOfAuction(const QString &loginId, const QString &auctionId);

// The stored page address of an auction of this login ("" when none).
QString StoredAuctionUrl(const QString &loginId, const QString &auctionId);
// Stores the end time of an auction of this login.
void StoreEndTime(const QString &loginId, const QString &auctionId, const QString &endTime);
