// The notice of a tray login result: its text for both results and that it
// goes away by itself.
#include "ui/windows/FormTaskTrayLoginMessage.h"

#include <QLabel>
#include <QPointer>
#include <QtTest>

// Checks the tray login notice for a success and a failure: the label names the account and the
// result, only the matching image is visible, the window has a fixed size and stays on top, and it
// closes and is deleted by itself, which the QPointer shows by turning null within ten seconds.
class TestTrayLogin : public QObject
{
    Q_OBJECT
private slots:
    void noticeShowsTheResultAndCloses_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("text");
        QTest::newRow("success") << true << QStringLiteral("buyer_1：ログインしました");
        QTest::newRow("failure") << false << QStringLiteral("buyer_1：ログインに失敗しました");
    }
    void noticeShowsTheResultAndCloses()
    {
        QFETCH(bool, success);
        QFETCH(QString, text);
        QPointer<TFormTaskTrayLoginMessage> w = TFormTaskTrayLoginMessage::ShowResult(QStringLiteral("buyer_1"), success, 50);
        QVERIFY(w);
        QCOMPARE(w->LabelLoginMessage->text(), text);
        // isVisibleTo(w) checks visibility relative to the notice itself, so the result holds
        // whether or not the notice is on screen yet.
        QCOMPARE(w->ImageSuccess->isVisibleTo(w), success);
        QCOMPARE(w->ImageFailure->isVisibleTo(w), !success);
        QCOMPARE(w->size(), QSize(341, 33));
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 10000);   // closed and freed
    }
};

QTEST_MAIN(TestTrayLogin)
#include "tst_traylogin.moc"
