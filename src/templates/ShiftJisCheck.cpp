#include "templates/ShiftJisCheck.h"

#include "core/Cp932.h"

#include <QSet>

QStringList CharactersOutsideCp932(const QString &text)
{
    QStringList found;
    if (Cp932::canEncode(text))
        return found;
    QSet<char32_t> seen;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80)
            continue;
        QString one(c);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            one += text.at(++i);
        const char32_t code = one.size() == 2 ? QChar::surrogateToUcs4(one.at(0), one.at(1)) : c.unicode();
        if (seen.contains(code))
            continue;
        seen.insert(code);
        if (!Cp932::canEncode(one))
            found << one;
    }
    return found;
}

QString Cp932ProblemMessage(const QStringList &characters)
{
    if (characters.isEmpty())
        return QString();
    QStringList named;
    for (const QString &c : characters) {
        const char32_t code = c.size() == 2 ? QChar::surrogateToUcs4(c.at(0), c.at(1)) : c.at(0).unicode();
        named << QStringLiteral("「%1」(U+%2)").arg(c, QString::number(uint(code), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    }
    return QStringLiteral("次の文字はオークションサイトのShift_JISのフォームで送れません: %1\n"
                          "別の文字に置き換えてから保存してください。")
        .arg(named.join(QStringLiteral("、")));
}
