#pragma once
// Writes downloaded navi messages into T_Navi for one login, and the newest
// stored message of an auction that a download starts from.
//
// A message number is stored once per login and auction: a message whose
// number is held already is not written again (a page that no longer lists
// the newest stored number brings every message it lists). Copies of one
// number stored twice by older versions are merged into one while the fresh
// messages of the auction are stored, in the same transaction, and only for
// an auction read completely: the copy kept takes the folder the user filed
// any of them in and is opened when any of them was.
//
// Every statement is bound to the login ID. The messages of one auction (or
// of a batch of auctions) are written in one transaction: a failure leaves
// none of them stored, so the next download fetches them again.
#include "jobs/NaviDownload.h"

#include <QList>
#include <QString>

// A stored message, in the form the navi lists show it.
struct StoredNavi
{
    QString Aid;
    QString Title;
    QString WriteId;
    QString WriterName; // the recorded name of the writer, empty when none
    QString Number;
    QString Subject;
    QString Message;
    QString WriteDate;  // "yyyy/MM/dd hh:mm" (as shown when it is no date)
    bool Received = false;
    QString FolderId;   // "000" received, "001" sent
};

struct NaviStoreResult
{
    QString Aid;
    QString Title;
    QString SellerId;
    QList<StoredNavi> Stored; // in the order read (newest first)
    int ReceivedCount = 0;
    // "<auction>：<title>：新着<n>件" when received messages were stored
    QString MessageLine;
    // Copies of numbers stored twice that were merged away, and the line
    // that says so ("<auction>：<title> ナビNo重複 …件を削除しました(<seller>)").
    int DuplicatesRemoved = 0;
    QString DuplicateLine;
};

struct NaviBatchStoreResult
{
    bool Ok = false;
    QString ErrorText; // why nothing was stored
    QList<NaviStoreResult> Auctions; // one per auction where something changed, in order
};

namespace NaviStore {

// The highest stored message number of the auction, 0 when none.
int NewestStoredNumber(const QString &loginId, const QString &aid);

// Stores the messages of every complete auction in one transaction (the
// numbers not held yet), merging the copies of numbers stored twice.
// Auctions that are not complete change nothing.
NaviBatchStoreResult Store(const QString &loginId, const QList<NaviAuctionResult> &auctions);

} // namespace NaviStore
