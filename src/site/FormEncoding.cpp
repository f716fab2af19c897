/*
 * Turns form text into the bytes of a page's charset and then into a urlencoded body. Encode picks
 * the charset by name: UTF-8 goes through toUtf8, while Shift_JIS and EUC-JP go through
 * encodeJapanese, which looks each character up in reverse tables built once, on first use, by
 * decoding every double-byte code through Cp932. UrlEncoded runs Encode on each name and value and
 * percent-escapes the resulting bytes.
 */
#include "site/FormEncoding.h"

#include "core/Cp932.h"

#include <QHash>

#include <mutex>

namespace FormEncoding {

namespace {

enum class Charset { Utf8, ShiftJis, EucJp };

Charset charsetOf(const QByteArray &name)
{
    // The name is trimmed and lowercased first, so " Shift_JIS " matches; an empty or unknown name
    // falls to UTF-8.
    const QByteArray n = name.trimmed().toLower();
    if (n == "shift_jis" || n == "shift-jis" || n == "sjis" || n == "x-sjis" || n == "windows-31j" || n == "cp932"
        || n == "ms932" || n == "ms_kanji" || n == "csshiftjis" || n == "windows-932")
        return Charset::ShiftJis;
    if (n == "euc-jp" || n == "eucjp" || n == "x-euc-jp" || n == "cseucpkdfmtjapanese")
        return Charset::EucJp;
    return Charset::Utf8;
}

// The double-byte table both Japanese encoders use: for each character its
// first position ("pointer", 94 x 94 rows and beyond) in the Windows-31J
// code space, once for EUC-JP (every position) and once for Shift_JIS (the
// NEC-selected IBM rows 89 to 92 left out, as browsers do).
struct Pointers
{
    QHash<char16_t, int> euc;
    QHash<char16_t, int> sjis;
};

const Pointers &pointers()
{
    static Pointers table;
    static std::once_flag once;
    // call_once lets several threads ask at once: later callers wait for the first build to
    // finish, after which the tables are only read.
    std::call_once(once, [] {
        // The pointers cover 60 rows of 188; the last row, 59, gives lead byte 59 + 0xC1 = 0xFC,
        // and trail 63 gives 63 + 0x41 = 0x80, so byte 0x7F is skipped.
        for (int pointer = 0; pointer < 11280; ++pointer) {
            const int lead = pointer / 188;
            const int trail = pointer % 188;
            const char bytes[2] = {char(lead + (lead < 0x1F ? 0x81 : 0xC1)),
                                   char(trail + (trail < 0x3F ? 0x40 : 0x41))};
            const QString c = Cp932::toUnicode(QByteArray(bytes, 2));
            // A position that does not decode to exactly one UTF-16 unit, or decodes to the
            // replacement character, has no character to map back.
            if (c.size() != 1 || c.at(0) == QChar(0xFFFD))
                continue;
            const char16_t u = c.at(0).unicode();
            // Only the first pointer is kept when several positions decode to the same character.
            if (!table.euc.contains(u))
                table.euc.insert(u, pointer);
            // Pointer 8272 is row 44, lead byte 0xED, and 8835 is row 46, trail 187, bytes EF FC;
            // only the Shift_JIS table leaves these rows out.
            if ((pointer < 8272 || pointer > 8835) && !table.sjis.contains(u))
                table.sjis.insert(u, pointer);
        }
    });
    return table;
}

void appendReference(QByteArray &out, char32_t code)
{
    // A decimal reference, e.g. U+1F600 becomes "&#128512;".
    out += "&#" + QByteArray::number(uint(code)) + ';';
}

QByteArray encodeJapanese(const QString &text, Charset charset)
{
    const Pointers &table = pointers();
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text.at(i).unicode();
        // A surrogate pair becomes one code point; a lone surrogate stays as its unit and finds no
        // table entry.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (code < 0x80) {
            out += char(code);
            continue;
        }
        if (code == 0xA5) {
            out += char(0x5C);
            continue;
        }
        if (code == 0x203E) {
            out += char(0x7E);
            continue;
        }
        // Half-width katakana map to single bytes, U+FF61 to 0xA1 and U+FF9F to 0xDF; EUC-JP puts
        // 0x8E before each.
        if (code >= 0xFF61 && code <= 0xFF9F) {
            if (charset == Charset::EucJp)
                out += char(0x8E);
            out += char(code - 0xFF61 + 0xA1);
            continue;
        }
        if (code == 0x2212)
            code = 0xFF0D;
        if (code > 0xFFFF) {
            appendReference(out, code);
            continue;
        }
        if (charset == Charset::EucJp) {
            const int pointer = table.euc.value(char16_t(code), -1);
            // EUC-JP has only 94 rows, so a pointer from 8836 up cannot be written and goes out as
            // a reference.
            if (pointer < 0 || pointer >= 94 * 94) {
                appendReference(out, code);
                continue;
            }
            // Pointer 0 gives A1 A1; pointer 95 gives A2 A2.
            out += char(pointer / 94 + 0xA1);
            out += char(pointer % 94 + 0xA1);
        } else {
            const int pointer = table.sjis.value(char16_t(code), -1);
            if (pointer < 0) {
                appendReference(out, code);
                continue;
            }
            // Pointer 188 gives lead 1 and trail 0, so the bytes 0x82 0x40.
            const int lead = pointer / 188;
            const int trail = pointer % 188;
            out += char(lead + (lead < 0x1F ? 0x81 : 0xC1));
            out += char(trail + (trail < 0x3F ? 0x40 : 0x41));
        }
    }
    return out;
}

// These bytes pass unchanged; every other byte except the blank becomes "%" with two upper-case
// hex digits, e.g. 0x82 becomes "%82".
bool unreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-'
        || c == '.' || c == '_';
}

void appendPercentEncoded(QByteArray &out, const QByteArray &bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    for (char c : bytes) {
        if (unreserved(c)) {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
}

} // namespace

QByteArray Encode(const QString &text, const QByteArray &charset)
{
    const Charset c = charsetOf(charset);
    if (c == Charset::Utf8)
        return text.toUtf8();
    return encodeJapanese(text, c);
}

QByteArray UrlEncoded(const QList<QPair<QString, QString>> &fields, const QByteArray &charset)
{
    QByteArray out;
    for (const auto &field : fields) {
        // Pairs are joined by a single "&", with none before the first or after the last; an empty
        // list gives an empty body.
        if (!out.isEmpty())
            out += '&';
        appendPercentEncoded(out, Encode(field.first, charset));
        out += '=';
        appendPercentEncoded(out, Encode(field.second, charset));
    }
    return out;
}

} // namespace FormEncoding
