/*
 * Scans the won-list pages. The first page gives the announced total, which sets the progress
 * range and the page count (50 rows per page). Each page is then cut to its block and read row by
 * row through RowSink, which appends one entry to every result list per row. rowLoop turns each
 * way a page can end into a Status and tells Scan whether to go on to the next page. fail and
 * blockRanOut record a failure together with the words for the fetch outcome. m_block views into
 * m_pageText, so the text must outlive the block built from it.
 */
#include "jobs/ThreadBidDownload.h"

#include "core/Cp932.h"
#include "jobs/PageFailure.h"
#include "site/Endpoints.h"

#include <cmath>

namespace {

QString text(std::string_view bytes)
{
    // Most fields (IDs, addresses, prices) are printable ASCII, which reads
    // the same in CP932; anything else goes through the converter.
    for (char c : bytes) {
        // Any byte outside 0x20..0x7E sends the whole field through the converter, including the
        // bytes of a multi-byte CP932 character, whether char is signed or not.
        if (c < 0x20 || c > 0x7E)
            return Cp932::toUnicode(QByteArray(bytes.data(), qsizetype(bytes.size())));
    }
    // Pure printable ASCII reads the same as Latin-1, so no conversion is needed.
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

ThreadBidDownload::ThreadBidDownload(QObject *parent) : JobWorker(parent) {}

ThreadBidDownload::~ThreadBidDownload()
{
    // Cancel first, then wait for the thread to end, so the object is never destroyed while the
    // worker still runs.
    Cancel();
    wait();
}

FetchedPage ThreadBidDownload::FetchPage(const QString &url)
{
    return html::FetchInCp932(url);
}

void ThreadBidDownload::fetch(int page)
{
    FetchedPage fetched = FetchPage(Endpoints::WonListUrl(ClosedUserHost, page));
    // The bytes are kept as a member because the block made from them views into them.
    m_pageText = std::move(fetched.Bytes);
    m_pageOutcome = fetched.Outcome;
}

bool ThreadBidDownload::fail(const char *detail)
{
    Status = DownloadStatus::Failed;
    ErrorMessage = detail ? QString::fromUtf8(detail) : QString();
    // Always returns false, so callers can end the scan with a plain `return fail(...)`.
    FailureWords = PageFailure::Words(m_pageOutcome);
    return false;
}

void ThreadBidDownload::Scan()
{
    // Every result is reset, so a repeated Scan starts from empty lists and numbers its rows from
    // 1 again.
    DoneCount = 0;
    TotalCount = 0;
    Status = DownloadStatus::Completed;
    ErrorMessage.clear();
    FailureWords.clear();
    IndexList.clear();
    AidList.clear();
    UrlList.clear();
    TitleList.clear();
    PriceList.clear();
    DisplayIdList.clear();
    EndDateTimeList.clear();
    m_rowNumber = 1;

    CheckPoint();
    fetch(1);
    // The "no won auctions" page is checked before the block is cut out: it means NoData, not a
    // failure.
    if (WonList::SaysNoWonAuctions(WonList::View(m_pageText))) {
        Status = DownloadStatus::NoData;
        return;
    }
    if (!WonList::Block::FirstPage(WonList::View(m_pageText), &m_block)) {
        fail(nullptr);
        return;
    }
    CheckPoint();
    int total = 0;
    if (!m_block.ReadTotal(&total)) {
        // No count line, or one without a readable number: nothing can be trusted.
        fail(nullptr);
        return;
    }
    TotalCount = total;
    StartProgress(TotalCount);

    // One page per 50 rows, rounded up.
    const int pageCount = static_cast<int>(std::trunc(TotalCount * 0.02 + 0.99));

    CheckPoint();
    m_block.SkipPastListing();

    // An announced total of 0 ends the scan as Completed with empty lists.
    if (pageCount <= 0) {
        Status = DownloadStatus::Completed;
        return;
    }
    for (int j = 1; j <= pageCount; ++j) {
        m_page = j;
        if (!rowLoop())
            return;
        // After the last page the scan ends without fetching another page.
        if (j == pageCount) {
            Status = DownloadStatus::Completed;
            return;
        }
        CheckPoint();
        // The block is cleared before fetch replaces the text it views into.
        m_block = WonList::Block();
        fetch(j + 1);
        if (!WonList::Block::NextPage(WonList::View(m_pageText), &m_block)) {
            fail("次ページ取得失敗");
            return;
        }
    }
}

bool ThreadBidDownload::blockRanOut()
{
    // A list is framed by a start and an end line with "LISTING". A block
    // that runs out before the end line belongs to a page that broke off.
    if (m_block.Framed())
        return true;
    // A first page that breaks off gives no detail text; a later page gives the next-page failure
    // text.
    return fail(m_page == 1 ? nullptr : "次ページ取得失敗");
}

// The worker's side of reading rows: pauses, stops, the stop auction and the
// collected lists.
class ThreadBidDownload::RowSink : public WonList::Hooks
{
public:
    explicit RowSink(ThreadBidDownload &w) : m_w(w) {}
    void checkPause() override { m_w.CheckPoint(); }
    bool stopRequested() override { return m_w.StopRequested(); }
    bool isStopAid(std::string_view aid) override
    {
        // An empty StopAid never matches, so every page is read.
        return !m_w.StopAid.isEmpty() && m_w.StopAid == text(aid);
    }
    bool row(const WonList::Row &r) override
    {
        m_w.AidList.append(text(r.aid));
        m_w.UrlList.append(text(r.url));
        m_w.TitleList.append(text(r.title));
        m_w.PriceList.append(text(r.price));
        m_w.EndDateTimeList.append(text(r.endTime));
        m_w.DisplayIdList.append(text(r.seller));
        // The numbers run on across pages, because m_rowNumber is only reset in Scan.
        m_w.IndexList.append(m_w.m_rowNumber++);
        ++m_w.DoneCount;
        m_w.Step();
        // Returns true on the last announced row. For example, with a total of 120 the 120th row
        // ends the page as PageDone, even if the block goes on.
        return m_w.DoneCount == m_w.TotalCount;
    }

private:
    ThreadBidDownload &m_w;
};

bool ThreadBidDownload::rowLoop()
{
    RowSink sink(*this);
    const char *detail = nullptr;
    switch (m_block.ReadRows(sink, &detail)) {
    case WonList::End::PageDone:
        return true;
    case WonList::End::RanOut:
        return blockRanOut();
    case WonList::End::Stopped:
        Status = DownloadStatus::Stopped;
        return false;
    // Reaching the stop auction counts as success, and the rows before it are kept.
    case WonList::End::StopAidReached:
        Status = DownloadStatus::Completed;
        return false;
    case WonList::End::NoEndTime:
        Status = DownloadStatus::Stopped;
        ErrorMessage.clear();
        return false;
    // Falls through to fail with the detail text that ReadRows set.
    case WonList::End::Failed:
        break;
    }
    return fail(detail);
}
