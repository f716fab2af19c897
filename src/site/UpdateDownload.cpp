/*
 * Downloads one update file into a QSaveFile and hashes each received chunk with SHA-256. The file
 * is committed only when the transfer ended without error, with status 200, the announced length
 * and the expected hash. Start() sends the request, connects the reply's signals and arms a
 * single-shot stall timer. onReadyRead() feeds the file and the hash, and onFinished() judges the
 * outcome and emits finished(). Once the request is sent, a failure found mid-transfer is stored
 * in m_failure and turned into an abort, so it ends in onFinished(), where discard() drops the
 * temporary file.
 */
#include "site/UpdateDownload.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

namespace {

// The message for a stall, a network error, a status other than 200 or a transfer shorter than
// announced.
QString serverBusyMessage()
{
    return QStringLiteral("アップデート処理に失敗しました。\nサーバが込みあっている可能性があります。");
}

} // namespace

UpdateDownload::UpdateDownload(QObject *parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_stall(new QTimer(this))
{
    // Requests go straight to the server and never through a proxy.
    m_manager->setProxy(QNetworkProxy::NoProxy);
    // Never to a less safe address than the one asked for (https stays https).
    m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    // Start() and every progress report restart the timer, so it fires only after StallTimeoutMs
    // with nothing received. Its abort then leads to onFinished(), which reports the stored
    // message.
    m_stall->setSingleShot(true);
    connect(m_stall, &QTimer::timeout, this, [this] {
        m_failure = serverBusyMessage();
        if (m_reply)
            m_reply->abort();
    });
}

UpdateDownload::~UpdateDownload()
{
    // The reply is disconnected before abort() because abort() can emit finished(), which would
    // otherwise run onFinished() on an object being destroyed. discard() then removes the
    // temporary file.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    discard();
}

// An https address to any host passes. Plain http passes only for the name localhost or a loopback
// IPv4 or IPv6 address. Any other scheme, or an address without a host, is refused.
bool UpdateDownload::IsTrustedAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

// The text is trimmed and must be exactly 64 characters, each a digit or a to f in either case.
// The result is the 32 bytes that fromHex gives; any other text yields an empty array, which
// Start() then refuses.
QByteArray UpdateDownload::ParseSha256(const QString &hex)
{
    const QString text = hex.trimmed();
    if (text.size() != 64)
        return QByteArray();
    for (const QChar c : text) {
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return QByteArray();
    }
    return QByteArray::fromHex(text.toLatin1());
}

// An empty checksum answers false without opening the file. A file that cannot be opened or read
// also answers false.
bool UpdateDownload::AlreadySaved(const QString &path, const QByteArray &sha256)
{
    if (sha256.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return hash.addData(&file) && hash.result() == sha256;
}

void UpdateDownload::Start(const QUrl &url, const QByteArray &sha256, const QString &targetPath)
{
    // A second Start() while a transfer runs is ignored, and no signal follows.
    if (m_reply)
        return;
    m_failure.clear();
    m_cancelled = false;
    m_received = 0;
    m_expected = sha256;
    // Early refusals are emitted from the event loop, not from inside Start(). A caller that
    // connects just after calling Start() still gets finished().
    auto failSoon = [this](const QString &message) {
        QTimer::singleShot(0, this, [this, message] { emit finished(false, message); });
    };
    if (!IsTrustedAddress(url)) {
        failSoon(QStringLiteral("更新ファイルの公開先が安全な接続（https）ではないため、ダウンロードしませんでした。"));
        return;
    }
    // A SHA-256 digest is 32 bytes, so a checksum that is empty or malformed stops the download
    // before any file is made.
    if (m_expected.size() != 32) {
        failSoon(QStringLiteral("更新ファイルのチェックサムが公開されていないため、ダウンロードしませんでした。"));
        return;
    }
    // QSaveFile writes to a temporary file, and the target name changes only at commit().
    m_file = std::make_unique<QSaveFile>(targetPath);
    if (!m_file->open(QIODevice::WriteOnly)) {
        const QString reason = m_file->errorString();
        m_file.reset();
        failSoon(QStringLiteral("更新ファイルを保存できません（%1）。").arg(reason));
        return;
    }
    m_hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateDownload::onFinished);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // Each report restarts the stall timer. A total above MaxSize aborts before the body is
        // stored. An unknown total is -1 and never trips this check, so onReadyRead() counts the
        // bytes itself.
        m_stall->start(StallTimeoutMs);
        if (total > MaxSize) {
            m_failure = QStringLiteral("更新ファイルが大きすぎるため、ダウンロードを中止しました。");
            m_reply->abort();
            return;
        }
        emit progress(received, total);
    });
    m_stall->start(StallTimeoutMs);
}

void UpdateDownload::Cancel()
{
    if (!m_reply)
        return;
    m_cancelled = true;
    m_reply->abort();
}

void UpdateDownload::onReadyRead()
{
    if (!m_reply || !m_file)
        return;
    const QByteArray data = m_reply->readAll();
    m_received += data.size();
    // The count is checked before writing, so a chunk that would pass MaxSize never reaches the
    // file or the hash.
    if (m_received > MaxSize) {
        m_failure = QStringLiteral("更新ファイルが大きすぎるため、ダウンロードを中止しました。");
        m_reply->abort();
        return;
    }
    m_hash->addData(data);
    if (m_file->write(data) != data.size()) {
        m_failure = QStringLiteral("更新ファイルを保存できません（%1）。").arg(m_file->errorString());
        m_reply->abort();
    }
}

void UpdateDownload::onFinished()
{
    m_stall->stop();
    // Bytes still buffered in the reply are taken in before the outcome is judged, unless a cancel
    // or a stored failure has already decided it.
    if (!m_cancelled && m_failure.isEmpty() && m_reply->bytesAvailable() > 0)
        onReadyRead();
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    // deleteLater() keeps the reply alive for the header and attribute reads below.
    reply->deleteLater();
    if (m_cancelled) {
        discard();
        emit finished(false, QString());
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A stored failure (a stall, the size limit, a short write) wins over the generic message that
    // the abort it caused would otherwise give.
    if (!m_failure.isEmpty()) {
        fail(m_failure);
        return;
    }
    // A transfer cut off short of its announced length did not succeed,
    // whatever the connection said.
    bool announced = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
    // For example, a Content-Length of 1000 with 800 bytes received fails even when the reply
    // reports no error. Without that header, only the status and the hash decide.
    if (reply->error() != QNetworkReply::NoError || status != 200 || (announced && length != m_received)) {
        fail(serverBusyMessage());
        return;
    }
    if (m_hash->result() != m_expected) {
        fail(QStringLiteral("ダウンロードした更新ファイルが公開されているチェックサムと一致しないため、削除しました。"));
        return;
    }
    // commit() puts the temporary file in the target's place, so only the pointer is reset and
    // discard() is not needed.
    if (!m_file->commit()) {
        const QString reason = m_file->errorString();
        m_file.reset();
        emit finished(false, QStringLiteral("更新ファイルを保存できません（%1）。").arg(reason));
        return;
    }
    m_file.reset();
    emit finished(true, QString());
}

void UpdateDownload::fail(const QString &message)
{
    discard();
    emit finished(false, message);
}

void UpdateDownload::discard()
{
    // cancelWriting() makes the following commit() drop the temporary file and leave the target
    // untouched. The next Start() creates the file and the hash anew.
    if (m_file) {
        // The temporary file goes; an earlier file of the same name stays.
        m_file->cancelWriting();
        m_file->commit();
        m_file.reset();
    }
    m_hash.reset();
}
