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
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &err);
    err = U_ZERO_ERROR;
    ucnv_setSubstChars(cnv, "?", 1, &err);
    err = U_ZERO_ERROR;
    QByteArray out(text.size() * 2 + 16, Qt::Uninitialized);
    int32_t n = ucnv_fromUChars(cnv, out.data(), out.size(),
                                reinterpret_cast<const UChar *>(text.utf16()), text.size(), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        err = U_ZERO_ERROR;
        out.resize(n + 1);
        n = ucnv_fromUChars(cnv, out.data(), out.size(),
                            reinterpret_cast<const UChar *>(text.utf16()), text.size(), &err);
    }
    if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING)
        return QByteArray();
    out.resize(n);
    return out;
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
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    err = U_ZERO_ERROR;
    std::vector<char> out(text.size() * 2 + 16);
    ucnv_fromUChars(cnv, out.data(), int32_t(out.size()),
                    reinterpret_cast<const UChar *>(text.utf16()), text.size(), &err);
    return U_SUCCESS(err) || err == U_STRING_NOT_TERMINATED_WARNING;
}

} // namespace Cp932
