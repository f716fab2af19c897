// The update offer at start against the site double's update folder: a newer
// program or database is asked about with its own caption (or not asked,
// when the folder says so), a checked download ends in the data folder with
// the folder opened and the user told how to install it; a wrong checksum or
// a silent folder leaves no file and the start goes on.
#include "WindowFixture.h"
#include "storage/Database.h"
#include "ui/main/UpdateOffer.h"
#include "ui/windows/FormVersionUpExeDownLoad.h"

#include <QAbstractButton>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalSpy>

namespace {

QJsonObject withUpdate(std::initializer_list<const char *> switches)
{
    QJsonObject u;
    for (const char *s : switches)
        u.insert(QLatin1String(s), true);
    QJsonObject fixture = SiteDouble::sampleFixture();
    fixture.insert(QStringLiteral("update"), u);
    return fixture;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("UpdateExe*")}, QDir::Files | QDir::Hidden);
}

} // namespace

class TestVersionUpdate : public QObject
{
    Q_OBJECT

    // Opens the window with a stand-in for the file manager; returns the
    // folders it was asked to open.
    static std::shared_ptr<QStringList> openWindow(WindowFixture &f)
    {
        auto opened = std::make_shared<QStringList>();
        f.window = std::make_unique<TFormNavi>();
        f.window->Updates().OpenFolder = [opened](const QString &folder) { opened->append(folder); };
        f.window->show();
        return opened;
    }

private slots:
    void questionThenCheckedDownload_data()
    {
        QTest::addColumn<QJsonObject>("site");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("bar");
        QTest::newRow("newer program") << withUpdate({"newer"}) << "アップデート" << "ProgressBarExe";
        QTest::newRow("newer database first") << withUpdate({"newer", "newerDatabase"}) << "MDBアップデート"
                                              << "ProgressBarMdb";
    }
    void questionThenCheckedDownload()
    {
        QFETCH(QJsonObject, site);
        QFETCH(QString, caption);
        QFETCH(QString, bar);
        WindowFixture f(site);
        QVERIFY(f.ok());
        auto opened = openWindow(f);
        QTRY_VERIFY_WITH_TIMEOUT(f.window->Updates().Question(), 20000);
        QMessageBox *question = f.window->Updates().Question();
        QCOMPARE(question->windowTitle(), caption);
        QCOMPARE(question->icon(), QMessageBox::Question);
        QTRY_VERIFY_WITH_TIMEOUT(f.window->StartupDone(), 30000);   // the start went on meanwhile
        question->button(QMessageBox::Ok)->click();

        QTRY_VERIFY(f.window->Updates().Window());
        TFormVersionUpExeDownLoad *window = f.window->Updates().Window();
        QCOMPARE(window->windowTitle(), QStringLiteral("バージョンアップファイルダウンロード"));
        QVERIFY(!(window->windowFlags() & Qt::WindowCloseButtonHint));
        QProgressBar *progress = window->findChild<QProgressBar *>(bar);
        QVERIFY(progress);
        QSignalSpy moved(progress, &QProgressBar::valueChanged);
        QTRY_VERIFY_WITH_TIMEOUT(f.window->Updates().Note(), 20000);
        QVERIFY(!moved.isEmpty());
        QCOMPARE(*opened, QStringList{f.home()});
        QCOMPARE(filesIn(f.home()), QStringList{QStringLiteral("UpdateExe.exe")});
        QFile file(QDir(f.home()).filePath(QStringLiteral("UpdateExe.exe")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), f.site().request("GET", "/UpdateExe.exe"));
        QVERIFY(f.window->Updates().Note()->text().contains(QStringLiteral("インストール")));
        QVERIFY(f.window->isVisible());
    }

    void withoutAskingButWrongChecksum()
    {
        WindowFixture f(withUpdate({"newer", "withoutAsking", "wrongChecksum"}));
        QVERIFY(f.ok());
        auto opened = openWindow(f);
        QSignalSpy done(&f.window->Updates(), &UpdateOffer::done);
        QTRY_VERIFY_WITH_TIMEOUT(f.window->Updates().Window(), 20000);
        QVERIFY(!f.window->Updates().Question());
        QTRY_VERIFY_WITH_TIMEOUT(f.window->Updates().Window()->Message(), 20000);
        QMessageBox *failed = f.window->Updates().Window()->Message();
        QCOMPARE(failed->windowTitle(), QStringLiteral("アップデート失敗"));
        QVERIFY(failed->text().contains(QStringLiteral("チェックサム")));
        failed->button(QMessageBox::Ok)->click();
        QTRY_COMPARE(done.count(), 1);
        QVERIFY(opened->isEmpty());
        QCOMPARE(filesIn(f.home()), QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(f.window->StartupDone(), 30000);
    }

    void declinedOrSilentFolderOffersNothing_data()
    {
        QTest::addColumn<QJsonObject>("site");
        QTest::addColumn<bool>("declined");
        QTest::newRow("question declined") << withUpdate({"newer"}) << true;
        QTest::newRow("no answer") << withUpdate({"newer", "noAnswer"}) << false;
        QTest::newRow("nothing newer") << withUpdate({}) << false;
    }
    void declinedOrSilentFolderOffersNothing()
    {
        QFETCH(QJsonObject, site);
        QFETCH(bool, declined);
        WindowFixture f(site);
        QVERIFY(f.ok());
        openWindow(f);
        QSignalSpy done(&f.window->Updates(), &UpdateOffer::done);
        QTRY_VERIFY_WITH_TIMEOUT(f.window->StartupDone(), 30000);
        if (declined) {
            QTRY_VERIFY_WITH_TIMEOUT(f.window->Updates().Question(), 20000);
            f.window->Updates().Question()->button(QMessageBox::Cancel)->click();
        }
        // The check is over (a silent folder: once its time-out has passed).
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 60000);
        QTRY_VERIFY(!f.window->Updates().Question());   // a declined question closes
        QVERIFY(!f.window->Updates().Window());
        QCOMPARE(filesIn(f.home()), QStringList());
        // MdbVersion records the layout version of the database in use.
        QCOMPARE(IniFile().ReadString(QStringLiteral("Version"), QStringLiteral("MdbVersion"), QString()),
                 QString::number(Db::CurrentLayoutVersion()));
    }

    // The database update is offered only while the announced layout is
    // newer than the one in use, at every start alike: a layout at least as
    // new is never asked about again.
    void databaseUpdateFollowsTheLayoutInUse_data()
    {
        QTest::addColumn<int>("announcedOverInstalled");
        QTest::addColumn<bool>("asked");
        QTest::newRow("older announced") << -1 << false;
        QTest::newRow("the same announced") << 0 << false;
        QTest::newRow("newer announced") << 1 << true;
    }
    void databaseUpdateFollowsTheLayoutInUse()
    {
        QFETCH(int, announcedOverInstalled);
        QFETCH(bool, asked);
        QJsonObject fixture = SiteDouble::sampleFixture();
        fixture.insert(QStringLiteral("update"),
                       QJsonObject{{QStringLiteral("mdbVersion"),
                                    QString::number(Db::CurrentLayoutVersion() + announcedOverInstalled)}});
        WindowFixture f(fixture);
        QVERIFY(f.ok());
        for (int start = 0; start < 2; ++start) {
            openWindow(f);
            QSignalSpy done(&f.window->Updates(), &UpdateOffer::done);
            if (asked) {
                QTRY_VERIFY_WITH_TIMEOUT(f.window->Updates().Question(), 20000);
                QCOMPARE(f.window->Updates().Question()->windowTitle(), QStringLiteral("MDBアップデート"));
                f.window->Updates().Question()->button(QMessageBox::Cancel)->click();
            }
            QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1, 20000);
            QTRY_VERIFY(!f.window->Updates().Question());
            QTRY_VERIFY_WITH_TIMEOUT(f.window->StartupDone(), 30000);
            f.window.reset();
        }
    }

    // Taken without asking, the announced file is fetched once: the next
    // start finds it saved, fetches nothing and says where it is.
    void withoutAskingFetchesTheFileOnce()
    {
        WindowFixture f(withUpdate({"newer", "withoutAsking"}));
        QVERIFY(f.ok());
        auto fetches = [&f] {
            int n = 0;
            for (const QJsonValue &r : f.site().log())
                n += r.toObject().value(QStringLiteral("target")).toString() == QLatin1String("/UpdateExe.exe");
            return n;
        };
        openWindow(f);
        QTRY_VERIFY_WITH_TIMEOUT(f.window->Updates().Note(), 20000);
        QVERIFY(!f.window->Updates().Question());
        const int fetchedFirst = fetches();
        QVERIFY(fetchedFirst > 0);
        f.window->Updates().Note()->button(QMessageBox::Ok)->click();
        f.window.reset();

        auto opened = openWindow(f);
        QSignalSpy done(&f.window->Updates(), &UpdateOffer::done);
        QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1, 20000);
        QVERIFY(!f.window->Updates().Window());
        QVERIFY(!f.window->Updates().Note());
        QCOMPARE(fetches(), fetchedFirst);
        QVERIFY(opened->isEmpty());
        QVERIFY2(f.messages().contains(QStringLiteral("新しいバージョンの更新ファイルはダウンロード済みです：")
                                       + QDir::toNativeSeparators(QDir(f.home()).filePath(QStringLiteral("UpdateExe.exe")))),
                 qPrintable(f.messages().join(QLatin1Char('\n'))));
        QTRY_VERIFY_WITH_TIMEOUT(f.window->StartupDone(), 30000);
    }
};

QTEST_MAIN(TestVersionUpdate)
#include "tst_versionupdate.moc"
