// Rules of the deal workflow without a database: the value a set flag holds,
// the seller capture from a navi message, the mailto address.
#include <QtTest>

#include "core/MailtoUrl.h"
#include "core/SellerCapture.h"
#include "core/WorkflowFlags.h"

class TestDealRules : public QObject
{
    Q_OBJECT
private slots:
    // One row per flag style: 0 uses the own mark (an empty mark clears the flag), 1 gives "●", 2
    // gives the date as month/day, and any other style gives an empty value.
    void flagSetValue_data()
    {
        QTest::addColumn<int>("bidFlg");
        QTest::addColumn<QString>("ownMark");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own mark") << 0 << QStringLiteral("済") << QStringLiteral("済");
        QTest::newRow("own mark empty clears") << 0 << QString() << QString();
        QTest::newRow("default mark") << 1 << QStringLiteral("済") << QStringLiteral("●");
        QTest::newRow("date, 5 March") << 2 << QStringLiteral("済") << QStringLiteral("03/05");
        QTest::newRow("unknown style") << 3 << QStringLiteral("済") << QString();
    }
    void flagSetValue()
    {
        QFETCH(int, bidFlg);
        QFETCH(QString, ownMark);
        QFETCH(QString, expected);
        // The date is fixed at 2024-03-05, so style 2 always yields "03/05" whatever day the test
        // runs.
        QCOMPARE(WorkflowFlags::FlagSetValue(bidFlg, ownMark, QDate(2024, 3, 5)), expected);
    }

    void flagKinds()
    {
        QCOMPARE(WorkflowFlags::FlagColumns(WorkflowFlags::PaymentFlag), QStringList{QStringLiteral("PaymentFlg")});
        // AllFlags maps to sub-item columns 8 to 12, five columns in all.
        QCOMPARE(WorkflowFlags::FlagSubItems(WorkflowFlags::AllFlags), (QList<int>{8, 9, 10, 11, 12}));
        // 7 has no flag columns and 13 is not a flag kind; both lie outside the known kinds.
        QVERIFY(WorkflowFlags::FlagColumns(7).isEmpty());
        QVERIFY(!WorkflowFlags::IsFlagKind(13));
        // `false` asks for the text that confirms unsetting the payment flag.
        QCOMPARE(WorkflowFlags::FlagConfirmationText(WorkflowFlags::PaymentFlag, false), QStringLiteral("支払いを未にしますか？"));
        QCOMPARE(WorkflowFlags::ContactMethodValue(1), QStringLiteral("ナビ"));
        QCOMPARE(WorkflowFlags::ContactConfirmationText(1), QStringLiteral("連絡方法を「取引ナビ」にしますか？"));
    }

    // Name keywords are tried in list order: the first keyword found anywhere wins, and for that
    // keyword its first line; the value is the rest of the line, trimmed. The mail keyword is
    // always "メール：", given in captureSeller.
    void captureSeller_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("nameKeywords");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mail");
        const QStringList one{QStringLiteral("氏名：")};
        QTest::newRow("first of two lines")
            << QStringLiteral("こんにちは\r\n氏名：山田太郎\r\n氏名：別人\r\nメール：a@example.jp\r\n") << one
            << QStringLiteral("山田太郎") << QStringLiteral("a@example.jp");
        // "お名前：" comes first in the keyword list, so its line wins even though the "氏名：" line
        // comes earlier in the message.
        QTest::newRow("earlier keyword wins over earlier line")
            << QStringLiteral("氏名：候補\r\nお名前：本命\r\n")
            << QStringList{QStringLiteral("お名前："), QStringLiteral("氏名：")} << QStringLiteral("本命") << QString();
        // "お名前：" is absent, so "氏名：" is the first keyword found and the later "名前：" line cannot
        // replace its value.
        QTest::newRow("later keyword does not replace")
            << QStringLiteral("氏名：一番\r\n名前：二番\r\n")
            << QStringList{QStringLiteral("お名前："), QStringLiteral("氏名："), QStringLiteral("名前：")}
            << QStringLiteral("一番") << QString();
        // Half- and full-width spaces are trimmed at both ends, while the full-width space inside
        // the name is kept.
        QTest::newRow("blanks around")
            << QStringLiteral("氏名：　 山田　太郎 　\r\n") << one << QStringLiteral("山田　太郎") << QString();
        // Lines ending in a bare line feed are split as well, and the last line may have no line
        // end at all.
        QTest::newRow("line feeds only, as a text box gives it")
            << QStringLiteral("氏名：山田\nメール：y@example.jp\n住所：東京") << one << QStringLiteral("山田")
            << QStringLiteral("y@example.jp");
        QTest::newRow("nothing found") << QStringLiteral("よろしくお願いします") << one << QString() << QString();
    }
    void captureSeller()
    {
        QFETCH(QString, message);
        QFETCH(QStringList, nameKeywords);
        QFETCH(QString, name);
        QFETCH(QString, mail);
        const CapturedSeller got = CaptureSellerInfo(message, nameKeywords, {QStringLiteral("メール：")});
        QCOMPARE(got.name, name);
        QCOMPARE(got.mail, mail);
    }

    // `enclose` wraps subject and body in double quotes (%22); each line break becomes CR LF
    // (%0D%0A), and a trailing break is dropped, so "line1\nline2\n" ends in "line2%22".
    void mailto_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("enclose");
        QTest::addColumn<QString>("expected");
        QTest::newRow("enclosed, lines joined")
            << QStringLiteral("a@example.jp") << QStringLiteral("Title") << QStringLiteral("line1\nline2\n") << true
            << QStringLiteral("mailto:a@example.jp?subject=%22Title%22&body=%22line1%0D%0Aline2%22");
        QTest::newRow("bare, CR LF kept as one break")
            << QStringLiteral("a@example.jp") << QStringLiteral("T") << QStringLiteral("x\r\ny") << false
            << QStringLiteral("mailto:a@example.jp?subject=T&body=x%0D%0Ay");
        // "?", "=", "&", "#" and "%" are escaped in every part so they cannot start a new field;
        // "@" stays as it is in the address but becomes %40 in the body.
        QTest::newRow("separators cannot end a part")
            << QStringLiteral("a@example.jp?cc=b@example.jp") << QStringLiteral("A&B #1")
            << QStringLiteral("50% off&bcc=c@example.jp") << false
            << QStringLiteral("mailto:a@example.jp%3Fcc%3Db@example.jp?subject=A%26B%20%231"
                              "&body=50%25%20off%26bcc%3Dc%40example.jp");
        // Non-ASCII text is percent-encoded as UTF-8; an empty address leaves "mailto:?" and an
        // empty body still yields "&body=".
        QTest::newRow("Japanese as UTF-8")
            << QString() << QStringLiteral("本") << QString() << false
            << QStringLiteral("mailto:?subject=%E6%9C%AC&body=");
    }
    void mailto()
    {
        QFETCH(QString, address);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(bool, enclose);
        QFETCH(QString, expected);
        const QUrl url = BuildMailtoUrl(address, subject, body, enclose);
        // Validity is checked first so that a failure shows the URL's own error text.
        QVERIFY2(url.isValid(), qPrintable(url.errorString()));
        // The encoded form is compared so that every escape is checked byte for byte.
        QCOMPARE(QString::fromLatin1(url.toEncoded()), expected);
    }
};

QTEST_GUILESS_MAIN(TestDealRules)
#include "tst_dealrules.moc"
