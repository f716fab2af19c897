#pragma once
// The worker that reads the list of won auctions from the closed-auction status
// pages, page by page, and collects one record per won auction.
//
// The pages are not parsed: each page is cut to the block between fixed markers
// and read line by line, looking for the markers of one row after another. The
// lines are CP932 bytes, positions are byte offsets.
//
// The worker reaches the GUI only through the callbacks below. Each of them runs
// on the thread of `GuiContext` while the worker waits (blocking queued call),
// so the GUI sees a consistent picture; without a context they run on the
// worker's own thread.
#include "jobs/WonListScan.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <functional>

namespace DownloadStatus {
enum Value : int { Completed = 0, Failed = 1, Stopped = 2, NoData = 3 };
}

class ThreadBidDownload : public QThread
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
    QObject *GuiContext = nullptr;
    std::function<void(int total)> OnProgressStart;
    std::function<void()> OnProgressStep;
    std::function<void(ThreadBidDownload *)> OnFinished;

    // ---- results, read by the completion handler ----
    int TotalCount = 0;
    int DoneCount = 0;
    int Status = DownloadStatus::Completed;
    QString ErrorMessage;
    QList<int> IndexList;
    QStringList AidList;
    QStringList UrlList;
    QStringList TitleList;
    QStringList PriceList;
    QStringList DisplayIdList;
    QStringList EndDateTimeList;

    // ---- control, from any thread ----
    // Asks the worker to stop; it notices at the start of a row and after each
    // collected row and then reports `Stopped`.
    void RequestStop();
    bool StopRequested() const { return m_stop.loadRelaxed() != 0; }
    // Holds the worker at its next check until Resume() (or Abandon()).
    void Pause();
    void Resume();
    bool Paused() const { return m_paused.loadRelaxed() != 0; }
    // Stops the worker for good: it ends as soon as it notices and never runs
    // a callback again.
    void Abandon();
    bool Abandoned() const { return m_abandoned.loadRelaxed() != 0; }

    // Address of the won-list page `page` (from 1).
    QString PageUrl(int page) const;

    // The scan itself on the calling thread (run() calls it). Public so that
    // the scan rules can be exercised without a thread.
    void Scan();

protected:
    void run() override;
    // One page as CP932 bytes; an empty text when it could not be fetched.
    virtual QByteArray FetchPage(const QString &url);

private:
    struct Abandon_ {};
    void checkPause();
    void callGui(const std::function<void()> &fn);
    class RowSink;
    // True when the page ended; false when the scan is over (Status decided).
    bool rowLoop();
    bool fail(const char *detail);
    bool blockRanOut();

    // The page being read (the block views into it).
    QByteArray m_pageText;
    WonList::Block m_block;
    int m_rowNumber = 1;
    int m_page = 1;

    QAtomicInt m_stop;
    QAtomicInt m_paused;
    QAtomicInt m_abandoned;
    QMutex m_pauseMutex;
    QWaitCondition m_pauseWake;
};
