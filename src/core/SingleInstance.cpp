#include "core/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>

namespace {
const char kRaiseRequest[] = "raise\n";
const int kConnectWaitMs = 1000;
}

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent), m_name(name)
{
}

SingleInstance::~SingleInstance()
{
    Release();
}

QString SingleInstance::DefaultName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty())
        user = QDir::home().dirName();
    // Socket names become file names on Unix: keep them plain.
    user.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    if (user.isEmpty())
        user = QStringLiteral("user");
    return QStringLiteral("Tessaly-") + user;
}

bool SingleInstance::SendRaise()
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kConnectWaitMs))
        return false;
    socket.write(kRaiseRequest);
    socket.flush();
    socket.waitForBytesWritten(kConnectWaitMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kConnectWaitMs);
    return true;
}

bool SingleInstance::TryAcquire()
{
    if (m_server)
        return true;
    if (SendRaise())
        return false;

    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        if (server->serverError() == QAbstractSocket::AddressInUseError) {
            // Nobody answered a moment ago: either a crashed run left its socket
            // file behind, or another start is just coming up. Ask once more
            // before taking the name over.
            if (SendRaise()) {
                delete server;
                return false;
            }
            QLocalServer::removeServer(m_name);
            if (!server->listen(m_name)) {
                delete server;
                return !SendRaise();
            }
        } else {
            // Local sockets unavailable: run without the guard rather than not at all.
            delete server;
            return true;
        }
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    return true;
}

void SingleInstance::Release()
{
    if (!m_server)
        return;
    m_server->close();
    delete m_server;
    m_server = nullptr;
}

void SingleInstance::OnNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine().trimmed();
                if (line == "raise")
                    emit raiseRequested();
            }
        });
        // The request may already be waiting.
        if (socket->bytesAvailable() > 0)
            emit socket->readyRead();
    }
}
