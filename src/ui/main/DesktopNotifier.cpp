#include "ui/main/DesktopNotifier.h"

#include "core/Constants.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
// Notices whose action may still come; older ones are forgotten.
constexpr int kRemembered = 32;

} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent) : QObject(parent)
{
}

void DesktopNotifier::Show(const QString &summary, const QString &body, const NoticeTarget &target)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fallBack(summary, body, target);
        return;
    }
    if (!m_listening) {
        // The action of a notice comes as a signal of the service. (Its close
        // is not followed: some services report it before the action.)
        m_listening = true;
        bus.connect(Service, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(actionInvoked(uint,QString)));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName());
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    call << QString::fromLatin1(Tessaly::ApplicationTitle) << uint(0) << QGuiApplication::desktopFileName() << summary << body
         << QStringList{kDefaultAction, QStringLiteral("開く")} << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, summary, body, target] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            // No service on this desktop (or it refused): the fallback shows it.
            fallBack(summary, body, target);
            return;
        }
        const uint id = reply.value();
        m_order.append(id);
        if (m_order.size() > kRemembered)
            m_targets.remove(m_order.takeFirst());
        m_targets.insert(id, target);
        emit shown(id);
    });
}

void DesktopNotifier::fallBack(const QString &summary, const QString &body, const NoticeTarget &target)
{
    m_fallbackTarget = target;
    if (Fallback)
        Fallback(summary, body);
    emit shown(0);
}

void DesktopNotifier::FallbackClicked()
{
    emit activated(m_fallbackTarget);
}

void DesktopNotifier::actionInvoked(uint id, const QString &actionKey)
{
    Q_UNUSED(actionKey);
    // Other programs' notices come by the same signal.
    const auto it = m_targets.constFind(id);
    if (it == m_targets.cend())
        return;
    const NoticeTarget target = it.value();
    m_targets.erase(it);
    emit activated(target);
}
