#pragma once
// Keeps Tessaly to one running instance per user. The running process holds
// an exclusive lock on a file (the system drops it when the process ends,
// however it ends) and listens on a local socket; a later start finds the
// lock taken, connects to the socket, asks the running one to come to the
// front and then ends without creating any window or writing anything. Of
// several starts at the same instant exactly one gets the lock.
#include <QObject>
#include <QString>

class QLocalServer;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // name: the socket name; DefaultName() gives "Tessaly-" + the user name.
    explicit SingleInstance(const QString &name = DefaultName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running instance. False when another
    // instance answered; it has then been asked to raise its main window.
    bool TryAcquire();
    // Stops listening (the guard is given up at the end of the run).
    void Release();

    bool IsOwner() const { return m_server != nullptr || m_lockFd >= 0; }
    const QString &Name() const { return m_name; }

    static QString DefaultName();

signals:
    // A later start asked this instance to bring its main window to the front.
    void raiseRequested();

private:
    bool SendRaise();
    // Asks the running instance to come to the front, waiting a moment for
    // one that has the lock but is not listening yet.
    void RaiseRunning();
    bool Listen();
    void OnNewConnection();

    QString m_name;
    QLocalServer *m_server = nullptr;
    int m_lockFd = -1;
};
