/*
 * Checks the text helpers: extracting and testing digits, thousands separators, half- and
 * full-width conversion, dates given without a year, navi counts, blank trimming and memo copying.
 * Each data-driven slot fetches a row from its _data table and compares one result. Several also
 * check how two helpers fit together: DigitsOnly undoing WithThousandsSeparators, ToHalfWidth
 * undoing ToFullWidth, and the CP932 length of an end time. The date helpers report unusable text
 * by throwing std::invalid_argument.
 */
#include "core/Cp932.h"
#include "core/TextUtils.h"

#include <QtTest>

#include <stdexcept>

class TestTextUtils : public QObject
{
    Q_OBJECT
private slots:
    // Digits of either width are kept as they are and everything else is dropped, so "-12.5" loses
    // its sign and decimal point and becomes "125".
    void digitsOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digits");
        QTest::newRow("half comma and yen") << QStringLiteral("1,234円") << QStringLiteral("1234");
        QTest::newRow("full digits and comma") << QStringLiteral("１，２３４") << QStringLiteral("１２３４");
        QTest::newRow("mixed widths") << QStringLiteral("現在 1，２3,4 円") << QStringLiteral("1２34");
        QTest::newRow("no digits") << QStringLiteral("価格未定") << QString();
        QTest::newRow("signs dropped") << QStringLiteral("-12.5") << QStringLiteral("125");
    }
    void digitsOnly()
    {
        QFETCH(QString, text);
        QFETCH(QString, digits);
        QCOMPARE(DigitsOnly(text), digits);
    }

    // Both accept the empty string. IsAllDigits takes only half-width 0 to 9, and
    // IsDigitsAndCommas also takes half-width commas; neither takes full-width digits, blanks or a
    // minus.
    void digitClasses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allDigits");
        QTest::addColumn<bool>("digitsAndCommas");
        QTest::newRow("empty") << QString() << true << true;
        QTest::newRow("digits") << QStringLiteral("0123456789") << true << true;
        QTest::newRow("with comma") << QStringLiteral("1,234") << false << true;
        QTest::newRow("full width digit") << QStringLiteral("1２") << false << false;
        QTest::newRow("blank") << QStringLiteral("1 234") << false << false;
        QTest::newRow("minus") << QStringLiteral("-1") << false << false;
    }
    void digitClasses()
    {
        QFETCH(QString, text);
        QFETCH(bool, allDigits);
        QFETCH(bool, digitsAndCommas);
        QCOMPARE(IsAllDigits(text), allDigits);
        QCOMPARE(IsDigitsAndCommas(text), digitsAndCommas);
    }

    // Groups of three are counted from the right, and a leading sign is kept outside them: "-1234"
    // gives "-1,234", while "+12" and "-123" have no group to split off.
    void thousands_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0 digits") << QString() << QString();
        QTest::newRow("1 digit") << QStringLiteral("7") << QStringLiteral("7");
        QTest::newRow("2 digits") << QStringLiteral("12") << QStringLiteral("12");
        QTest::newRow("3 digits") << QStringLiteral("123") << QStringLiteral("123");
        QTest::newRow("4 digits") << QStringLiteral("1234") << QStringLiteral("1,234");
        QTest::newRow("5 digits") << QStringLiteral("12345") << QStringLiteral("12,345");
        QTest::newRow("6 digits") << QStringLiteral("123456") << QStringLiteral("123,456");
        QTest::newRow("7 digits") << QStringLiteral("1234567") << QStringLiteral("1,234,567");
        QTest::newRow("minus 3") << QStringLiteral("-123") << QStringLiteral("-123");
        QTest::newRow("minus 4") << QStringLiteral("-1234") << QStringLiteral("-1,234");
        QTest::newRow("minus 6") << QStringLiteral("-123456") << QStringLiteral("-123,456");
        QTest::newRow("plus 7") << QStringLiteral("+1234567") << QStringLiteral("+1,234,567");
        QTest::newRow("plus 2") << QStringLiteral("+12") << QStringLiteral("+12");
    }
    void thousands()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(WithThousandsSeparators(text), expected);
        // Separators are put on bare digits only: taking them off again gives
        // back the digits.
        if (IsAllDigits(text))
            QCOMPARE(DigitsOnly(WithThousandsSeparators(text)), text);
    }

    // Each ASCII character and each half-width kana maps to one full-width character, the blank to
    // the ideographic blank, and a kana followed by a voicing mark fuses with it; the reverse
    // conversion must then give back the same text.
    void widthRoundTrip_data()
    {
        QTest::addColumn<QString>("half");
        QTest::addColumn<QString>("full");
        QTest::newRow("digits") << QStringLiteral("0123456789") << QStringLiteral("０１２３４５６７８９");
        QTest::newRow("comma and blank") << QStringLiteral("1, 2") << QStringLiteral("１，　２");
        QTest::newRow("letters and signs") << QStringLiteral("Ab-~!@z") << QStringLiteral("Ａｂ－～！＠ｚ");
        QTest::newRow("plain kana") << QStringLiteral("ｱｲｳｰｯｬ") << QStringLiteral("アイウーッャ");
        // Here two half-width characters become one, as "ｶﾞ" becomes "ガ", and ToHalfWidth splits
        // them again.
        QTest::newRow("voiced kana") << QStringLiteral("ｶﾞｷﾞｳﾞﾊﾟﾎﾟ") << QStringLiteral("ガギヴパポ");
        QTest::newRow("kana punctuation") << QStringLiteral("｢ﾃｽﾄ｣､｡･") << QStringLiteral("「テスト」、。・");
    }
    void widthRoundTrip()
    {
        QFETCH(QString, half);
        QFETCH(QString, full);
        QCOMPARE(ToFullWidth(half), full);
        QCOMPARE(ToHalfWidth(full), half);
    }

    // These cases work in one direction only: "ﾜﾞ" becomes "ワ゛" but "ヷ" becomes "ﾜﾞ", so the two
    // conversions do not undo each other here.
    void widthOneWay()
    {
        // Marks that follow no kana that takes them stand alone.
        QCOMPARE(ToFullWidth(QStringLiteral("ｱﾞﾟ")), QStringLiteral("ア゛゜"));
        QCOMPARE(ToHalfWidth(QStringLiteral("ア゛")), QStringLiteral("ｱﾞ"));
        // Hiragana, kanji and text already in the target width stay.
        QCOMPARE(ToHalfWidth(QStringLiteral("ひらがな漢字abc")), QStringLiteral("ひらがな漢字abc"));
        QCOMPARE(ToFullWidth(QStringLiteral("ひらがな漢字ＡＢＣ")), QStringLiteral("ひらがな漢字ＡＢＣ"));
        // Voiced kana without a one-character form in CP932 stay two characters.
        QCOMPARE(ToFullWidth(QStringLiteral("ﾜﾞ")), QStringLiteral("ワ゛"));
        QCOMPARE(ToHalfWidth(QStringLiteral("ヷ")), QStringLiteral("ﾜﾞ"));
    }

    // The input is all 95 printable ASCII characters, 0x20 to 0x7E, followed by the 63 half-width
    // kana and marks, 0xFF61 to 0xFF9F. The two marks at the end follow "ﾝ", which takes neither,
    // so they stand alone and the round trip at the end still holds.
    void fullWidthIsCp932()
    {
        // Every mapped character must survive the trip to CP932 (files, pages).
        QString all;
        for (char16_t c = 0x20; c <= 0x7E; ++c)
            all.append(QChar(c));
        for (char16_t c = 0xFF61; c <= 0xFF9F; ++c)
            all.append(QChar(c));
        const QString full = ToFullWidth(all);
        QVERIFY(Cp932::canEncode(full));
        // Any character at or below 0x7E would be ASCII that the conversion left unchanged.
        for (const QChar c : full)
            QVERIFY2(c.unicode() > 0x7E, qPrintable(full));
        QCOMPARE(ToHalfWidth(full), all);
    }

    // true gives only the month and day, false adds the year, and both are zero-padded to two
    // digits; without a date argument, the current date is used.
    void todayText()
    {
        const QDate day(2026, 3, 5);
        QCOMPARE(TodayText(true, day), QStringLiteral("03月05日"));
        QCOMPARE(TodayText(false, day), QStringLiteral("2026年03月05日"));
        QCOMPARE(TodayText(false), TodayText(false, QDate::currentDate()));
    }

    // Site dates carry a month, day and time but no year. These rows expect the date to stay in
    // today's year from 121 days before today to 120 days after it; a date further ahead moves to
    // the previous year, and one further back moves to the next year.
    void yearOfSiteDates_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("navi");
        QTest::addColumn<QString>("endTime");
        // 12月30日 of 2026 would be 354 days after 2026-01-10, so it is read as 2025.
        QTest::newRow("december read in january")
            << QDate(2026, 1, 10) << QStringLiteral("12月30日 23時59分")
            << QStringLiteral("2025/12/30 23:59") << QStringLiteral("2025年12月30日 23時59分");
        QTest::newRow("january read in december")
            << QDate(2026, 12, 28) << QStringLiteral("1月5日 9時5分")
            << QStringLiteral("2027/01/05 09:05") << QStringLiteral("2027年01月05日 09時05分");
        QTest::newRow("may read in june")
            << QDate(2026, 6, 1) << QStringLiteral("5月20日 10時00分")
            << QStringLiteral("2026/05/20 10:00") << QStringLiteral("2026年05月20日 10時00分");
        QTest::newRow("today")
            << QDate(2026, 6, 1) << QStringLiteral("6月1日 0時0分")
            << QStringLiteral("2026/06/01 00:00") << QStringLiteral("2026年06月01日 00時00分");
        // On 2026-01-01, 5月1日 is 31+28+31+30 = 120 days ahead and stays in 2026, while 5月2日, at
        // 121 days, moves to 2025.
        QTest::newRow("120 days ahead")
            << QDate(2026, 1, 1) << QStringLiteral("5月1日 12時30分")
            << QStringLiteral("2026/05/01 12:30") << QStringLiteral("2026年05月01日 12時30分");
        QTest::newRow("121 days ahead")
            << QDate(2026, 1, 1) << QStringLiteral("5月2日 12時30分")
            << QStringLiteral("2025/05/02 12:30") << QStringLiteral("2025年05月02日 12時30分");
        // 9月1日 is 30+31+30+30 = 121 days before 2026-12-31 and stays in 2026; 8月31日, at 122 days,
        // moves to 2027.
        QTest::newRow("121 days back")
            << QDate(2026, 12, 31) << QStringLiteral("9月1日 8時15分")
            << QStringLiteral("2026/09/01 08:15") << QStringLiteral("2026年09月01日 08時15分");
        QTest::newRow("122 days back")
            << QDate(2026, 12, 31) << QStringLiteral("8月31日 8時15分")
            << QStringLiteral("2027/08/31 08:15") << QStringLiteral("2027年08月31日 08時15分");
        // 2025 has no 29 February, so the leap day is taken from 2024, the year before; in the
        // next row it comes from 2028, the year after.
        QTest::newRow("leap day of the previous year")
            << QDate(2025, 1, 10) << QStringLiteral("2月29日 21時00分")
            << QStringLiteral("2024/02/29 21:00") << QStringLiteral("2024年02月29日 21時00分");
        QTest::newRow("leap day of the next year")
            << QDate(2027, 12, 20) << QStringLiteral("2月29日 21時00分")
            << QStringLiteral("2028/02/29 21:00") << QStringLiteral("2028年02月29日 21時00分");
        QTest::newRow("leap day in a leap year")
            << QDate(2028, 3, 1) << QStringLiteral("2月29日 21時00分")
            << QStringLiteral("2028/02/29 21:00") << QStringLiteral("2028年02月29日 21時00分");
        // The rule would move a date 132 days back into the next year, which
        // has no 29 February: it stays in this leap year.
        QTest::newRow("leap day read in july of a leap year")
            << QDate(2028, 7, 10) << QStringLiteral("2月29日 10時00分")
            << QStringLiteral("2028/02/29 10:00") << QStringLiteral("2028年02月29日 10時00分");
        QTest::newRow("leap day read in november of a leap year")
            << QDate(2028, 11, 1) << QStringLiteral("2月29日 10時00分")
            << QStringLiteral("2028/02/29 10:00") << QStringLiteral("2028年02月29日 10時00分");
        QTest::newRow("blanks around and between")
            << QDate(2026, 6, 1) << QStringLiteral(" \t6月1日 \t 7時8分\r\n")
            << QStringLiteral("2026/06/01 07:08") << QStringLiteral("2026年06月01日 07時08分");
        QTest::newRow("blank-padded as the won list shows it")
            << QDate(2026, 12, 13) << QStringLiteral("12月 3日  9時 5分")
            << QStringLiteral("2026/12/03 09:05") << QStringLiteral("2026年12月03日 09時05分");
        QTest::newRow("slash and colon for the marks")
            << QDate(2026, 6, 1) << QStringLiteral("6/1 7:08")
            << QStringLiteral("2026/06/01 07:08") << QStringLiteral("2026年06月01日 07時08分");
    }
    void yearOfSiteDates()
    {
        QFETCH(QDate, today);
        QFETCH(QString, text);
        QFETCH(QString, navi);
        QFETCH(QString, endTime);
        QCOMPARE(NaviDateWithYear(text, today), navi);
        QCOMPARE(EndTimeWithYear(text, today), endTime);
        // 23 bytes in CP932 are 12 digits (four for the year and two each for the rest), one blank
        // and five kanji of two bytes each: 12 + 1 + 10.
        QCOMPARE(Cp932::fromUnicode(endTime).size(), 23);
    }

    // Both helpers must throw for every row: parsing requires half-width digits, a half-width
    // blank before the time, nothing after it, a day of at most two digits, and a real date and
    // time.
    void notADate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("words") << QStringLiteral("終了しました");
        QTest::newRow("no time") << QStringLiteral("12月30日");
        QTest::newRow("month 13") << QStringLiteral("13月1日 10時00分");
        QTest::newRow("30 February") << QStringLiteral("2月30日 10時00分");
        QTest::newRow("hour 24") << QStringLiteral("12月30日 24時00分");
        QTest::newRow("minute 60") << QStringLiteral("12月30日 10時60分");
        QTest::newRow("full-width digits") << QStringLiteral("１２月３０日 １０時００分");
        QTest::newRow("leap day far from a leap year") << QStringLiteral("2月29日 10時00分");
        QTest::newRow("no blank before the time") << QStringLiteral("12月30日10時00分");
        QTest::newRow("three-digit day") << QStringLiteral("12月030日 10時00分");
        QTest::newRow("ideographic blank before the time") << QStringLiteral("12月30日\u300010時00分");
        QTest::newRow("text after the time") << QStringLiteral("12月30日 10時00分 終了");
    }
    void notADate()
    {
        QFETCH(QString, text);
        const QDate today(2026, 6, 1);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, NaviDateWithYear(text, today));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, EndTimeWithYear(text, today));
    }

    // Empty text is accepted for an end time and gives empty text, but not for a navi date, which
    // throws.
    void emptyTimes()
    {
        QCOMPARE(EndTimeWithYear(QString(), QDate(2026, 6, 1)), QString());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, NaviDateWithYear(QString(), QDate(2026, 6, 1)));
    }

    // The text is either "total(new)" or just a total, and the pair comes back as new first and
    // total second; empty text gives 0 and 0.
    void naviCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("newCount");
        QTest::addColumn<int>("total");
        QTest::newRow("empty") << QString() << 0 << 0;
        QTest::newRow("zero") << QStringLiteral("0") << 0 << 0;
        QTest::newRow("total only") << QStringLiteral("12") << 0 << 12;
        QTest::newRow("total and new") << QStringLiteral("12(3)") << 3 << 12;
        QTest::newRow("all new") << QStringLiteral("5(5)") << 5 << 5;
        QTest::newRow("two-digit new") << QStringLiteral("120(15)") << 15 << 120;
    }
    void naviCount()
    {
        QFETCH(QString, text);
        QFETCH(int, newCount);
        QFETCH(int, total);
        const std::pair<int, int> r = ParseNaviCount(text);
        QCOMPARE(r.first, newCount);
        QCOMPARE(r.second, total);
    }

    // Only the half-width blank and the ideographic blank are trimmed, at both ends; tabs and line
    // breaks stay, and so do blanks inside the text.
    void trimBlanks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("half blanks") << QStringLiteral("  abc  ") << QStringLiteral("abc");
        QTest::newRow("full blanks") << QStringLiteral("　山田　太郎　") << QStringLiteral("山田　太郎");
        QTest::newRow("mixed blanks") << QStringLiteral(" 　 a b 　") << QStringLiteral("a b");
        QTest::newRow("other white space stays") << QStringLiteral("\tabc\n") << QStringLiteral("\tabc\n");
        QTest::newRow("nothing to trim") << QStringLiteral("abc") << QStringLiteral("abc");
        QTest::newRow("one character") << QStringLiteral("a") << QStringLiteral("a");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blanks only") << QStringLiteral(" 　 ") << QString();
    }
    void trimBlanks()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QCOMPARE(TrimBlanks(text), trimmed);
    }

    // The width and comma changes apply only when the selection is a number. Dropping commas
    // removes full-width commas too, while a trailing "円" makes the text be copied unchanged even
    // with both flags set.
    void memoCopyText_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("toHalf");
        QTest::addColumn<bool>("dropCommas");
        QTest::addColumn<QString>("copied");
        const QString fullNumber = QStringLiteral("１２，３４５");
        QTest::newRow("full, both") << fullNumber << true << true << QStringLiteral("12345");
        QTest::newRow("full, half only") << fullNumber << true << false << QStringLiteral("12,345");
        QTest::newRow("full, drop only") << fullNumber << false << true << QStringLiteral("１２３４５");
        QTest::newRow("full, neither") << fullNumber << false << false << fullNumber;
        QTest::newRow("half, both") << QStringLiteral("12,345") << true << true << QStringLiteral("12345");
        QTest::newRow("not a number") << QStringLiteral("１２，３４５円") << true << true
                                      << QStringLiteral("１２，３４５円");
    }
    void memoCopyText()
    {
        QFETCH(QString, selection);
        QFETCH(bool, toHalf);
        QFETCH(bool, dropCommas);
        QFETCH(QString, copied);
        QCOMPARE(MemoCopyText(selection, toHalf, dropCommas), copied);
    }
};

QTEST_GUILESS_MAIN(TestTextUtils)
#include "tst_textutils.moc"
