/*
 * Implements the controls and the progress reporting of a job thread. The GUI thread sets atomic
 * flags under m_pauseMutex and wakes m_pauseWake, and the worker reads those flags in CheckPoint
 * or HoldWhilePaused between its steps. Steps collect in m_pendingSteps and are flushed before a
 * new maximum or a message line is sent, so the window gets counts and lines in the order the
 * worker produced them.
 */
#include "jobs/JobWorker.h"

#include "core/EventWait.h"

#include <QMutexLocker>

JobWorker::JobWorker(QObject *parent) : QThread(parent) {}

JobWorker::~JobWorker()
{
    // Nothing waits on the GUI thread, so ending here is always possible.
    Cancel();
    wait();
}

void JobWorker::RequestStop()
{
    m_stop.storeRelaxed(1);
}

void JobWorker::Pause()
{
    QMutexLocker lock(&m_pauseMutex);
    m_paused.storeRelaxed(1);
}

void JobWorker::Resume()
{
    QMutexLocker lock(&m_pauseMutex);
    m_paused.storeRelaxed(0);
    m_pauseWake.wakeAll();
}

void JobWorker::Cancel()
{
    {
        QMutexLocker lock(&m_pauseMutex);
        // The flags are set while holding the mutex, so a worker that has just found itself paused
        // cannot miss the wake before it starts waiting.
        m_cancelled.storeRelaxed(1);
        m_stop.storeRelaxed(1);
        m_paused.storeRelaxed(0);
        m_pauseWake.wakeAll();
    }
    requestInterruption();
    // A transfer under way on this thread ends now, not at its time-out.
    EventWait::StopAllOn(this);
}

void JobWorker::CheckPoint()
{
    // Sends the steps already done before holding, so the bar is up to date during the pause.
    if (m_paused.loadRelaxed() != 0)
        flushSteps();
    if (!HoldWhilePaused())
        throw CancelledJob{};
}

bool JobWorker::HoldWhilePaused()
{
    if (m_paused.loadRelaxed() != 0) {
        QMutexLocker lock(&m_pauseMutex);
        while (m_paused.loadRelaxed() != 0 && m_cancelled.loadRelaxed() == 0)
            m_pauseWake.wait(&m_pauseMutex);
    }
    return m_cancelled.loadRelaxed() == 0 && !EventWait::Quitting();
}

void JobWorker::StartProgress(int total)
{
    flushSteps();
    emit progressStarted(total);
}

void JobWorker::Step()
{
    ++m_pendingSteps;
    // The timer starts invalid, so the first step flushes at once; after that, steps reach the
    // window at most every 50 ms.
    if (!m_sinceFlush.isValid() || m_sinceFlush.elapsed() >= 50)
        flushSteps();
}

void JobWorker::flushSteps()
{
    if (m_pendingSteps > 0)
        emit progressAdvanced(m_pendingSteps);
    m_pendingSteps = 0;
    m_sinceFlush.start();
}

void JobWorker::Message(const QString &text)
{
    flushSteps();
    emit messageLine(text);
}

void JobWorker::RunJob()
{
    try {
        Work();
    } catch (const CancelledJob &) {
        return;
    }
    // The last batch is sent only when Work returns normally, because nobody reads a cancelled
    // job's progress.
    flushSteps();
}

void JobWorker::run()
{
    RunJob();
}
