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
        const QString expected = QDir(dir.path()).canonicalPath();
        QCOMPARE(QDir(Tessaly::AppDirectory()).canonicalPath(), expected);
        QVERIFY(!Tessaly::AppDirectory().endsWith('/'));
        QCOMPARE(Tessaly::SettingFilePath(), Tessaly::AppDirectory() + "/setting.ini");
        QCOMPARE(Tessaly::DatabaseFilePath(), Tessaly::AppDirectory() + "/Tessaly.db");
        QDir::setCurrent(old);
    }

    void footerShape()
    {
        const QString f = Tessaly::MessageFooter();
        QVERIFY(f.startsWith("\r\n\r\n" + QString(41, '-') + "\r\n"));
        QVERIFY(f.endsWith("\r\n" + QString(41, '-')));
        QVERIFY(f.contains(QStringLiteral("このメッセージはTessalyで作成しています")));
    }
};

QTEST_GUILESS_MAIN(TestConstants)
#include "tst_constants.moc"
