/*
 * Sends one HTTP/1.1 POST over a socket opened only for it, plain or TLS, and reads the answer by
 * hand. Send() creates an object that owns itself. start() arms the time limit and opens the
 * socket, and connected() writes the request bytes once. readAnswer() and the disconnect and error
 * handlers add incoming bytes to m_in and call parse(), which decides when the answer is whole.
 * finish() is the single exit: m_finished makes every later call a no-op, and it stops the timer,
 * aborts the socket, schedules deletion and runs the callback.
 */
#include "site/OneShotPost.h"

#include "site/CookieStore.h"

#include <QNetworkCookie>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

// Names compare without regard to case, and the first match wins, so a repeated header yields only
// its first value; an absent one yields an empty array.
QByteArray OneShotPost::Result::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

void OneShotPost::Send(const Request &request, std::function<void(const Result &)> done)
{
    // The object has no parent and finish() deletes it, so the caller keeps no pointer to it.
    auto *post = new OneShotPost(request, std::move(done));
    post->start();
}

OneShotPost::OneShotPost(const Request &request, std::function<void(const Result &)> done)
    : m_request(request), m_done(std::move(done)), m_limit(new QTimer(this))
{
    m_limit->setSingleShot(true);
    // One timer covers connecting, writing and reading alike; when it fires, finish() aborts the
    // socket.
    connect(m_limit, &QTimer::timeout, this, [this] { finish(QStringLiteral("時間内に応答がありませんでした。")); });
}

QByteArray OneShotPost::RequestBytes(const Request &request)
{
    const QUrl &url = request.url;
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    const bool tls = url.scheme() == QLatin1String("https");
    const int defaultPort = tls ? 443 : 80;
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (url.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(url.port());
    QByteArray out = "POST " + target + " HTTP/1.1\r\n";
    out += "Host: " + host + "\r\n";
    if (!request.userAgent.isEmpty())
        out += "User-Agent: " + request.userAgent + "\r\n";
    out += "Accept: text/html,application/xhtml+xml,*/*;q=0.8\r\n";
    out += "Accept-Language: ja,en;q=0.5\r\n";
    out += "Content-Type: " + request.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n";
    out += "Origin: " + url.scheme().toLatin1() + "://" + host + "\r\n";
    if (request.referer.isValid())
        out += "Referer: " + request.referer.toEncoded(QUrl::RemoveFragment) + "\r\n";
    QByteArray cookies;
    // The shared store's cookies for this URL are joined as name=value pairs with "; "; no Cookie
    // header is written when there are none.
    for (const QNetworkCookie &c : CookieStore::cookiesForUrl(url)) {
        if (!cookies.isEmpty())
            cookies += "; ";
        cookies += c.toRawForm(QNetworkCookie::NameAndValueOnly);
    }
    if (!cookies.isEmpty())
        out += "Cookie: " + cookies + "\r\n";
    // The server closes after answering, and parse(true) relies on that when the answer has
    // neither chunked encoding nor Content-Length.
    out += "Connection: close\r\n\r\n";
    out += request.body;
    return out;
}

void OneShotPost::start()
{
    const QUrl &url = m_request.url;
    m_limit->start(m_request.timeLimitMs);
    const bool tls = url.scheme() == QLatin1String("https");
    if (!tls && url.scheme() != QLatin1String("http")) {
        // Deferred by one event-loop turn, so `done` never runs inside Send() itself.
        QTimer::singleShot(0, this, [this] { finish(QStringLiteral("送信先のアドレスが正しくありません。")); });
        return;
    }
    // For TLS, connected() fires on encrypted, so no request byte goes out before the handshake
    // has finished.
    if (tls) {
        auto *socket = new QSslSocket(this);
        m_socket = socket;
        connect(socket, &QSslSocket::encrypted, this, &OneShotPost::connected);
        socket->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    } else {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QAbstractSocket::connected, this, &OneShotPost::connected);
        m_socket->connectToHost(url.host(), quint16(url.port(80)));
    }
    connect(m_socket, &QAbstractSocket::readyRead, this, &OneShotPost::readAnswer);
    // The last bytes are read and parsed with closed=true, so a body that runs to the end of the
    // connection completes here; an answer that is still partial becomes an error.
    connect(m_socket, &QAbstractSocket::disconnected, this, [this] {
        m_in += m_socket->readAll();
        if (!parse(true))
            finish(QStringLiteral("応答の途中で接続が切れました。"));
    });
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            return;  // disconnected() follows
        m_in += m_socket->readAll();
        if (!parse(true))
            finish(m_socket->errorString());
    });
}

void OneShotPost::connected()
{
    // A connection that completes after a timeout or error writes nothing.
    if (m_finished)
        return;
    // From the first byte on, the server may act on the request; it is
    // written once and never again.
    m_result.sent = true;
    m_socket->write(RequestBytes(m_request));
}

void OneShotPost::readAnswer()
{
    m_in += m_socket->readAll();
    // The buffer may exceed maxBodySize by 64 KiB for the head and chunk framing; with the default
    // 32 MiB the limit is 33,619,968 bytes.
    if (m_in.size() > m_request.maxBodySize + 64 * 1024) {
        finish(QStringLiteral("応答が大きすぎます。"));
        return;
    }
    // An incomplete answer just waits for the next read; the whole buffer is parsed again each
    // time.
    parse(false);
}

bool OneShotPost::parse(bool closed)
{
    if (m_finished)
        return true;
    const int headEnd = m_in.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = m_in.left(headEnd).split('\n');
    // "HTTP/1.1 200 OK" splits into "HTTP/1.1", "200", "OK"; the second field must be a number.
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    bool ok = false;
    const int status = statusLine.value(1).toInt(&ok);
    if (!statusLine.value(0).startsWith("HTTP/") || !ok) {
        finish(QStringLiteral("応答を読めませんでした。"));
        return true;
    }
    // Works on a copy, so `sent` carries over and an incomplete parse leaves m_result untouched.
    Result r = m_result;
    r.status = status;
    r.headers.clear();
    // Lines are split on '\n' and trimmed, which drops the '\r'; a line with no colon, or one that
    // starts with a colon, is skipped.
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0)
            r.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    QByteArray rest = m_in.mid(headEnd + 4);
    // Each chunk is a hex size line (anything after ';' is ignored), its data, then CRLF;
    // "5\r\nhello\r\n0\r\n\r\n" yields "hello". A zero-size chunk ends the body, without waiting
    // for trailers.
    if (r.header("Transfer-Encoding").toLower().contains("chunked")) {
        QByteArray body;
        int pos = 0;
        for (;;) {
            const int lineEnd = rest.indexOf("\r\n", pos);
            if (lineEnd < 0)
                return false;
            bool sizeOk = false;
            const qint64 size = rest.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toLongLong(&sizeOk, 16);
            if (!sizeOk || size < 0) {
                finish(QStringLiteral("応答を読めませんでした。"));
                return true;
            }
            if (size == 0)
                break;
            // Waits until the chunk and its trailing CRLF have both arrived.
            if (rest.size() < lineEnd + 2 + size + 2)
                return false;
            body += rest.mid(lineEnd + 2, size);
            pos = int(lineEnd + 2 + size + 2);
        }
        r.body = body;
    } else if (const QByteArray length = r.header("Content-Length"); !length.isEmpty()) {
        const qint64 n = length.toLongLong(&ok);
        if (!ok || n < 0) {
            finish(QStringLiteral("応答を読めませんでした。"));
            return true;
        }
        // Waits for all n bytes; any bytes beyond them are ignored.
        if (rest.size() < n)
            return false;
        r.body = rest.left(n);
    } else {
        // The body runs to the end of the connection.
        if (!closed)
            return false;
        r.body = rest;
    }
    r.answered = true;
    m_result = r;
    // The answer's cookies (a session renewed or ended) reach the browser too.
    QList<QNetworkCookie> cookies;
    for (const auto &h : r.headers)
        if (h.first.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
            cookies += QNetworkCookie::parseCookies(h.second);
    // The cookies are filed under the request URL in the same store the request's cookies came
    // from.
    if (!cookies.isEmpty())
        CookieStore::setCookiesFromUrl(cookies, m_request.url);
    finish(QString());
    return true;
}

void OneShotPost::finish(const QString &error)
{
    if (m_finished)
        return;
    m_finished = true;
    m_limit->stop();
    // A whole answer keeps an empty error, whatever reason finish() was given.
    if (!m_result.answered)
        m_result.error = error;
    if (m_socket) {
        // Disconnecting first keeps the signals that abort() emits away from this object's
        // handlers.
        m_socket->disconnect(this);
        m_socket->abort();
    }
    // deleteLater() waits for the event loop, so the object still exists while `done` runs, and
    // m_finished blocks any re-entry.
    auto done = std::move(m_done);
    const Result result = m_result;
    deleteLater();
    if (done)
        done(result);
}
