/*
 * Wraps the text in '%' and puts a backslash before each '\', '%' and '_': 50%_off becomes
 * %50\%\_off%.
 */
#include "storage/LikePattern.h"

QString LikeContainsPattern(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += QLatin1Char('%');
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped += QLatin1Char('%');
    return escaped;
}
