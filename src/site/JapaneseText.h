#pragma once
// Conversion of fetched pages from whatever Japanese encoding a server used
// (EUC-JP, Shift_JIS/CP932, ISO-2022-JP, UTF-8) into CP932, the bytes the page
// scanners work on.
#include <QByteArray>

namespace JapaneseText {

// Detects the encoding of `in` and converts it to CP932.
//
// `charsetHint` is what the server declared: either a whole Content-Type
// value ("text/html; charset=EUC-JP") or a bare charset name; it may be empty.
// A declaration wins when the bytes agree with it; otherwise, and when
// nothing is declared (neither by the server nor by a <meta> tag near the top
// of the page), the encoding is detected from the bytes.
//
// Half-width katakana come out as full-width katakana (a following voiced or
// semi-voiced sound mark is merged into the letter). Bytes that are not valid
// in the source encoding, and characters CP932 cannot hold, become "〓";
// the rest of the text converts normally. Text without any byte above 0x7F
// and without ISO-2022-JP escapes is returned unchanged.
QByteArray toCp932(const QByteArray &in, const QByteArray &charsetHint = QByteArray());

// The charset named by a Content-Type value (lower-cased, without quotes);
// empty when there is none. A bare name without "/" is taken as the charset.
QByteArray charsetOfContentType(const QByteArray &contentType);

} // namespace JapaneseText
