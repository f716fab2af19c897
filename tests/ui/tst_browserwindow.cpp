// The browser window's two template menus: the templates listed by their
// names (folders left out), and a chosen template put on the clipboard
// expanded for the deal the window shows.
#include <QtTest>

#include "../storage/DealFixture.h"
#include "storage/EvaluationTemplateTable.h"
#include "storage/NaviTemplateTable.h"
#include "site/WebPage.h"
#include "ui/windows/FormBrowser.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

namespace {

QStringList captions(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << a->text();
    return out;
}

QAction *item(const QMenu *menu, const QString &caption)
{
    for (QAction *a : menu->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

} // namespace

class TestBrowserWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<DealFixture::ScratchDatabase> m_db;

private slots:
    void init()
    {
        QVERIFY(DealFixture::OpenFresh(m_db));
        DealFixture::auction(QStringLiteral("x100"), QStringLiteral("buyer"),
                             {{QStringLiteral("Title"), QStringLiteral("万年筆 14K")},
                              {QStringLiteral("DisplayId"), QStringLiteral("nameless")}});
        NaviTemplateTable navi;
        QString id, error, folderId;
        NaviTemplateContent content;
        content.subject = 1;
        content.message = QStringLiteral("「%title%」(%aid%)を落札しました。");
        QVERIFY2(navi.AddTemplate(NaviTemplateTable::TopLevelId(), QStringLiteral("お礼"), content, &id, &error),
                 qPrintable(error));
        QVERIFY(navi.AddFolder(NaviTemplateTable::TopLevelId(), QStringLiteral("フォルダ"), &folderId, &error));
        content.message = QStringLiteral("%name%様 %title%");
        QVERIFY(navi.AddTemplate(folderId, QStringLiteral("宛名"), content, &id, &error));
        EvaluationTemplateTable evaluation;
        QVERIFY(evaluation.Save(QStringLiteral("良い"), 0, QStringLiteral("%title% ありがとうございました"), {},
                                &error) != EvaluationTemplateTable::SaveResult::Refused);
    }
    void cleanup() { m_db.reset(); }

    void templateCopiedExpandedForTheShownDeal()
    {
        TFormBrowser browser;
        browser.ExpansionAuctionId = QStringLiteral("x100");
        browser.TitleText = QStringLiteral("万年筆 14K");
        browser.LoginId = QStringLiteral("buyer");
        browser.FillTemplateMenus();
        QCOMPARE(captions(browser.MenuNaviTemplateCopy), (QStringList{"お礼", "宛名"}));
        QCOMPARE(captions(browser.MenuEvaluationTemplateCopy), QStringList{"良い"});

        item(browser.MenuNaviTemplateCopy, QStringLiteral("お礼"))->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("「万年筆 14K」(x100)を落札しました。"));
        item(browser.MenuEvaluationTemplateCopy, QStringLiteral("良い"))->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("万年筆 14K ありがとうございました"));
    }

    // A link or script that opens a new window opens its page in this one.
    void newWindowOpensInTheSameView()
    {
        QTemporaryDir pages;
        QFile second(pages.filePath(QStringLiteral("second.html")));
        QVERIFY(second.open(QIODevice::WriteOnly));
        second.write("<html><body>second</body></html>");
        second.close();
        QFile first(pages.filePath(QStringLiteral("first.html")));
        QVERIFY(first.open(QIODevice::WriteOnly));
        first.write("<html><body>first</body></html>");
        first.close();

        TFormBrowser browser;
        browser.StartAddress = QUrl::fromLocalFile(first.fileName()).toString();
        browser.show();
        WebPage *page = browser.page();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->Url().fileName() == QStringLiteral("first.html"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!page->Loading(), 20000);
        page->RunScript(QStringLiteral("window.open('second.html', '_blank');"), {});
        QTRY_VERIFY_WITH_TIMEOUT(page->Url().fileName() == QStringLiteral("second.html"), 20000);
    }

    // A placeholder without a value: reported when the setting says so, and
    // the text copied as filled either way.
    void unfilledPlaceholder_data()
    {
        QTest::addColumn<bool>("report");
        QTest::newRow("reported") << true;
        QTest::newRow("quiet") << false;
    }
    void unfilledPlaceholder()
    {
        QFETCH(bool, report);
        TFormBrowser browser;
        browser.ExpansionAuctionId = QStringLiteral("x100");
        browser.LoginId = QStringLiteral("buyer");
        browser.ShowKeywordErrors = report;
        browser.FillTemplateMenus();
        QString boxTitle;
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxTitle = box->windowTitle();
                box->accept();
            }
        });
        closer.start();
        item(browser.MenuNaviTemplateCopy, QStringLiteral("宛名"))->trigger();
        QCOMPARE(boxTitle, report ? QStringLiteral("キーワード変換エラー") : QString());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("%name%様 万年筆 14K"));
    }
};

QTEST_MAIN(TestBrowserWindow)
#include "tst_browserwindow.moc"
