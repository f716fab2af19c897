#include "core/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
    if (IsOwner())
        return true;

    // The lock decides who runs: taking it is one step for the system, so of
    // starts at the same instant only one can succeed.
    const QByteArray lockPath = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + m_name + QStringLiteral(".lock"));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // No lock file possible: the socket alone guards.
        if (SendRaise())
            return false;
        return Listen();
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        RaiseRunning();
        return false;
    }
    m_lockFd = fd;
    // A socket left by a run that ended without closing it belongs to nobody.
    QLocalServer::removeServer(m_name);
    if (!Listen()) {
        // Nothing can ask this instance to come to the front; it still runs
        // alone.
        qWarning("Tessaly: the single-instance socket %s cannot listen", qPrintable(m_name));
    }
    return true;
}

bool SingleInstance::Listen()
{
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        delete server;
        return m_lockFd >= 0;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    return true;
}

void SingleInstance::RaiseRunning()
{
    // The running instance may have taken the lock a moment ago and not be
    // listening yet.
    QElapsedTimer waited;
    waited.start();
    while (!SendRaise() && waited.elapsed() < kConnectWaitMs)
        QThread::msleep(20);
}

void SingleInstance::Release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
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
