#pragma once
// Writes the won auctions collected by a list download into T_BidData.
//
// Two modes:
//  - new only (the scan stopped at the newest stored auction): the stored rows
//    of the login move down by the number of collected rows and those rows
//    take the top positions; an auction the login already stores is moved,
//    never stored twice;
//  - full: every stored row of the login is first marked deleted; a collected
//    auction already stored for the same login and seller gets its new position
//    back and loses the deleted mark (its flags, memo and tab stay); others are
//    inserted.
// The whole merge is one transaction: either every change reaches the file or
// none does, so a failure can never leave the positions shifted without the
// new rows, or every row marked deleted.
//
// The lists on screen are not touched here; the result says what they need.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class ThreadBidDownload;

// One row of the site's won list as the scan collected it.
struct CollectedBid
{
    int Index = 0;
    QString Aid;
    QString Url;
    QString Title;
    QString Price;       // as shown ("1,200")
    QString DisplayId;
    QString EndDateTime; // as shown ("12月 3日 21時 5分")
};

// A row inserted by the merge, in the form the main list shows it.
struct MergedBid
{
    int Index = 0;
    QString Aid;
    QString Title;
    QString DisplayId;
    QString Name;        // the seller's recorded name, empty when none
    QString Price;       // digits only
    QString EndDateTime; // with the year; empty when the site's text is no date
    QString Url;
};

struct BidMergeResult
{
    bool Ok = false;
    QString ErrorText;            // why the merge was undone
    QList<MergedBid> Inserted;    // page order
    int Shift = 0;                // new only: added to every stored position
    QHash<QString, int> NewIndex; // auction shown in a list that was moved -> its new position
    QSet<QString> Vanished;       // full: shown auctions the site no longer lists
};

namespace BidMerge {

QList<CollectedBid> RowsOf(const ThreadBidDownload &worker);

// The newest live auction of this login (the lowest list position, deleted
// rows left out), where a new-only download stops; empty when none is stored
// (the download then reads every page).
QString NewestStoredAuctionId(const QString &loginId);

// `shownAids`: the auction IDs shown in the lists of every tab. A merge runs
// without turning the event loop: nothing else can write while its
// transaction is open.
BidMergeResult MergeNewOnly(const QString &loginId, const QList<CollectedBid> &rows,
                            const QSet<QString> &shownAids = {});
BidMergeResult MergeFull(const QString &loginId, const QList<CollectedBid> &rows,
                         const QSet<QString> &shownAids);

} // namespace BidMerge
