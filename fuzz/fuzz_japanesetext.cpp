// Encoding detection and conversion of a fetched page to CP932, with each
// charset a server may declare and with none.
#include "FuzzInput.h"
#include "core/Cp932.h"
#include "site/JapaneseText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray page = FuzzInput::Bytes(data, size);
    for (const char *hint : {"", "text/html; charset=EUC-JP", "Shift_JIS", "text/html; charset=\"utf-8\"",
                             "ISO-2022-JP", "text/html; charset=x-unknown"}) {
        const QByteArray out = JapaneseText::toCp932(page, QByteArray(hint));
        // Whatever came in, what goes out reads as CP932 text.
        Cp932::toUnicode(out);
        // Plain ASCII without escapes is left alone.
        bool plain = true;
        for (char c : page)
            plain = plain && c != 0x1B && static_cast<unsigned char>(c) < 0x80;
        if (plain)
            FuzzInput::Require(out == page);
    }
    JapaneseText::charsetOfContentType(page);
    return 0;
}
