/*
 * Reads winner rows out of item pages held as CP932 bytes. ReadPage first cuts the page down to a
 * block with blockOf, chosen by the mode. readWinnerRows then walks that block line by line with a
 * PageLines::Reader, and a RowSearch caps how many unmatched lines one row's searches may pass
 * over. Run cleans each typed ID, fetches its page, reads it, adds the failure reason, and stops
 * at a stop request or at the first auction that does not end Completed. BidDetailResult flattens
 * the per-auction rows and messages in order.
 */
#include "jobs/BidDetailDownload.h"

#include "core/TextUtils.h"
#include "jobs/PageFailure.h"
#include "jobs/PageLines.h"
#include "site/Endpoints.h"

#include <initializer_list>
#include <string_view>

namespace {

using PageLines::Between;
using PageLines::IndexOf;
using PageLines::LastIndexOf;
using PageLines::NoLimit;
using PageLines::Text;
using Find = PageLines::Reader::Find;

constexpr std::string_view Yen = "\x89\x7E"; // 円
constexpr std::string_view SellerInformation = "SELLERINFORMATION";
constexpr std::string_view SellerInformationEnd = "/SELLERINFORMATION";
constexpr std::string_view TitleBar = "TITLEBAR";
constexpr std::string_view ListTable = "LISTTABLE";
constexpr std::string_view ListTableEnd = "/LISTTABLE";
constexpr std::string_view WinnerCell = "decBg01 decBg05";

// Lines of one winner row that may pass without their marker, and lines
// before the winners table.
constexpr int RowLineLimit = 100;
constexpr int ListTableLineLimit = 500;

// This is the message for both cases of no winners table: the block is missing, or the reader runs
// out before the table starts.
QString noWinners(const QString &aid)
{
    return aid + QStringLiteral("：落札者がいません");
}

// The searches of one winner row share one count of lines that did not match.
class RowSearch
{
public:
    // A new RowSearch is made for each row, so every row starts again at zero missed lines.
    explicit RowSearch(PageLines::Reader &lines) : m_lines(lines) {}

    // This returns Found with the line and the index of the first marker, in list order, that the
    // line contains. It returns RanOut when the reader ends, and TooFar once the lines this object
    // has passed without a match, across all its calls, reach RowLineLimit.
    Find until(std::initializer_list<std::string_view> markers, std::string_view *line, int *which = nullptr)
    {
        for (;;) {
            std::string_view next;
            if (!m_lines.Next(&next))
                return Find::RanOut;
            int k = 0;
            for (std::string_view marker : markers) {
                if (PageLines::Contains(next, marker)) {
                    *line = next;
                    if (which)
                        *which = k;
                    return Find::Found;
                }
                ++k;
            }
            if (++m_missed >= RowLineLimit)
                return Find::TooFar;
        }
    }

private:
    PageLines::Reader &m_lines;
    int m_missed = 0;
};

// The text after the first ">" up to the byte before `end` (the cell's
// closing tag starts there).
std::string_view cellText(std::string_view line, qsizetype end)
{
    return Between(line, IndexOf(line, '>') + 1, end - 1);
}

// Reads the winner rows from the current line on, into `auction`.
void readWinnerRows(PageLines::Reader &lines, DetailAuction *auction)
{
    std::string_view line;
    for (;;) {
        // the line before a row is not examined
        if (!lines.Next(&line))
            return;
        RowSearch search(lines);
        int which = 0;
        // SellerInformationEnd is marker index 1, so the block's closing marker ends the rows
        // before a row is started.
        switch (search.until({WinnerCell, SellerInformationEnd}, &line, &which)) {
        case Find::RanOut:
            return;
        case Find::TooFar:
            auction->Status = DownloadStatus::Stopped;
            return;
        case Find::Found:
            if (which == 1) // the seller information ends: no further rows
                return;
            break;
        }
        // A winner cell that is a listing line, or one on the block's last line, cannot have the
        // contact, quantity and price lines after it, so no row is taken.
        if (PageLines::Contains(line, "LISTING") || lines.AtEnd())
            return;

        WinnerRow row;
        row.Aid = auction->Aid;
        row.Title = auction->Title;
        row.Url = auction->Url;
        // The display ID is the cell text up to the first '/' of the line, the one that opens the
        // closing tag.
        row.DisplayId = Text(cellText(line, IndexOf(line, '/')));

        // the row's contact link, then the quantity and the price cells
        Find found = search.until({"/show/contact", "mailto:"}, &line);
        // Each search runs only when the one before it found its line, so `found` carries the
        // first failure down to the checks below.
        if (found == Find::Found) {
            found = search.until({WinnerCell}, &line);
            if (found == Find::Found)
                row.Quantity = Text(cellText(line, LastIndexOf(line, '/')));
        }
        if (found == Find::Found) {
            found = search.until({WinnerCell}, &line);
            if (found == Find::Found)
                row.Price = Text(cellText(line, IndexOf(line, Yen)));
        }
        // The rows already appended for this auction are kept; Stopped then makes ReadPage write
        // the unreadable-list message.
        if (found == Find::TooFar) {
            auction->Status = DownloadStatus::Stopped;
            return;
        }
        if (found == Find::RanOut) {
            // The page broke off inside the row: the row is not taken.
            auction->Message = auction->Aid + QStringLiteral("：落札者一覧が途中で切れています。");
            auction->PageUnreadable = true;
            return;
        }
        auction->Rows.append(row);

        // another row follows, or the table ends
        if (lines.Until({"advance", "decDel", ListTableEnd}, NoLimit, &line, &which) != Find::Found || which == 2)
            return;
    }
}

// The block from the first `start` up to `extra` bytes past the start of the
// last `end`; false when either is missing.
bool blockOf(std::string_view page, std::string_view start, std::string_view end, size_t extra,
             std::string_view *block)
{
    // The block runs from the first start marker to the last end marker. With start at byte 100,
    // last end at 400 and extra 7, the block is substr(100, 307). An end marker before the start
    // gives an empty block but still returns true.
    const size_t from = page.find(start);
    const size_t last = page.rfind(end);
    if (from == std::string_view::npos || last == std::string_view::npos)
        return false;
    *block = last + extra > from ? page.substr(from, last + extra - from) : std::string_view();
    return true;
}

} // namespace

// The rows come from Auctions in order, so they follow the order the IDs were asked in.
QList<WinnerRow> BidDetailResult::Rows() const
{
    QList<WinnerRow> rows;
    for (const DetailAuction &a : Auctions)
        rows += a.Rows;
    return rows;
}

// Auctions with an empty Message add no line.
QStringList BidDetailResult::Messages() const
{
    QStringList lines;
    for (const DetailAuction &a : Auctions) {
        if (!a.Message.isEmpty())
            lines.append(a.Message);
    }
    return lines;
}

BidDetailDownload::BidDetailDownload(QString itemHost, FetchPage fetch, StopCheck stop)
    : m_itemHost(std::move(itemHost)), m_fetch(std::move(fetch)), m_stop(std::move(stop))
{
}

// The three ranges are the full-width digits, capital letters and small letters. Taking 0xFEE0
// from each gives its ASCII form, so U+FF11 becomes '1' (0x31). Other full-width characters are
// left as they are.
QString BidDetailDownload::CleanAuctionId(const QString &typed)
{
    QString id = TrimBlanks(typed);
    for (QChar &c : id) {
        const char16_t u = c.unicode();
        const bool fullWidthAlnum = (u >= 0xFF10 && u <= 0xFF19) || (u >= 0xFF21 && u <= 0xFF3A)
            || (u >= 0xFF41 && u <= 0xFF5A);
        if (fullWidthAlnum)
            c = QChar(char16_t(u - 0xFEE0));
    }
    return id;
}

DetailAuction BidDetailDownload::ReadPage(const QByteArray &bytes, const QString &auctionId, const QString &url,
                                          DetailMode mode)
{
    DetailAuction auction;
    auction.Aid = auctionId;
    auction.Url = url;
    const std::string_view page = PageLines::View(bytes);
    std::string_view block;

    // In SelectedRows mode a missing block fails the auction (Failed), which ends Run's loop.
    if (mode == DetailMode::SelectedRows) {
        // The seller information block, up to 7 bytes into its last end marker.
        if (!blockOf(page, SellerInformation, SellerInformationEnd, 7, &block)) {
            auction.Status = DownloadStatus::Failed;
            auction.Message = auctionId + QStringLiteral("：落札者情報が見つかりません。処理を中止します。");
            auction.PageUnreadable = true;
            return auction;
        }
        PageLines::Reader lines(block);
        readWinnerRows(lines, &auction);
    } else {
        // From the title bar to the end of the winners table.
        if (!blockOf(page, TitleBar, ListTableEnd, 27, &block)) {
            auction.Message = noWinners(auctionId);
            return auction;
        }
        PageLines::Reader lines(block);
        std::string_view line;
        // The title is optional; when no line holds the title marker it stays empty.
        if (lines.FindLine("auction:Title", NoLimit, &line))
            auction.Title = Text(cellText(line, LastIndexOf(line, '/')));
        // Reaching ListTableLineLimit falls through to the Stopped handling below with no rows
        // read.
        switch (lines.Until({ListTable}, ListTableLineLimit, &line)) {
        case Find::TooFar:
            auction.Status = DownloadStatus::Stopped;
            break;
        case Find::RanOut:
            auction.Message = noWinners(auctionId);
            return auction;
        case Find::Found:
            readWinnerRows(lines, &auction);
            break;
        }
    }
    // Stopped replaces any message set earlier with the unreadable-list one.
    if (auction.Status == DownloadStatus::Stopped) {
        auction.Message = auctionId + QStringLiteral("：落札者一覧を読み取れませんでした。処理を中止します。");
        auction.PageUnreadable = true;
    }
    else if (mode == DetailMode::PromptDecision && auction.Rows.isEmpty() && auction.Message.isEmpty())
        auction.Message = noWinners(auctionId);
    return auction;
}

BidDetailResult BidDetailDownload::Run(const QStringList &auctionIds, DetailMode mode,
                                       const std::function<void(const DetailAuction &)> &afterEach) const
{
    BidDetailResult result;
    for (const QString &typed : auctionIds) {
        // The stop is checked only between auctions; a fetch or read already under way is not cut
        // short.
        if (m_stop && m_stop()) {
            result.Status = DownloadStatus::Stopped;
            break;
        }
        const QString aid = CleanAuctionId(typed);
        const QString url = Endpoints::ItemPageUrlAt(m_itemHost, aid);
        DetailAuction auction;
        // An ID that is empty after cleaning gets a message but stays Completed, so the loop goes
        // on with the ID as typed kept in Aid.
        if (aid.isEmpty()) {
            auction.Aid = typed;
            auction.Message = QStringLiteral("入力されたオークションIDは不正です");
        } else {
            const FetchedPage page = m_fetch(url);
            auction = ReadPage(page.Bytes, aid, url, mode);
            // When the fetch itself failed, the no-winners reading is overwritten, so the user is
            // told the page did not arrive.
            if (mode == DetailMode::PromptDecision && auction.Rows.isEmpty() && PageFailure::NotRead(page)) {
                // Not "no winners": the page never came.
                auction.Message = aid + QStringLiteral("：落札者情報を取得できませんでした。");
                auction.PageUnreadable = true;
            }
            // Every unreadable page, in either mode, gets the fetch outcome's wording added to its
            // message.
            if (auction.PageUnreadable)
                auction.Message += PageFailure::Words(page.Outcome);
        }
        result.Auctions.append(auction);
        // The callback sees the copy already stored in the result.
        if (afterEach)
            afterEach(result.Auctions.constLast());
        // The auction that ended the download is already in Auctions, and its status becomes the
        // whole result's status.
        if (auction.Status != DownloadStatus::Completed) {
            result.Status = auction.Status;
            break;
        }
    }
    return result;
}
