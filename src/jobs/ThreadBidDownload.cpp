#include "jobs/ThreadBidDownload.h"

#include "core/Cp932.h"

#include "site/Html.h"

#include <QHash>
#include <QMetaObject>
#include <QMutexLocker>

#include <cmath>

namespace {

// Markers of the won-list pages, as CP932 bytes.
const QByteArray &mark(const char *utf8)
{
    static QHash<const char *, QByteArray> cache;
    static QMutex m;
    QMutexLocker lock(&m);
    auto it = cache.find(utf8);
    if (it == cache.end())
        it = cache.insert(utf8, Cp932::fromUnicode(QString::fromUtf8(utf8)));
    return it.value();
}

const char *const NoWonAuctions = "落札したオークションはありません";
const char *const CountLine = "件中";
const char *const Yen = "円";
const QByteArray DelimiterStart("<!-- DELIMITER START -->");
const QByteArray Listing("LISTING");

constexpr int CheckboxLineLimit = 100;
constexpr int UrlLineLimit = 30;
constexpr int PriceLineLimit = 45;
constexpr int EndTimeLineLimit = 30;
constexpr int SellerLineLimit = 30;

QString text(const QByteArray &bytes)
{
    return Cp932::toUnicode(bytes);
}

QByteArray between(const QByteArray &line, qsizetype from, qsizetype to)
{
    if (from < 0 || from > line.size())
        return QByteArray();
    if (to > line.size())
        to = line.size();
    if (to <= from)
        return QByteArray();
    return line.mid(from, to - from);
}

QByteArray withoutCr(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

ThreadBidDownload::ThreadBidDownload(QObject *parent) : QThread(parent) {}

ThreadBidDownload::~ThreadBidDownload()
{
    Abandon();
    wait();
}

void ThreadBidDownload::RequestStop()
{
    m_stop.storeRelaxed(1);
}

void ThreadBidDownload::Pause()
{
    QMutexLocker lock(&m_pauseMutex);
    m_paused.storeRelaxed(1);
}

void ThreadBidDownload::Resume()
{
    QMutexLocker lock(&m_pauseMutex);
    m_paused.storeRelaxed(0);
    m_pauseWake.wakeAll();
}

void ThreadBidDownload::Abandon()
{
    QMutexLocker lock(&m_pauseMutex);
    m_abandoned.storeRelaxed(1);
    m_stop.storeRelaxed(1);
    m_paused.storeRelaxed(0);
    m_pauseWake.wakeAll();
}

QString ThreadBidDownload::PageUrl(int page) const
{
    return ClosedUserHost + QStringLiteral("/jp/show/mystatus?alocale=0jp&select=won&apg=")
        + QString::number(page);
}

void ThreadBidDownload::checkPause()
{
    if (m_paused.loadRelaxed() != 0) {
        QMutexLocker lock(&m_pauseMutex);
        while (m_paused.loadRelaxed() != 0 && m_abandoned.loadRelaxed() == 0)
            m_pauseWake.wait(&m_pauseMutex);
    }
    if (m_abandoned.loadRelaxed() != 0)
        throw Abandon_{};
}

void ThreadBidDownload::callGui(const std::function<void()> &fn)
{
    checkPause();
    if (!fn)
        return;
    if (GuiContext && GuiContext->thread() != QThread::currentThread())
        QMetaObject::invokeMethod(GuiContext, fn, Qt::BlockingQueuedConnection);
    else
        fn();
}

QByteArray ThreadBidDownload::FetchPage(const QString &url)
{
    html page;
    page.Get(url);
    page.ToShiftJis();
    return page.PageText();
}

void ThreadBidDownload::setBlock(const QByteArray &page, qsizetype start, qsizetype lastListing)
{
    // From the start marker up to 17 bytes past the start of the last "LISTING"
    // (or the end of the page).
    const qsizetype length = (lastListing + 10) - start + 7;
    m_block = length > 0 ? page.mid(start, length) : QByteArray();
    m_pos = 0;
    m_listingLines = 0;
}

bool ThreadBidDownload::nextLine(QByteArray &line)
{
    checkPause();
    if (m_pos >= m_block.size())
        return false;
    qsizetype lf = m_block.indexOf('\n', m_pos);
    if (lf < 0)
        lf = m_block.size();
    line = m_block.mid(m_pos, lf - m_pos);
    m_pos = lf + 1;
    if (line.contains(Listing))
        ++m_listingLines;
    return true;
}

bool ThreadBidDownload::fail(const char *detail)
{
    Status = DownloadStatus::Failed;
    ErrorMessage = detail ? QString::fromUtf8(detail) : QString();
    return false;
}

void ThreadBidDownload::run()
{
    try {
        Scan();
    } catch (const Abandon_ &) {
        return;
    }
    try {
        callGui([this] {
            if (OnFinished)
                OnFinished(this);
        });
    } catch (const Abandon_ &) {
    }
}

void ThreadBidDownload::Scan()
{
    DoneCount = 0;
    TotalCount = 0;
    Status = DownloadStatus::Completed;
    ErrorMessage.clear();
    IndexList.clear();
    AidList.clear();
    UrlList.clear();
    TitleList.clear();
    PriceList.clear();
    DisplayIdList.clear();
    EndDateTimeList.clear();
    m_rowNumber = 1;

    checkPause();
    const QByteArray first = FetchPage(PageUrl(1));
    if (first.contains(mark(NoWonAuctions))) {
        Status = DownloadStatus::NoData;
        return;
    }
    const qsizetype start = first.indexOf(DelimiterStart);
    const qsizetype lastListing = first.lastIndexOf(Listing);
    if (start < 0 || lastListing < 0) {
        fail(nullptr);
        return;
    }
    setBlock(first, start, lastListing);

    QByteArray line;
    bool found = false;
    while (nextLine(line)) {
        if (line.contains(mark(CountLine))) {
            found = true;
            break;
        }
    }
    if (!found) {
        fail(nullptr);
        return;
    }
    // The first run of ASCII digits in the line is the total.
    qsizetype d = 0;
    while (d < line.size() && !(line[d] >= '0' && line[d] <= '9'))
        ++d;
    qsizetype e = d;
    while (e < line.size() && line[e] >= '0' && line[e] <= '9')
        ++e;
    bool numberOk = false;
    const int total = e > d ? line.mid(d, e - d).toInt(&numberOk) : 0;
    if (!numberOk) {
        // A count line without a readable number: nothing can be trusted.
        fail(nullptr);
        return;
    }
    TotalCount = total;
    callGui([this] {
        if (OnProgressStart)
            OnProgressStart(TotalCount);
    });

    // One page per 50 rows, rounded up.
    const int pageCount = static_cast<int>(std::trunc(TotalCount * 0.02 + 0.99));

    while (nextLine(line)) {
        if (line.contains(Listing))
            break;
    }

    if (pageCount <= 0) {
        Status = DownloadStatus::Completed;
        return;
    }
    for (int j = 1; j <= pageCount; ++j) {
        m_page = j;
        if (!rowLoop())
            return;
        if (j == pageCount) {
            Status = DownloadStatus::Completed;
            return;
        }
        checkPause();
        const QByteArray next = FetchPage(PageUrl(j + 1));
        const qsizetype s = next.indexOf(Listing);
        const qsizetype l = next.lastIndexOf(Listing);
        if (s < 0 || l < 0) {
            fail("次ページ取得失敗");
            return;
        }
        setBlock(next, s, l);
    }
}

bool ThreadBidDownload::blockRanOut()
{
    // A list is framed by a start and an end line with "LISTING". A block
    // that runs out before the end line belongs to a page that broke off.
    if (m_listingLines >= 2)
        return true;
    return fail(m_page == 1 ? nullptr : "次ページ取得失敗");
}

bool ThreadBidDownload::rowLoop()
{
    QByteArray line;
    for (;;) {
        // the line that opens a row is not examined
        if (!nextLine(line))
            return blockRanOut();
        if (StopRequested()) {
            Status = DownloadStatus::Stopped;
            return false;
        }

        // the row's check box carries the auction ID
        bool found = false;
        for (int n = 0; n < CheckboxLineLimit; ++n) {
            if (!nextLine(line))
                return blockRanOut();
            if (line.contains("checkbox")) {
                found = true;
                break;
            }
            if (line.contains(Listing))
                return true;
        }
        if (!found)
            return fail("商品ID取得失敗[checkbox]");

        // value="..." up to the last double quote
        const qsizetype v = line.indexOf("value");
        const qsizetype lastQuote = line.lastIndexOf('"');
        if (v < 0 || lastQuote < v + 7)
            return fail("商品ID取得失敗[checkbox]");
        const QString aid = text(between(line, v + 7, lastQuote));

        // the newest auction already stored ends the scan
        if (!StopAid.isEmpty() && StopAid == aid) {
            Status = DownloadStatus::Completed;
            return false;
        }

        // the link to the auction page and its title
        found = false;
        for (int n = 0; n < UrlLineLimit && nextLine(line); ++n) {
            if (line.contains("left")) {
                found = true;
                break;
            }
        }
        if (!found)
            return fail("URL取得失敗[left]");
        const qsizetype h = line.indexOf("href");
        const qsizetype q = h < 0 ? -1 : line.indexOf('"', h + 4);
        const qsizetype qEnd = q < 0 ? -1 : line.indexOf('"', q + 2);
        if (qEnd < 0)
            return fail("URL取得失敗[left]");
        const QString url = text(between(line, q + 1, qEnd));
        qsizetype titleEnd = line.indexOf("</a>");
        if (titleEnd < 0)
            titleEnd = withoutCr(line).size();
        const QString title = text(between(line, qEnd + 2, titleEnd));

        // the price, written before "円"
        found = false;
        for (int n = 0; n < PriceLineLimit && nextLine(line); ++n) {
            if (line.contains(mark(Yen))) {
                found = true;
                break;
            }
        }
        if (!found)
            return fail("落札価格取得失敗[円]");
        const qsizetype b = line.lastIndexOf("<b>");
        const qsizetype yen = line.indexOf(mark(Yen));
        const QString price = text(between(line, b < 0 ? 0 : b + 3, yen - 1));

        // the end time, in the right-aligned cell
        found = false;
        for (int n = 0; n < EndTimeLineLimit && nextLine(line); ++n) {
            if (line.contains("right") || line.contains("RIGHT")) {
                found = true;
                break;
            }
        }
        if (!found) {
            Status = DownloadStatus::Stopped;
            ErrorMessage.clear();
            return false;
        }
        const qsizetype gt = line.indexOf('>');
        qsizetype td = line.lastIndexOf("</td>");
        if (td < 0)
            td = withoutCr(line).size();
        const QString endTime = text(between(line, gt + 1, td));

        // the seller, linked to the seller's page
        found = false;
        for (int n = 0; n < SellerLineLimit && nextLine(line); ++n) {
            if (line.contains("openuser")) {
                found = true;
                break;
            }
        }
        if (!found)
            return fail("出品者ID取得失敗[openuser]");
        const qsizetype sq = line.lastIndexOf('"');
        const qsizetype lt = sq < 0 ? -1 : line.indexOf('<', sq + 2);
        if (sq < 0)
            return fail("出品者ID取得失敗[openuser]");
        const QString seller = text(between(line, sq + 2, lt < 0 ? withoutCr(line).size() : lt));

        // The row is complete.
        AidList.append(aid);
        UrlList.append(url);
        TitleList.append(title);
        PriceList.append(price);
        EndDateTimeList.append(endTime);
        DisplayIdList.append(seller);
        IndexList.append(m_rowNumber++);
        ++DoneCount;
        callGui([this] {
            if (OnProgressStep)
                OnProgressStep();
        });

        // The announced total reached, a stop, or the end of the block.
        if (DoneCount == TotalCount)
            return true;
        if (StopRequested()) {
            Status = DownloadStatus::Stopped;
            return false;
        }
        if (m_pos >= m_block.size())
            return blockRanOut();
    }
}
