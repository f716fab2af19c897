// Tessaly killed (SIGKILL) while it writes: a large won-list merge, a navi
// store, the settings dialog's OK and the database's first opening, each many
// times in a child process, killed at random moments in time and at steps of
// its writes to the disk (a write cut short included; every step when the
// write has up to a hundred, random ones otherwise). Afterwards the database opens, PRAGMA
// integrity_check is ok, the data is exactly the state before or the state
// after the write, and setting.ini is the old file or the new one, never
// empty or torn.
//
// TESSALY_KILL_ROUNDS sets the rounds of each kind per write (a long run: the
// `fuzz` target); TESSALY_KILL_SEED repeats the kills of an earlier run.
#include "InterruptedWrite.h"

#include <QtTest>

using namespace InterruptedWrite;

class TestKillMidWrite : public QObject
{
    Q_OBJECT
    QString m_previousDir;

private slots:
    void initTestCase() { m_previousDir = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_previousDir); }

    void killedWriteLeavesBeforeOrAfter_data()
    {
        QTest::addColumn<QString>("scenario");
        for (const QString &s : WriteScenario::Names())
            QTest::newRow(s.toLatin1().constData()) << s;
    }
    void killedWriteLeavesBeforeOrAfter()
    {
        QFETCH(QString, scenario);
        QTemporaryDir dir;
        const QString beforeDir = dir.filePath(QStringLiteral("before"));
        const QString scratch = dir.filePath(QStringLiteral("scratch"));
        const QString round = dir.filePath(QStringLiteral("round"));
        QDir().mkpath(beforeDir);
        QString error;
        QVERIFY2(makeBefore(scenario, beforeDir, &error), qPrintable(error));

        // The two states a kill may leave. A database not made yet counts
        // as made by the opening that follows.
        qint64 writeMs = 0;
        const State after = InterruptedWrite::after(scenario, beforeDir, scratch, &writeMs, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(after.opens);
        QCOMPARE(after.integrity, QStringLiteral("ok"));
        copyFolder(beforeDir, scratch);
        const State before = scenario == QLatin1String("open") ? after : read(scratch);
        QVERIFY(before.opens);
        QVERIFY(scenario == QLatin1String("open") || !(before == after));

        // Uninterrupted, the driver reaches exactly the state after.
        copyFolder(beforeDir, round);
        QProcess whole;
        QElapsedTimer clock;
        QVERIFY(startDriver(whole, scenario, round));
        clock.start();
        QCOMPARE(driverResult(whole), QStringLiteral("ok"));
        const qint64 driverMs = qMax<qint64>(clock.elapsed(), 1);
        QVERIFY(read(round) == after);

        const int rounds = killRounds();
        const quint32 seed = killSeed();
        QRandomGenerator random(seed);
        int leftBefore = 0, leftAfter = 0, killedWriting = 0;
        // Checks the folder a killed driver left; `how` says where it died.
        auto check = [&](const QString &how) {
            const State found = read(round);
            const QString where = QStringLiteral("seed %1, %2: ").arg(seed).arg(how);
            QVERIFY2(found.opens, qPrintable(where + found.openError));
            QVERIFY2(found.integrity == QLatin1String("ok"), qPrintable(where + found.integrity));
            QVERIFY2(found.database == before.database || found.database == after.database,
                     qPrintable(where + QStringLiteral("the data is neither the state before nor after")));
            QVERIFY2(found.settings == before.settings || found.settings == after.settings,
                     qPrintable(where + QStringLiteral("setting.ini is neither the old nor the new file")));
            (found.database == after.database ? leftAfter : leftBefore)++;
        };

        // Random moments: anywhere in the write, and a little past its end.
        for (int r = 0; r < rounds; ++r) {
            copyFolder(beforeDir, round);
            QString how;
            if (killAtRandomMoment(scenario, round, driverMs, random, &how))
                ++killedWriting;
            check(how);
            if (QTest::currentTestFailed())
                return;
        }

        // Steps on the disk: how many the whole write takes, then a kill at
        // a chosen one (every one of them, up to a hundred).
        copyFolder(beforeDir, round);
        QString counted;
        const int steps = countDiskSteps(scenario, round, &counted);
        QVERIFY2(steps > 0, qPrintable(counted));
        QVERIFY(read(round) == after);
        QList<int> chosen;
        if (steps <= 100) {
            for (int k = 1; k <= steps; ++k)
                chosen << k;
        } else {
            chosen << 1 << steps;
            while (chosen.size() < rounds)
                chosen << 1 + int(random.bounded(steps));
        }
        for (int k : std::as_const(chosen)) {
            copyFolder(beforeDir, round);
            QVERIFY(killAtDiskStep(scenario, round, k));
            ++killedWriting;
            check(QStringLiteral("killed at step %1 of %2 on the disk").arg(k).arg(steps));
            if (QTest::currentTestFailed())
                return;
        }
        qInfo("%s: seed %u, the write takes %lld ms and %d steps on the disk; %d kills while writing, "
              "%d left the state before, %d the state after",
              qPrintable(scenario), seed, driverMs, steps, killedWriting, leftBefore, leftAfter);
        QVERIFY(killedWriting > 0);
    }
};

QTEST_GUILESS_MAIN(TestKillMidWrite)
#include "tst_killmidwrite.moc"
