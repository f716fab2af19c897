#pragma once
// The template side bar at the left of the lists: two buttons choose the navi
// or the evaluation template tree, a second click on the shown kind hides it,
// and it stays hidden while the settings turn the templates' promotion line
// off (PrInsert).
#include <QObject>

class MainWidgets;

class SideBarController : public QObject
{
    Q_OBJECT
public:
    SideBarController(MainWidgets &widgets, QObject *parent = nullptr);

    // Which tree is shown: 0 navi templates, 1 evaluation templates, -1 none yet.
    int LeftTreeKind = -1;
    bool DatabaseOpen = false;

    void SpeedButtonClick(int kind);
    void PanelButtonClick();
    void CloseClick();
    // PrInsert off: the side bar and its buttons go away.
    void SetAvailable(bool available);

private:
    void updateButtons();

    MainWidgets &m_w;
};
