#pragma once
// Notices on the desktop: through the freedesktop notification service on
// the session bus (org.freedesktop.Notifications), with one action that
// brings the program to the front and opens what the notice is about. Where
// no such service answers, the notice goes to the Fallback (the tray's
// balloon). The window never waits for the service: the call and its answer
// are asynchronous.
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

#include "core/RefreshRules.h"

class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject *parent = nullptr);

    // Shows a notice; its action opens `target`.
    void Show(const QString &summary, const QString &body, const NoticeTarget &target);

    // Where no notification service runs: shows the notice some other way
    // (set by the window: the tray's balloon). FallbackClicked() reports that
    // it was clicked.
    std::function<void(const QString &summary, const QString &body)> Fallback;
    void FallbackClicked();

    // The service's name on the session bus (tests name one nobody owns).
    QString Service = QStringLiteral("org.freedesktop.Notifications");

signals:
    // The notice's action was chosen.
    void activated(const NoticeTarget &target);
    // A notice went out: through the service (its ID there) or the fallback (0).
    void shown(uint id);

private slots:
    void actionInvoked(uint id, const QString &actionKey);

private:
    void fallBack(const QString &summary, const QString &body, const NoticeTarget &target);

    QHash<uint, NoticeTarget> m_targets;  // the latest notices, by the service's ID
    QList<uint> m_order;                  // their IDs, oldest first
    NoticeTarget m_fallbackTarget;
    bool m_listening = false;
};
