// A full disk while Tessaly writes: the write driver runs with no file
// allowed to grow past a limit (RLIMIT_FSIZE; a write beyond it fails as on
// a full disk). The user gets a clear message that names the file, and the
// database and setting.ini are exactly as before.
#include "InterruptedWrite.h"

#include <QtTest>

using namespace InterruptedWrite;

class TestFullDisk : public QObject
{
    Q_OBJECT
    QString m_previousDir;

private slots:
    void initTestCase() { m_previousDir = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_previousDir); }

    void fullDiskChangesNothing_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("file");  // the file the message names
        QTest::newRow("won-list merge") << QStringLiteral("merge") << qint64(256 * 1024) << QStringLiteral("Tessaly.db");
        QTest::newRow("navi store") << QStringLiteral("navi") << qint64(256 * 1024) << QStringLiteral("Tessaly.db");
        QTest::newRow("settings: setting.ini") << QStringLiteral("settings") << qint64(4 * 1024) << QStringLiteral("setting.ini");
        // The new setting.ini fits, the rows do not.
        QTest::newRow("settings: the rows") << QStringLiteral("settings-rows") << qint64(32 * 1024)
                                            << QStringLiteral("Tessaly.db");
        QTest::newRow("a group of keys") << QStringLiteral("ini-batch") << qint64(4 * 1024) << QStringLiteral("setting.ini");
        QTest::newRow("first opening") << QStringLiteral("open") << qint64(16 * 1024) << QStringLiteral("Tessaly.db");
    }
    void fullDiskChangesNothing()
    {
        QFETCH(QString, scenario);
        QFETCH(qint64, limit);
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString beforeDir = dir.filePath(QStringLiteral("before"));
        const QString round = dir.filePath(QStringLiteral("round"));
        QDir().mkpath(beforeDir);
        QString error;
        QVERIFY2(makeBefore(scenario, beforeDir, &error), qPrintable(error));
        copyFolder(beforeDir, round);
        const QStringList filesBefore = QDir(round).entryList(QDir::Files);
        const State before = scenario == QLatin1String("open") ? State() : read(round);
        copyFolder(beforeDir, round);

        QProcess driver;
        QVERIFY(startDriver(driver, scenario, round, {QStringLiteral("--fsize-limit"), QString::number(limit)}));
        const QString message = driverResult(driver);
        qInfo("%s", qPrintable(message));
        QVERIFY2(message != QLatin1String("ok"), "the write went through");

        // What is on the disk is what was there before.
        if (scenario == QLatin1String("open")) {
            QCOMPARE(QDir(round).entryList(QDir::Files), filesBefore);
        } else {
            const State found = read(round);
            QCOMPARE(found.integrity, QStringLiteral("ok"));
            QVERIFY(found.database == before.database);
            QVERIFY(found.settings == before.settings);
        }
        // The message says which file could not be written.
        QVERIFY2(message.contains(QDir(round).absoluteFilePath(file)), qPrintable(message));
    }
};

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
