#pragma once
// The window in the tray: minimising hides it there when the settings ask
// for it and the desktop has a tray; the tray menu lists the registered
// logins (a click logs in and shows the result as a balloon or a small
// notice), refreshes now ("今すぐ更新"), restores the window and ends the
// program. The icon shows how many received messages of all registered
// logins are unopened; it also carries the desktop notices where the
// desktop has no notification service.
#include <QIcon>
#include <QObject>
#include <QString>

class LoginController;
class QAction;
class QComboBox;
class QMainWindow;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class Session;
struct MainWindowSettings;

class TrayController : public QObject
{
    Q_OBJECT
public:
    TrayController(QMainWindow *window, QMenu *trayMenu, QComboBox *loginIds, LoginController &login,
                   Session &session, const MainWindowSettings &settings);

    QSystemTrayIcon *Icon() const { return m_icon; }
    // Whether the shell shows balloon notices (the default of the balloon
    // setting); set at show.
    bool BalloonSupported = false;
    // The state the window had before it was minimised: 0 normal, 2 maximised.
    int StateBeforeMinimise = 0;

    // A minimise command came while the window was in `previousState`.
    void Minimised(int previousState);
    // TasktrayIcon: the tray menu is rebuilt and the icon shown.
    void ShowInTray();
    void Restore();
    void Exit();
    void TrayLogin(const QString &loginId);
    void Hide();

    // "今すぐ更新" of the tray menu.
    QAction *RefreshNowItem = nullptr;
    // Counts the unopened received messages of every registered login (and
    // the window's) and shows the number on the icon and in its tip.
    void RecountUnopened();
    void ShowUnopenedCount(int count);
    int UnopenedCount() const { return m_unopened; }
    // A notice as a balloon of the icon (shown for it while the window is
    // not in the tray); noticeClicked() when it is clicked.
    void ShowNotice(const QString &title, const QString &text);

signals:
    void refreshNowRequested();
    void noticeClicked();

private:
    void rebuildMenu();
    QIcon currentIcon() const;

    QMainWindow *m_window;
    QMenu *m_menu;
    QComboBox *m_loginIds;
    LoginController &m_login;
    Session &m_session;
    const MainWindowSettings &m_settings;
    QSystemTrayIcon *m_icon;
    QTimer *m_balloonTimer;   // TimerTaskTrayLoginShow
    QTimer *m_noticeTimer;    // hides the icon shown only for a notice
    QIcon m_baseIcon;
    int m_unopened = 0;
    bool m_iconForNotice = false;
    int m_fixedItems;
};
