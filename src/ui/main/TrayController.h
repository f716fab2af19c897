#pragma once
// The window in the tray: minimising hides it there when the settings ask
// for it and the desktop has a tray; the tray menu lists the registered
// logins (a click logs in and shows the result as a balloon or a small
// notice), restores the window and ends the program.
#include <QObject>
#include <QString>

class LoginController;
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

private:
    void rebuildMenu();

    QMainWindow *m_window;
    QMenu *m_menu;
    QComboBox *m_loginIds;
    LoginController &m_login;
    Session &m_session;
    const MainWindowSettings &m_settings;
    QSystemTrayIcon *m_icon;
    QTimer *m_balloonTimer;   // TimerTaskTrayLoginShow
    int m_fixedItems;
};
