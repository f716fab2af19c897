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
};

QTEST_GUILESS_MAIN(TestCp932)
#include "tst_cp932.moc"
