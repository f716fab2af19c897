#pragma once
// Reading a downloaded page the way every download job does: the page's CP932
// bytes are cut to a block between fixed markers and read line by line, and
// fields are taken between markers at byte positions within a line.
//
// A line is a run of bytes up to a line feed, without it; a carriage return
// before the line feed stays in the line. "Contains" is a byte-wise substring
// test. Positions are byte offsets within the line; -1 stands for "none".
//
// Nothing here copies the page: lines and fields are views into it, so the
// page must outlive them.
#include <QByteArray>
#include <QString>

#include <climits>
#include <initializer_list>
#include <string_view>

namespace PageLines {

// No limit on the number of lines a search may read.
constexpr int NoLimit = INT_MAX;

inline std::string_view View(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// The CP932 bytes as text.
QString Text(std::string_view cp932);

bool Contains(std::string_view s, std::string_view what);
// The first `what` at or after `from`.
qsizetype IndexOf(std::string_view s, std::string_view what, qsizetype from = 0);
qsizetype IndexOf(std::string_view s, char c, qsizetype from = 0);
qsizetype LastIndexOf(std::string_view s, std::string_view what);
qsizetype LastIndexOf(std::string_view s, char c);

// The bytes s[from, to): empty when `from` is -1 or past the end, or when `to`
// is not after `from`; `to` past the end stops at the end.
std::string_view Between(std::string_view s, qsizetype from, qsizetype to);
// The length of a line without a carriage return at its end.
qsizetype SizeWithoutCr(std::string_view line);

// HTML character references in a text taken from a page ("&amp;", "&lt;",
// "&gt;", "&quot;", "&apos;", "&nbsp;" and numeric ones) as the characters
// they stand for; anything else stays as it is.
QString DecodeEntities(const QString &text);

// The bytes from the first `start` to the first `end` after it, exclusive;
// false when either is missing.
bool Cut(std::string_view page, std::string_view start, std::string_view end, std::string_view *block);

// Reads a block line by line.
class Reader
{
public:
    Reader() = default;
    explicit Reader(std::string_view block) : m_block(block) {}

    std::string_view Block() const { return m_block; }
    bool AtEnd() const { return m_pos >= m_block.size(); }

    // The next line; false when the block is exhausted.
    bool Next(std::string_view *line);

    enum class Find {
        Found,  // *line holds the line, *which the first of the markers it contains
        TooFar, // `limit` lines read without any marker
        RanOut, // the block ended first
    };
    // Reads lines until one contains one of the markers, at most `limit`
    // lines ("within the next N lines").
    Find Until(std::initializer_list<std::string_view> markers, int limit, std::string_view *line,
               int *which = nullptr);
    // The same for one marker; true when found.
    bool FindLine(std::string_view marker, int limit, std::string_view *line)
    {
        return Until({marker}, limit, line) == Find::Found;
    }

private:
    std::string_view m_block;
    size_t m_pos = 0;
};

} // namespace PageLines
