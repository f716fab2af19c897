#pragma once
// Writes downloaded navi messages into T_Navi for one login, and the small
// questions and clean-ups around a navi download: the newest stored message
// of an auction, the removal of an auction's messages when a number is
// stored twice, and the navi-count column "T" or "T(R)".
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
};

struct NaviBatchStoreResult
{
    bool Ok = false;
    QString ErrorText; // why nothing was stored
    QList<NaviStoreResult> Auctions; // one per auction with messages, in order
};

namespace NaviStore {

// The highest stored message number of the auction, 0 when none.
int NewestStoredNumber(const QString &loginId, const QString &aid);

// When some message number of the auction (with this seller) is stored more
// than once, every stored message of it is deleted so that the download
// fetches them all again; then true, and *messageLine holds the line for the
// message list.
bool CheckNaviNumberDuplicates(const QString &loginId, const QString &aid, const QString &title,
                               const QString &sellerId, QString *messageLine);

// Stores the messages of every complete auction in one transaction.
NaviBatchStoreResult Store(const QString &loginId, const QList<NaviAuctionResult> &auctions);

// The navi-count column after `added` new messages of which `addedReceived`
// were received: "5(2)" + 3 and 1 gives "8(3)", "5" + 1 and 0 gives "6".
QString AddToNaviCount(const QString &column, int added, int addedReceived);

} // namespace NaviStore
