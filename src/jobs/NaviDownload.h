#pragma once
// The trade-navi download of one auction: its contact page lists the messages
// newest first; every message newer than the newest one already stored is
// read with its number, subject, writer, date and, from its own page, its
// text.
//
// An auction's new messages come down whole or not at all: when one message
// page fails, none of the auction's new messages is handed back (with a line
// saying why), so the next download, which stops at the newest stored
// message, asks for all of them again. Storing the newer ones alone would
// hide the failed and older ones behind them for good.
//
// A contact page that greets another account than the one the download is
// for ("こんにちは、ID さん") ends the auction with OtherAccount: nothing read
// under another account may be stored under this one.
//
// No thread and no window here: the caller hands in how a page is fetched and
// how a stop is asked for. One call reads one auction and keeps nothing
// between calls, so several auctions may be read at once on different threads.
#include "site/Html.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// An auction to read.
struct NaviTarget
{
    QString Aid;
    int NewestStored = 0; // highest stored message number, 0 for none
    QString SellerId;
};

// One message as the site shows it.
struct NaviMessage
{
    QString Number;  // as in the page's link ("12")
    QString Subject;
    QString WriteId;
    bool Received = false; // written by the seller (IDs compared without case)
    QString Date;    // as shown ("12月5日 10時23分")
    QString Message; // the text, lines ending in "\r\n"
};

struct NaviAuctionResult
{
    enum Outcome {
        Complete, // every new message read (there may be none)
        NoList,   // the contact page shows no message list (MessageText says so)
        Failed,   // a page could not be fetched or read; nothing is handed back
        Stopped,  // a stop was asked for; nothing is handed back
        OtherAccount, // the contact page greets another account; nothing is handed back
    };
    QString Aid;
    QString SellerId;
    Outcome Result = Complete;
    QList<NaviMessage> Messages; // newest first; empty unless Complete
    QString MessageText;         // a line for the message list, empty when none
    QString OtherLoginId;        // OtherAccount: the account the page greets

    // The contact page or a message page could not be read.
    bool PageFailed() const { return Result == NoList || Result == Failed; }
};

class NaviDownload
{
public:
    // The page at the address in CP932 bytes (empty when the fetch failed),
    // with what became of the request.
    using FetchPage = std::function<FetchedPage(const QString &url)>;
    // True when the user asked to stop (tested before every page).
    using StopCheck = std::function<bool()>;

    // `itemHost`: scheme and host of the item pages (Endpoints::ItemUrl()).
    // `loginId`: the account the download is for; empty: not checked.
    NaviDownload(QString itemHost, FetchPage fetch, StopCheck stop = {}, QString loginId = {});

    NaviAuctionResult Download(const NaviTarget &target) const;

    // ---- the two pages, already fetched, in CP932 ----

    // A message listed on the contact page.
    struct ListedMessage
    {
        QString Path; // the link's path from "/show" on
        NaviMessage Message; // without its text
    };
    enum class ListRead { Read, NoList, Broken };
    // The messages newer than `newestStored`, newest first.
    static ListRead ReadContactPage(const QByteArray &page, int newestStored, const QString &sellerId,
                                    QList<ListedMessage> *messages);

    struct MessageText
    {
        bool Ok = false;
        QString Text;  // the message, when Ok
        QString Error; // otherwise: the words after the auction ID
        // Not Ok because the page lacked what the program looks for (not
        // because the site refused the access).
        bool Unexpected = false;
    };
    static MessageText ReadMessagePage(const QByteArray &page);

    // The account a page greets before its message list ("こんにちは、ID さん");
    // empty when it greets none.
    static QString LoginNamedOn(const QByteArray &page);

private:
    QString m_itemHost;
    FetchPage m_fetch;
    StopCheck m_stop;
    QString m_loginId;
};
