#include "ui/main/SideBarController.h"

#include "storage/EvaluationTemplateNames.h"
#include "ui/main/MainWidgets.h"

#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <exception>

SideBarController::SideBarController(MainWidgets &widgets, QObject *parent) : QObject(parent), m_w(widgets)
{
    connect(m_w.TreeViewLeftTemplateTree, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem *item, int) {
        // Folders open and close; templates are posted by the batch posting.
        if (item && item->childCount() > 0)
            item->setExpanded(!item->isExpanded());
    });
}

void SideBarController::SpeedButtonClick(int kind)
{
    if (kind == LeftTreeKind) {
        m_w.PanelLeftTemplateTree->setVisible(!m_w.PanelLeftTemplateTree->isVisible());
    } else {
        m_w.PanelLeftTemplateTree->setVisible(true);
        LeftTreeKind = kind;
        m_w.TreeViewLeftTemplateTree->clear();
        if (kind == 1 && DatabaseOpen) {
            try {
                for (const QString &name : EvaluationTemplateNames::ReadAll())
                    new QTreeWidgetItem(m_w.TreeViewLeftTemplateTree, {name});
            } catch (const std::exception &) {
                // An unreadable table leaves the tree empty.
            }
        }
        m_w.TreeViewLeftTemplateTree->scrollToTop();
        static const char *const captions[] = {"　取引ナビ", "　評価", "　印刷"};
        m_w.PanelLeftTreeTop->setText(QString::fromUtf8(captions[std::clamp(kind, 0, 2)]));
    }
    updateButtons();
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
    if (available)
        return;
    m_w.PanelLeftButton->hide();
    m_w.PanelLeftTemplateTree->hide();
}

void SideBarController::updateButtons()
{
    QToolButton *buttons[] = {m_w.SpeedButtonLeftNaviTemplate, m_w.SpeedButtonLeftEvaluationTemplate,
                              m_w.SpeedButtonLeftPrint};
    for (int i = 0; i < 3; ++i)
        buttons[i]->setChecked(i == LeftTreeKind && m_w.PanelLeftTemplateTree->isVisible());
}
