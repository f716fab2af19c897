#include "jobs/WonListScan.h"

namespace WonList {
namespace {

using PageLines::Between;
using PageLines::IndexOf;
using PageLines::LastIndexOf;
using PageLines::NoLimit;
using PageLines::SizeWithoutCr;
using Find = PageLines::Reader::Find;

// Markers of the won-list pages, as CP932 bytes.
constexpr std::string_view NoWonAuctions =
    "\x97\x8E\x8E\x44\x82\xB5\x82\xBD\x83\x49\x81\x5B\x83\x4E\x83\x56\x83\x87\x83\x93"
    "\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1"; // 落札したオークションはありません
constexpr std::string_view CountLine = "\x8C\x8F\x92\x86"; // 件中
constexpr std::string_view Yen = "\x89\x7E";               // 円
constexpr std::string_view DelimiterStart = "<!-- DELIMITER START -->";
constexpr std::string_view Listing = "LISTING";

constexpr int CheckboxLineLimit = 100;
constexpr int UrlLineLimit = 30;
constexpr int PriceLineLimit = 45;
constexpr int EndTimeLineLimit = 30;
constexpr int SellerLineLimit = 30;

// The block runs from `start` to 17 bytes past the start of the last
// "LISTING" (or to the end of the page).
bool blockOf(std::string_view page, size_t start, std::string_view *block)
{
    const size_t lastListing = page.rfind(Listing);
    if (start == std::string_view::npos || lastListing == std::string_view::npos)
        return false;
    *block = std::string_view();
    if (lastListing + 17 > start)
        *block = page.substr(start, lastListing + 17 - start);
    return true;
}

} // namespace

bool SaysNoWonAuctions(std::string_view page)
{
    return PageLines::Contains(page, NoWonAuctions);
}

bool Block::FirstPage(std::string_view page, Block *block)
{
    std::string_view bytes;
    if (!blockOf(page, page.find(DelimiterStart), &bytes))
        return false;
    *block = Block(bytes);
    return true;
}

bool Block::NextPage(std::string_view page, Block *block)
{
    std::string_view bytes;
    if (!blockOf(page, page.find(Listing), &bytes))
        return false;
    *block = Block(bytes);
    return true;
}

bool Block::Framed() const
{
    PageLines::Reader lines(m_lines.Block());
    std::string_view line;
    int framing = 0;
    while (framing < 2 && lines.FindLine(Listing, NoLimit, &line))
        ++framing;
    return framing == 2;
}

bool Block::ReadTotal(int *total)
{
    std::string_view line;
    if (!m_lines.FindLine(CountLine, NoLimit, &line))
        return false;
    // The first run of ASCII digits in the line is the total. A thousands
    // separator between digits belongs to the number: reading "1,060" as 1
    // would end the list after one row and mark every other auction deleted.
    const auto isDigit = [&line](size_t i) { return i < line.size() && line[i] >= '0' && line[i] <= '9'; };
    size_t d = 0;
    while (d < line.size() && !isDigit(d))
        ++d;
    if (d == line.size())
        return false;
    QByteArray digits;
    size_t e = d;
    while (isDigit(e) || (e < line.size() && line[e] == ',' && isDigit(e + 1))) {
        if (line[e] != ',')
            digits.append(line[e]);
        ++e;
    }
    bool ok = false;
    *total = digits.toInt(&ok);
    return ok;
}

void Block::SkipPastListing()
{
    std::string_view line;
    m_lines.FindLine(Listing, NoLimit, &line);
}

End Block::ReadRows(Hooks &hooks, const char **failDetail)
{
    *failDetail = nullptr;
    auto fail = [failDetail](const char *detail) {
        *failDetail = detail;
        return End::Failed;
    };
    std::string_view line;
    for (;;) {
        // the line that opens a row is not examined
        hooks.checkPause();
        if (m_lines.AtEnd())
            return End::RanOut;
        if (hooks.stopRequested())
            return End::Stopped;
        m_lines.Next(&line);

        // the row's check box carries the auction ID; a "LISTING" line first
        // ends the page
        hooks.checkPause();
        int which = 0;
        switch (m_lines.Until({"checkbox", Listing}, CheckboxLineLimit, &line, &which)) {
        case Find::RanOut:
            return End::RanOut;
        case Find::TooFar:
            return fail("商品ID取得失敗[checkbox]");
        case Find::Found:
            if (which == 1)
                return End::PageDone;
            break;
        }

        Row row;
        // value="..." up to the last double quote
        const qsizetype v = IndexOf(line, "value");
        const qsizetype lastQuote = LastIndexOf(line, '"');
        if (v < 0 || lastQuote < v + 7)
            return fail("商品ID取得失敗[checkbox]");
        row.aid = Between(line, v + 7, lastQuote);

        // the newest auction already stored ends the scan
        if (hooks.isStopAid(row.aid))
            return End::StopAidReached;

        // the link to the auction page and its title
        hooks.checkPause();
        if (!m_lines.FindLine("left", UrlLineLimit, &line))
            return fail("URL取得失敗[left]");
        const qsizetype h = IndexOf(line, "href");
        const qsizetype q = h < 0 ? -1 : IndexOf(line, '"', h + 4);
        const qsizetype qEnd = q < 0 ? -1 : IndexOf(line, '"', q + 2);
        if (qEnd < 0)
            return fail("URL取得失敗[left]");
        row.url = Between(line, q + 1, qEnd);
        qsizetype titleEnd = IndexOf(line, "</a>");
        if (titleEnd < 0)
            titleEnd = SizeWithoutCr(line);
        row.title = Between(line, qEnd + 2, titleEnd);

        // the price, written before "円"
        hooks.checkPause();
        if (!m_lines.FindLine(Yen, PriceLineLimit, &line))
            return fail("落札価格取得失敗[円]");
        const qsizetype b = LastIndexOf(line, "<b>");
        const qsizetype yen = IndexOf(line, Yen);
        row.price = Between(line, b < 0 ? 0 : b + 3, yen - 1);

        // the end time, in the right-aligned cell
        hooks.checkPause();
        if (m_lines.Until({"right", "RIGHT"}, EndTimeLineLimit, &line) != Find::Found)
            return End::NoEndTime;
        const qsizetype gt = IndexOf(line, '>');
        qsizetype td = LastIndexOf(line, "</td>");
        if (td < 0)
            td = SizeWithoutCr(line);
        row.endTime = Between(line, gt + 1, td);

        // the seller, linked to the seller's page
        hooks.checkPause();
        if (!m_lines.FindLine("openuser", SellerLineLimit, &line))
            return fail("出品者ID取得失敗[openuser]");
        const qsizetype sq = LastIndexOf(line, '"');
        if (sq < 0)
            return fail("出品者ID取得失敗[openuser]");
        const qsizetype lt = IndexOf(line, '<', sq + 2);
        row.seller = Between(line, sq + 2, lt < 0 ? SizeWithoutCr(line) : lt);

        // The row is complete. The announced total reached, a stop, or the
        // end of the block.
        if (hooks.row(row))
            return End::PageDone;
        if (hooks.stopRequested())
            return End::Stopped;
        if (m_lines.AtEnd())
            return End::RanOut;
    }
}

} // namespace WonList
