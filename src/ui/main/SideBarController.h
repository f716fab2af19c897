#pragma once
// The template side bar at the left of the lists: two buttons choose the navi
// template tree or the evaluation template list, a second click on the shown
// kind hides it, and it stays hidden while the settings turn the templates'
// promotion line off (PrInsert). The navi tree is the same model the
// template editor shows, so both always agree.
#include <QObject>

class MainWidgets;
class QModelIndex;
class QStandardItemModel;
class TreeViewNaviTemplate;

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
    // PrInsert on: the side bar's buttons show; off: the side bar goes away.
    void SetAvailable(bool available);
    // The templates changed (an editor closed): the shown tree is read again.
    void Reload();

    TreeViewNaviTemplate *NaviTemplates() const { return m_naviTemplates; }

signals:
    // A template (not a folder) was clicked: kind 0 navi, 1 evaluation, and
    // its name (the batch posting starts from here).
    void templateClicked(int kind, const QString &name);

private:
    void load(int kind);
    void clicked(const QModelIndex &index);
    void updateButtons();

    MainWidgets &m_w;
    TreeViewNaviTemplate *m_naviTemplates;
    QStandardItemModel *m_evaluationTemplates;
};
