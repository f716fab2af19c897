/*
 * Tests CharactersOutsideCp932, which lists the characters of a text that CP932 cannot encode;
 * Cp932ProblemMessage, which names them for the user; and FormText, which turns characters typed
 * by Linux input methods into the CP932 look-alikes the form sends.
 */
#include "core/Cp932.h"
#include "templates/ShiftJisCheck.h"

#include <QtTest>

class TestShiftJisCheck : public QObject
{
    Q_OBJECT

private slots:
    void charactersOutsideCp932_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("outside");
        QTest::newRow("ascii, quotes, line breaks") << "He said \"OK\" & 'fine'\r\n\t~\\" << QStringList();
        QTest::newRow("kana, kanji, full-width, NEC and IBM extensions")
            << "かなカナｶﾅ漢字髙①Ⅹ㈱～￥" << QStringList();
        // A character that repeats is listed once, in the order it first appears.
        QTest::newRow("emoji, each once, in order") << "ありがとう😀よろしく🙇😀" << QStringList{"😀", "🙇"};
        // The converter drops the invisible variation selector after the heart.
        QTest::newRow("emoji with variation selector") << "❤️" << QStringList{"❤"};
        QTest::newRow("letters outside Japanese") << "café ß 한국" << QStringList{"é", "ß", "한", "국"};
        // A high surrogate with no low surrogate after it is reported as itself.
        QTest::newRow("lone surrogate") << QString(QChar(0xD83D)) + "a" << QStringList{QString(QChar(0xD83D))};
    }
    void charactersOutsideCp932()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, outside);
        QCOMPARE(CharactersOutsideCp932(text), outside);
        const QString message = Cp932ProblemMessage(outside);
        // The message is empty exactly when nothing is outside CP932.
        QCOMPARE(message.isEmpty(), outside.isEmpty());
        for (const QString &c : outside)
            QVERIFY(message.contains(c));
    }

    void messageNamesCodePoints()
    {
        const QString m = Cp932ProblemMessage({QStringLiteral("😀"), QStringLiteral("\uFE0F")});
        // Each character is named by its code point as well, so invisible ones such as U+FE0F can
        // be identified.
        QVERIFY2(m.contains(QStringLiteral("U+1F600")) && m.contains(QStringLiteral("U+FE0F")), qPrintable(m));
        QVERIFY(m.contains(QStringLiteral("保存してください")));
        // The second argument replaces the verb of the closing request; the default is saving.
        QVERIFY(Cp932ProblemMessage({QStringLiteral("😀")}, QStringLiteral("送信")).contains(QStringLiteral("送信してください")));
    }

    // What Linux input methods type where Windows' Shift_JIS has another
    // character: mapped as the form sends it, so never refused.
    void inputMethodCharactersHaveAForm_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("wave dash") << QStringLiteral("２\u301C３日") << QStringLiteral("２\uFF5E３日");
        QTest::newRow("minus sign") << QStringLiteral("\u2212") << QStringLiteral("\uFF0D");
        QTest::newRow("double vertical line") << QStringLiteral("\u2016") << QStringLiteral("\u2225");
        QTest::newRow("cent, pound, not") << QStringLiteral("\u00A2\u00A3\u00AC") << QStringLiteral("\uFFE0\uFFE1\uFFE2");
        QTest::newRow("em dash") << QStringLiteral("\u2014") << QStringLiteral("\u2015");
        QTest::newRow("broken bar, yen, overline") << QStringLiteral("\u00A6\u00A5\u203E") << QStringLiteral("\uFFE4\uFFE5\uFFE3");
        QTest::newRow("the look-alikes themselves and plain text stay")
            << QStringLiteral("～－∥￠ab\\~") << QStringLiteral("～－∥￠ab\\~");
    }

    void inputMethodCharactersHaveAForm()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QCOMPARE(FormText(typed), sent);
        // Because FormText maps these characters, the check must find nothing outside CP932 in the
        // typed text, and the mapped text must encode.
        QCOMPARE(CharactersOutsideCp932(typed), QStringList());
        QVERIFY(Cp932::canEncode(sent));
    }
};

QTEST_GUILESS_MAIN(TestShiftJisCheck)
#include "tst_shiftjischeck.moc"
