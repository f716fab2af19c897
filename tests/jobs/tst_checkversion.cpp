// The version check: what a "version.txt" announces, what is offered against
// this program's versions, the layout version in use recorded in the
// settings, and the update folder played by the site double (newer,
// without asking, no answer, an answer too large, garbage).
#include "SiteDouble.h"
#include "core/EventWait.h"
#include "jobs/CheckVersion.h"
#include "storage/IniFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray Sha = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

} // namespace

// The temporary directory holds one ini file per data row of layoutVersionRecorded, and the site
// double serves the update folder for updateFolderOfTheDouble.
class TestCheckVersion : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Started once in initTestCase and kept for the whole run; each row of updateFolderOfTheDouble
    // installs its own fixture with setFixture before the check runs.
    SiteDouble m_site;

private slots:
    void initTestCase()
    {
        EventWait::ResetQuitting();
        // A failure in initTestCase stops QtTest from running the remaining tests, so no test here
        // runs without a working double; the double's error string becomes the failure text.
        QVERIFY2(m_site.start(), qPrintable(m_site.errorString()));
    }

    // The rows describe Parse; exe and mdb are the expected versions, withoutAsking is the third
    // line's switch, and checksum says whether a 32-byte checksum should come out.
    void announcementIsRead_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("exe");
        QTest::addColumn<double>("mdb");
        QTest::addColumn<bool>("withoutAsking");
        QTest::addColumn<bool>("checksum");
        // Sha has 64 hexadecimal characters, which Parse turns into the 32 bytes checked at the
        // end of announcementIsRead.
        QTest::newRow("plain") << QByteArray("ExeVersion=1.19\nMdbVersion=2\nUpdate=0\nSha256=" + Sha + "\n")
                               << true << 1.19 << 2.0 << false << true;
        // Blanks around key and value and CR LF endings are accepted, and the second key need not
        // be MdbVersion; with no fourth line the checksum stays empty while the announcement is
        // still valid.
        QTest::newRow("CR LF, blanks, take it") << QByteArray("ExeVersion = 1.19 \r\nMdb=1.5\r\nUpdate=1\r\n")
                                                << true << 1.19 << 1.5 << true << false;
        QTest::newRow("names of lines 2 to 4 not examined")
            << QByteArray("ExeVersion=2\nx=3\ny=1\nz=" + Sha.toUpper()) << true << 2.0 << 3.0 << true << true;
        // A malformed checksum only empties the checksum; the versions and the switch are still
        // taken and the announcement stays valid.
        QTest::newRow("checksum too short") << QByteArray("ExeVersion=2\nMdbVersion=1\nUpdate=0\nSha256=abc\n")
                                            << true << 2.0 << 1.0 << false << false;
        QTest::newRow("checksum not hexadecimal")
            << QByteArray("ExeVersion=2\nMdbVersion=1\nUpdate=0\nSha256=" + QByteArray(64, 'g') + "\n") << true << 2.0
            << 1.0 << false << false;
        QTest::newRow("empty answer") << QByteArray() << false << 0.0 << 0.0 << false << false;
        // In the rejected rows the version columns are never compared, because announcementIsRead
        // returns right after checking valid.
        QTest::newRow("no ExeVersion") << QByteArray("Version=9\nMdbVersion=9\nUpdate=1\n") << false << 0.0 << 0.0
                                       << false << false;
        QTest::newRow("an error page") << QByteArray("<html><body>404 Not Found</body></html>") << false << 0.0
                                       << 0.0 << false << false;
        // The explicit length 15 keeps the embedded NUL bytes in the array. The literal is split
        // after "\x01" so that the following "E" is not read as part of the hexadecimal escape.
        QTest::newRow("garbage bytes") << QByteArray("\xff\xfe\0\x01" "ExeVer\0sion", 15) << false << 0.0 << 0.0 << false
                                       << false;
        // A number with trailing characters rejects the whole announcement, unlike a bad checksum,
        // which only drops the checksum.
        QTest::newRow("version not a number") << QByteArray("ExeVersion=1.19a\nMdbVersion=1\nUpdate=0\n") << false
                                              << 0.0 << 0.0 << false << false;
        QTest::newRow("no equals sign") << QByteArray("ExeVersion 2\nMdbVersion=1\n") << false << 0.0 << 0.0
                                        << false << false;
        // A lone ExeVersion line is not enough; the second line with the database version is
        // required.
        QTest::newRow("database version missing") << QByteArray("ExeVersion=2\n") << false << 0.0 << 0.0 << false
                                                  << false;
        // Infinity and NaN are rejected, so both versions must be finite numbers.
        QTest::newRow("not finite") << QByteArray("ExeVersion=inf\nMdbVersion=nan\n") << false << 0.0 << 0.0
                                    << false << false;
        QTest::newRow("negative") << QByteArray("ExeVersion=-1\nMdbVersion=1\n") << false << 0.0 << 0.0 << false
                                  << false;
    }
    void announcementIsRead()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(double, exe);
        QFETCH(double, mdb);
        QFETCH(bool, withoutAsking);
        QFETCH(bool, checksum);
        const CheckVersion::Announcement a = CheckVersion::Parse(text);
        QCOMPARE(a.valid, valid);
        if (!valid)
            return;
        QCOMPARE(a.exeVersion, exe);
        QCOMPARE(a.mdbVersion, mdb);
        QCOMPARE(a.withoutAsking, withoutAsking);
        // Only the checksum's length is compared here, not its bytes.
        QCOMPARE(a.sha256.size(), checksum ? 32 : 0);
    }

    // The program runs as version 1.18 with database 1.0. An update is expected only when the
    // server's value is strictly greater, so equal or older values offer nothing.
    void offersWhatIsNewer_data()
    {
        QTest::addColumn<double>("server");
        QTest::addColumn<double>("serverMdb");
        QTest::addColumn<bool>("exe");
        QTest::addColumn<bool>("mdb");
        QTest::newRow("newer program") << 1.19 << 1.0 << true << false;
        QTest::newRow("same versions") << 1.18 << 1.0 << false << false;
        QTest::newRow("older on the server") << 1.17 << 0.5 << false << false;
        QTest::newRow("newer database only") << 1.18 << 2.0 << false << true;
        QTest::newRow("both newer") << 1.19 << 2.0 << true << true;
    }
    void offersWhatIsNewer()
    {
        QFETCH(double, server);
        QFETCH(double, serverMdb);
        QFETCH(bool, exe);
        QFETCH(bool, mdb);
        // An empty address is passed because Run is never called here; only Compare is exercised.
        CheckVersion check(1.18, 1.0, QString());
        // Built by hand rather than parsed, so these rows test the comparison alone; the checksum
        // and the switch keep their defaults.
        CheckVersion::Announcement a;
        a.valid = true;
        a.exeVersion = server;
        a.mdbVersion = serverMdb;
        check.Compare(a);
        QCOMPARE(check.ExeUpdateAvailable(), exe);
        QCOMPARE(check.MdbUpdateAvailable(), mdb);
    }

    // "MdbVersion" records the layout version in use; a key that says so
    // already is left alone.
    void layoutVersionRecorded_data()
    {
        QTest::addColumn<QString>("stored");   // "<none>": no key
        QTest::addColumn<bool>("written");
        QTest::newRow("missing") << "<none>" << true;
        // "1.00" differs from the layout version 4, so it is rewritten just like a missing key.
        QTest::newRow("the old default") << "1.00" << true;
        QTest::newRow("not a number") << "abc" << true;
        QTest::newRow("already the layout") << "4" << false;
    }
    void layoutVersionRecorded()
    {
        QFETCH(QString, stored);
        QFETCH(bool, written);
        // One file per data row, named after the row's tag, so a key written by one row cannot be
        // read by another.
        const QString path = m_dir.filePath(QStringLiteral("%1.ini").arg(QString::fromLatin1(QTest::currentDataTag())));
        IniFile ini(path);
        if (stored != QLatin1String("<none>"))
            ini.WriteString(QStringLiteral("Version"), QStringLiteral("MdbVersion"), stored);
        // The count is read after the setup WriteString, so the comparison below counts only
        // writes made by RecordLayoutVersion.
        const int replaced = IniFile::ReplaceCount();
        CheckVersion::RecordLayoutVersion(ini, 4);
        QCOMPARE(ini.ReadString(QStringLiteral("Version"), QStringLiteral("MdbVersion"), QStringLiteral("<none>")),
                 QStringLiteral("4"));
        // When the key already holds "4" the count must not move; in every other row exactly one
        // write is expected.
        QCOMPARE(IniFile::ReplaceCount(), replaced + (written ? 1 : 0));
    }

    void updateFolderOfTheDouble_data()
    {
        QTest::addColumn<QJsonObject>("fixture");
        QTest::addColumn<bool>("exe");
        QTest::addColumn<bool>("mdb");
        QTest::addColumn<bool>("withoutAsking");
        QTest::addColumn<bool>("checksum");
        // Builds a fixture of the form {"update": {switch: true, ...}}. For example, {"newer",
        // "noChecksum"} gives {"update": {"newer": true, "noChecksum": true}}, and an empty list
        // gives an update object with no switches.
        auto update = [](std::initializer_list<const char *> switches) {
            QJsonObject u;
            for (const char *s : switches)
                u.insert(QLatin1String(s), true);
            return QJsonObject{{QStringLiteral("update"), u}};
        };
        QTest::newRow("nothing newer") << update({}) << false << false << false << true;
        QTest::newRow("newer program") << update({"newer"}) << true << false << false << true;
        QTest::newRow("newer database, without asking")
            << update({"newerDatabase", "withoutAsking"}) << false << true << true << true;
        QTest::newRow("no checksum") << update({"newer", "noChecksum"}) << true << false << false << false;
        // With no answer nothing is offered, and the check must still end within the time bound in
        // updateFolderOfTheDouble.
        QTest::newRow("no answer") << update({"newer", "noAnswer"}) << false << false << false << false;
        // The "version" key supplies the announcement text itself in place of the one the update
        // switches produce.
        QTest::newRow("garbage") << QJsonObject{{QStringLiteral("version"), QStringLiteral("\x01\x02garbage ExeVersion")}}
                                 << false << false << false << false;
        // About 200 KiB: a valid start followed by filler. Every result is false, so an answer
        // this large is rejected as a whole rather than having its first lines read.
        QByteArray huge = "ExeVersion=99\nMdbVersion=99\nUpdate=1\n";
        huge += QByteArray(200 * 1024, '#');
        QTest::newRow("too large") << QJsonObject{{QStringLiteral("version"), QString::fromLatin1(huge)}} << false
                                   << false << false << false;
    }
    void updateFolderOfTheDouble()
    {
        QFETCH(QJsonObject, fixture);
        QFETCH(bool, exe);
        QFETCH(bool, mdb);
        QFETCH(bool, withoutAsking);
        QFETCH(bool, checksum);
        QVERIFY(m_site.setFixture(fixture));
        CheckVersion check(1.18, 1.0, m_site.baseUrl());
        // The short timeout lets the no-answer row finish well within the 5-second bound checked
        // below.
        check.TimeoutMs = 500;
        QElapsedTimer clock;
        clock.start();
        check.Run();
        // Run returns only when the check is over; the bound turns a hang into a failure.
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(check.ExeUpdateAvailable(), exe);
        QCOMPARE(check.MdbUpdateAvailable(), mdb);
        QCOMPARE(check.UpdateWithoutAsking(), withoutAsking);
        QCOMPARE(check.Sha256().size(), checksum ? 32 : 0);
        // Every row, including those where nothing is offered or no answer came, expects the same
        // update file address: the base URL plus "/UpdateExe.exe".
        QCOMPARE(check.UpdateFileUrl(), m_site.baseUrl() + QStringLiteral("/UpdateExe.exe"));
    }
};

// Runs the tests under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestCheckVersion)
#include "tst_checkversion.moc"
