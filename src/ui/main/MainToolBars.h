#pragma once
// The four bands above the lists: the main tool bar, the navi tool bar, the
// login bar (login ID, password, the login button with its menu of registered
// IDs, the browser login) and the flag buttons; their order and row breaks
// are kept in setting.ini.
#include <QList>
#include <QObject>

class IniFile;
class MainActions;
class QComboBox;
class QLineEdit;
class QMainWindow;
class QToolBar;
class QToolButton;

class MainToolBars : public QObject
{
    Q_OBJECT
public:
    MainToolBars(QMainWindow *window, MainActions &actions);

    QToolBar *ToolBarMain = nullptr;
    QToolBar *ToolBarNavi = nullptr;
    QToolBar *PanelLogin = nullptr;
    QToolBar *ToolBarFlg = nullptr;
    QList<QToolBar *> CoolBarBands;   // in band ID order
    QComboBox *ComboBoxLoginId = nullptr;
    QLineEdit *EditLoginPassword = nullptr;
    QToolButton *ToolButtonLogin = nullptr;
    QToolButton *ToolButtonLoginWeb = nullptr;
    QToolButton *ToolButtonNaviFontSize = nullptr;

    // Band order and breaks from section "Main"; written back at close.
    void ApplyCoolBarLayout();
    void SaveCoolBarLayout(IniFile &ini) const;

signals:
    // The login button, or Enter in the login ID or password box.
    void loginRequested();

private:
    QMainWindow *m_window;
};
