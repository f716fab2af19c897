#pragma once
// A stand-in for the desktop's notification service
// (org.freedesktop.Notifications) on the session bus the tests run with: it
// records every notice asked for and can press a notice's action, as a
// desktop would when the user clicks it. It answers on a bus connection of its
// own, so the program reaches it through the bus like any other service.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call
    {
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
        uint id = 0;
    };

    FakeNotifications();
    ~FakeNotifications() override;

    // Takes the service's name on the session bus. False when there is no
    // session bus or the name is taken.
    bool Register();
    void Unregister();

    QList<Call> calls;

    // The desktop reports that the user chose the action of notice `id`.
    void InvokeAction(uint id, const QString &key = QStringLiteral("default"));

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    QStringList GetCapabilities();
    void CloseNotification(uint id);

signals:
    void notified();

private:
    QString m_connection;
    uint m_nextId = 1;
    bool m_registered = false;
};
