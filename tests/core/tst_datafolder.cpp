// Which folder a start keeps its data in: the working directory by hand, the
// desktop's place from the launcher, and never away from a folder that
// already holds data.
#include "core/Constants.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void Touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

} // namespace

class TestDataFolder : public QObject
{
    Q_OBJECT
private slots:
    void choice_data()
    {
        QTest::addColumn<bool>("fromLauncher");
        QTest::addColumn<QString>("tessalyHome");    // as given, "" when unset
        QTest::addColumn<QStringList>("withData");   // folders (of work, home/Tessaly, xdg) holding a database
        QTest::addColumn<QString>("expected");       // work, home/Tessaly, xdg, or a path under the root

        QTest::newRow("by hand: the working directory")
            << false << "" << QStringList{"xdg", "home/Tessaly"} << "work";
        QTest::newRow("by hand: TESSALY_HOME is for the launcher")
            << false << "/elsewhere" << QStringList{} << "work";
        QTest::newRow("launcher: TESSALY_HOME first")
            << true << "mine" << QStringList{"xdg", "work"} << "work/mine";
        QTest::newRow("launcher: the desktop's folder once it holds data")
            << true << "" << QStringList{"xdg", "work", "home/Tessaly"} << "xdg";
        QTest::newRow("launcher: a working directory with data is kept")
            << true << "" << QStringList{"work", "home/Tessaly"} << "work";
        QTest::newRow("launcher: the folder ./run used is kept")
            << true << "" << QStringList{"home/Tessaly"} << "home/Tessaly";
        QTest::newRow("launcher: nothing stored yet")
            << true << "" << QStringList{} << "xdg";
    }
    void choice()
    {
        QFETCH(bool, fromLauncher);
        QFETCH(QString, tessalyHome);
        QFETCH(QStringList, withData);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString base = root.path() + '/';
        for (const QString &folder : withData)
            Touch(base + folder + "/Tessaly.db");
        // A settings file alone does not make a data folder.
        Touch(base + "home/Tessaly/setting.ini");

        Tessaly::StartPlaces places;
        places.fromLauncher = fromLauncher;
        places.tessalyHome = tessalyHome;
        places.workingDirectory = base + "work";
        places.homeDirectory = base + "home";
        places.desktopDataFolder = base + "xdg";
        QCOMPARE(Tessaly::ChooseDataFolder(places), base + expected);
    }

    // The start itself: the chosen folder is made, becomes the working
    // directory and every path points into it; a folder that cannot be made
    // is reported, not replaced by another.
    void enterFromLauncher()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(root.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.path() + "/share"));
        qunsetenv("TESSALY_HOME");
        char program[] = "tessaly";
        char launcher[] = "--launcher";
        char *argv[] = {program, launcher, nullptr};

        QCOMPARE(Tessaly::EnterDataFolder(2, argv), QString());
        const QString expected = QDir(root.path() + "/share/Tessaly").canonicalPath();
        QVERIFY(!expected.isEmpty());
        QCOMPARE(QDir::current().canonicalPath(), expected);
        QCOMPARE(QDir(Tessaly::AppDirectory()).canonicalPath(), expected);
        QCOMPARE(Tessaly::DatabaseFilePath(), Tessaly::AppDirectory() + "/Tessaly.db");

        Touch(root.path() + "/a-file");
        qputenv("TESSALY_HOME", QFile::encodeName(root.path() + "/a-file/data"));
        const QString error = Tessaly::EnterDataFolder(2, argv);
        QVERIFY(error.contains(root.path() + "/a-file/data"));
        QCOMPARE(QDir::current().canonicalPath(), expected);

        qunsetenv("TESSALY_HOME");
        QDir::setCurrent(previous);
    }
};

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
