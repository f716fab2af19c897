#pragma once
// The one way the program waits for something while the calling thread keeps
// serving its events: a transfer on a worker thread waiting for its answer, a
// test waiting for a window to finish.
//
// The wait runs the thread's event loop (no timer per turn, no sleeping) and
// ends at the first of: finish() (from any thread), the deadline, stop() or
// StopAllOn() for its thread (a cancelled job), and the program quitting
// (BeginQuit(); from then on every wait returns at once).
#include <QObject>

class QEventLoop;
class QThread;

class EventWait : public QObject
{
    Q_OBJECT
public:
    enum class Result { Finished, TimedOut, Stopped, Quitting };

    // `deadlineMs` < 0: no deadline.
    explicit EventWait(int deadlineMs = -1, QObject *parent = nullptr);
    ~EventWait() override;

    // Waits; a wait that was finished or stopped before it began returns at
    // once. One exec() per object.
    Result exec();

    // Ends the wait with Finished / Stopped; safe from any thread and before
    // exec().
    void finish();
    void stop();
    // Starts the deadline anew (something arrived, the silence starts again).
    void restartDeadline();

    // Stops every wait running on `thread` now or later, until the thread
    // ends (its job was cancelled: the thread's interruption is requested).
    // Safe from any thread; without effect on the main thread.
    static void StopAllOn(QThread *thread);
    // The program is closing: every wait, on every thread, ends at once, and
    // later ones do not begin.
    static void BeginQuit();
    static bool Quitting();
    // For tests that run several windows in one process.
    static void ResetQuitting();
    // Tells whether `thread` was told to stop (StopAllOn) or the program quits.
    static bool StopRequestedFor(QThread *thread);

private:
    void end(Result r);

    int m_deadlineMs;
    QEventLoop *m_loop = nullptr;
    QObject *m_timer = nullptr;
    bool m_ended = false;
    Result m_result = Result::Finished;
};
