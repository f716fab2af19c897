// Conversion of fetched pages to CP932.
#include "core/Cp932.h"
#include "site/JapaneseText.h"

#include <QtTest>

#include <unicode/ucnv.h>

namespace {

// Text in the given encoding, made with ICU.
QByteArray encoded(const char *encoding, const QString &text)
{
    // On any ICU failure, such as an unknown encoding name, the helper returns an empty array
    // rather than failing the test, which is why convertsEveryEncoding checks for empty input
    // separately.
    UErrorCode err = U_ZERO_ERROR;
    UConverter *cnv = ucnv_open(encoding, &err);
    if (U_FAILURE(err))
        return QByteArray();
    // Allows 8 bytes per UTF-16 unit plus 16; a 10-unit string gets 96 bytes. That leaves room for
    // multi-byte output and for the escape sequences a stateful encoding such as ISO-2022-JP
    // writes.
    QByteArray out(text.size() * 8 + 16, Qt::Uninitialized);
    const int32_t n = ucnv_fromUChars(cnv, out.data(), out.size(),
                                      reinterpret_cast<const UChar *>(text.utf16()), text.size(), &err);
    ucnv_close(cnv);
    if (U_FAILURE(err))
        return QByteArray();
    // n counts only the encoded bytes, not a terminating NUL that ICU may append, so the buffer is
    // cut to exactly the output.
    out.resize(n);
    return out;
}

// Expectations come from the program's own CP932 encoder, so they are in the exact byte form
// toCp932 must produce, CP932-only characters included.
QByteArray sjis(const QString &text)
{
    return Cp932::fromUnicode(text);
}

// A page body long enough to tell the encodings apart by their statistics.
QString japanesePage()
{
    // Mixes kanji, hiragana, katakana and full-width punctuation with ASCII markup and digits.
    // Rows without a hint rely on this text being long enough for the encoding to be detected from
    // the bytes alone.
    return QStringLiteral(
        "<html><body><table>\n"
        "<tr><td>落札したオークションの一覧です。出品者からの連絡をお待ちください。</td></tr>\n"
        "<tr><td>商品の発送が完了しましたら、取引ナビでご連絡いたします。</td></tr>\n"
        "<tr><td>お支払い方法は銀行振込のみとなります。よろしくお願いいたします。</td></tr>\n"
        "<tr><td>終了日時 12月 13日 21時 5分 現在の価格 1,200 円</td></tr>\n"
        "</table></body></html>\n");
}

} // namespace

// Each slot with a _data twin runs once per row added there, and QFETCH reads that row's columns
// by name.
class TestJapaneseText : public QObject
{
    Q_OBJECT
private slots:
    void convertsEveryEncoding_data();
    void convertsEveryEncoding();
    void widensHalfWidthKatakana_data();
    void widensHalfWidthKatakana();
    void replacesBrokenBytes_data();
    void replacesBrokenBytes();
    void findsJapaneseFarIntoAnAsciiPage();
    void eucJpAgreesWithIcuOnRandomText();
    void readsCharsetOfContentType_data();
    void readsCharsetOfContentType();
};

void TestJapaneseText::convertsEveryEncoding_data()
{
    // The hint is a Content-Type value, a bare charset name, or empty to make the converter detect
    // the encoding.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("hint");
    QTest::addColumn<QByteArray>("expected");

    const QString page = japanesePage();
    // Characters CP932 has and plain Shift_JIS lacks.
    const QString extras = QStringLiteral("①～㈱№∵");
    // Every encoding of the same page must convert to these same CP932 bytes.
    const QByteArray expected = sjis(page);
    const QByteArray expectedExtras = sjis(extras);

    QTest::newRow("EUC-JP, declared") << encoded("EUC-JP", page) << QByteArray("text/html; charset=EUC-JP") << expected;
    QTest::newRow("EUC-JP, detected") << encoded("EUC-JP", page) << QByteArray() << expected;
    QTest::newRow("EUC-JP, CP932 extras") << encoded("EUC-JP", extras) << QByteArray("euc-jp") << expectedExtras;
    QTest::newRow("Shift_JIS, declared") << sjis(page) << QByteArray("text/html; charset=Shift_JIS") << expected;
    QTest::newRow("Shift_JIS, detected") << sjis(page) << QByteArray() << expected;
    // Shift_JIS-labelled input that holds CP932-only characters must pass through unchanged, so
    // the Shift_JIS label is read as CP932.
    QTest::newRow("Shift_JIS, CP932 extras") << expectedExtras << QByteArray("Shift_JIS") << expectedExtras;
    QTest::newRow("UTF-8, declared") << page.toUtf8() << QByteArray("text/html; charset=utf-8") << expected;
    QTest::newRow("UTF-8, detected") << page.toUtf8() << QByteArray() << expected;
    QTest::newRow("UTF-8, CP932 extras") << extras.toUtf8() << QByteArray("utf-8") << expectedExtras;
    // With no hint, the expected output carries no mark bytes, so a leading UTF-8 byte order mark
    // is dropped.
    QTest::newRow("UTF-8 with byte order mark") << QByteArray("\xEF\xBB\xBF") + page.toUtf8() << QByteArray() << expected;
    // The wave dash and its kin, as Unicode-minded encoders write them.
    QTest::newRow("UTF-8, JIS forms of wave dash and minus")
        << QStringLiteral("〜−‖—").toUtf8() << QByteArray("utf-8") << sjis(QStringLiteral("～－∥―"));
    QTest::newRow("ISO-2022-JP, detected") << encoded("ISO-2022-JP", page) << QByteArray() << expected;
    // The charset appears only in a meta tag inside the bytes. The tag itself stays in the output,
    // converted like the rest of the page.
    QTest::newRow("EUC-JP declared by meta tag")
        << encoded("EUC-JP", QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">") + page)
        << QByteArray()
        << sjis(QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">") + page);
    // The header names EUC-JP but the bytes are UTF-8. The expected output is the page unchanged,
    // so a declaration that the bytes contradict is not followed.
    QTest::newRow("server declares EUC-JP, page is UTF-8")
        << page.toUtf8() << QByteArray("text/html; charset=EUC-JP") << expected;
    // ASCII bytes, including ?, &, = and CRLF, come out byte for byte.
    QTest::newRow("plain ASCII unchanged") << QByteArray("<p>abc?&=</p>\r\n") << QByteArray("utf-8")
                                           << QByteArray("<p>abc?&=</p>\r\n");
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
}

void TestJapaneseText::convertsEveryEncoding()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, hint);
    QFETCH(QByteArray, expected);
    // Catches a silent ICU failure in encoded(): empty input is allowed only in the row that also
    // expects empty output.
    QVERIFY(!input.isEmpty() || expected.isEmpty());
    const QByteArray out = JapaneseText::toCp932(input, hint);
    // Comparing decoded text first gives a readable failure that shows characters. The byte
    // comparison after it catches differences the text comparison would not show.
    QCOMPARE(Cp932::toUnicode(out), Cp932::toUnicode(expected));
    QCOMPARE(out, expected);
}

void TestJapaneseText::widensHalfWidthKatakana_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("hint");
    QTest::addColumn<QString>("expected");

    // Sound marks merge into the letter before them where such a letter exists.
    const QString half = QStringLiteral("ｶﾞｲﾄﾞﾌﾞｯｸ ﾊﾟﾝ ｳﾞｨ ｱﾞ ﾞ｡｢ｰ｣");
    // Worked example: "ｶﾞ" merges into "ガ" and "ｳﾞ" into "ヴ". "ｱﾞ" has no voiced form, so it
    // becomes "ア" followed by a separate "゛". A lone "ﾞ" after a space becomes "゛", and "｡｢ｰ｣"
    // widens to "。「ー」".
    const QString full = QStringLiteral("ガイドブック パン ヴィ ア゛ ゛。「ー」");
    QTest::newRow("Shift_JIS") << sjis(half) << QByteArray("shift_jis") << full;
    QTest::newRow("EUC-JP") << encoded("EUC-JP", half) << QByteArray("euc-jp") << full;
    QTest::newRow("UTF-8") << half.toUtf8() << QByteArray("utf-8") << full;
    // The sound mark is the very last character, so merging must also look at the final byte: "ﾀﾞ"
    // gives "ダ".
    QTest::newRow("mark as the last byte") << sjis(QStringLiteral("ﾃﾞｰﾀﾞ")) << QByteArray("shift_jis")
                                           << QStringLiteral("デーダ");
}

void TestJapaneseText::widensHalfWidthKatakana()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, hint);
    QFETCH(QString, expected);
    // Decoded text is compared so that the expectation can be written as characters rather than
    // CP932 bytes.
    QCOMPARE(Cp932::toUnicode(JapaneseText::toCp932(input, hint)), expected);
}

void TestJapaneseText::replacesBrokenBytes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("hint");
    QTest::addColumn<QString>("expected");

    const QString before = QStringLiteral("落札");
    const QString after = QStringLiteral("一覧です");
    const auto around = [&](const char *enc, const QByteArray &junk) {
        return encoded(enc, before) + junk + encoded(enc, after);
    };
    // "〓" stands once for each broken spot, with the valid text on both sides kept.
    const QString replaced = before + QStringLiteral("〓") + after;

    QTest::newRow("EUC-JP, stray byte") << around("EUC-JP", "\xFF") << QByteArray("euc-jp") << replaced;
    // A lead byte followed by a byte that cannot complete it is replaced alone. The following
    // "<br>" is then read afresh and survives.
    QTest::newRow("EUC-JP, lead byte before ASCII") << around("EUC-JP", "\xB0<br>") << QByteArray("euc-jp")
                                                    << before + QStringLiteral("〓<br>") + after;
    // A lead byte with nothing after it at the end of the input still yields one marker.
    QTest::newRow("EUC-JP, cut at the end") << encoded("EUC-JP", before) + "\xB0" << QByteArray("euc-jp")
                                            << before + QStringLiteral("〓");
    QTest::newRow("Shift_JIS, lead byte before line end") << around("Shift_JIS", "\x88\n")
                                                          << QByteArray("shift_jis") << before + QStringLiteral("〓\n") + after;
    QTest::newRow("Shift_JIS, undefined code") << around("Shift_JIS", "\x85\x40") << QByteArray("shift_jis") << replaced;
    // The first two bytes of a three-byte UTF-8 sequence together give a single marker, not two.
    QTest::newRow("UTF-8, cut sequence") << around("UTF-8", "\xE3\x81") << QByteArray("utf-8") << replaced;
    // Valid UTF-8 for a character CP932 lacks also becomes the marker; the emoji is two UTF-16
    // units but yields one "〓".
    QTest::newRow("UTF-8, character CP932 lacks") << QStringLiteral("落札😀一覧です").toUtf8() << QByteArray("utf-8")
                                                  << replaced;
}

void TestJapaneseText::replacesBrokenBytes()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, hint);
    QFETCH(QString, expected);
    QCOMPARE(Cp932::toUnicode(JapaneseText::toCp932(input, hint)), expected);
}

void TestJapaneseText::findsJapaneseFarIntoAnAsciiPage()
{
    // Long markup first, Japanese only near the end, nothing declared.
    QString page;
    // Each row is about 40 bytes (for example 42 for i from 1000 to 2999), so roughly 120 KB of
    // ASCII comes before any Japanese. Detection therefore cannot decide from the start of the
    // page alone.
    for (int i = 0; i < 3000; ++i)
        page += QStringLiteral("<tr><td class=\"a%1\">item-%1</td></tr>\n").arg(i);
    page += japanesePage();
    for (const char *enc : {"EUC-JP", "Shift_JIS", "UTF-8"}) {
        const QByteArray out = JapaneseText::toCp932(encoded(enc, page), QByteArray());
        // The encoding name is the failure message, so a failure says which input went wrong.
        QVERIFY2(out == sjis(page), enc);
    }
}

void TestJapaneseText::eucJpAgreesWithIcuOnRandomText()
{
    // Characters of every kind of EUC-JP two-byte row, mixed with ASCII runs
    // of every length and with bytes that are never valid.
    QStringList pool;
    for (int row : {1, 2, 3, 4, 5, 6, 8, 13, 16, 30, 46, 47, 48, 70, 83, 84}) {
        for (int cell = 1; cell <= 94; ++cell) {
            // Worked example: row 16, cell 1 gives the bytes 0xB0 0xA1.
            const char pair[2] = {char(0xA0 + row), char(0xA0 + cell)};
            UErrorCode err = U_ZERO_ERROR;
            UConverter *cnv = ucnv_open("EUC-JP", &err);
            // The STOP callback makes ICU report undefined codes as errors instead of
            // substituting, so they never enter the pool.
            ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
            UChar u[4];
            const int32_t n = ucnv_toUChars(cnv, u, 4, pair, 2, &err);
            ucnv_close(cnv);
            const QString c = QString::fromUtf16(reinterpret_cast<const char16_t *>(u), n);
            // Only codes that decode to exactly one UTF-16 unit that CP932 can encode are kept, so
            // each pool entry has an exact expected output.
            if (U_SUCCESS(err) && n == 1 && Cp932::canEncode(c))
                pool << c;
        }
    }
    // Guards against the pool coming out nearly empty, which would make the random rounds
    // meaningless.
    QVERIFY(pool.size() > 1000);

    // A fixed seed makes every run produce the same 400 texts, so a round reported as failing can
    // be rerun and inspected.
    QRandomGenerator random(20261213);
    for (int round = 0; round < 400; ++round) {
        QString text;
        QByteArray euc;
        const int pieces = random.bounded(120);
        // At most one broken byte: more would rightly make the declaration
        // of the encoding look false.
        const int broken = random.bounded(2 * pieces + 1);
        for (int k = 0; k < pieces; ++k) {
            // Kinds 0–4 add a pooled character (5 of 9) and 5–8 add an ASCII run (4 of 9). Kind 9
            // occurs only at the broken index.
            const int kind = k == broken ? 9 : random.bounded(9);
            if (kind < 5) {
                const QString c = pool.at(random.bounded(int(pool.size())));
                text += c;
                euc += encoded("EUC-JP", c);
            } else if (kind < 9) {
                QByteArray ascii;
                // Runs of length 0 to 39; a zero-length run adds nothing and leaves two pooled
                // characters adjacent.
                const int len = random.bounded(40);
                for (int j = 0; j < len; ++j)
                    ascii += char(0x20 + random.bounded(0x5F));
                text += QString::fromLatin1(ascii);
                euc += ascii;
            } else {
                text += QStringLiteral("〓");
                // Either byte must come out as exactly one marker.
                euc += random.bounded(2) ? '\x80' : '\xFF';
            }
        }
        const QString out = Cp932::toUnicode(JapaneseText::toCp932(euc, "euc-jp"));
        if (out != text)
            QFAIL(qPrintable(QStringLiteral("round %1:\n%2\n%3").arg(round).arg(text, out)));
    }
}

void TestJapaneseText::readsCharsetOfContentType_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("charset");
    // The charset name comes back in lower case.
    QTest::newRow("plain") << QByteArray("text/html; charset=EUC-JP") << QByteArray("euc-jp");
    // Surrounding quotes and any parameters after the charset are dropped.
    QTest::newRow("quoted, more parameters") << QByteArray("text/html;charset=\"Shift_JIS\"; x=y") << QByteArray("shift_jis");
    // With no charset parameter the result is empty.
    QTest::newRow("none") << QByteArray("text/html") << QByteArray();
    // A value with no slash or parameters is taken as the charset name itself.
    QTest::newRow("bare name") << QByteArray("UTF-8") << QByteArray("utf-8");
}

void TestJapaneseText::readsCharsetOfContentType()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, charset);
    QCOMPARE(JapaneseText::charsetOfContentType(contentType), charset);
}

QTEST_GUILESS_MAIN(TestJapaneseText)
#include "tst_japanesetext.moc"
