#pragma once
// The user's icons on won-auction rows: the icon list every list frame
// shows (from the won-auction icons of the icon registry), the two icon
// menus of the lists, putting an icon on the selected rows, and the icon
// registry dialog.
#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class MainActions;
class QAction;
class QMenu;
class ShellPort;
class TFrameBid;
struct MainWindowSettings;

class RowIconController : public QObject
{
    Q_OBJECT
public:
    RowIconController(ShellPort &shell, MainActions &actions, const MainWindowSettings &settings, QObject *parent);

    std::function<TFrameBid *()> ActiveFrame;
    std::function<QList<TFrameBid *>()> Frames;
    // The OK/Cancel question before an icon changes; the shell's unless replaced.
    std::function<bool(const QString &question)> Ask;
    // Runs the registry dialog; true after its OK (tests answer it themselves).
    std::function<bool(class TFormIconRegist &dialog)> RunRegistry;

    // Reads the won-auction icons of the registry (files that are missing or
    // no pictures are left out), fills both icon menus and gives every frame
    // the icons, its rows showing the icon of their stored path.
    void BuildIconMenus();
    // A new frame gets the icons.
    void GiveIcons(TFrameBid *frame) const;
    // An icon menu item on the selected rows of the active list ("なし(&A)"
    // takes the icon off).
    void ApplyIcon(QAction *item);
    // The icon registry, modal; after its OK the menus and rows follow it.
    void OpenRegistry();

    const QList<QIcon> &icons() const { return m_icons; }
    // Stored path (with the data-folder token) -> index in icons().
    const QHash<QString, int> &indexOfPath() const { return m_indexOfPath; }

private:
    void fillMenu(QMenu *menu, const QList<QAction *> &items);

    ShellPort &m_shell;
    MainActions &m_actions;
    const MainWindowSettings &m_settings;
    QList<QIcon> m_icons;
    QHash<QString, int> m_indexOfPath;
};
