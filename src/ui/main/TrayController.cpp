#include "ui/main/TrayController.h"

#include "core/Constants.h"
#include "storage/MainWindowSettings.h"
#include "ui/main/LoginController.h"
#include "ui/main/Session.h"
#include "ui/windows/FormTaskTrayLoginMessage.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QMainWindow>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

TrayController::TrayController(QMainWindow *window, QMenu *trayMenu, QComboBox *loginIds, LoginController &login,
                               Session &session, const MainWindowSettings &settings)
    : QObject(window), m_window(window), m_menu(trayMenu), m_loginIds(loginIds), m_login(login),
      m_session(session), m_settings(settings), m_icon(new QSystemTrayIcon(this)), m_balloonTimer(new QTimer(this)),
      m_fixedItems(int(trayMenu->actions().size()))
{
    const QIcon trayIcon(QStringLiteral(":/icons/tray.png"));
    m_icon->setIcon(trayIcon.isNull() ? window->windowIcon() : trayIcon);
    m_icon->setToolTip(QString::fromLatin1(Tessaly::ApplicationTitle));
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            Restore();
        } else if (reason == QSystemTrayIcon::Context) {
            m_window->raise();
            m_window->activateWindow();
            m_menu->popup(QCursor::pos());
        }
    });
    m_balloonTimer->setObjectName(QStringLiteral("TimerTaskTrayLoginShow"));
    connect(m_balloonTimer, &QTimer::timeout, this, [this] {
        m_balloonTimer->stop();
        // An empty notice replaces the shown one.
        m_icon->showMessage(QString(), QString(), QSystemTrayIcon::NoIcon, 1);
    });
}

void TrayController::Minimised(int previousState)
{
    StateBeforeMinimise = previousState;
    // Without a tray the window would vanish with no way back.
    if (!m_settings.TaskTray || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Hiding inside the state change confuses some window managers: do it next.
    QTimer::singleShot(0, this, [this] {
        m_window->hide();
        ShowInTray();
    });
}

void TrayController::rebuildMenu()
{
    QList<QAction *> items = m_menu->actions();
    const int extra = int(items.size()) - m_fixedItems;
    for (int i = 0; i < extra; ++i) {
        m_menu->removeAction(items[i]);
        items[i]->deleteLater();
    }
    QAction *first = m_menu->actions().value(0);
    const int count = m_loginIds->count();
    for (int n = 0; n < count; ++n) {
        const QString id = m_loginIds->itemText(n);
        auto *item = new QAction(id + QStringLiteral("(&") + QString::number(n) + QStringLiteral(")"), m_menu);
        item->setData(id);
        item->setEnabled(m_login.CanLogin());
        connect(item, &QAction::triggered, this, [this, id] { TrayLogin(id); });
        m_menu->insertAction(first, item);
    }
    if (count > 0)
        m_menu->insertSeparator(first);
}

void TrayController::ShowInTray()
{
    rebuildMenu();
    m_icon->show();
}

void TrayController::Restore()
{
    m_icon->hide();
    if (StateBeforeMinimise == 2)
        m_window->showMaximized();
    else
        m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

void TrayController::Exit()
{
    m_icon->hide();
    m_window->close();
}

void TrayController::Hide()
{
    m_icon->hide();
}

void TrayController::TrayLogin(const QString &loginId)
{
    m_balloonTimer->stop();
    const QString password = m_session.RegisteredLogins.value(loginId);
    const QIcon normal = m_icon->icon();
    const QIcon busy(QStringLiteral(":/icons/tray-login.png"));
    auto report = [this, loginId, normal](bool ok) {
        const QString text = ok ? QStringLiteral("ログインしました") : QStringLiteral("ログインに失敗しました");
        m_icon->setIcon(normal);
        if (BalloonSupported && m_settings.LoginTaskTrayShowBalloon) {
            m_icon->showMessage(loginId, text, ok ? QSystemTrayIcon::Information : QSystemTrayIcon::Critical,
                                m_settings.LoginTaskTrayShowMessageTime);
            m_balloonTimer->start(m_settings.LoginTaskTrayShowMessageTime);
        } else {
            TFormTaskTrayLoginMessage::ShowResult(loginId, ok, m_settings.LoginTaskTrayShowMessageTime);
        }
        m_login.RefreshLoginState();
    };
    if (!m_login.CanLogin()) {
        // Refused while a job or another login runs; nothing changes.
        m_login.Login(loginId, password);
        return;
    }
    if (!busy.isNull())
        m_icon->setIcon(busy);
    if (!m_login.Login(loginId, password, report))
        report(false);
}
