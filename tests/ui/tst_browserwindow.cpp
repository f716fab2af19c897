// The browser window's two template menus: the templates listed by their
// names (folders left out), and a chosen template put on the clipboard
// expanded for the deal the window shows.
#include <QtTest>

#include "../site/MiniHttpServer.h"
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
#include <QStatusBar>
#include <QTimer>

namespace {

// Collects every action's text in the order the menu holds them, so comparing the result with a
// whole list checks the names, their order and that nothing else is listed (a folder name, for
// example).
QStringList captions(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << a->text();
    return out;
}

// Returns the first action whose text equals the caption, or nullptr when there is none. Callers
// call trigger() on the result without checking it, so the caption must be in the menu.
QAction *item(const QMenu *menu, const QString &caption)
{
    for (QAction *a : menu->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

} // namespace

// Each test runs on its own scratch database: init() opens it and fills it, and cleanup() drops
// it.
class TestBrowserWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<DealFixture::ScratchDatabase> m_db;

private slots:
    // Runs before every test function and every data row, so each row starts from one deal and the
    // same three templates.
    void init()
    {
        // Opens the scratch database into m_db. The deal and the template tables below write into
        // it, so this step must come first.
        QVERIFY(DealFixture::OpenFresh(m_db));
        // Deal x100 of login "buyer". Its aid and this title are the values that %aid% and %title%
        // expand to in the tests below.
        DealFixture::auction(QStringLiteral("x100"), QStringLiteral("buyer"),
                             {{QStringLiteral("Title"), QStringLiteral("万年筆 14K")},
                              {QStringLiteral("DisplayId"), QStringLiteral("nameless")}});
        // Builds a top-level template "お礼" and a folder "フォルダ" holding "宛名". The menu test expects
        // both templates listed flat and the folder itself left out.
        NaviTemplateTable navi;
        QString id, error, folderId;
        NaviTemplateContent content;
        content.subject = 1;
        content.message = QStringLiteral("「%title%」(%aid%)を落札しました。");
        // AddTemplate reports failure through its return value and fills error, which QVERIFY2
        // prints.
        QVERIFY2(navi.AddTemplate(NaviTemplateTable::TopLevelId(), QStringLiteral("お礼"), content, &id, &error),
                 qPrintable(error));
        // folderId receives the new folder's id, so the next template is stored inside that folder
        // rather than at the top level.
        QVERIFY(navi.AddFolder(NaviTemplateTable::TopLevelId(), QStringLiteral("フォルダ"), &folderId, &error));
        // The same content is reused: only the message changes, and subject keeps the value set
        // above.
        content.message = QStringLiteral("%name%様 %title%");
        // No value is given for %name%, which unfilledPlaceholder relies on.
        QVERIFY(navi.AddTemplate(folderId, QStringLiteral("宛名"), content, &id, &error));
        EvaluationTemplateTable evaluation;
        // Any result other than Refused is accepted.
        QVERIFY(evaluation.Save(QStringLiteral("良い"), 0, QStringLiteral("%title% ありがとうございました"), {},
                                &error) != EvaluationTemplateTable::SaveResult::Refused);
    }
    // Drops the scratch database so the next init() starts from an empty one.
    void cleanup() { m_db.reset(); }

    void templateCopiedExpandedForTheShownDeal()
    {
        // The window is never shown. FillTemplateMenus reads the templates from the database, and
        // the three fields set before it give the deal that the expansion uses.
        TFormBrowser browser;
        browser.ExpansionAuctionId = QStringLiteral("x100");
        browser.TitleText = QStringLiteral("万年筆 14K");
        browser.LoginId = QStringLiteral("buyer");
        browser.FillTemplateMenus();
        // "宛名" comes from inside the folder yet sits next to "お礼", and "フォルダ" is absent.
        QCOMPARE(captions(browser.MenuNaviTemplateCopy), (QStringList{"お礼", "宛名"}));
        QCOMPARE(captions(browser.MenuEvaluationTemplateCopy), QStringList{"良い"});

        // Triggering expands the template and puts it on the clipboard. "「%title%」(%aid%)を落札しました。"
        // becomes "「万年筆 14K」(x100)を落札しました。".
        item(browser.MenuNaviTemplateCopy, QStringLiteral("お礼"))->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("「万年筆 14K」(x100)を落札しました。"));
        // The evaluation template goes through the same expansion: "%title% ありがとうございました" becomes
        // "万年筆 14K ありがとうございました".
        item(browser.MenuEvaluationTemplateCopy, QStringLiteral("良い"))->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("万年筆 14K ありがとうございました"));
    }

    // A page that serves "/first.html" and "/second.html" on a loopback port.
    static std::unique_ptr<MiniHttpServer> pages()
    {
        // The handler answers every request with a complete HTTP response. The page body is just
        // the requested file's base name.
        return std::make_unique<MiniHttpServer>([](const MiniHttpServer::Request &r) -> std::optional<QByteArray> {
            // For "/first.html" the dot is at 6, so mid(1, 5) gives "first". For "/second.html"
            // the dot is at 7, so mid(1, 6) gives "second".
            const QByteArray name = r.target.mid(1, r.target.indexOf('.') - 1);
            const QByteArray body = "<html><body>" + name + "</body></html>";
            // Content-Length is computed from the body, so the browser knows where the page ends.
            return QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: ")
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        });
    }

    // Opens the window on the first page and waits until it is loaded.
    static bool showFirst(TFormBrowser &browser, const MiniHttpServer &server)
    {
        // The address is set before show(). From there on the test expects page() to exist.
        browser.StartAddress = server.url(QStringLiteral("/first.html"));
        browser.show();
        WebPage *page = browser.page();
        // Returns false if there is no page. Otherwise it waits for both the right URL and the end
        // of loading, so a script run next acts on first.html.
        return page && QTest::qWaitFor([page] { return page->Url().fileName() == QStringLiteral("first.html") && !page->Loading(); }, 20000);
    }

    // A link or script that opens a new window opens its page in this one.
    void newWindowOpensInTheSameView()
    {
        // The server lives until the end of the test, so both pages can be served.
        const auto server = pages();
        TFormBrowser browser;
        QVERIFY(showFirst(browser, *server));
        browser.page()->RunScript(QStringLiteral("window.open('second.html', '_blank');"), {});
        // The same page object moves to second.html, which shows that no second window took the
        // load.
        QTRY_VERIFY_WITH_TIMEOUT(browser.page()->Url().fileName() == QStringLiteral("second.html"), 20000);
    }

    // Addresses other than web pages, asked for by a script or a new
    // window: a mail address goes to the mail program, anything else is
    // refused with a line naming its scheme, and the page stays where it was.
    // Local files and data the engine refuses by itself (the other scheme
    // after them shows they were passed over). The list's own address is
    // checked too.
    void onlyWebPagesLoad_data()
    {
        // script runs on the loaded first page. A non-empty start replaces that page as the
        // window's own address. mail is the URL expected at OpenMail. refused is the scheme
        // expected in the status bar.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("mail");
        QTest::addColumn<QString>("refused");
        // The engine refuses file and data addresses silently. A later navigation to tessaly-test
        // is then refused with a status line, which shows the earlier address was passed over.
        const QString later = QStringLiteral("setTimeout(function() { location.href = 'tessaly-test:later'; }, 50);");
        QTest::newRow("another program's scheme") << "location.href = 'tessaly-test:open';" << "" << "" << "tessaly-test";
        QTest::newRow("another program's scheme in a new window")
            << "window.open('tessaly-test:open', '_blank');" << "" << "" << "tessaly-test";
        QTest::newRow("mail") << "location.href = 'mailto:shop@example.jp?subject=a';" << ""
                              << "mailto:shop@example.jp?subject=a" << "";
        QTest::newRow("mail in a new window") << "window.open('mailto:shop@example.jp', '_blank');" << ""
                                              << "mailto:shop@example.jp" << "";
        QTest::newRow("local file") << "location.href = 'file:///etc/hostname';" + later << "" << "" << "tessaly-test";
        QTest::newRow("local file in a new window")
            << "window.open('file:///etc/hostname', '_blank');" + later << "" << "" << "tessaly-test";
        QTest::newRow("data in a new window")
            << "window.open('data:text/html,<b>x</b>', '_blank');" + later << "" << "" << "tessaly-test";
        QTest::newRow("the list's address is a local file") << "" << "file:///etc/hostname" << "" << "file";
        QTest::newRow("the list's address is a script") << "" << "javascript:alert(1)" << "" << "javascript";
    }
    void onlyWebPagesLoad()
    {
        QFETCH(QString, script);
        QFETCH(QString, start);
        QFETCH(QString, mail);
        QFETCH(QString, refused);
        const auto server = pages();
        TFormBrowser browser;
        QList<QUrl> mailed;
        // Records mail URLs instead of starting a mail program. Returning true reports the
        // hand-over as done.
        browser.OpenMail = [&mailed](const QUrl &url) {
            mailed << url;
            return true;
        };
        // An empty start opens first.html and runs the script there. Otherwise the refused address
        // is the start address itself, and the page must still exist.
        if (start.isEmpty()) {
            QVERIFY(showFirst(browser, *server));
            browser.page()->RunScript(script, {});
        } else {
            browser.StartAddress = start;
            browser.show();
            QVERIFY(browser.page());
        }
        if (mail.isEmpty()) {
            // Waits for any status text, then requires the scheme inside 「…:」. For refused "file"
            // that is "「file:」".
            QTRY_VERIFY_WITH_TIMEOUT(!browser.StatusBar->currentMessage().isEmpty(), 20000);
            QVERIFY2(browser.StatusBar->currentMessage().contains("「" + refused + ":」"),
                     qPrintable(browser.StatusBar->currentMessage()));
            QVERIFY(mailed.isEmpty());
        } else {
            // Exactly one URL is handed over, equal to the expected one, and no refusal line
            // appears.
            QTRY_COMPARE_WITH_TIMEOUT(mailed.size(), 1, 20000);
            QCOMPARE(mailed.first(), QUrl(mail));
            QCOMPARE(browser.StatusBar->currentMessage(), QString());
        }
        // Waits for loading to end before checking where the page is.
        QTRY_VERIFY_WITH_TIMEOUT(!browser.page()->Loading(), 20000);
        if (start.isEmpty())
            QCOMPARE(browser.page()->Url().fileName(), QStringLiteral("first.html"));
        else
            QVERIFY2(browser.page()->Url().scheme() != QUrl(start).scheme(), qPrintable(browser.page()->Url().toString()));
    }

    // A placeholder without a value: reported when the setting says so, and
    // the text copied as filled either way.
    void unfilledPlaceholder_data()
    {
        // Each row sets ShowKeywordErrors.
        QTest::addColumn<bool>("report");
        QTest::newRow("reported") << true;
        QTest::newRow("quiet") << false;
    }
    void unfilledPlaceholder()
    {
        QFETCH(bool, report);
        TFormBrowser browser;
        // TitleText is left unset. The expected clipboard text still holds the title, so %title%
        // is filled from deal x100 as stored.
        browser.ExpansionAuctionId = QStringLiteral("x100");
        browser.LoginId = QStringLiteral("buyer");
        browser.ShowKeywordErrors = report;
        browser.FillTemplateMenus();
        QString boxTitle;
        // A modal box would hold trigger() until it is closed. This timer, still firing while the
        // box runs, records the box's title and accepts it.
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
        // In the quiet row no box appears, so boxTitle stays empty.
        QCOMPARE(boxTitle, report ? QStringLiteral("キーワード変換エラー") : QString());
        // In both rows %name% stays literal in the copied text and the rest is filled.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("%name%様 万年筆 14K"));
    }
};

// Creates the QApplication that the widgets and the clipboard need.
QTEST_MAIN(TestBrowserWindow)
#include "tst_browserwindow.moc"
