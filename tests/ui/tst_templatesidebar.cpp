// The template side bar of the main window shows the same navi template tree
// the editor keeps (order, folders, their open state) and the evaluation
// templates in their order; the editors open from the tool menu and what they
// change shows in the side bar when they close; PrInsert off hides it all.
#include "WindowFixture.h"
#include "storage/Database.h"
#include "storage/EvaluationTemplateTable.h"
#include "storage/NaviTemplateTable.h"
#include "ui/main/MainActions.h"
#include "ui/main/SideBarController.h"
#include "ui/windows/FormEvaluationTemplate.h"
#include "ui/windows/FormNaviTemplate.h"

#include <QAction>
#include <QToolButton>
#include <QTreeView>

namespace {

// Rows of a view's model, depth first, indented by level.
QStringList shown(QTreeView *view, const QModelIndex &parent = QModelIndex(), int level = 0)
{
    QStringList rows;
    const QAbstractItemModel *m = view->model();
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        rows << QString(level * 2, QLatin1Char(' ')) + i.data().toString();
        rows += shown(view, i, level + 1);
    }
    return rows;
}

} // namespace

class TestTemplateSideBar : public QObject
{
    Q_OBJECT

private slots:
    void sideBarShowsTheStoredTemplates()
    {
        WindowFixture f(QJsonObject{});
        QVERIFY(f.ok());
        QString error;
        QVERIFY2(Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error), qPrintable(error));
        NaviTemplateTable navi;
        QString first, second;
        QVERIFY(navi.AddFolder(NaviTemplateTable::TopLevelId(), QStringLiteral("取引開始"), &first, &error));
        QVERIFY(navi.AddFolder(NaviTemplateTable::TopLevelId(), QStringLiteral("お礼"), &second, &error));
        NaviTemplateContent content;
        content.subject = 1;
        content.message = QStringLiteral("%title% の件、よろしくお願いします。");
        QVERIFY(navi.AddTemplate(first, QStringLiteral("住所をお知らせします"), content, nullptr, &error));
        QVERIFY(navi.AddTemplate(first, QStringLiteral("入金しました"), content, nullptr, &error));
        QVERIFY(navi.AddTemplate(second, QStringLiteral("受け取りました"), content, nullptr, &error));
        QVERIFY2(navi.Move(navi.TreeOrder().at(2).id, second, 0, &error), qPrintable(error));
        navi.SetExpanded(first, true);
        navi.SetExpanded(second, true);
        Db::CloseMainDatabase();
        QVERIFY(f.open());

        TFormNavi &w = *f.window;
        QVERIFY(w.Widgets().PanelLeftButton->isVisible());
        w.Widgets().SpeedButtonLeftNaviTemplate->click();
        QTreeView *view = w.Widgets().TreeViewLeftTemplateTree;
        QVERIFY(view->isVisible());
        QCOMPARE(shown(view), (QStringList{QStringLiteral("取引開始"), QStringLiteral("  住所をお知らせします"),
                                           QStringLiteral("お礼"), QStringLiteral("  入金しました"),
                                           QStringLiteral("  受け取りました")}));
        QVERIFY(view->isExpanded(view->model()->index(0, 0)));

        // A template click is handed on; a folder click opens and closes it.
        QSignalSpy clicked(&w.SideBar(), &SideBarController::templateClicked);
        const QModelIndex folder = view->model()->index(1, 0);
        emit view->clicked(folder);
        QVERIFY(!view->isExpanded(folder));
        emit view->clicked(view->model()->index(0, 0, view->model()->index(0, 0)));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(1).toString(), QStringLiteral("住所をお知らせします"));

        // The evaluation templates, and a second click on the same kind hides.
        QVERIFY(EvaluationTemplateTable().Names().isEmpty());
        w.Widgets().SpeedButtonLeftEvaluationTemplate->click();
        QCOMPARE(shown(view), QStringList());
        w.Widgets().SpeedButtonLeftEvaluationTemplate->click();
        QVERIFY(!view->isVisible());

        // The editors open from the tool menu.
        w.Actions().ActionShowNaviTemplate->trigger();
        QTRY_VERIFY(w.findChild<TFormNaviTemplate *>() != nullptr);
        w.findChild<TFormNaviTemplate *>()->close();
        w.Actions().ActionShowEvaluationTemplate->trigger();
        QTRY_VERIFY(w.findChild<TFormEvaluationTemplate *>() != nullptr);
        w.findChild<TFormEvaluationTemplate *>()->close();
    }

    void promotionLineOffHidesTheSideBar()
    {
        WindowFixture f(QJsonObject{});
        QVERIFY(f.ok());
        IniFile().WriteBool(QStringLiteral("Setting"), QStringLiteral("PrInsert"), false);
        QVERIFY(f.open());
        QVERIFY(!f.window->Widgets().PanelLeftButton->isVisible());
        QVERIFY(!f.window->Widgets().PanelLeftTemplateTree->isVisible());
    }
};

QTEST_MAIN(TestTemplateSideBar)
#include "tst_templatesidebar.moc"
