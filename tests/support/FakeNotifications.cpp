/*
 * Plays the desktop notification service on the session bus. Register opens a private named
 * connection, exports this object's slots at the standard path and claims the service name;
 * Unregister undoes those steps in reverse. Each Notify is recorded in calls under a growing id
 * and announced through notified. InvokeAction sends ActionInvoked from the same connection, as a
 * desktop would on a click.
 */
#include "FakeNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

// The connection name lets Unregister and InvokeAction reach the same bus connection later.
FakeNotifications::FakeNotifications() : m_connection(QStringLiteral("tessaly-fake-notifications"))
{
}

FakeNotifications::~FakeNotifications()
{
    Unregister();
}

bool FakeNotifications::Register()
{
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connection);
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots))
        return false;
    m_registered = bus.registerService(kService);
    return m_registered;
}

void FakeNotifications::Unregister()
{
    // Returns at once unless the service name was claimed, so the destructor may always call it.
    if (!m_registered)
        return;
    QDBusConnection bus(m_connection);
    bus.unregisterService(kService);
    bus.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(m_connection);
    m_registered = false;
}

void FakeNotifications::InvokeAction(uint id, const QString &key)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
    signal << id << key;
    QDBusConnection(m_connection).send(signal);
}

uint FakeNotifications::Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                               const QString &body, const QStringList &actions, const QVariantMap &hints,
                               int expireTimeout)
{
    Q_UNUSED(replacesId);
    Q_UNUSED(appIcon);
    Q_UNUSED(hints);
    Q_UNUSED(expireTimeout);
    // Ids start at 1 and grow with each call; because replacesId is ignored, a replacement also
    // gets a new id.
    Call call{appName, summary, body, actions, m_nextId++};
    calls.append(call);
    emit notified();
    return call.id;
}

QStringList FakeNotifications::GetCapabilities()
{
    return {QStringLiteral("actions"), QStringLiteral("body")};
}

void FakeNotifications::CloseNotification(uint id)
{
    Q_UNUSED(id);
}
