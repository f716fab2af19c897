// The one wait of the program: it ends at its deadline, when finished from
// another thread, when its thread's job is cancelled, and at once for good
// when the program quits, on every thread.
#include "core/EventWait.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtTest>

class TestEventWait : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { EventWait::ResetQuitting(); }

    void endsByItsCause_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("expected");
        QTest::newRow("deadline") << "deadline" << int(EventWait::Result::TimedOut);
        QTest::newRow("finished from another thread") << "finish" << int(EventWait::Result::Finished);
        QTest::newRow("stopped") << "stop" << int(EventWait::Result::Stopped);
        QTest::newRow("job of the thread cancelled") << "cancel" << int(EventWait::Result::Stopped);
        QTest::newRow("program quits") << "quit" << int(EventWait::Result::Quitting);
    }
    void endsByItsCause()
    {
        QFETCH(QString, cause);
        QFETCH(int, expected);
        // The wait runs on a worker thread; the cause comes from this one.
        std::atomic<int> result{-1};
        std::atomic<EventWait *> running{nullptr};
        QThread *worker = QThread::create([&] {
            EventWait wait(cause == "deadline" ? 50 : 60000);
            running = &wait;
            result = int(wait.exec());
        });
        worker->start();
        QTRY_VERIFY(running.load() != nullptr);
        QTest::qWait(50);
        if (cause == "finish")
            running.load()->finish();
        else if (cause == "stop")
            running.load()->stop();
        else if (cause == "cancel")
            EventWait::StopAllOn(worker);
        else if (cause == "quit")
            EventWait::BeginQuit();
        QVERIFY(worker->wait(10000));
        delete worker;
        QCOMPARE(result.load(), expected);
    }

    // Once the program quits no wait begins any more, and a cancelled
    // thread's later waits end at once too (a polling loop would spin).
    void laterWaitsReturnAtOnce()
    {
        EventWait::BeginQuit();
        EventWait wait(60000);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(wait.exec(), EventWait::Result::Quitting);
        QVERIFY(clock.elapsed() < 5000);
        EventWait::ResetQuitting();

        std::atomic<int> second{-1};
        QThread *worker = QThread::create([&] {
            EventWait::StopAllOn(QThread::currentThread());
            EventWait w(60000);
            second = int(w.exec());
        });
        worker->start();
        QVERIFY(worker->wait(10000));
        delete worker;
        QCOMPARE(second.load(), int(EventWait::Result::Stopped));
    }

    // Finished before it began: no wait at all.
    void finishedEarly()
    {
        EventWait wait(60000);
        wait.finish();
        QCOMPARE(wait.exec(), EventWait::Result::Finished);
    }
};

QTEST_GUILESS_MAIN(TestEventWait)
#include "tst_eventwait.moc"
