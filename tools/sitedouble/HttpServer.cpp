/*
 * Parses requests out of each connection's byte buffer, hands each one to the single handler, and
 * writes back the answer, including the deliberately broken deliveries. Bytes from a socket pile
 * up in its Connection entry; serve cuts off each complete request (head up to the blank line,
 * plus Content-Length body bytes), fills an HttpRequest and passes the handler's answer to send. A
 * delayed answer sets the connection's waiting flag, so pipelined requests stay buffered until the
 * timer sends it and calls serve again. send returns false once the connection is closed or handed
 * to sendFaulty, which ends the serve loop.
 */
#include "HttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

#include <memory>

namespace sitedouble {

namespace {

// Codes not listed get the generic phrase "Status"; the numeric code still goes out unchanged.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// '+' must become a blank before percent-decoding, so an encoded plus survives: "a+b%2B" gives "a
// b+".
QByteArray decodeComponent(QByteArray part)
{
    part.replace('+', ' ');
    return QByteArray::fromPercentEncoding(part);
}

} // namespace

// Order and duplicate names are kept; splitting at the first '=' lets values hold '=', and a bare
// name gets an empty value: "x&y=1=2" gives (x,"") and (y,"1=2").
QList<QPair<QByteArray, QByteArray>> parseFormFields(const QByteArray &data)
{
    QList<QPair<QByteArray, QByteArray>> fields;
    for (const QByteArray &pair : data.split('&')) {
        if (pair.isEmpty())
            continue;
        const int eq = pair.indexOf('=');
        if (eq < 0)
            fields.append({decodeComponent(pair), QByteArray()});
        else
            fields.append({decodeComponent(pair.left(eq)), decodeComponent(pair.mid(eq + 1))});
    }
    return fields;
}

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

// Every Cookie header is searched; names match exactly and case-sensitively, and the first match
// wins; eq > 0 skips parts with an empty name.
QByteArray HttpRequest::cookie(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare("Cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (QByteArray part : h.second.split(';')) {
            part = part.trimmed();
            const int eq = part.indexOf('=');
            if (eq > 0 && part.left(eq) == name)
                return part.mid(eq + 1);
        }
    }
    return QByteArray();
}

QList<QPair<QByteArray, QByteArray>> HttpRequest::queryFields() const
{
    return parseFormFields(query);
}

QByteArray HttpRequest::queryValue(const QByteArray &name) const
{
    // The query is parsed again on each call; a missing field and an empty one both give an empty
    // value.
    for (const auto &f : queryFields()) {
        if (f.first == name)
            return f.second;
    }
    return QByteArray();
}

HttpResponse HttpResponse::redirect(const QByteArray &location)
{
    // The content type stays text/html, and the body carries a link for clients that do not follow
    // Location.
    HttpResponse r;
    r.status = 302;
    r.headers.append({"Location", location});
    r.body = "<html><body><a href=\"" + location + "\">moved</a></body></html>\n";
    return r;
}

HttpResponse HttpResponse::text(int status, const QByteArray &body, const QByteArray &contentType)
{
    HttpResponse r;
    r.status = status;
    r.contentType = contentType;
    r.body = body;
    return r;
}

HttpServer::HttpServer(Handler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler))
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

bool HttpServer::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

quint16 HttpServer::port() const { return m_server.serverPort(); }

QString HttpServer::errorString() const { return m_server.errorString(); }

void HttpServer::onNewConnection()
{
    // A single newConnection signal can stand for several pending sockets, so all of them are
    // taken.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_connections.insert(socket, Connection());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            m_connections[socket].buffer += socket->readAll();
            serve(socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Removing the entry is what lets serve, send and pending timers notice that the
            // socket is gone.
            m_connections.remove(socket);
            socket->deleteLater();
        });
    }
}

void HttpServer::serve(QTcpSocket *socket)
{
    for (;;) {
        auto it = m_connections.find(socket);
        // A waiting connection keeps its further requests buffered; the delay timer calls serve
        // again once it has sent its answer.
        if (it == m_connections.end() || it->waiting)
            return;
        QByteArray &buffer = it->buffer;
        const int headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        // Only CRLF CRLF ends a head; lines split on '\n' are trimmed, which drops the '\r'.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        HttpRequest req;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        req.method = requestLine.value(0);
        req.target = requestLine.value(1);
        const QByteArray version = requestLine.value(2);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0)
                req.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        bool okLength = true;
        const QByteArray lengthText = req.header("Content-Length");
        const qint64 length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&okLength);
        // A non-numeric or negative length is answered with 400, and the buffer is cleared so
        // nothing more from this connection is parsed.
        if (!okLength || length < 0) {
            socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            buffer.clear();
            return;
        }
        // A head ending at 100 with length 20 needs 124 buffered bytes; until then the partial
        // request waits for more data.
        const qint64 total = headEnd + 4 + length;
        if (buffer.size() < total)
            return;
        req.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, total);

        // An absolute target (sent through a proxy) keeps only its path.
        QByteArray target = req.target;
        if (target.startsWith("http://") || target.startsWith("https://")) {
            const int slash = target.indexOf('/', target.indexOf("//") + 2);
            target = slash < 0 ? QByteArray("/") : target.mid(slash);
        }
        const int q = target.indexOf('?');
        req.hasQuery = q >= 0;
        req.path = q < 0 ? target : target.left(q);
        req.query = q < 0 ? QByteArray() : target.mid(q + 1);

        const HttpResponse res = m_handler(req);
        // A hung request is consumed silently and the loop goes on to the next buffered request.
        if (res.noAnswer)
            continue;
        if (res.delayMs > 0) {
            // The answer goes out later; this connection's next requests
            // wait for it, so answers keep their order.
            it->waiting = true;
            // The socket may be deleted with deleteLater before the timer fires, so the timer
            // checks both the guard and the map.
            QPointer<QTcpSocket> alive(socket);
            QTimer::singleShot(res.delayMs, this, [this, alive, req, version, res] {
                if (!alive)
                    return;
                auto later = m_connections.find(alive.data());
                if (later == m_connections.end())
                    return;
                later->waiting = false;
                // Requests that arrived while the answer was held back are served now.
                if (send(alive.data(), req, version, res))
                    serve(alive.data());
            });
            return;
        }
        if (!send(socket, req, version, res))
            return;
    }
}

bool HttpServer::send(QTcpSocket *socket, const HttpRequest &req, const QByteArray &version,
                      const HttpResponse &res)
{
    // Buffered follow-up requests are dropped along with the connection.
    if (res.closeWithoutAnswer) {
        auto it = m_connections.find(socket);
        if (it != m_connections.end())
            it->buffer.clear();
        socket->disconnectFromHost();
        return false;
    }
    const QByteArray connection = req.header("Connection").toLower();
    // Closing follows an explicit "close", or HTTP/1.0 without "keep-alive".
    const bool close = connection == "close" || (version == "HTTP/1.0" && connection != "keep-alive");
    QByteArray out = "HTTP/1.1 " + QByteArray::number(res.status) + ' ' + reasonPhrase(res.status) + "\r\n";
    out += "Content-Type: " + res.contentType + "\r\n";
    if (!res.endless)
        out += "Content-Length: " + QByteArray::number(res.body.size()) + "\r\n";
    for (const auto &h : res.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += close || res.endless ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    // Faulty deliveries take over the connection; false stops serve from reading more requests.
    if (res.stallAfter >= 0 || res.endless || res.dripMs > 0 || res.resetAtCut) {
        sendFaulty(socket, out, res);
        return false;
    }
    if (res.cutAfter >= 0) {
        // The announced Content-Length is the full body size, so the client sees a short body.
        socket->write(out + res.body.left(res.cutAfter));
        socket->disconnectFromHost();
        auto it = m_connections.find(socket);
        if (it != m_connections.end())
            it->buffer.clear();
        return false;
    }
    // HEAD still announces the full Content-Length but gets no body bytes.
    if (req.method != "HEAD")
        out += res.body;
    socket->write(out);
    if (close) {
        socket->disconnectFromHost();
        auto it = m_connections.find(socket);
        if (it != m_connections.end())
            it->buffer.clear();
        return false;
    }
    return true;
}

void HttpServer::sendFaulty(QTcpSocket *socket, const QByteArray &head, const HttpResponse &res)
{
    // The connection serves no further requests.
    auto it = m_connections.find(socket);
    if (it != m_connections.end()) {
        it->buffer.clear();
        // waiting stays set for good, so serve never parses another request on this socket.
        it->waiting = true;
    }
    QPointer<QTcpSocket> alive(socket);
    if (res.stallAfter >= 0) {
        // Nothing closes the socket afterwards; it stays open and silent until the client leaves.
        socket->write(head + res.body.left(res.stallAfter));
        return;
    }
    if (res.resetAtCut) {
        // With cutAfter at -1, qMax sends the headers alone.
        socket->write(head + res.body.left(qMax(res.cutAfter, 0)));
        socket->flush();
        // Once the part is out, the connection is reset (RST), not closed.
        QTimer::singleShot(20, this, [alive] {
            if (!alive)
                return;
            // Linger enabled with a zero timeout makes the close send RST; the 20 ms delay gives
            // the written part time to leave first.
            const linger hard{1, 0};
            ::setsockopt(int(alive->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            alive->abort();
        });
        return;
    }
    if (res.dripMs > 0) {
        socket->write(head);
        // The timer is a child of the socket and dies with it; an empty body becomes one blank so
        // the modulo never divides by zero.
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<int>(0);
        const QByteArray body = res.body.isEmpty() ? QByteArray(1, ' ') : res.body;
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body] {
            socket->write(body.mid(*sent % body.size(), 1));
            if (++*sent >= body.size())
                timer->stop();
        });
        timer->start(res.dripMs);
        return;
    }
    // Endless: the body again and again, a little ahead of what the client
    // has read, until it goes away.
    const QByteArray piece = res.body.isEmpty() ? QByteArray(4096, 'x') : res.body;
    socket->write(head);
    auto topUp = [socket, piece] {
        while (socket->bytesToWrite() < 256 * 1024)
            socket->write(piece);
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    topUp();
}

} // namespace sitedouble
