// The page rules of posting: the rating a feedback confirmation page shows
// (the line after the "評価" label, between its SMALL tags, either case), the
// result markers, and which rows a navi batch posts to (one per seller, the
// one with most messages).
#include "core/NaviBatchPick.h"
#include "site/PostingPages.h"

#include <QtTest>

class TestPostingPages : public QObject
{
    Q_OBJECT
private slots:
    void shownRating_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("rating");
        QTest::newRow("upper case") << QStringLiteral("<tr><td><B>評価</B></td>\n<td><SMALL>非常に良い</SMALL></td></tr>")
                                    << true << QStringLiteral("非常に良い");
        QTest::newRow("as the browser writes it back")
            << QStringLiteral("<tr><td><b>評価</b></td>\r\n<td><small>悪い</small></td></tr>") << true
            << QStringLiteral("悪い");
        QTest::newRow("last closing tag of the line")
            << QStringLiteral("<b>評価</b>\n<small>良い</small> <small>x</small>") << true
            << QStringLiteral("良い</small> <small>x");
        QTest::newRow("first label only") << QStringLiteral("<b>評価</b>\n<small>良い</small>\n<b>評価</b>\n<small>悪い</small>")
                                          << true << QStringLiteral("良い");
        QTest::newRow("label on the last line") << QStringLiteral("x\n<b>評価</b>") << false << QString();
        QTest::newRow("no small tags") << QStringLiteral("<b>評価</b>\n<td>良い</td>") << false << QString();
        QTest::newRow("no label") << QStringLiteral("<small>良い</small>") << false << QString();
    }

    void shownRating()
    {
        QFETCH(QString, html);
        QFETCH(bool, found);
        QFETCH(QString, rating);
        bool got = true;
        QCOMPARE(PostingPages::ShownRating(html, &got), rating);
        QCOMPARE(got, found);
    }

    void batchPicksOneRowPerSeller()
    {
        // Counts 2, 5(1) and 5 of one seller: the first row with total 5.
        const QList<NaviBatchRow> rows = {
            {QStringLiteral("a1"), QString(), QStringLiteral("zeta"), QStringLiteral("2")},
            {QStringLiteral("a2"), QString(), QStringLiteral("zeta"), QStringLiteral("5(1)")},
            {QStringLiteral("a3"), QString(), QStringLiteral("Zeta"), QStringLiteral("5")},
            {QStringLiteral("b1"), QString(), QStringLiteral("alpha"), QString()},
            {QStringLiteral("b2"), QString(), QStringLiteral("alpha"), QStringLiteral("0")},
        };
        const QList<NaviBatchRow> picked = NaviBatchPick::OnePerSeller(rows);
        QCOMPARE(picked.size(), 2);
        QCOMPARE(picked.at(0).aid, QStringLiteral("b1"));  // ascending seller ID
        QCOMPARE(picked.at(1).aid, QStringLiteral("a2"));
    }

    void scriptsCarryValuesAsData()
    {
        // Whatever the text holds, it is one JSON string inside the argument.
        const QString text = QStringLiteral("'); alert(1); //\n\"</script>\\");
        const QString script = PostingBrowser::FillScript(PostingPages::NaviFormRules(2, text));
        QVERIFY(script.contains(QStringLiteral("\"'); alert(1); //\\n\\\"</script>\\\\\"")));
        QVERIFY(PostingBrowser::CollectScript(QStringLiteral("\"投")).contains(QStringLiteral("\"\\\"投\"")));
    }
};

QTEST_MAIN(TestPostingPages)
#include "tst_postingpages.moc"
