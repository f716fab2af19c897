#pragma once
// The detail download of won auctions: the item page of each auction is read
// for its winners table, one winner row after another (the ID in the row, the
// quantity and the price).
//
// Two modes: the selected rows of the list (auctions already stored; the page
// is cut to the seller information block) and one immediate-purchase auction
// typed by the user (the page is cut from the title bar to the winners table,
// and the title is read as well).
//
// No thread and no window here: the caller hands in how a page is fetched and
// how a stop is asked for, and gets plain results. Nothing is shared between
// calls, so several downloads may run at once on different threads.
#include "jobs/ThreadBidDownload.h" // DownloadStatus
#include "site/Html.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

enum class DetailMode : int { SelectedRows = 0, PromptDecision = 1 };

// One row of an auction's winners table, as shown.
struct WinnerRow
{
    QString Aid;
    QString Quantity;  // as shown ("2")
    QString Price;     // as shown ("1,200")
    QString DisplayId; // the ID in the row's first cell
    QString Title;     // the page's title (immediate purchase only; else empty)
    QString Url;       // the page's address
};

// What one auction's page gave.
struct DetailAuction
{
    QString Aid;
    QString Url;
    QString Title;
    QList<WinnerRow> Rows; // in page order
    // Completed, or Failed / Stopped when this page ended the whole download
    // (its rows read so far are kept).
    int Status = DownloadStatus::Completed;
    // A line for the message list, empty when there is nothing to say.
    QString Message;
    // The page lacked what the reading needs (its markers, the end of a
    // row): Run adds to Message why, in the user's words.
    bool PageUnreadable = false;
};

struct BidDetailResult
{
    int Status = DownloadStatus::Completed;
    QList<DetailAuction> Auctions; // in the order asked, up to where the download ended
    QList<WinnerRow> Rows() const; // every auction's rows, in order
    QStringList Messages() const;  // every auction's message line, in order
};

class BidDetailDownload
{
public:
    // CP932 bytes of the page at the address (empty when the fetch failed),
    // with what became of the request.
    using FetchPage = std::function<FetchedPage(const QString &url)>;
    // True when the user asked to stop (tested before each auction).
    using StopCheck = std::function<bool()>;

    // `itemHost`: scheme and host of the item pages (Endpoints::ItemUrl()).
    BidDetailDownload(QString itemHost, FetchPage fetch, StopCheck stop = {});

    // Reads the auctions in order. It ends early when a page lacks its
    // markers in a way that ends the download, or on a stop (Stopped).
    // `afterEach` runs after every auction (the progress step).
    BidDetailResult Run(const QStringList &auctionIds, DetailMode mode,
                        const std::function<void(const DetailAuction &)> &afterEach = {}) const;

    // One page, already fetched and in CP932.
    static DetailAuction ReadPage(const QByteArray &page, const QString &auctionId, const QString &url,
                                  DetailMode mode);

    // The ID as typed, without blanks around it (half or full width) and with
    // full-width letters and digits in their half-width forms ("ｂ１２" is
    // "b12"); empty when nothing is left.
    static QString CleanAuctionId(const QString &typed);

private:
    QString m_itemHost;
    FetchPage m_fetch;
    StopCheck m_stop;
};
