// A backup killed (SIGKILL) at random moments and at steps of its writes to
// the disk, and a backup on a full disk (RLIMIT_FSIZE), in the write driver:
// the live data stays exactly as it was, the backup folder lists the older
// copies and the new one only once it is whole and checked, and the next
// backup clears what an interrupted one left.
//
// TESSALY_KILL_ROUNDS sets the rounds of each kind; TESSALY_KILL_SEED repeats
// the kills of an earlier run (InterruptedWrite.h).
#include "InterruptedWrite.h"
#include "storage/Backup.h"

#include <QDirIterator>
#include <QtTest>

using namespace InterruptedWrite;

namespace {

// The data folder with its backup folder.
void copyTree(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        if (QFileInfo(path).isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

QStringList names(const QVector<Backup::Copy> &copies)
{
    QStringList out;
    for (const Backup::Copy &c : copies)
        out << QFileInfo(c.folder).fileName();
    return out;
}

// Folders in the backup folder that are no copy (yet).
QStringList leftovers(const QString &folder)
{
    QStringList out;
    for (const QString &name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (!Backup::ParseCopyName(name, nullptr, nullptr))
            out << name;
    return out;
}

QString backupFolder(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("backup"));
}

} // namespace

class TestBackupFaults : public QObject
{
    Q_OBJECT
    QString m_previousDir;
    QTemporaryDir m_dir;
    QString m_before;
    State m_live;            // the live data before (and after) a backup
    QStringList m_older;     // the copies before it

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // What a backup, however it ended, may leave: the live data unchanged; the
    // older copies and at most the new one, each whole.
    void checkAfter(const QString &round, const QString &where, int *withNew)
    {
        const QVector<Backup::Copy> copies = Backup::List(backupFolder(round));
        const State found = read(round);
        QVERIFY2(found.opens, qPrintable(where + found.openError));
        QVERIFY2(found == m_live, qPrintable(where + QStringLiteral("the live data changed")));
        QStringList listed = names(copies);
        for (const QString &older : std::as_const(m_older))
            QVERIFY2(listed.removeOne(older), qPrintable(where + older + QStringLiteral(" is gone")));
        QVERIFY2(listed.size() <= 1, qPrintable(where + listed.join(QLatin1Char(' '))));
        for (const Backup::Copy &c : copies) {
            const QString problem = Backup::CheckCopy(c);
            QVERIFY2(problem.isEmpty(), qPrintable(where + problem));
            QCOMPARE(c.deals, 1500);
            QCOMPARE(c.messages, 600);
        }
        *withNew += int(listed.size());
    }

private slots:
    void initTestCase()
    {
        m_previousDir = QDir::currentPath();
        m_before = path("before");
        QDir().mkpath(m_before);
        QString error;
        QVERIFY2(makeBefore(QStringLiteral("backup"), m_before, &error), qPrintable(error));
        const QString look = path("look");
        copyTree(m_before, look);
        m_live = read(look);
        QVERIFY(m_live.opens);
        m_older = names(Backup::List(backupFolder(m_before)));
        QCOMPARE(m_older.size(), 2);
    }
    void cleanup() { QDir::setCurrent(m_previousDir); }

    void killedBackupCountsOnlyWholeCopies()
    {
        const QString round = path("round");
        // Uninterrupted, the driver adds one copy.
        copyTree(m_before, round);
        QProcess whole;
        QElapsedTimer clock;
        QVERIFY(startDriver(whole, QStringLiteral("backup"), round));
        clock.start();
        QCOMPARE(driverResult(whole), QStringLiteral("ok"));
        const qint64 driverMs = qMax<qint64>(clock.elapsed(), 1);
        int withNew = 0;
        checkAfter(round, QStringLiteral("uninterrupted: "), &withNew);
        QCOMPARE(withNew, 1);

        const int rounds = killRounds();
        const quint32 seed = killSeed();
        QRandomGenerator random(seed);
        int killedWriting = 0;
        withNew = 0;
        // After each kill: what is left, then the next backup (and the check
        // of a copy the kill left unchecked) leaves no half copy behind.
        auto check = [&](const QString &how) {
            const QString where = QStringLiteral("seed %1, %2: ").arg(seed).arg(how);
            checkAfter(round, where, &withNew);
            if (QTest::currentTestFailed())
                return;
            QDir::setCurrent(round);
            Tessaly::InitConstants();
            QString error;
            QVERIFY(Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error));
            for (const Backup::TakeResult &settled : Backup::SettlePending(backupFolder(round), 10))
                QVERIFY2(settled.ok, qPrintable(where + settled.message));
            const Backup::TakeResult next = Backup::Take(WriteScenario::BackupInput());
            Db::CloseMainDatabase();
            QVERIFY2(next.ok, qPrintable(where + next.message));
            QVERIFY2(leftovers(backupFolder(round)).isEmpty(),
                     qPrintable(where + leftovers(backupFolder(round)).join(QLatin1Char(' '))));
        };

        for (int r = 0; r < rounds; ++r) {
            copyTree(m_before, round);
            QString how;
            if (killAtRandomMoment(QStringLiteral("backup"), round, driverMs, random, &how))
                ++killedWriting;
            check(how);
            if (QTest::currentTestFailed())
                return;
        }

        copyTree(m_before, round);
        QString counted;
        const int steps = countDiskSteps(QStringLiteral("backup"), round, &counted);
        QVERIFY2(steps > 0, qPrintable(counted));
        // The last steps are the check's note, the renames and the syncs:
        // every one of them, and random ones among the copy's writes.
        QList<int> chosen;
        for (int k = qMax(1, steps - 12); k <= steps; ++k)
            chosen << k;
        chosen << 1;
        while (chosen.size() < rounds + 13)
            chosen << 1 + int(random.bounded(steps));
        for (int k : std::as_const(chosen)) {
            copyTree(m_before, round);
            QVERIFY(killAtDiskStep(QStringLiteral("backup"), round, k));
            ++killedWriting;
            check(QStringLiteral("killed at step %1 of %2 on the disk").arg(k).arg(steps));
            if (QTest::currentTestFailed())
                return;
        }
        qInfo("seed %u: the backup takes %lld ms and %d steps on the disk; %d kills while it ran, "
              "%d of them left the new copy whole and counted",
              seed, driverMs, steps, killedWriting, withNew);
        QVERIFY(killedWriting > 0);
    }

    // A disk that fills during the copy: the user reads that the disk is
    // full and where, the older copies stay, nothing half made is left.
    void fullDiskKeepsTheOlderCopies()
    {
        const QString round = path("full");
        copyTree(m_before, round);
        QProcess driver;
        QVERIFY(startDriver(driver, QStringLiteral("backup"), round,
                            {QStringLiteral("--fsize-limit"), QString::number(128 * 1024)}));
        const QString message = driverResult(driver);
        qInfo("%s", qPrintable(message));
        QVERIFY2(message != QLatin1String("ok"), "the backup went through");
        QVERIFY2(message.contains(QStringLiteral("ディスクの空き")), qPrintable(message));
        QVERIFY2(message.contains(QDir::toNativeSeparators(QDir(round).absoluteFilePath(QStringLiteral("backup")))),
                 qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("以前のバックアップはそのまま")), qPrintable(message));
        int withNew = 0;
        checkAfter(round, QStringLiteral("full disk: "), &withNew);
        QCOMPARE(withNew, 0);
        QCOMPARE(leftovers(backupFolder(round)), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestBackupFaults)
#include "tst_backupfaults.moc"
