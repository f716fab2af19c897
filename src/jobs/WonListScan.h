#pragma once
// Reading the won-list pages: the rows of one page, found by their markers
// line by line (PageLines), on the page's CP932 bytes. Nothing here keeps a copy of the
// page: every field is a view into it, so the page must outlive the block and
// the rows read from it.
//
// The rules of the list download live here so that the same code reads pages
// in the worker and wherever else a page needs reading.
#include "jobs/PageLines.h"

#include <QByteArray>

#include <string_view>

namespace WonList {

// One row as it stands on the page (CP932 bytes).
struct Row
{
    std::string_view aid, url, title, price, endTime, seller;
};

// How reading the rows of a block ended.
enum class End {
    PageDone,       // the closing "LISTING" line, or the announced total reached
    RanOut,         // the block ended (the page may have broken off)
    Stopped,        // stop requested
    StopAidReached, // the newest auction already stored came up
    NoEndTime,      // a row without its end time
    Failed,         // a row marker missing; `failDetail` says which
};

// What the reader asks of its caller while it reads rows.
class Hooks
{
public:
    virtual ~Hooks() = default;
    // Before every line searched (the worker holds here while paused).
    virtual void checkPause() {}
    virtual bool stopRequested() { return false; }
    // True when `aid` is the auction at which the download ends.
    virtual bool isStopAid(std::string_view /*aid*/) { return false; }
    // One complete row; true when it was the last one announced.
    virtual bool row(const Row &row) = 0;
};

// True when the page says there are no won auctions at all.
bool SaysNoWonAuctions(std::string_view page);

inline std::string_view View(const QByteArray &bytes)
{
    return PageLines::View(bytes);
}

class Block
{
public:
    Block() = default;
    // The block of the first page (from the delimiter start) and of a following
    // page (from the first "LISTING"); false when the page lacks its markers.
    static bool FirstPage(std::string_view page, Block *block);
    static bool NextPage(std::string_view page, Block *block);

    // Reads up to the line with the count ("N件中 ...") and returns the first
    // run of digits in it; false when there is no such line or no number.
    bool ReadTotal(int *total);
    // Moves past the next line with "LISTING".
    void SkipPastListing();

    // Reads rows from the current position until something ends the page.
    // `failDetail` receives the message of a failure (nullptr for none).
    End ReadRows(Hooks &hooks, const char **failDetail);

    // True when the block holds both the opening and the closing "LISTING"
    // line (a block that runs out without them belongs to a page that broke off).
    bool Framed() const;

private:
    explicit Block(std::string_view block) : m_lines(block) {}

    PageLines::Reader m_lines;
};

} // namespace WonList
