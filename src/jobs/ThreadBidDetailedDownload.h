#pragma once
// The worker of the detail download: it reads the item page of each auction
// asked for, one after another, and collects the rows of their winners
// tables. The reading itself is BidDetailDownload's; this class gives it a
// thread, the page transport, the progress steps and the message lines.
//
// The worker has no stop of its own: the stop command pauses it for its
// question and, when the stop is confirmed, drops it (nothing is stored).
#include "jobs/BidDetailDownload.h"
#include "jobs/JobWorker.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class ThreadBidDetailedDownload : public JobWorker
{
    Q_OBJECT
public:
    explicit ThreadBidDetailedDownload(QObject *parent = nullptr);
    ~ThreadBidDetailedDownload() override;

    // ---- inputs, set before start() ----
    DetailMode Mode = DetailMode::SelectedRows;
    // Auction IDs to read, in order.
    QStringList TargetAidList;
    // Scheme and host of the item pages, without a trailing slash (read from
    // the settings by the starter).
    QString ItemHost;

    // ---- result, read by the completion handler ----
    BidDetailResult Result;

protected:
    void Work() override;
    // One page as CP932 bytes (empty when it could not be fetched), with
    // what became of the request.
    virtual FetchedPage FetchPage(const QString &url);
};
