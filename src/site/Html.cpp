#include "site/Html.h"

#include "core/Cp932.h"
#include "core/EventWait.h"
#include "site/CookieStore.h"
#include "site/JapaneseText.h"

#include <QAtomicInt>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <cstring>
#include <memory>

namespace {

QAtomicInt g_defaultTimeout(60 * 1000);
QAtomicInt g_defaultTimeLimit(180 * 1000);
QAtomicInteger<qint64> g_defaultMaxBody(32 * 1024 * 1024);

// Piece sizes of the two kinds of request; the body is taken in pieces of
// this size, each piece as text up to its first NUL byte.
constexpr qint64 GetChunkSize = 65536;
constexpr qint64 PostChunkSize = 1028;

// The most room taken ahead for an announced body (more grows as it comes).
constexpr qint64 ReserveAtMost = 32 * 1024 * 1024;

const char *const GetAgent = "MyApp";
const char *const PostAgent = "Microsoft Internet Explorer";
const char *const PostContentType = "application/x-www-form-urlencoded";

// The body as page text, taken as it arrives: in pieces of a fixed size
// counted from the body's start, each piece as text up to its first NUL
// byte. The bytes are read straight into the end of the page text; only a
// piece with a NUL in it is cut afterwards.
class BodyText
{
public:
    BodyText(QByteArray &text, qint64 pieceSize) : m_text(text), m_pieceSize(pieceSize) {}

    // Reads the `size` bytes `device` has ready.
    void readFrom(QIODevice &device, qint64 size)
    {
        const qsizetype start = m_text.size();
        if (m_text.capacity() < start + size)
            m_text.reserve(qMax<qsizetype>(start + size, 2 * m_text.capacity()));
        m_text.resize(start + size);
        const qint64 n = qMax<qint64>(0, device.read(m_text.data() + start, size));
        m_text.resize(start + n);
        m_received += n;
        if (!m_cut && !std::memchr(m_text.constData() + start, 0, size_t(n))) {
            m_inPiece = (m_inPiece + n) % m_pieceSize;
            return;
        }
        // A NUL, or the rest of a piece cut by one: piece by piece.
        const QByteArray raw = m_text.mid(start);
        m_text.truncate(start);
        const char *data = raw.constData();
        for (qint64 left = raw.size(); left > 0;) {
            const qint64 take = qMin(left, m_pieceSize - m_inPiece);
            if (!m_cut) {
                const void *nul = std::memchr(data, 0, size_t(take));
                m_text.append(data, nul ? qsizetype(static_cast<const char *>(nul) - data) : qsizetype(take));
                m_cut = nul != nullptr;
            }
            m_inPiece += take;
            if (m_inPiece == m_pieceSize) {
                m_inPiece = 0;
                m_cut = false;
            }
            data += take;
            left -= take;
        }
    }

    // Bytes of the body read so far (before any cut).
    qint64 received() const { return m_received; }

private:
    QByteArray &m_text;
    const qint64 m_pieceSize;
    qint64 m_inPiece = 0;   // bytes of the current piece read so far
    bool m_cut = false;     // the current piece had its NUL
    qint64 m_received = 0;
};

// Why a request that did not get through failed.
FetchOutcome::Kind failureOf(QNetworkReply *reply)
{
    switch (reply->error()) {
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::ProtocolUnknownError:
        return FetchOutcome::BadAddress;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return FetchOutcome::Unreachable;
    default:
        return FetchOutcome::Broken;
    }
}

// True when the request did not get through. An answer with an error status
// (404, 500 ...) did get through: its body is read like any other page.
bool transferFailed(QNetworkReply *reply)
{
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError)
        return false;
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    const bool statusError =
        (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || error == QNetworkReply::ProtocolInvalidOperationError
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    return !(answered && statusError);
}

// One network manager per thread, kept for the thread's life: connections to
// the site stay open between requests (keep-alive, TLS sessions).
QNetworkAccessManager *threadManager()
{
    static QThreadStorage<QNetworkAccessManager *> managers;
    if (!managers.hasLocalData()) {
        // On a thread Qt did not start, a loop object sets up the event
        // dispatcher the network objects need.
        QEventLoop dispatcher;
        auto *manager = new QNetworkAccessManager;
        manager->setProxy(QNetworkProxy::NoProxy);
        manager->setCookieJar(CookieStore::createJar());
        manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        managers.setLocalData(manager);
    }
    return managers.localData();
}

} // namespace

html::html() = default;

html::~html() = default;

void html::Get(const QString &url)
{
    Transfer(false, url);
}

void html::AddFormField(const QString &name, const QString &value)
{
    if (!m_formData.isEmpty())
        m_formData += QStringLiteral("&&");
    m_formData += name + QLatin1Char('=') + value;
}

void html::Post(const QString &url)
{
    Transfer(true, url);
}

void html::ToShiftJis()
{
    m_pageText = JapaneseText::toCp932(m_pageText, ResponseHeader("Content-Type"));
}

const QByteArray &html::PageText() const
{
    return m_pageText;
}

QByteArray html::GetInCp932(const QString &url)
{
    return FetchInCp932(url).Bytes;
}

FetchedPage html::FetchInCp932(const QString &url)
{
    html page;
    page.Get(url);
    page.ToShiftJis();
    return FetchedPage(page.PageText(), page.Outcome());
}

const QString &html::FormData() const
{
    return m_formData;
}

const QList<QPair<QByteArray, QByteArray>> &html::ResponseHeaders() const
{
    return m_responseHeaders;
}

QByteArray html::ResponseHeader(const QByteArray &name) const
{
    for (const auto &field : m_responseHeaders)
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second;
    return QByteArray();
}

void html::SetDefaultTimeout(int milliseconds)
{
    g_defaultTimeout.storeRelaxed(milliseconds);
}

int html::DefaultTimeout()
{
    return g_defaultTimeout.loadRelaxed();
}

void html::SetDefaultTimeLimit(int milliseconds)
{
    g_defaultTimeLimit.storeRelaxed(milliseconds);
}

int html::DefaultTimeLimit()
{
    return g_defaultTimeLimit.loadRelaxed();
}

void html::SetDefaultMaxBodySize(qint64 bytes)
{
    g_defaultMaxBody.storeRelaxed(bytes);
}

qint64 html::DefaultMaxBodySize()
{
    return g_defaultMaxBody.loadRelaxed();
}

void html::ResetConnections()
{
    QNetworkAccessManager *manager = threadManager();
    manager->clearConnectionCache();
    manager->clearAccessCache();
}

void html::SetTimeout(int milliseconds)
{
    m_timeout = milliseconds;
}

void html::Transfer(bool post, const QString &urlText)
{
    m_pageText.clear();
    m_responseHeaders.clear();
    m_outcome = FetchOutcome();

    // A cancelled job or a closing program sends nothing more.
    if (EventWait::StopRequestedFor(QThread::currentThread())) {
        m_outcome.kind = FetchOutcome::Stopped;
        return;
    }

    // Only web addresses: an address taken from a page must not make the
    // program read a local file or talk another protocol.
    QUrl url(urlText.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        m_outcome.kind = FetchOutcome::BadAddress;
        return;
    }
    if (post) {
        // Only the path goes out: no query part, no "?" of an empty one, no
        // user name or password.
        url.setQuery(QString());
        url.setFragment(QString());
        url.setUserInfo(QString());
    }

    QNetworkAccessManager *manager = threadManager();

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(post ? PostAgent : GetAgent));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    std::unique_ptr<QNetworkReply> reply;
    if (post) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(PostContentType));
        reply.reset(manager->post(request, Cp932::fromUnicode(m_formData)));
    } else {
        reply.reset(manager->get(request));
    }

    // The body is read as it arrives, so that the size limit ends a transfer
    // the moment it is passed (the reply's own progress reports come only
    // every so often, by when a fast server has sent far more).
    const qint64 maxBody = m_maxBodySize >= 0 ? m_maxBodySize : DefaultMaxBodySize();
    BodyText body(m_pageText, post ? PostChunkSize : GetChunkSize);
    bool tooLarge = false;
    bool tooSlow = false;
    QNetworkReply *r = reply.get();

    // Give up when nothing at all arrives for the time-out; a cancelled job or
    // the program closing aborts the transfer at once.
    const int timeout = m_timeout >= 0 ? m_timeout : DefaultTimeout();
    EventWait wait(timeout);
    const auto readArrived = [&] {
        const qint64 n = r->bytesAvailable();
        if (n <= 0)
            return;
        wait.restartDeadline();
        if (maxBody >= 0 && body.received() + n > maxBody) {
            tooLarge = true;
            r->abort();
            return;
        }
        body.readFrom(*r, n);
    };
    QObject::connect(r, &QNetworkReply::metaDataChanged, &wait, [&] {
        wait.restartDeadline();
        // A body announced larger than the limit is not read at all; one
        // announced within it gets its room at once.
        bool announced = false;
        const qint64 length = r->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
        if (!announced || length < 0 || !r->attribute(QNetworkRequest::RedirectionTargetAttribute).isNull())
            return;
        if (maxBody >= 0 && length > maxBody) {
            tooLarge = true;
            r->abort();
        } else {
            m_pageText.reserve(qsizetype(qMin(length, ReserveAtMost)));
        }
    });
    QObject::connect(r, &QNetworkReply::readyRead, &wait, readArrived);
    QObject::connect(r, &QNetworkReply::uploadProgress, &wait, [&wait] { wait.restartDeadline(); });
    QObject::connect(r, &QNetworkReply::finished, &wait, &EventWait::finish);
    // However steadily a server drips its answer, the request ends at the
    // time limit.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, r, [r, &tooSlow] {
        tooSlow = true;
        r->abort();
    });
    if (DefaultTimeLimit() >= 0)
        limit.start(DefaultTimeLimit());
    if (!r->isFinished()) {
        const EventWait::Result waited = wait.exec();
        if (waited != EventWait::Result::Finished) {
            r->abort();
            m_pageText.clear();
            m_outcome.kind = waited == EventWait::Result::TimedOut ? FetchOutcome::NoAnswer : FetchOutcome::Stopped;
            m_outcome.seconds = timeout / 1000.0;
            return;
        }
    }
    if (!tooLarge && !tooSlow && r->isFinished() && !transferFailed(r))
        readArrived();

    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    m_outcome.status = status.isValid() ? status.toInt() : 0;
    if (tooSlow || tooLarge || !r->isFinished() || transferFailed(r)) {
        m_pageText.clear();
        if (tooSlow) {
            m_outcome.kind = FetchOutcome::TooSlow;
            m_outcome.seconds = DefaultTimeLimit() / 1000.0;
        } else if (tooLarge) {
            m_outcome.kind = FetchOutcome::TooLarge;
        } else {
            m_outcome.kind = r->isFinished() ? failureOf(r) : FetchOutcome::Broken;
        }
        return;
    }
    // A connection that broke off before the announced length arrived (a
    // reset mid-body ends some transfers without an error) is a failed
    // request, not a shorter page.
    bool announced = false;
    const qint64 length = r->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
    if (announced && body.received() != length) {
        m_pageText.clear();
        m_outcome.kind = FetchOutcome::Broken;
        return;
    }
    m_responseHeaders = r->rawHeaderPairs();
}
