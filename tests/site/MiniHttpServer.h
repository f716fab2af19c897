#pragma once
// A tiny HTTP server on a loopback port, running on its own thread, for tests
// of the page transport. Each request is answered by a handler that returns
// the raw bytes to send (status line, headers and body, exactly as given), or
// nothing to leave the request hanging. The connection is closed after the
// answer. Optionally the server speaks TLS with a given certificate.
#include <QByteArray>
#include <QEventLoop>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

class MiniHttpServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // as on the request line: path and query
        QHash<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
    };
    using Handler = std::function<std::optional<QByteArray>(const Request &)>;

    explicit MiniHttpServer(Handler handler, QSslCertificate certificate = QSslCertificate(), QSslKey key = QSslKey())
        : m_handler(std::move(handler)), m_certificate(std::move(certificate)), m_key(std::move(key))
    {
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->start();
        m_ready.acquire();
    }

    ~MiniHttpServer()
    {
        m_thread->quit();
        m_thread->wait();
    }

    quint16 port() const { return m_port; }
    QString url(const QString &target) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(m_certificate.isNull() ? QStringLiteral("http") : QStringLiteral("https"))
            .arg(m_port)
            .arg(target);
    }

    QList<Request> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }
    int connections() const
    {
        QMutexLocker lock(&m_mutex);
        return m_connections;
    }

    // A complete answer with the given status line, extra header lines and body.
    static QByteArray answer(const QByteArray &status, const QByteArray &body,
                             const QByteArray &headers = "Content-Type: text/html\r\n")
    {
        return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    class Server : public QTcpServer
    {
    public:
        MiniHttpServer *owner = nullptr;

    protected:
        void incomingConnection(qintptr descriptor) override
        {
            {
                QMutexLocker lock(&owner->m_mutex);
                ++owner->m_connections;
            }
            QTcpSocket *socket = nullptr;
            if (owner->m_certificate.isNull()) {
                socket = new QTcpSocket(this);
                socket->setSocketDescriptor(descriptor);
            } else {
                auto *ssl = new QSslSocket(this);
                ssl->setSocketDescriptor(descriptor);
                ssl->setLocalCertificate(owner->m_certificate);
                ssl->setPrivateKey(owner->m_key);
                ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
                QObject::connect(ssl, &QSslSocket::sslErrors, ssl, [] {});
                ssl->startServerEncryption();
                socket = ssl;
            }
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                owner->serve(socket, *buffer);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    };

    void run()
    {
        Server server;
        server.owner = this;
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        m_ready.release();
        QEventLoop loop;
        loop.exec();
    }

    // Answers once the request in `buffer` is complete.
    void serve(QTcpSocket *socket, QByteArray &buffer)
    {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.clear();
        {
            QMutexLocker lock(&m_mutex);
            m_requests.append(request);
        }
        const std::optional<QByteArray> response = m_handler(request);
        if (!response)
            return; // hang: never answer
        socket->write(*response);
        socket->disconnectFromHost();
    }

    Handler m_handler;
    QSslCertificate m_certificate;
    QSslKey m_key;
    std::unique_ptr<QThread> m_thread;
    QSemaphore m_ready;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QList<Request> m_requests;
    int m_connections = 0;
};
