// Starts at the same instant: of two (or three) starts released together,
// exactly one runs and the others end, also when a run killed earlier left
// its guard behind. Each start is a process of its own (tessaly-guarddriver).
#include "core/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>
#include <QtTest>

#include <csignal>
#include <memory>
#include <vector>

namespace {

QString freshName()
{
    return QStringLiteral("TessalyTest-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The guard's lock file stays after its last holder (that is how such locks
// work); a test removes those of its own names when it is done with them.
struct LockFileRemoval
{
    QString name;
    ~LockFileRemoval() { QFile::remove(QDir::tempPath() + QLatin1Char('/') + name + QStringLiteral(".lock")); }
};

std::unique_ptr<QProcess> startReady(const QString &name)
{
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral(TESSALY_GUARDDRIVER_EXE), {name});
    if (!p->waitForStarted(10000))
        return nullptr;
    while (!p->canReadLine())
        if (!p->waitForReadyRead(10000))
            return nullptr;
    if (p->readLine() != "READY\n")
        return nullptr;
    return p;
}

QByteArray answerOf(QProcess &p)
{
    while (!p.canReadLine())
        if (!p.waitForReadyRead(10000))
            return QByteArray("(no answer)");
    return p.readLine().trimmed();
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void startsAtTheSameInstant_data()
    {
        QTest::addColumn<int>("starts");
        QTest::addColumn<bool>("leftBehind");  // a run killed before left its guard
        QTest::newRow("two starts") << 2 << false;
        QTest::newRow("three starts") << 3 << false;
        QTest::newRow("two starts after a killed run") << 2 << true;
    }
    void startsAtTheSameInstant()
    {
        QFETCH(int, starts);
        QFETCH(bool, leftBehind);
        for (int round = 0; round < 25; ++round) {
            const QString name = freshName();
            const LockFileRemoval removal{name};
            if (leftBehind) {
                auto killed = startReady(name);
                QVERIFY(killed);
                killed->write("\n");
                QCOMPARE(answerOf(*killed), QByteArray("RUNS"));
                ::kill(pid_t(killed->processId()), SIGKILL);
                QVERIFY(killed->waitForFinished(10000));
            }
            std::vector<std::unique_ptr<QProcess>> procs;
            for (int k = 0; k < starts; ++k) {
                procs.push_back(startReady(name));
                QVERIFY(procs.back());
            }
            // Released together.
            for (auto &p : procs)
                p->write("\n");
            for (auto &p : procs)
                p->waitForBytesWritten(1000);
            int runs = 0;
            QByteArrayList answers;
            for (auto &p : procs) {
                answers << answerOf(*p);
                runs += answers.last() == "RUNS";
            }
            QVERIFY2(runs == 1, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(QString::fromLatin1(answers.join(' ')))));
            // Once the running one has gone, the next start runs.
            for (auto &p : procs) {
                p->closeWriteChannel();
                QVERIFY(p->waitForFinished(10000));
            }
            auto next = startReady(name);
            QVERIFY(next);
            next->write("\n");
            QCOMPARE(answerOf(*next), QByteArray("RUNS"));
            next->closeWriteChannel();
            QVERIFY(next->waitForFinished(10000));
        }
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
