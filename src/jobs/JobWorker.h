#pragma once
// The thread of one transfer job (won list, details, navi messages). The
// worker reads pages on its own thread and never waits for the GUI: what the
// window needs to know travels by queued signals (progress in batches,
// message lines), and the results are read from the worker's fields once it
// has finished (QThread::finished, queued to the GUI thread).
//
// Control, from the GUI thread:
//  - RequestStop(): the user's stop; the worker notices between rows, ends
//    with status Stopped and its completion still runs;
//  - Pause()/Resume(): the worker holds at its next check (while the stop
//    question is open);
//  - Cancel(): the job is dropped (the window closes, the stop was confirmed
//    for a job that stores nothing); a transfer under way is aborted, the
//    worker ends at its next check and nobody reads its results.
#include <QAtomicInt>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

namespace DownloadStatus {
enum Value : int { Completed = 0, Failed = 1, Stopped = 2, NoData = 3 };
}

class JobWorker : public QThread
{
    Q_OBJECT
public:
    explicit JobWorker(QObject *parent = nullptr);
    ~JobWorker() override;

    void RequestStop();
    bool StopRequested() const { return m_stop.loadRelaxed() != 0; }
    void Pause();
    void Resume();
    bool Paused() const { return m_paused.loadRelaxed() != 0; }
    void Cancel();
    bool Cancelled() const { return m_cancelled.loadRelaxed() != 0; }

    // Runs the job on the calling thread (run() calls it); public so that the
    // reading rules can be exercised without a thread. A cancelled job ends
    // by returning early.
    void RunJob();

signals:
    // The progress bar: a new maximum, then steps (several at once).
    void progressStarted(int total);
    void progressAdvanced(int steps);
    // A line for the window's message list.
    void messageLine(const QString &text);

protected:
    // The job itself.
    virtual void Work() = 0;

    // Holds while paused; ends the job (by an exception caught in RunJob)
    // once it is cancelled. Call between steps.
    void CheckPoint();
    // Holds the calling thread while the job is paused; false once the job
    // is cancelled (or the program quits). Helper threads of a job call it
    // between their steps; it never throws.
    bool HoldWhilePaused();
    // One more step done; steps reach the window at most every 50 ms.
    void Step();
    void StartProgress(int total);
    void Message(const QString &text);

private:
    struct CancelledJob {};
    void run() override;
    void flushSteps();

    QAtomicInt m_stop;
    QAtomicInt m_paused;
    QAtomicInt m_cancelled;
    QMutex m_pauseMutex;
    QWaitCondition m_pauseWake;
    int m_pendingSteps = 0;
    QElapsedTimer m_sinceFlush;
};
