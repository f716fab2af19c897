#pragma once
// The search through every stored navi message (T_Navi, every login ID): the
// conditions of the navi search window, the hits first as row numbers and
// then read in portions, so that a window can stay responsive while it lists
// many of them.
//
// Text conditions match anywhere in the value, letters A to Z without regard
// to case; every character typed ("%", "_", quotes, ...) matches itself.
// The message text is looked up through the text index of the messages.
#include <QString>
#include <QStringList>
#include <QVector>

#include "storage/NaviMessageTable.h"

struct NaviSearchConditions
{
    QString loginId;        // empty: every login ID
    bool received = true;
    bool sent = true;
    QString sellerId;       // received messages whose writer's ID holds it
    QString sellerName;     // received messages whose writer's name holds it
    QString auctionId;
    bool auctionIdExact = false;   // the auction ID equals (not holds) the text
    QString title;
    QString message;
};

struct NaviSearchHit
{
    NaviMessageRow row;     // aid, title, writer (as displayId), writer's name (as name), ...
    QString loginId;
};

// How the message text was looked up (for the benchmark and the tests).
enum class NaviTextLookup { None, Index, Scan };

class NaviSearchTable
{
public:
    // The login IDs that have stored messages, in stored order of their first message.
    static QStringList LoginIds();
    // The stored rows of the matching messages, ascending. Throws
    // Db::DatabaseError when a statement fails.
    static QVector<qint64> FindRowIds(const NaviSearchConditions &conditions,
                                      NaviTextLookup *lookup = nullptr);
    // The hits of some of those rows (rows deleted meanwhile are left out), in
    // the order given.
    static QVector<NaviSearchHit> LoadHits(const QVector<qint64> &rowIds);
    // The five workflow flags of an auction of the login (empty texts when it
    // is not stored).
    static QStringList AuctionFlags(const QString &loginId, const QString &auctionId);
};
