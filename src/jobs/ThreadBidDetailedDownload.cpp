#include "jobs/ThreadBidDetailedDownload.h"

#include "site/Html.h"

ThreadBidDetailedDownload::ThreadBidDetailedDownload(QObject *parent) : JobWorker(parent) {}

ThreadBidDetailedDownload::~ThreadBidDetailedDownload()
{
    Cancel();
    wait();
}

FetchedPage ThreadBidDetailedDownload::FetchPage(const QString &url)
{
    return html::FetchInCp932(url);
}

void ThreadBidDetailedDownload::Work()
{
    StartProgress(int(TargetAidList.size()));
    // Before each auction the worker holds while the stop question is open,
    // and ends there when the job was dropped.
    const BidDetailDownload reader(
        ItemHost, [this](const QString &url) { return FetchPage(url); },
        [this] {
            CheckPoint();
            return false;
        });
    Result = reader.Run(TargetAidList, Mode, [this](const DetailAuction &auction) {
        if (!auction.Message.isEmpty())
            Message(auction.Message);
        Step();
    });
}
