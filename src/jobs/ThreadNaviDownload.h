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
// window takes the finished auctions and stores them.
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
    int TabId = 0;          // the list tab whose counts follow the download
    bool ShowProgress = true;
    int InFlight = 4;       // auctions read at once (at least 1)

    // ---- results ----
    int Status = DownloadStatus::Completed;
    // The auctions finished so far, in the order of Targets, from the first
    // on; taken out (a later call gives only those finished since).
    // Safe while the worker runs or is paused.
    QList<NaviAuctionResult> TakeFinished();

    // The download on the calling thread (run() calls it).
    void Download();

protected:
    void Work() override { Download(); }
    // One page as CP932 bytes, empty when it could not be fetched. Called on
    // the reader threads, several at once.
    virtual QByteArray FetchPage(const QString &url);

private:
    class Readers;
    void handOver(NaviAuctionResult result);

    QMutex m_finishedMutex;
    QList<NaviAuctionResult> m_finished;
};
