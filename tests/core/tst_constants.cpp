/*
 * Checks that InitConstants takes the application directory from the current working directory,
 * without a trailing slash, and builds the settings and database paths inside it.
 */
#include "core/Constants.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestConstants : public QObject
{
    Q_OBJECT
private slots:
    void pathsFollowWorkingDirectory()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        Tessaly::InitConstants();
        // Canonical paths are compared so that a symbolic link in the temporary path does not fail
        // the check.
        const QString expected = QDir(dir.path()).canonicalPath();
        QCOMPARE(QDir(Tessaly::AppDirectory()).canonicalPath(), expected);
        QVERIFY(!Tessaly::AppDirectory().endsWith('/'));
        QCOMPARE(Tessaly::SettingFilePath(), Tessaly::AppDirectory() + "/setting.ini");
        QCOMPARE(Tessaly::DatabaseFilePath(), Tessaly::AppDirectory() + "/Tessaly.db");
        // The old working directory is restored for whatever runs next.
        QDir::setCurrent(old);
    }
};

QTEST_GUILESS_MAIN(TestConstants)
#include "tst_constants.moc"
