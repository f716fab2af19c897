#include "core/Cp932.h"

#include <QtTest>

class TestCp932 : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QStringLiteral("abc 123");
        QTest::newRow("kanji") << QStringLiteral("落札データ");
        QTest::newRow("cp932-only") << QStringLiteral("①～㈱∥－￢");
        QTest::newRow("halfwidth-kana") << QStringLiteral("ｱｲｳ");
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        QVERIFY(Cp932::canEncode(text));
        QCOMPARE(Cp932::toUnicode(Cp932::fromUnicode(text)), text);
    }

    void knownBytes()
    {
        // "～" is 0x8160 in CP932, "①" 0x8740.
        QCOMPARE(Cp932::fromUnicode(QStringLiteral("～①")), QByteArray("\x81\x60\x87\x40"));
    }

    void invalidBytesKeepTheRest()
    {
        const QString s = Cp932::toUnicode(QByteArray("ab\x81\x20" "cd\xff" "ef"));
        QVERIFY(s.startsWith("ab"));
        QVERIFY(s.contains("cd"));
        QVERIFY(s.endsWith("ef"));
    }

    void unencodableBecomesQuestionMark()
    {
        QVERIFY(!Cp932::canEncode(QStringLiteral("😀")));
        QCOMPARE(Cp932::fromUnicode(QStringLiteral("a😀b")), QByteArray("a?b"));
    }

    // The lists' order key made from the per-character table is the whole
    // text converted at once with "a" to "z" upper-cased (trail bytes in that
    // range too), for every character of the basic plane, characters CP932
    // lacks, pairs and stray halves of surrogates, and NUL.
    void sortKeyIsTheConvertedTextWithoutCase()
    {
        auto expected = [](const QString &text) {
            QByteArray bytes = Cp932::fromUnicode(text);
            for (char &b : bytes)
                if (b >= 'a' && b <= 'z')
                    b = char(b - 32);
            return bytes;
        };
        QStringList texts = {QString(), QStringLiteral("abcXYZ 123"), QStringLiteral("ヴィンテージ 腕時計 No.12"),
                             QStringLiteral("ｶﾒﾗ ﾚﾝｽﾞ"), QStringLiteral("①～㈱∥－￢"), QStringLiteral("한글€"),
                             QStringLiteral("a😀b"), QString(QChar(0xD800)) + QStringLiteral("x"),
                             QStringLiteral("x") + QChar(0xDC00), QString(QChar(0)) + QStringLiteral("z")};
        // Every character of the basic plane outside the surrogates, 64 at a time.
        QString run;
        for (char32_t u = 1; u < 0x10000; ++u) {
            if (u >= 0xD800 && u < 0xE000)
                continue;
            run.append(QChar(char16_t(u)));
            if (run.size() == 64) {
                texts.append(run);
                run.clear();
            }
        }
        texts.append(run);
        for (const QString &text : texts)
            QCOMPARE(Cp932::sortKey(text), expected(text));
        // A second time from a table already filled.
        for (const QString &text : texts)
            QCOMPARE(Cp932::sortKey(text), expected(text));
    }
};

QTEST_GUILESS_MAIN(TestCp932)
#include "tst_cp932.moc"
