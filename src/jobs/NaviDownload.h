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
// No thread and no window here: the caller hands in how a page is fetched and
// how a stop is asked for. One call reads one auction and keeps nothing
// between calls, so several auctions may be read at once on different threads.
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
        NoList,   // the contact page shows no message list
        Failed,   // a page could not be fetched or read; nothing is handed back
        Stopped,  // a stop was asked for; nothing is handed back
    };
    QString Aid;
    QString SellerId;
    Outcome Result = Complete;
    QList<NaviMessage> Messages; // newest first; empty unless Complete
    QString MessageText;         // a line for the message list, empty when none
};

class NaviDownload
{
public:
    // CP932 bytes of the page at the address; empty when the fetch failed.
    using FetchPage = std::function<QByteArray(const QString &url)>;
    // True when the user asked to stop (tested before every page).
    using StopCheck = std::function<bool()>;

    // `itemHost`: scheme and host of the item pages (Endpoints::ItemUrl()).
    NaviDownload(QString itemHost, FetchPage fetch, StopCheck stop = {});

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
    };
    static MessageText ReadMessagePage(const QByteArray &page);

private:
    QString m_itemHost;
    FetchPage m_fetch;
    StopCheck m_stop;
};
