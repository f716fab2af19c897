#pragma once
// Writes what a detail download read into T_BidData, for one login.
//
// A winner row whose auction and ID are stored for the login gets its
// quantity and price (and loses the deleted mark); any other row is added as
// a further row of the auction: with the stored row's list position, title
// and address for the selected rows, and at position -1 with the page's title
// and address for an immediate purchase. All rows of one download are written
// in one transaction.
//
// The lists on screen are not touched here; the result says what they need.
#include "jobs/BidDetailDownload.h"

#include <QList>
#include <QString>

// A shown row to refresh: key auction ID + seller column.
struct DetailListUpdate
{
    QString Aid;
    QString DisplayId;
    QString Quantity; // as shown on the page
    QString Price;    // the price's value in decimal digits
};

// A row added to T_BidData, in the form the main list shows it.
struct DetailAddedRow
{
    QString Index; // list position as text ("-1" for an immediate purchase; empty when unknown)
    QString Aid;
    QString Title;
    QString DisplayId;
    QString Name;     // the recorded name of that ID, empty when none
    QString Quantity; // digits
    QString Price;    // digits
    QString Url;
};

struct BidDetailStoreResult
{
    bool Ok = false;
    QString ErrorText;               // why nothing was written
    QList<DetailListUpdate> Updated; // one per auction and ID, the first row read
    QList<DetailAddedRow> Added;     // in the order read
};

namespace BidDetailStore {

BidDetailStoreResult Store(const QString &loginId, DetailMode mode, const QList<WinnerRow> &rows);

// True when the login's won list holds the auction already (a stored row at
// a list position other than -1): an immediate purchase of it is refused.
bool IsInWonList(const QString &loginId, const QString &aid);

} // namespace BidDetailStore
