#pragma once
// A change the user asked for, written as one transaction on the main
// connection: either every row of it is stored or none is.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <utility>

class QSqlQuery;

struct StoreResult
{
    bool ok = false;
    int rows = 0;     // rows the change wrote
    QString message;  // when !ok: what went wrong, in words for the user
};

// A stored change that also hands back the row it made.
template <typename Item>
struct StoredItem
{
    StoreResult result;
    Item item;  // valid when result.ok
};

namespace UserWrite {

// Runs `body` inside one transaction on the main connection. The body writes
// and returns an empty text to keep its work, or a message for the user to
// undo all of it. A Db::DatabaseError thrown by the body also undoes
// everything and becomes the message. The change is refused untouched when
// the main connection is already inside a transaction (another operation's
// writes are never mixed with the user's).
//
// The body must not process GUI events.
StoreResult Run(const std::function<QString(StoreResult &)> &body);

// Run() together with one replacement of setting.ini: the keys `body` writes
// through IniFile reach the file in the same step as its rows. The new file is
// written whole first and put in place just before the commit; a failure of
// either (a full disk, a file that cannot be replaced, a commit refused)
// leaves the rows and the file as they were, and the message says so.
StoreResult RunWithSettings(const std::function<QString(StoreResult &)> &body);

// One statement (BoundQuery::Run) as its own transaction; rows counts what it wrote.
StoreResult RunStatement(const QString &sql, std::initializer_list<std::pair<const char *, QVariant>> values);

// Runs `update` once per auction ID, bound as ":AID" (its other values bound
// beforehand), and adds the rows written to r.rows. Returns a message naming
// the auctions that matched no row of `loginId`, or the empty text when every
// one did.
QString UpdateEachAuction(QSqlQuery &update, const QStringList &auctionIds, const QString &loginId,
                          StoreResult &r);

} // namespace UserWrite
