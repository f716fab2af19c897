/*
 * Converts through an ICU windows-31j converter held once per thread and reset before each use, so
 * no state carries from one call to the next. fromUnicode substitutes "?", toUnicode substitutes
 * for bad byte sequences, and canEncode stops at the first character without a form. sortKey
 * builds its key from a per-thread table of single-character encodings and falls back to a full
 * fromUnicode when a character does not fit the table.
 */
#include "core/Cp932.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <mutex>
#include <vector>

namespace Cp932 {
namespace {

// ICU converters are not thread-safe; each thread keeps its own.
struct Converter
{
    UConverter *cnv = nullptr;
    Converter()
    {
        UErrorCode err = U_ZERO_ERROR;
        // When windows-31j cannot be opened, cnv stays null and the callers fall back to Latin-1
        // or to a failure result.
        cnv = ucnv_open("windows-31j", &err);
        if (U_FAILURE(err))
            cnv = nullptr;
    }
    ~Converter()
    {
        if (cnv)
            ucnv_close(cnv);
    }
};

UConverter *converter()
{
    // Created on first use in each thread and closed when that thread ends.
    thread_local Converter c;
    if (c.cnv)
        ucnv_reset(c.cnv);
    return c.cnv;
}

} // namespace

QByteArray fromUnicode(const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    UConverter *cnv = converter();
    if (!cnv)
        return text.toLatin1();
    UErrorCode err = U_ZERO_ERROR;
    // The callback and substitute are set on every call because canEncode switches the same
    // converter to stop mode.
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &err);
    err = U_ZERO_ERROR;
    ucnv_setSubstChars(cnv, "?", 1, &err);
    err = U_ZERO_ERROR;
    // Two bytes per UTF-16 unit plus slack covers CP932 output; if ICU still overflows, it reports
    // the needed size in n and the call is repeated.
    QByteArray out(text.size() * 2 + 16, Qt::Uninitialized);
    int32_t n = ucnv_fromUChars(cnv, out.data(), out.size(),
                                reinterpret_cast<const UChar *>(text.utf16()), text.size(), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        err = U_ZERO_ERROR;
        out.resize(n + 1);
        n = ucnv_fromUChars(cnv, out.data(), out.size(),
                            reinterpret_cast<const UChar *>(text.utf16()), text.size(), &err);
    }
    // U_STRING_NOT_TERMINATED_WARNING only means the output filled the buffer with no trailing
    // zero; n is still the right length.
    if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING)
        return QByteArray();
    out.resize(n);
    return out;
}

QByteArray sortKey(const QString &text)
{
    const auto upper = [](char b) { return b >= 'a' && b <= 'z' ? char(b - 'a' + 'A') : b; };
    // Per character: 0 not met yet, else 1 + its length (0 to 2) above its bytes.
    thread_local std::vector<quint32> table(0x10000, 0);
    QByteArray key(text.size() * 2, Qt::Uninitialized);
    char *out = key.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Entry layout: bits from 16 up hold 1 + the byte count, the low 16 bits the bytes with
        // the first byte higher; the bytes 0x82 0xA0 give 0x382A0.
        quint32 entry = QChar::isSurrogate(u) ? 0 : table[u];
        if (entry == 0 && !QChar::isSurrogate(u)) {
            const QByteArray bytes = fromUnicode(QString(c));
            // A character that encodes to more than two bytes is not cached, so its entry stays 0.
            // An empty conversion caches as length 0 and adds no byte.
            if (bytes.size() <= 2) {
                entry = quint32(1 + bytes.size()) << 16;
                for (const char b : bytes)
                    entry = (entry & 0xFFFF0000u) | ((entry << 8) & 0xFF00u) | uchar(b);
                table[u] = entry;
            }
        }
        if (entry == 0) {
            // Surrogates and anything longer: the converter's own rules for the whole text.
            key = fromUnicode(text);
            for (char &b : key)
                b = upper(b);
            return key;
        }
        const quint32 length = (entry >> 16) - 1;
        if (length == 2)
            *out++ = upper(char((entry >> 8) & 0xFF));
        if (length >= 1)
            *out++ = upper(char(entry & 0xFF));
    }
    // The key was sized for two bytes per character, and the unused tail is cut off here.
    key.resize(out - key.constData());
    return key;
}

QString toUnicode(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    UConverter *cnv = converter();
    if (!cnv)
        return QString::fromLatin1(bytes);
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &err);
    err = U_ZERO_ERROR;
    // The overflow branch below covers any input that needs more than this first guess.
    QString out(bytes.size() + 16, Qt::Uninitialized);
    int32_t n = ucnv_toUChars(cnv, reinterpret_cast<UChar *>(out.data()), out.size(),
                              bytes.constData(), bytes.size(), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        err = U_ZERO_ERROR;
        out.resize(n + 1);
        n = ucnv_toUChars(cnv, reinterpret_cast<UChar *>(out.data()), out.size(),
                          bytes.constData(), bytes.size(), &err);
    }
    if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING)
        return QString();
    out.resize(n);
    return out;
}

bool canEncode(const QString &text)
{
    if (text.isEmpty())
        return true;
    UConverter *cnv = converter();
    if (!cnv)
        return false;
    UErrorCode err = U_ZERO_ERROR;
    // STOP turns the first unmappable character into an error, and that error is the answer.
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    err = U_ZERO_ERROR;
    // The output is thrown away; only err matters.
    std::vector<char> out(text.size() * 2 + 16);
    ucnv_fromUChars(cnv, out.data(), int32_t(out.size()),
                    reinterpret_cast<const UChar *>(text.utf16()), text.size(), &err);
    return U_SUCCESS(err) || err == U_STRING_NOT_TERMINATED_WARNING;
}

} // namespace Cp932
