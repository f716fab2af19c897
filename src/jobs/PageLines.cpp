/*
 * Byte-level helpers for the page readers. The searches and slices over string_view report -1 or
 * an empty view instead of throwing. Text extracted from a page is decoded from CP932 and from
 * HTML references. The line Reader's position only moves forward, so a marker search consumes the
 * lines it passes.
 */
#include "jobs/PageLines.h"

#include "core/Cp932.h"

namespace PageLines {

QString Text(std::string_view cp932)
{
    return Cp932::toUnicode(QByteArray(cp932.data(), qsizetype(cp932.size())));
}

bool Contains(std::string_view s, std::string_view what)
{
    return s.find(what) != std::string_view::npos;
}

qsizetype IndexOf(std::string_view s, std::string_view what, qsizetype from)
{
    // A `from` equal to the size is allowed, so an empty `what` is found at the end; the char
    // overload below needs `from` to be before the end.
    if (from < 0 || size_t(from) > s.size())
        return -1;
    const size_t at = s.find(what, size_t(from));
    return at == std::string_view::npos ? -1 : qsizetype(at);
}

qsizetype IndexOf(std::string_view s, char c, qsizetype from)
{
    if (from < 0 || size_t(from) >= s.size())
        return -1;
    const size_t at = s.find(c, size_t(from));
    return at == std::string_view::npos ? -1 : qsizetype(at);
}

qsizetype LastIndexOf(std::string_view s, std::string_view what)
{
    const size_t at = s.rfind(what);
    return at == std::string_view::npos ? -1 : qsizetype(at);
}

qsizetype LastIndexOf(std::string_view s, char c)
{
    const size_t at = s.rfind(c);
    return at == std::string_view::npos ? -1 : qsizetype(at);
}

// Example: Between("abcdef", 2, 4) is "cd", Between("abcdef", 2, 99) is "cdef", and
// Between("abcdef", 4, 2) is empty.
std::string_view Between(std::string_view s, qsizetype from, qsizetype to)
{
    const qsizetype size = qsizetype(s.size());
    if (from < 0 || from > size)
        return std::string_view();
    if (to > size)
        to = size;
    if (to <= from)
        return std::string_view();
    return s.substr(size_t(from), size_t(to - from));
}

qsizetype SizeWithoutCr(std::string_view line)
{
    // Only one trailing carriage return is dropped: "ab\r" and "ab" both give 2.
    return qsizetype(line.size()) - (!line.empty() && line.back() == '\r' ? 1 : 0);
}

QString DecodeEntities(const QString &text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        const qsizetype semi = c == QLatin1Char('&') ? text.indexOf(QLatin1Char(';'), i + 1) : -1;
        // When the ';' is missing or more than ten characters on, the '&' stays as literal text.
        if (semi < 0 || semi - i > 10) {
            out += c;
            ++i;
            continue;
        }
        const QString name = text.mid(i + 1, semi - i - 1);
        QString decoded;
        if (name == QLatin1String("amp"))
            decoded = QStringLiteral("&");
        else if (name == QLatin1String("lt"))
            decoded = QStringLiteral("<");
        else if (name == QLatin1String("gt"))
            decoded = QStringLiteral(">");
        else if (name == QLatin1String("quot"))
            decoded = QStringLiteral("\"");
        else if (name == QLatin1String("apos"))
            decoded = QStringLiteral("'");
        else if (name == QLatin1String("nbsp"))
            decoded = QStringLiteral(" ");
        else if (name.startsWith(QLatin1Char('#')) && name.size() > 1) {
            bool ok = false;
            const uint code = name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X')
                ? name.mid(2).toUInt(&ok, 16)
                : name.mid(1).toUInt(&ok, 10);
            // Zero, surrogate halves and values past U+10FFFF stay undecoded, as does "&#x;",
            // whose empty digits fail to parse; "&#x41;" becomes "A".
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t cp = char32_t(code);
                decoded = QString::fromUcs4(&cp, 1);
            }
        }
        // Unknown names such as "&copy;" also land here and keep the '&' as it is; scanning
        // resumes at the next character.
        if (decoded.isEmpty()) {
            out += c;
            ++i;
            continue;
        }
        out += decoded;
        i = semi + 1;
    }
    return out;
}

bool Cut(std::string_view page, std::string_view start, std::string_view end, std::string_view *block)
{
    const size_t from = page.find(start);
    if (from == std::string_view::npos)
        return false;
    // The end is searched from where the start marker begins, and the block includes the start
    // marker itself.
    const size_t to = page.find(end, from);
    if (to == std::string_view::npos)
        return false;
    *block = page.substr(from, to - from);
    return true;
}

bool Reader::Next(std::string_view *line)
{
    if (AtEnd())
        return false;
    size_t end = m_block.find('\n', m_pos);
    if (end == std::string_view::npos)
        end = m_block.size();
    *line = m_block.substr(m_pos, end - m_pos);
    // The position can pass the last byte when no line feed ended the line. AtEnd tests >=, so
    // "a\n" yields only "a", and "a\nb" yields "a" then "b".
    m_pos = end + 1;
    return true;
}

Reader::Find Reader::Until(std::initializer_list<std::string_view> markers, int limit, std::string_view *line,
                           int *which)
{
    // Every line read is consumed whether or not it matches, and the matching line counts toward
    // `limit`: a limit of 1 tests only the next line.
    for (int read = 0; read < limit; ++read) {
        std::string_view next;
        if (!Next(&next))
            return Find::RanOut;
        int k = 0;
        for (std::string_view marker : markers) {
            if (Contains(next, marker)) {
                *line = next;
                if (which)
                    *which = k;
                return Find::Found;
            }
            ++k;
        }
    }
    return Find::TooFar;
}

} // namespace PageLines
