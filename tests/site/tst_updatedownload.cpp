// The update file download: a whole file whose SHA-256 matches the published
// one is kept under its name; a wrong or missing checksum, a transfer cut off,
// an error page, a file too large, a cancel or a certificate nobody trusts
// leave nothing in the folder. Only https, or plain http to this machine, may
// carry the file.
#include "MiniHttpServer.h"
#include "SiteDouble.h"
#include "TestCertificate.h"
#include "core/EventWait.h"
#include "site/UpdateDownload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds {"update": {switch: true, …}}. For example, {"newer", "cutOff"} gives {"update":
// {"newer": true, "cutOff": true}}.
QJsonObject updateFixture(std::initializer_list<const char *> switches)
{
    QJsonObject u;
    for (const char *s : switches)
        u.insert(QLatin1String(s), true);
    return QJsonObject{{QStringLiteral("update"), u}};
}

// The checksum line of the double's version.txt.
QByteArray publishedSha(const SiteDouble &site)
{
    // The first line starting with "Sha256=" wins. mid(7) drops that seven-character prefix before
    // parsing.
    for (const QByteArray &line : site.request("GET", "/version.txt").split('\n'))
        if (line.startsWith("Sha256="))
            return UpdateDownload::ParseSha256(QString::fromLatin1(line.mid(7)));
    // If version.txt has no checksum line, the result is an empty array.
    return QByteArray();
}

} // namespace

class TestUpdateDownload : public QObject
{
    Q_OBJECT
    SiteDouble m_site;

    struct Outcome
    {
        bool ok = false;
        QString message;
    };

    // The spy is attached before Start so that the finished signal is recorded. If nothing arrives
    // within 20 s, the outcome carries "<no end>", so a failing check shows it. The signal's first
    // argument is success and the second is the message.
    Outcome run(UpdateDownload &download, const QUrl &url, const QByteArray &sha, const QString &target)
    {
        QSignalSpy done(&download, &UpdateDownload::finished);
        download.Start(url, sha, target);
        if (!done.wait(20000))
            return {false, QStringLiteral("<no end>")};
        return {done.first().at(0).toBool(), done.first().at(1).toString()};
    }

private slots:
    void initTestCase()
    {
        EventWait::ResetQuitting();
        // One double serves every test; each test sets its own fixture first.
        QVERIFY2(m_site.start(), qPrintable(m_site.errorString()));
    }

    void trustedAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("https") << "https://tessaly.example.jp/update/UpdateExe.exe" << true;
        QTest::newRow("http to this machine") << "http://127.0.0.1:8080/UpdateExe.exe" << true;
        QTest::newRow("http to localhost") << "http://localhost/UpdateExe.exe" << true;
        QTest::newRow("plain http elsewhere") << "http://tessaly.example.jp/UpdateExe.exe" << false;
        QTest::newRow("a local file") << "file:///tmp/UpdateExe.exe" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/UpdateExe.exe" << false;
        QTest::newRow("no host") << "https:///UpdateExe.exe" << false;
    }
    void trustedAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, trusted);
        QCOMPARE(UpdateDownload::IsTrustedAddress(QUrl(url)), trusted);
    }

    void checkedFileIsKept()
    {
        QVERIFY(m_site.setFixture(updateFixture({"newer"})));
        QTemporaryDir folder;
        const QString target = QDir(folder.path()).filePath(QStringLiteral("UpdateExe.exe"));
        UpdateDownload download;
        QSignalSpy progress(&download, &UpdateDownload::progress);
        // The expected checksum is whatever the double publishes in version.txt.
        const Outcome r = run(download, QUrl(m_site.baseUrl() + QStringLiteral("/UpdateExe.exe")), publishedSha(m_site), target);
        QVERIFY2(r.ok, qPrintable(r.message));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Byte for byte, NUL bytes included.
        QCOMPARE(file.readAll(), m_site.request("GET", "/UpdateExe.exe"));
        // At least one progress report must come during the transfer.
        QVERIFY(!progress.isEmpty());
        // Hidden files are listed too, so any leftover partial or temporary file would make this
        // fail.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("UpdateExe.exe")});
    }

    void nothingLeftBehind_data()
    {
        QTest::addColumn<QJsonObject>("fixture");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withChecksum");
        // -1 leaves the download's own size limit untouched, because only positive values are
        // applied.
        QTest::addColumn<qint64>("maxSize");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong checksum") << updateFixture({"newer", "wrongChecksum"}) << "/UpdateExe.exe" << true
                                        << qint64(-1) << "チェックサムと一致しない";
        QTest::newRow("no checksum published") << updateFixture({"newer"}) << "/UpdateExe.exe" << false << qint64(-1)
                                               << "チェックサムが公開されていない";
        QTest::newRow("cut off halfway") << updateFixture({"newer", "cutOff"}) << "/UpdateExe.exe" << true
                                         << qint64(-1) << "失敗";
        // A path the double does not serve as the file must fail like a broken transfer.
        QTest::newRow("error page") << updateFixture({"newer"}) << "/Missing.exe" << true << qint64(-1) << "失敗";
        // A limit of 1000 bytes must stop the download, with the size named in the message.
        QTest::newRow("too large") << updateFixture({"newer"}) << "/UpdateExe.exe" << true << qint64(1000)
                                   << "大きすぎる";
    }
    void nothingLeftBehind()
    {
        QFETCH(QJsonObject, fixture);
        QFETCH(QString, path);
        QFETCH(bool, withChecksum);
        QFETCH(qint64, maxSize);
        QFETCH(QString, message);
        QVERIFY(m_site.setFixture(fixture));
        QTemporaryDir folder;
        // A file checked earlier stays as it was.
        const QString target = QDir(folder.path()).filePath(QStringLiteral("UpdateExe.exe"));
        // A file already at the target must survive any failure unchanged: same name, same
        // contents, and the only file in the folder.
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier update");
        earlier.close();

        UpdateDownload download;
        if (maxSize > 0)
            download.MaxSize = maxSize;
        // Without a checksum, an empty array is passed, and the download must refuse before
        // keeping anything.
        const QByteArray sha = withChecksum ? publishedSha(m_site) : QByteArray();
        const Outcome r = run(download, QUrl(m_site.baseUrl() + path), sha, target);
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(message), qPrintable(r.message));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("UpdateExe.exe")});
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("earlier update"));
    }

    void cancelLeavesNothing()
    {
        QJsonObject fixture = updateFixture({"newer"});
        // latencyMs makes the double hold its answer back, leaving time to cancel mid-request.
        fixture.insert(QStringLiteral("latencyMs"), 20000);
        QVERIFY(m_site.setFixture(fixture));
        QTemporaryDir folder;
        UpdateDownload download;
        QSignalSpy done(&download, &UpdateDownload::finished);
        const auto requestsOfFile = [this] {
            int n = 0;
            for (const QJsonValue &entry : m_site.log())
                n += entry.toObject().value(QStringLiteral("target")).toString() == QStringLiteral("/UpdateExe.exe");
            return n;
        };
        // Requests from earlier tests are counted first, so only this test's request raises the
        // number.
        const int before = requestsOfFile();
        // The 32 bytes match the length of a SHA-256 digest. They are never compared, because the
        // transfer is cancelled.
        download.Start(QUrl(m_site.baseUrl() + QStringLiteral("/UpdateExe.exe")), QByteArray(32, 'x'),
                       QDir(folder.path()).filePath(QStringLiteral("UpdateExe.exe")));
        // Cancelled while the double holds the answer back.
        QTRY_VERIFY_WITH_TIMEOUT(requestsOfFile() > before, 20000);
        QVERIFY(download.Running());
        download.Cancel();
        // A cancel ends with failure and an empty message, so it is not reported as an error, and
        // the folder stays empty.
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 5000);
        QCOMPARE(done.first().at(0).toBool(), false);
        QCOMPARE(done.first().at(1).toString(), QString());
        QVERIFY(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void certificateIsVerified()
    {
        const QSslCertificate certificate{QByteArray(TestCertificate)};
        const QSslKey key(QByteArray(TestKey), QSsl::Ec);
        // The explicit length 24 keeps the NUL and the bytes after it, which a plain C-string
        // constructor would cut off.
        const QByteArray body("update file \0 with a NUL", 24);
        MiniHttpServer server([body](const MiniHttpServer::Request &) -> std::optional<QByteArray> {
            return MiniHttpServer::answer("200 OK", body, "Content-Type: application/octet-stream\r\n");
        }, certificate, key);
        // The raw 32-byte digest of the body is what a matching download must produce.
        const QByteArray sha = QCryptographicHash::hash(body, QCryptographicHash::Sha256);
        QTemporaryDir folder;
        const QString target = QDir(folder.path()).filePath(QStringLiteral("UpdateExe.exe"));
        const QUrl url(server.url(QStringLiteral("/UpdateExe.exe")));
        {
            UpdateDownload untrusted;
            const Outcome r = run(untrusted, url, sha, target);
            QVERIFY(!r.ok);
            QVERIFY(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        }
        // Once the certificate is trusted the same server delivers: the
        // refusal above was the verification.
        const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = saved;
        trusting.addCaCertificate(certificate);
        // The changed default configuration applies to the download created after it, which is why
        // a new UpdateDownload is made here.
        QSslConfiguration::setDefaultConfiguration(trusting);
        UpdateDownload trusted;
        const Outcome r = run(trusted, url, sha, target);
        // The configuration is restored before any check can return early, so later tests never
        // run with the test certificate trusted.
        QSslConfiguration::setDefaultConfiguration(saved);
        QVERIFY2(r.ok, qPrintable(r.message));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
    }
};

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestUpdateDownload)
#include "tst_updatedownload.moc"
