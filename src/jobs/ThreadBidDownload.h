#pragma once
// The worker that reads the list of won auctions from the closed-auction status
// pages, page by page, and collects one record per won auction.
//
// The pages are not parsed: each page is cut to the block between fixed markers
// and read line by line, looking for the markers of one row after another. The
// lines are CP932 bytes, positions are byte offsets.
//
// The worker reaches the GUI only through the signals of JobWorker (progress
// and the end of the thread); the window reads the lists below once the
// thread has finished.
#include "jobs/JobWorker.h"
#include "jobs/WonListScan.h"
#include "site/Html.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class ThreadBidDownload : public JobWorker
{
    Q_OBJECT
public:
    explicit ThreadBidDownload(QObject *parent = nullptr);
    ~ThreadBidDownload() override;

    // ---- inputs, set before start() ----
    // Auction ID at which the scan ends successfully; empty = all pages.
    QString StopAid;
    // Scheme and host of the closed-auction status pages, without a trailing
    // slash (read from the settings by the starter).
    QString ClosedUserHost;

    // ---- results, read by the completion handler ----
    int TotalCount = 0;
    int DoneCount = 0;
    int Status = DownloadStatus::Completed;
    QString ErrorMessage;
    // Failed: what became of the page that ended the scan and what to do,
    // in the user's words (PageFailure::Words).
    QString FailureWords;
    QList<int> IndexList;
    QStringList AidList;
    QStringList UrlList;
    QStringList TitleList;
    QStringList PriceList;
    QStringList DisplayIdList;
    QStringList EndDateTimeList;

    // The scan itself on the calling thread (run() calls it). Public so that
    // the scan rules can be exercised without a thread.
    void Scan();

protected:
    void Work() override { Scan(); }
    // One page as CP932 bytes (an empty text when it could not be fetched),
    // with what became of the request.
    virtual FetchedPage FetchPage(const QString &url);

private:
    class RowSink;
    // True when the page ended; false when the scan is over (Status decided).
    bool rowLoop();
    bool fail(const char *detail);
    bool blockRanOut();

    // The page being read (the block views into it).
    QByteArray m_pageText;
    FetchOutcome m_pageOutcome;
    void fetch(int page);
    WonList::Block m_block;
    int m_rowNumber = 1;
    int m_page = 1;
};
