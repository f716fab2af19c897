/*
 * Every EventWait registers itself in a mutex-guarded set for its lifetime, so the static stop and
 * quit calls can reach waits on any thread. exec runs a local QEventLoop with an optional
 * single-shot deadline. end records the first result and exits that loop, going through a queued
 * call on the object's own thread when it is called from elsewhere. An atomic flag makes every
 * wait after BeginQuit return at once.
 */
#include "core/EventWait.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

std::atomic<bool> g_quitting{false};

struct Registry
{
    QMutex mutex;
    QSet<EventWait *> waits;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

EventWait::EventWait(int deadlineMs, QObject *parent) : QObject(parent), m_deadlineMs(deadlineMs)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.waits.insert(this);
}

EventWait::~EventWait()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.waits.remove(this);
}

EventWait::Result EventWait::exec()
{
    if (g_quitting.load())
        return Result::Quitting;
    // A thread interrupted earlier by StopAllOn returns Stopped without running a loop.
    if (StopRequestedFor(thread()))
        return Result::Stopped;
    // A finish or stop that came before exec left m_ended set; a loop started now would have
    // nothing to exit it.
    if (m_ended)
        return m_result;

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, [this] { end(Result::TimedOut); });
    if (m_deadlineMs >= 0)
        deadline.start(m_deadlineMs);
    m_loop = &loop;
    m_timer = &deadline;
    // A nested loop started after the program began quitting returns at once;
    // the flag above has caught that case already.
    loop.exec();
    m_loop = nullptr;
    m_timer = nullptr;
    // The loop returned without end having run, because something else told it to leave.
    if (!m_ended)
        m_result = g_quitting.load() ? Result::Quitting : Result::Stopped;
    return m_result;
}

void EventWait::end(Result r)
{
    if (QThread::currentThread() != thread()) {
        // If the object is deleted before the queued call runs, the QPointer is null and the call
        // does nothing.
        QPointer<EventWait> self(this);
        QMetaObject::invokeMethod(
            this, [self, r] {
                if (self)
                    self->end(r);
            },
            Qt::QueuedConnection);
        return;
    }
    // Only the first result counts, so a timeout arriving after finish changes nothing.
    if (m_ended)
        return;
    m_ended = true;
    m_result = r;
    if (m_loop)
        m_loop->exit();
}

void EventWait::finish()
{
    end(Result::Finished);
}

void EventWait::stop()
{
    end(Result::Stopped);
}

void EventWait::restartDeadline()
{
    // m_timer is set only while exec runs, so outside exec this does nothing.
    if (auto *t = qobject_cast<QTimer *>(m_timer); t && m_deadlineMs >= 0)
        t->start(m_deadlineMs);
}

void EventWait::StopAllOn(QThread *thread)
{
    if (!thread)
        return;
    // Kept by the thread itself until it ends (a later start clears it), so
    // the waits it would begin later end at once too.
    thread->requestInterruption();
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // For a wait on another thread, end only queues a call, so that wait stops once its own loop
    // handles the call.
    for (EventWait *w : std::as_const(r.waits)) {
        if (w->thread() == thread)
            w->end(Result::Stopped);
    }
}

void EventWait::BeginQuit()
{
    g_quitting.store(true);
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    for (EventWait *w : std::as_const(r.waits))
        w->end(Result::Quitting);
}

bool EventWait::Quitting()
{
    return g_quitting.load();
}

void EventWait::ResetQuitting()
{
    g_quitting.store(false);
}

bool EventWait::StopRequestedFor(QThread *thread)
{
    return g_quitting.load() || (thread && thread->isInterruptionRequested());
}
