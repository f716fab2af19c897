#include "ui/main/TrayController.h"

#include "core/Constants.h"
#include "storage/Database.h"
#include "storage/NaviMessageTable.h"
#include "storage/MainWindowSettings.h"
#include "ui/main/LoginController.h"
#include "ui/main/Session.h"
#include "ui/windows/FormTaskTrayLoginMessage.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <exception>

TrayController::TrayController(QMainWindow *window, QMenu *trayMenu, QComboBox *loginIds, LoginController &login,
                               Session &session, const MainWindowSettings &settings)
    : QObject(window), m_window(window), m_menu(trayMenu), m_loginIds(loginIds), m_login(login),
      m_session(session), m_settings(settings), m_icon(new QSystemTrayIcon(this)), m_balloonTimer(new QTimer(this)),
      m_noticeTimer(new QTimer(this))
{
    // "今すぐ更新" heads the fixed items; the logins are listed above it.
    QAction *first = trayMenu->actions().value(0);
    RefreshNowItem = new QAction(QStringLiteral("今すぐ更新"), trayMenu);
    RefreshNowItem->setObjectName(QStringLiteral("PopupMenuTrayRefreshNow"));
    trayMenu->insertAction(first, RefreshNowItem);
    trayMenu->insertSeparator(first);
    connect(RefreshNowItem, &QAction::triggered, this, &TrayController::refreshNowRequested);
    m_fixedItems = int(trayMenu->actions().size());

    const QIcon trayIcon(QStringLiteral(":/icons/tray.png"));
    m_baseIcon = trayIcon.isNull() ? window->windowIcon() : trayIcon;
    m_icon->setIcon(m_baseIcon);
    m_icon->setToolTip(QString::fromLatin1(Tessaly::ApplicationTitle));
    connect(m_icon, &QSystemTrayIcon::messageClicked, this, [this] {
        if (m_iconForNotice)
            emit noticeClicked();
    });
    m_noticeTimer->setSingleShot(true);
    connect(m_noticeTimer, &QTimer::timeout, this, [this] {
        // Shown only for the notice: gone with it, unless the window went to the tray meanwhile.
        if (m_iconForNotice && m_window->isVisible())
            m_icon->hide();
        m_iconForNotice = false;
    });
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
    RecountUnopened();
    m_icon->show();
}

void TrayController::RecountUnopened()
{
    if (!Db::IsMainDatabaseOpen())
        return;
    QStringList logins = m_session.RegisteredLogins.keys();
    logins.append(m_session.CurrentLoginId());
    QSet<QString> counted;
    int total = 0;
    try {
        for (const QString &id : logins) {
            if (id.isEmpty() || counted.contains(id.toLower()))
                continue;
            counted.insert(id.toLower());
            total += NaviMessageTable(id).UnopenedTotal();
        }
    } catch (const std::exception &) {
        return;   // the count stays as it was; the lists report the database's trouble
    }
    ShowUnopenedCount(total);
}

void TrayController::ShowUnopenedCount(int count)
{
    m_unopened = std::max(0, count);
    m_icon->setIcon(currentIcon());
    const QString title = QString::fromLatin1(Tessaly::ApplicationTitle);
    m_icon->setToolTip(m_unopened > 0 ? title + QStringLiteral("\n未開封メッセージ：%1件").arg(m_unopened) : title);
}

QIcon TrayController::currentIcon() const
{
    if (m_unopened <= 0)
        return m_baseIcon;
    // The number on a red disc at the lower right of the icon.
    const int side = 64;
    QPixmap pixmap = m_baseIcon.pixmap(side, side);
    if (pixmap.isNull()) {
        pixmap = QPixmap(side, side);
        pixmap.fill(Qt::transparent);
    }
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QString text = m_unopened > 99 ? QStringLiteral("99+") : QString::number(m_unopened);
    const QRectF disc(side * 0.36, side * 0.36, side * 0.64, side * 0.64);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(QColor(0xd0, 0x21, 0x1c));
    p.drawEllipse(disc);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(text.size() > 2 ? 17 : 26);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(disc, Qt::AlignCenter, text);
    p.end();
    return QIcon(pixmap);
}

void TrayController::ShowNotice(const QString &title, const QString &text)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (!m_icon->isVisible()) {
        RecountUnopened();
        m_icon->show();
    }
    m_iconForNotice = true;
    const int shownMs = 10000;
    m_icon->showMessage(title, text, QSystemTrayIcon::Information, shownMs);
    m_noticeTimer->start(shownMs + 1000);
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
    const QIcon busy(QStringLiteral(":/icons/tray-login.png"));
    auto report = [this, loginId](bool ok) {
        const QString text = ok ? QStringLiteral("ログインしました") : QStringLiteral("ログインに失敗しました");
        m_icon->setIcon(currentIcon());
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
