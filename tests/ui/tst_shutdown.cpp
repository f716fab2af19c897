// Closing the program while its start-up batch works (a login waiting for the
// login page, a download waiting for a list page that never comes): the
// process is gone at once, and the next start runs.
#include "SiteDouble.h"
#include "core/SingleInstance.h"
#include "storage/IniFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

QString programPath()
{
    // The program sits at the top of the build tree, two levels above the site double.
    QDir buildDir = QFileInfo(QStringLiteral(TESSALY_SITEDOUBLE_EXE)).dir();
    buildDir.cdUp();
    buildDir.cdUp();
    return buildDir.filePath(QStringLiteral("tessaly"));
}

QJsonObject account(const QString &id)
{
    QJsonArray won;
    for (int n = 1; n <= 3; ++n)
        won.append(QJsonObject{ { QStringLiteral("aid"), QStringLiteral("%1x%2").arg(id).arg(n) },
                                { QStringLiteral("title"), QStringLiteral("品物 %1").arg(n) },
                                { QStringLiteral("price"), QStringLiteral("1,000") },
                                { QStringLiteral("endTime"), QStringLiteral("12月1日 10時00分") },
                                { QStringLiteral("seller"), QStringLiteral("seller") } });
    return QJsonObject{ { QStringLiteral("id"), id }, { QStringLiteral("password"), QStringLiteral("pw") },
                        { QStringLiteral("won"), won } };
}

bool requested(const SiteDouble &site, const QString &target)
{
    for (const QJsonValue &v : site.log())
        if (v.toObject().value(QStringLiteral("target")).toString().startsWith(target))
            return true;
    return false;
}

} // namespace

class TestShutdown : public QObject
{
    Q_OBJECT

    QProcess *start(const QString &home)
    {
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TESSALY_DEMO"), QStringLiteral("1"));
        env.insert(QStringLiteral("TESSALY_DEMO_ACCOUNTS"), QStringLiteral("acc1,acc2,acc3"));
        env.insert(QStringLiteral("TESSALY_DEMO_PASSWORDS"), QStringLiteral(R"({"acc1":"pw","acc2":"pw","acc3":"pw"})"));
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(home);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(programPath(), {});
        return p;
    }

    static void stop(QProcess *p)
    {
        if (p->state() == QProcess::NotRunning)
            return;
        p->kill();
        p->waitForFinished(5000);
    }

private slots:
    void initTestCase()
    {
        if (!QFile::exists(programPath()))
            QSKIP("the program is not built");
        if (SingleInstance probe; !probe.TryAcquire())
            QSKIP("Tessaly already runs for this user");
    }

    void closedDuringTheStartupBatch_data()
    {
        QTest::addColumn<QString>("hang");
        QTest::newRow("a login waits for its page") << QStringLiteral("/config/login");
        QTest::newRow("a download waits for its list") << QStringLiteral("/jp/show/mystatus?alocale=0jp&select=won&apg=1");
    }
    void closedDuringTheStartupBatch()
    {
        QFETCH(QString, hang);
        QTemporaryDir home;
        SiteDouble site;
        const QJsonObject fixture{
            { QStringLiteral("accounts"), QJsonArray{ account(QStringLiteral("acc1")), account(QStringLiteral("acc2")),
                                                      account(QStringLiteral("acc3")) } },
            { QStringLiteral("hang"), QJsonArray{ hang } } };
        QVERIFY2(site.start(fixture), qPrintable(site.errorString()));
        const QString ini = QDir(home.path()).filePath(QStringLiteral("setting.ini"));
        QVERIFY(site.writeSiteKeys(ini));
        IniFile settings(ini);
        settings.WriteBool(QStringLiteral("Setting"), QStringLiteral("LoginRegistBidDownloadNow"), true);
        settings.WriteInteger(QStringLiteral("Setting"), QStringLiteral("LoginRegistBidDownloadNowLimit"), -1);

        QProcess *first = start(home.path());
        QVERIFY(first->waitForStarted(10000));
        // The batch has reached the request that never gets an answer.
        QTRY_VERIFY_WITH_TIMEOUT(requested(site, hang), 60000);

        // It ends at once rather than after the request's time-out of a
        // minute; the bound leaves room for a busy machine.
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(first->processId()), SIGTERM);
        const bool ended = first->waitForFinished(10000);
        const qint64 took = clock.elapsed();
        stop(first);
        QVERIFY2(ended, qPrintable(QStringLiteral("still running after %1 ms").arg(took)));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
        // The window's state was saved on the way out.
        QVERIFY(IniFile(ini).ValueExists(QStringLiteral("Main"), QStringLiteral("Width")));

        // A start right after the close runs (it does not find the old one).
        QProcess *second = start(home.path());
        QVERIFY(second->waitForStarted(10000));
        QVERIFY(!second->waitForFinished(1500));
        ::kill(pid_t(second->processId()), SIGTERM);
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitCode(), 0);
        stop(second);
    }
};

QTEST_GUILESS_MAIN(TestShutdown)
#include "tst_shutdown.moc"
