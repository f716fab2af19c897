#pragma once
// The worker of a navi download: the trade-navi messages of a list of
// auctions, newer than the newest one stored for each.
//
// Several auctions are read at once, each by a reader thread of its own with
// its own connections (kept open from page to page), but never more than
// `InFlight` at a time, and never more than `InFlight` auctions ahead of the
// first one not yet finished. The results are handed over strictly in the
// order of `Targets`: what the window finds in TakeFinished() is always a
// beginning of that list, exactly what reading the auctions one after
// another would have finished by then. With `InFlight` 1 they are read one
// after another.
//
// A pause (the stop question) holds every reader before its next page; a
// cancel aborts their transfers at once. The worker stores nothing: the
// window takes the finished auctions and stores them as they come
// (auctionsFinished).
//
// A contact page that greets another account than `LoginId` ends the
// download: otherAccountSeen tells the window at once, and nothing is handed
// over from then on.
#include "jobs/JobWorker.h"
#include "jobs/NaviDownload.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

class ThreadNaviDownload : public JobWorker
{
    Q_OBJECT
public:
    explicit ThreadNaviDownload(QObject *parent = nullptr);
    ~ThreadNaviDownload() override;

    // ---- inputs, set before start() ----
    QList<NaviTarget> Targets;
    QString ItemHost;       // scheme and host of the item pages
    QString LoginId;        // the account the download is for
    int TabId = 0;          // the list tab whose counts follow the download
    bool ShowProgress = true;
    int InFlight = 4;       // auctions read at once (at least 1)

    // ---- results ----
    int Status = DownloadStatus::Completed;
    // The auctions finished so far, in the order of Targets, from the first
    // on; taken out (a later call gives only those finished since).
    // Safe while the worker runs or is paused.
    QList<NaviAuctionResult> TakeFinished();
    // The account a contact page greeted instead of LoginId; empty while
    // none did. Safe while the worker runs.
    QString OtherLoginId() const;

    // The download on the calling thread (run() calls it).
    void Download();

signals:
    // More auctions are finished (TakeFinished has them). Sent from the
    // worker's thread.
    void auctionsFinished();
    // A contact page greeted `loginId`, not LoginId; sent once, from a
    // reader's thread.
    void otherAccountSeen(const QString &loginId);

protected:
    void Work() override { Download(); }
    // One page as CP932 bytes, empty when it could not be fetched, with what
    // became of the request. Called on the reader threads, several at once.
    virtual FetchedPage FetchPage(const QString &url);

private:
    class Readers;
    void handOver(NaviAuctionResult result);
    void otherAccount(const QString &loginId);

    mutable QMutex m_finishedMutex;
    QList<NaviAuctionResult> m_finished;
    QString m_otherLoginId;
};
