#include "ui/main/SideBarController.h"

#include "storage/EvaluationTemplateTable.h"
#include "storage/IniFile.h"
#include "templates/TreeViewNaviTemplate.h"
#include "ui/main/MainWidgets.h"

#include <QLabel>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <exception>

SideBarController::SideBarController(MainWidgets &widgets, QObject *parent)
    : QObject(parent), m_w(widgets), m_naviTemplates(new TreeViewNaviTemplate(this)),
      m_evaluationTemplates(new QStandardItemModel(this))
{
    QTreeView *view = m_w.TreeViewLeftTemplateTree;
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(view, &QTreeView::clicked, this, &SideBarController::clicked);
    // The navi tree keeps its folders open or closed as the user leaves them.
    connect(view, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (index.model() == m_naviTemplates)
            m_naviTemplates->SetExpanded(index, true);
    });
    connect(view, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (index.model() == m_naviTemplates)
            m_naviTemplates->SetExpanded(index, false);
    });
}

void SideBarController::load(int kind)
{
    QTreeView *view = m_w.TreeViewLeftTemplateTree;
    if (kind == 0) {
        if (DatabaseOpen) {
            try {
                m_naviTemplates->LoadIcons(IniFile());
                m_naviTemplates->Build();
            } catch (const std::exception &) {
                // An unreadable table leaves the tree as it was.
            }
        }
        view->setModel(m_naviTemplates);
        view->setColumnHidden(TreeViewNaviTemplate::IconColumn, true);
        for (const QModelIndex &folder : m_naviTemplates->ExpandedFolders())
            view->expand(folder);
    } else {
        m_evaluationTemplates->clear();
        if (DatabaseOpen) {
            try {
                for (const QString &name : EvaluationTemplateTable().Names())
                    m_evaluationTemplates->appendRow(new QStandardItem(name));
            } catch (const std::exception &) {
                // An unreadable table leaves the list empty.
            }
        }
        view->setModel(m_evaluationTemplates);
    }
    // Folders only in the navi tree; the evaluation list is flat.
    view->setRootIsDecorated(kind == 0);
    view->scrollToTop();
}

void SideBarController::SpeedButtonClick(int kind)
{
    if (kind == LeftTreeKind) {
        m_w.PanelLeftTemplateTree->setVisible(!m_w.PanelLeftTemplateTree->isVisible());
    } else {
        m_w.PanelLeftTemplateTree->setVisible(true);
        LeftTreeKind = kind;
        load(kind);
        static const char *const captions[] = {"　取引ナビ", "　評価", "　印刷"};
        m_w.PanelLeftTreeTop->setText(QString::fromUtf8(captions[std::clamp(kind, 0, 2)]));
    }
    updateButtons();
}

void SideBarController::Reload()
{
    if (LeftTreeKind == 0 || LeftTreeKind == 1)
        load(LeftTreeKind);
}

void SideBarController::clicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    if (index.model() == m_naviTemplates && TreeViewNaviTemplate::IsFolder(index)) {
        // Folders open and close.
        QTreeView *view = m_w.TreeViewLeftTemplateTree;
        view->setExpanded(index, !view->isExpanded(index));
        return;
    }
    emit templateClicked(index.model() == m_naviTemplates ? 0 : 1,
                         index.sibling(index.row(), 0).data(Qt::DisplayRole).toString());
}

void SideBarController::PanelButtonClick()
{
    if (LeftTreeKind >= 0 && LeftTreeKind <= 1)
        SpeedButtonClick(LeftTreeKind);
}

void SideBarController::CloseClick()
{
    m_w.PanelLeftTemplateTree->hide();
    updateButtons();
}

void SideBarController::SetAvailable(bool available)
{
    // The button strip shows while the templates are offered; the tree
    // itself opens from its buttons.
    m_w.PanelLeftButton->setVisible(available);
    if (!available)
        m_w.PanelLeftTemplateTree->hide();
    updateButtons();
}

void SideBarController::updateButtons()
{
    QToolButton *buttons[] = {m_w.SpeedButtonLeftNaviTemplate, m_w.SpeedButtonLeftEvaluationTemplate,
                              m_w.SpeedButtonLeftPrint};
    for (int i = 0; i < 3; ++i)
        buttons[i]->setChecked(i == LeftTreeKind && m_w.PanelLeftTemplateTree->isVisible());
}
