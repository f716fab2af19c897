// The background refresh's rules: the notice of a turn (its count, the
// sellers it names, what its action opens), the order of the logins in a
// turn, and the failures in a row that pause a login until a success.
#include "core/RefreshRules.h"

#include <QtTest>

// Registering RefreshFindings as a metatype is what lets notice_data use it as a column type and
// lets notice fetch it.
Q_DECLARE_METATYPE(RefreshFindings)

namespace {

// The fields follow the aggregate's order: login, aid, a title built from the aid, seller ID,
// seller name, and the count of messages received.
NewMessagesOfDeal Deal(const QString &login, const QString &aid, const QString &seller, const QString &name, int count)
{
    return {login, aid, QStringLiteral("商品") + aid, seller, name, count};
}

} // namespace

class TestRefreshRules : public QObject
{
    Q_OBJECT

private slots:
    void notice_data()
    {
        QTest::addColumn<RefreshFindings>("found");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("targetAid");   // "" with naviTab below, or nothing to open
        QTest::addColumn<bool>("naviTab");

        RefreshFindings nothing;
        QTest::newRow("nothing found, no notice") << nothing << QString() << QString() << QString() << false;

        RefreshFindings one;
        one.deals = {Deal(QStringLiteral("buyer_2"), QStringLiteral("b1"), QStringLiteral("s1"), QStringLiteral("山田商店"), 2)};
        // One deal with a count of 2: the summary counts messages, not deals, and names the seller
        // by its recorded name; the target is that deal's aid under its login buyer_2.
        QTest::newRow("one deal opens its navi") << one << QStringLiteral("新着メッセージ 2件：山田商店") << QString()
                                                 << QStringLiteral("b1") << false;

        // Two logins' deals, one seller twice (named once), a seller without
        // a recorded name (its ID), new auctions below the messages.
        RefreshFindings several;
        // Three deals of one message each give a count of 3. s1 is named once even though it has
        // two deals, and seller_x, which has an empty name, appears as its ID. More than one deal
        // sends the target to the navi tab instead of an aid.
        several.deals = {Deal(QStringLiteral("buyer_1"), QStringLiteral("a1"), QStringLiteral("s1"), QStringLiteral("山田商店"), 1),
                         Deal(QStringLiteral("buyer_2"), QStringLiteral("b1"), QStringLiteral("s1"), QStringLiteral("山田商店"), 1),
                         Deal(QStringLiteral("buyer_2"), QStringLiteral("b2"), QStringLiteral("seller_x"), QString(), 1)};
        // When messages were found, the auction count goes into the body; when none were, it
        // becomes the summary, as in the auctions row.
        several.newAuctions = 2;
        QTest::newRow("several deals open the navi tab")
            << several << QStringLiteral("新着メッセージ 3件：山田商店、seller_x") << QStringLiteral("新規落札 2件")
            << QString() << true;

        RefreshFindings many;
        for (int k = 1; k <= 5; ++k)
            many.deals.append(Deal(QStringLiteral("buyer_1"), QStringLiteral("a%1").arg(k), QStringLiteral("s%1").arg(k),
                                   QStringLiteral("出品者%1").arg(k), 1));
        // Five sellers: the first three are named, and the other 5 - 3 = 2 are only counted.
        QTest::newRow("more than three sellers")
            << many << QStringLiteral("新着メッセージ 5件：出品者1、出品者2、出品者3 ほか2名") << QString() << QString()
            << true;

        RefreshFindings auctions;
        auctions.newAuctions = 2;
        QTest::newRow("new auctions only: the window") << auctions << QStringLiteral("新規落札 2件") << QString()
                                                       << QString() << false;

        // A deal that brought no received message (only what the user
        // wrote) is not news.
        RefreshFindings own = one;
        own.deals.append(Deal(QStringLiteral("buyer_1"), QStringLiteral("a9"), QStringLiteral("s9"), QStringLiteral("佐藤"), 0));
        // The deal with a count of 0 adds nothing to the total of 2 and its seller is not named;
        // the one deal with news still decides the target.
        QTest::newRow("the user's own messages are no news")
            << own << QStringLiteral("新着メッセージ 2件：山田商店") << QString() << QStringLiteral("b1") << false;
    }
    void notice()
    {
        QFETCH(RefreshFindings, found);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        QFETCH(QString, targetAid);
        QFETCH(bool, naviTab);
        const Notice n = RefreshRules::NoticeOf(found);
        QCOMPARE(n.summary, summary);
        QCOMPARE(n.body, body);
        QCOMPARE(n.target.aid, targetAid);
        QCOMPARE(n.target.naviTab, naviTab);
        if (!targetAid.isEmpty())
            QCOMPARE(n.target.loginId, QStringLiteral("buyer_2"));
    }

    // registered gives the order the result keeps, window is the account logged in to the window,
    // paused lists the paused logins, and withPaused keeps those in the turn.
    void turnOrder_data()
    {
        QTest::addColumn<QStringList>("registered");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("paused");
        QTest::addColumn<bool>("withPaused");
        QTest::addColumn<QStringList>("order");
        const QStringList three{QStringLiteral("alpha"), QStringLiteral("Beta"), QStringLiteral("gamma")};
        // "beta" matches "Beta" regardless of case; the registered spelling is returned and moved
        // first, and the rest keep their order.
        QTest::newRow("the window's account first, without case")
            << three << QStringLiteral("beta") << QStringList() << false
            << QStringList{QStringLiteral("Beta"), QStringLiteral("alpha"), QStringLiteral("gamma")};
        QTest::newRow("nobody logged in") << three << QString() << QStringList() << false << three;
        QTest::newRow("an account that is not registered") << three << QStringLiteral("delta") << QStringList() << false
                                                           << three;
        // Paused names are also matched regardless of case, so "ALPHA" drops alpha even though it
        // is the window's account.
        QTest::newRow("paused logins wait")
            << three << QStringLiteral("alpha") << QStringList{QStringLiteral("ALPHA"), QStringLiteral("gamma")} << false
            << QStringList{QStringLiteral("Beta")};
        QTest::newRow("the user's refresh visits them too")
            << three << QStringLiteral("alpha") << QStringList{QStringLiteral("alpha")} << true << three;
    }
    void turnOrder()
    {
        QFETCH(QStringList, registered);
        QFETCH(QString, window);
        QFETCH(QStringList, paused);
        QFETCH(bool, withPaused);
        QFETCH(QStringList, order);
        QCOMPARE(RefreshRules::TurnOrder(registered, window, paused, withPaused), order);
    }

    // Failed returns true only on the call that pauses a login, and Succeeded only on the call
    // that resumes one; logins are matched regardless of case.
    void threeFailuresInARowPauseUntilASuccess()
    {
        RefreshFailures f;
        // These two failures count for one login despite their different spellings. The success
        // below returns false, since nothing was paused, and starts the count again.
        QVERIFY(!f.Failed(QStringLiteral("buyer_1")));
        QVERIFY(!f.Failed(QStringLiteral("BUYER_1")));
        // A success in between starts the count anew.
        QVERIFY(!f.Succeeded(QStringLiteral("buyer_1")));
        QCOMPARE(f.FailuresInARow(QStringLiteral("buyer_1")), 0);
        QVERIFY(!f.Failed(QStringLiteral("buyer_1")));
        QVERIFY(!f.Failed(QStringLiteral("buyer_1")));
        QVERIFY(!f.Paused(QStringLiteral("buyer_1")));
        // The third in a row pauses, and says so once.
        QVERIFY(f.Failed(QStringLiteral("Buyer_1")));
        QVERIFY(f.Paused(QStringLiteral("buyer_1")));
        // A fourth failure keeps the pause but returns false, and PausedLogins keeps the spelling
        // used by the failure that caused the pause.
        QVERIFY(!f.Failed(QStringLiteral("buyer_1")));
        QCOMPARE(f.PausedLogins(), QStringList{QStringLiteral("Buyer_1")});
        // Another login counts on its own.
        QVERIFY(!f.Paused(QStringLiteral("buyer_2")));
        QVERIFY(!f.Failed(QStringLiteral("buyer_2")));
        // A success resumes, once.
        QVERIFY(f.Succeeded(QStringLiteral("BUYER_1")));
        QVERIFY(!f.Paused(QStringLiteral("buyer_1")));
        QVERIFY(!f.Succeeded(QStringLiteral("buyer_1")));
        QVERIFY(f.PausedLogins().isEmpty());
    }
};

QTEST_MAIN(TestRefreshRules)
#include "tst_refreshrules.moc"
