#include "templates/ShiftJisCheck.h"

#include "core/Cp932.h"

#include <QSet>

QString FormText(const QString &text)
{
    static const struct
    {
        char16_t from, to;
    } substitutions[] = {
        {0x301C, 0xFF5E},  // wave dash → full-width tilde
        {0x2212, 0xFF0D},  // minus sign → full-width hyphen-minus
        {0x2016, 0x2225},  // double vertical line → parallel to
        {0x00A2, 0xFFE0},  // cent sign → full-width cent sign
        {0x00A3, 0xFFE1},  // pound sign → full-width pound sign
        {0x00AC, 0xFFE2},  // not sign → full-width not sign
        {0x2014, 0x2015},  // em dash → horizontal bar
        {0x00A6, 0xFFE4},  // broken bar → full-width broken bar
        {0x00A5, 0xFFE5},  // yen sign → full-width yen sign
        {0x203E, 0xFFE3},  // overline → full-width macron
    };
    QString out = text;
    for (QChar &c : out) {
        for (const auto &s : substitutions) {
            if (c.unicode() == s.from) {
                c = QChar(s.to);
                break;
            }
        }
    }
    return out;
}

QStringList CharactersOutsideCp932(const QString &original)
{
    QStringList found;
    const QString text = FormText(original);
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

QString Cp932ProblemMessage(const QStringList &characters, const QString &action)
{
    if (characters.isEmpty())
        return QString();
    QStringList named;
    for (const QString &c : characters) {
        const char32_t code = c.size() == 2 ? QChar::surrogateToUcs4(c.at(0), c.at(1)) : c.at(0).unicode();
        named << QStringLiteral("「%1」(U+%2)").arg(c, QString::number(uint(code), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    }
    return QStringLiteral("次の文字はオークションサイトのShift_JISのフォームで送れません: %1\n"
                          "別の文字に置き換えてから%2してください。")
        .arg(named.join(QStringLiteral("、")), action);
}
