#pragma once
// A small HTTP/1.1 server on QTcpServer: enough for a browser engine and the
// program's own transport (persistent connections, Content-Length bodies).
// Many connections are served at once; an answer may be held back for a
// while (a slow site) by a timer, without holding up other connections.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <functional>

namespace sitedouble {

struct HttpRequest
{
    QByteArray method;   // "GET", "POST", ...
    QByteArray target;   // as sent: path plus "?" and query
    QByteArray path;     // percent-encoded as sent, without the query
    QByteArray query;    // after the first "?", empty when none
    bool hasQuery = false;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // First header of that name (case-insensitive), empty when absent.
    QByteArray header(const QByteArray &name) const;
    // Value of a cookie sent with the request, empty when absent.
    QByteArray cookie(const QByteArray &name) const;
    // Query fields, percent-decoded ("+" is a blank); empty pairs are skipped.
    QList<QPair<QByteArray, QByteArray>> queryFields() const;
    QByteArray queryValue(const QByteArray &name) const;
};

struct HttpResponse
{
    int status = 200;
    QByteArray contentType = "text/html";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Never answer: the connection stays open and silent (a hung server).
    bool noAnswer = false;
    // Answer only after this many milliseconds (the connection's further
    // requests wait their turn; other connections do not).
    int delayMs = 0;
    // A transfer cut off: the whole length is announced, only this many bytes
    // of the body are sent, then the connection closes (-1: the whole body).
    int cutAfter = -1;
    // With cutAfter: the connection is reset instead of closed.
    bool resetAtCut = false;
    // The connection closes without a single byte of an answer (the request
    // was read and handled).
    bool closeWithoutAnswer = false;
    // The whole length is announced, only this many bytes of the body are
    // sent (0: the headers alone), then the connection stays open and silent
    // (-1: the whole body).
    int stallAfter = -1;
    // No length is announced and the body never ends: it is sent over and
    // over until the client goes away.
    bool endless = false;
    // The body goes out one byte every this many milliseconds (0: at once).
    int dripMs = 0;

    static HttpResponse redirect(const QByteArray &location);
    static HttpResponse text(int status, const QByteArray &body,
                             const QByteArray &contentType = "text/plain; charset=us-ascii");
};

// Splits form data or a query into fields; "&&" simply gives an empty field,
// which is skipped.
QList<QPair<QByteArray, QByteArray>> parseFormFields(const QByteArray &data);

class HttpServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit HttpServer(Handler handler, QObject *parent = nullptr);
    // Listens on 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port);
    quint16 port() const;
    QString errorString() const;

private:
    struct Connection
    {
        QByteArray buffer;
        bool waiting = false; // an answer is being held back
    };
    void onNewConnection();
    // Answers every complete request in the connection's buffer, in order.
    void serve(QTcpSocket *socket);
    // False when the connection was closed.
    bool send(QTcpSocket *socket, const HttpRequest &req, const QByteArray &version, const HttpResponse &res);
    // The faulty deliveries: the connection is then given over to the fault.
    void sendFaulty(QTcpSocket *socket, const QByteArray &head, const HttpResponse &res);

    QTcpServer m_server;
    Handler m_handler;
    QHash<QTcpSocket *, Connection> m_connections;
};

} // namespace sitedouble
