#pragma once
// Conversion between QString and Windows-31J (CP932), the Shift_JIS variant
// Japanese Windows uses. Files people exchange (setting.ini, CSV) and the page
// scanners work in these bytes.
#include <QByteArray>
#include <QString>

namespace Cp932 {

// Characters CP932 cannot hold become "?" (never dropped silently in the
// middle of the text).
QByteArray fromUnicode(const QString &text);

// The order key of the lists' text columns: the CP932 bytes (as
// fromUnicode gives them) with the bytes "a" to "z" upper-cased. Made a
// character at a time from a table each thread fills as it meets characters,
// so that sorting a hundred thousand rows does not call the converter for
// every text.
QByteArray sortKey(const QString &text);

// Invalid byte sequences become U+FFFD; the rest converts.
QString toUnicode(const QByteArray &bytes);

// True when every character of the text has a CP932 form.
bool canEncode(const QString &text);

} // namespace Cp932
