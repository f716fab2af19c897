#pragma once
// Colours as setting.ini and the templates store them: a decimal number with
// red in the low byte, then green, then blue (0x00BBGGRR).
#include <QColor>

inline QColor ColorFromStored(qint64 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

inline qint64 ColorToStored(const QColor &color)
{
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}
