// Without the browser module (a damaged installation) the program still runs:
// every browser step fails at once, with the reason in the program's words,
// and nothing waits for a page that cannot come.
#include "site/LoginBrowser.h"
#include "site/PostingBrowser.h"
#include "site/WebEngine.h"

#include <QSignalSpy>
#include <QtTest>

class TestWebEngineMissing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("TESSALY_WEB_MODULE", "/nonexistent/tessaly_web.so"); }

    void everyStepFailsWithTheReason()
    {
        QVERIFY(!WebEngine::CreatePage(WebPage::Kind::Browsing));
        QVERIFY(!WebEngine::Loaded());
        const QString reason = WebEngine::ErrorText();
        QVERIFY2(reason.contains(QStringLiteral("tessaly_web.so")), qPrintable(reason));

        LoginBrowser login;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!login.NavigateAndWait(QUrl(QStringLiteral("http://127.0.0.1:9/login"))));
        QVERIFY(!login.FillAndSubmitAndWait(QStringLiteral("buyer"), QStringLiteral("secret")));
        QVERIFY(clock.elapsed() < login.WaitLimit());

        PostingBrowser post;
        QSignalSpy failed(&post, &PostingBrowser::failed);
        int loaded = -1;
        post.Load(QUrl(QStringLiteral("http://127.0.0.1:9/navi")), [&](bool ok) { loaded = ok ? 1 : 0; });
        QTRY_COMPARE(loaded, 0);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), reason);

        // The final request: nothing is sent, and the reason is the engine's.
        PostingBrowser::FinalResult sent;
        bool answered = false;
        post.SubmitOnce(QStringLiteral("送信"), [&](const PostingBrowser::FinalResult &r) {
            sent = r;
            answered = true;
        });
        QTRY_VERIFY(answered);
        QCOMPARE(sent.kind, PostingBrowser::FinalResult::NotSent);
        QCOMPARE(sent.reason, reason);
    }
};

QTEST_MAIN(TestWebEngineMissing)
#include "tst_webenginemissing.moc"
