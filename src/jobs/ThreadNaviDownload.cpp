#include "jobs/ThreadNaviDownload.h"

#include "core/EventWait.h"
#include "site/Html.h"

#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <optional>
#include <vector>

// The reader threads of one download and what they share: which auction is
// read next, how many the worker has taken over, and the results waiting to
// be taken, one slot per auction.
class ThreadNaviDownload::Readers
{
public:
    explicit Readers(ThreadNaviDownload &worker)
        : m_worker(worker),
          m_window(std::max(1, worker.InFlight)),
          m_slots(size_t(worker.Targets.size())),
          m_download(worker.ItemHost, [this](const QString &url) { return m_worker.FetchPage(url); },
                     [this] {
                         return !m_worker.HoldWhilePaused() || m_worker.StopRequested() || m_quit.loadRelaxed() != 0
                             || !m_worker.OtherLoginId().isEmpty();
                     },
                     worker.LoginId)
    {
        const int readers = std::min(m_window, int(worker.Targets.size()));
        for (int k = 0; k < readers; ++k) {
            QThread *t = QThread::create([this] { read(); });
            t->setObjectName(QStringLiteral("NaviReader%1").arg(k));
            m_threads.push_back(t);
            t->start();
        }
    }

    // Ends the readers: at once when the download was cancelled or stopped
    // (their transfers are aborted), otherwise they have ended already.
    ~Readers()
    {
        {
            QMutexLocker lock(&m_mutex);
            m_quit.storeRelaxed(1);
            m_changed.wakeAll();
        }
        for (QThread *t : m_threads) {
            if (!t->isFinished())
                EventWait::StopAllOn(t);
            t->wait();
            delete t;
        }
    }

    // The result of auction `index` once it is there (waiting at most 50 ms
    // for it); the readers may then go one auction further.
    bool take(int index, NaviAuctionResult *result)
    {
        QMutexLocker lock(&m_mutex);
        std::optional<NaviAuctionResult> &slot = m_slots[size_t(index)];
        if (!slot)
            m_changed.wait(&m_mutex, 50);
        if (!slot)
            return false;
        *result = std::move(*slot);
        slot.reset();
        m_takenOver = index + 1;
        m_changed.wakeAll();
        return true;
    }

private:
    void read()
    {
        const int count = int(m_slots.size());
        for (;;) {
            int index = 0;
            {
                QMutexLocker lock(&m_mutex);
                // Never further ahead of the worker than the window allows.
                while (m_quit.loadRelaxed() == 0 && m_next < count && m_next >= m_takenOver + m_window)
                    m_changed.wait(&m_mutex);
                if (m_quit.loadRelaxed() != 0 || m_next >= count)
                    return;
                index = m_next++;
            }
            NaviAuctionResult result = m_download.Download(m_worker.Targets.at(index));
            if (result.Result == NaviAuctionResult::OtherAccount)
                m_worker.otherAccount(result.OtherLoginId);
            QMutexLocker lock(&m_mutex);
            m_slots[size_t(index)] = std::move(result);
            m_changed.wakeAll();
        }
    }

    ThreadNaviDownload &m_worker;
    const int m_window;
    QMutex m_mutex;
    QWaitCondition m_changed;
    QAtomicInt m_quit;
    int m_next = 0;      // the next auction a reader takes up
    int m_takenOver = 0; // auctions the worker has taken over
    std::vector<std::optional<NaviAuctionResult>> m_slots;
    const NaviDownload m_download;
    std::vector<QThread *> m_threads;
};

ThreadNaviDownload::ThreadNaviDownload(QObject *parent) : JobWorker(parent) {}

ThreadNaviDownload::~ThreadNaviDownload()
{
    Cancel();
    wait();
}

FetchedPage ThreadNaviDownload::FetchPage(const QString &url)
{
    return html::FetchInCp932(url);
}

QList<NaviAuctionResult> ThreadNaviDownload::TakeFinished()
{
    QMutexLocker lock(&m_finishedMutex);
    QList<NaviAuctionResult> finished;
    finished.swap(m_finished);
    return finished;
}

QString ThreadNaviDownload::OtherLoginId() const
{
    QMutexLocker lock(&m_finishedMutex);
    return m_otherLoginId;
}

void ThreadNaviDownload::otherAccount(const QString &loginId)
{
    {
        QMutexLocker lock(&m_finishedMutex);
        if (!m_otherLoginId.isEmpty())
            return;
        m_otherLoginId = loginId;
    }
    emit otherAccountSeen(loginId);
}

void ThreadNaviDownload::handOver(NaviAuctionResult result)
{
    {
        QMutexLocker lock(&m_finishedMutex);
        // Once another account showed, nothing more is handed over.
        if (!m_otherLoginId.isEmpty())
            return;
        m_finished.append(std::move(result));
    }
    emit auctionsFinished();
}

void ThreadNaviDownload::Download()
{
    Status = DownloadStatus::Completed;
    CheckPoint();
    const int count = int(Targets.size());
    if (ShowProgress)
        StartProgress(count);
    if (count == 0)
        return;

    Readers readers(*this);
    for (int index = 0; index < count; ++index) {
        CheckPoint();
        NaviAuctionResult result;
        while (!readers.take(index, &result) && OtherLoginId().isEmpty())
            CheckPoint();
        if (!OtherLoginId().isEmpty()) {
            // Another account showed: the download ends here.
            Status = DownloadStatus::Failed;
            return;
        }
        if (result.Result == NaviAuctionResult::Stopped) {
            // The user's stop: what was finished before stays finished.
            Status = DownloadStatus::Stopped;
            return;
        }
        handOver(std::move(result));
        if (ShowProgress)
            Step();
    }
}
