// A damaged installation without the browser module: the program starts and
// keeps its lists; a login by browser fails and says why, and the browser
// window shows the reason instead of a page.
#include "WindowFixture.h"
#include "site/WebEngine.h"
#include "ui/main/LoginController.h"
#include "ui/windows/FormBrowser.h"

#include <QJsonArray>
#include <QLabel>

class TestBrowserMissing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("TESSALY_WEB_MODULE", "/nonexistent/tessaly_web.so"); }

    void loginAndBrowserWindowSayWhy()
    {
        const QJsonObject account{{QStringLiteral("id"), QStringLiteral("buyer")},
                                  {QStringLiteral("password"), QStringLiteral("pw")},
                                  {QStringLiteral("won"), QJsonArray()}};
        WindowFixture f(QJsonObject{{QStringLiteral("accounts"), QJsonArray{account}}});
        QVERIFY(f.ok());
        QVERIFY(f.open());

        int result = -1;
        QVERIFY(f.window->Logins().Login(QStringLiteral("buyer"), QStringLiteral("pw"),
                                         [&](bool ok) { result = ok ? 1 : 0; }));
        QTRY_VERIFY_WITH_TIMEOUT(result >= 0, 20000);
        QCOMPARE(result, 0);
        const QString reason = WebEngine::ErrorText();
        QVERIFY(reason.contains(QStringLiteral("tessaly_web.so")));
        QVERIFY2(f.messages().contains(reason), qPrintable(f.messages().join(QLatin1Char('\n'))));

        TFormBrowser browser;
        QVERIFY(!browser.page());
        bool shown = false;
        for (const QLabel *label : browser.findChildren<QLabel *>())
            shown = shown || label->text() == reason;
        QVERIFY(shown);
    }
};

QTEST_MAIN(TestBrowserMissing)
#include "tst_browsermissing.moc"
