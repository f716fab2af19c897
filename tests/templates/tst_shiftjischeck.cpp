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
        QTest::newRow("emoji, each once, in order") << "ありがとう😀よろしく🙇😀" << QStringList{"😀", "🙇"};
        // The converter drops the invisible variation selector after the heart.
        QTest::newRow("emoji with variation selector") << "❤️" << QStringList{"❤"};
        QTest::newRow("letters outside Japanese") << "café ß 한국" << QStringList{"é", "ß", "한", "국"};
        QTest::newRow("lone surrogate") << QString(QChar(0xD83D)) + "a" << QStringList{QString(QChar(0xD83D))};
    }
    void charactersOutsideCp932()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, outside);
        QCOMPARE(CharactersOutsideCp932(text), outside);
        const QString message = Cp932ProblemMessage(outside);
        QCOMPARE(message.isEmpty(), outside.isEmpty());
        for (const QString &c : outside)
            QVERIFY(message.contains(c));
    }

    void messageNamesCodePoints()
    {
        const QString m = Cp932ProblemMessage({QStringLiteral("😀"), QStringLiteral("\uFE0F")});
        QVERIFY2(m.contains(QStringLiteral("U+1F600")) && m.contains(QStringLiteral("U+FE0F")), qPrintable(m));
    }
};

QTEST_GUILESS_MAIN(TestShiftJisCheck)
#include "tst_shiftjischeck.moc"
