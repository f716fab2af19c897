#pragma once
// Fetches the published update file into the data folder and checks it: over
// a verified TLS connection (a loopback address, the site double, may use
// plain HTTP), against the SHA-256 that "version.txt" publishes. The file
// appears under its name only when it is whole and its checksum matches;
// anything else (a transfer cut off, a wrong or missing checksum, a file too
// large, a cancel) leaves nothing behind. The program never runs the file.
//
// Runs on the thread that starts it (the GUI thread) without blocking it:
// progress and the end are signals.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;
class QTimer;
class QCryptographicHash;

class UpdateDownload : public QObject
{
    Q_OBJECT
public:
    explicit UpdateDownload(QObject *parent = nullptr);
    ~UpdateDownload() override;

    // Whether an address may carry the update: https, or plain http to this
    // machine.
    static bool IsTrustedAddress(const QUrl &url);
    // A SHA-256 as "version.txt" gives it: 64 hexadecimal digits, as bytes;
    // empty when the text is not one.
    static QByteArray ParseSha256(const QString &hex);
    // Whether the file at `path` is already the published one (its SHA-256 is
    // `sha256`, which is not empty). Reads the whole file: not on the GUI thread.
    static bool AlreadySaved(const QString &path, const QByteArray &sha256);

    // Largest file accepted, in bytes, and how long the transfer may stay
    // silent, in milliseconds.
    qint64 MaxSize = 512LL * 1024 * 1024;
    int StallTimeoutMs = 60 * 1000;

    // Starts fetching `url` into `targetPath`. `sha256`: the published
    // checksum (ParseSha256); empty when none was published.
    void Start(const QUrl &url, const QByteArray &sha256, const QString &targetPath);
    // Stops a transfer under way; finished(false, "") follows.
    void Cancel();
    bool Running() const { return m_reply != nullptr; }

signals:
    void progress(qint64 received, qint64 total);   // total -1 when unknown
    // ok: the checked file is at the target path. Otherwise `message` says
    // why nothing was kept (empty after Cancel()).
    void finished(bool ok, const QString &message);

private:
    void onReadyRead();
    void onFinished();
    void fail(const QString &message);
    void discard();

    QNetworkAccessManager *m_manager;
    QNetworkReply *m_reply = nullptr;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<QCryptographicHash> m_hash;
    QTimer *m_stall;
    QByteArray m_expected;
    qint64 m_received = 0;
    QString m_failure;
    bool m_cancelled = false;
};
