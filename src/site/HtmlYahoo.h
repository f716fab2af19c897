#pragma once
// The small questions the program asks the auction site outside the download
// jobs: is anybody logged in and who, does the site want the password typed
// again, when does an auction end; and logging out. Every call fetches its
// page anew; nothing is cached. Make an object for one question and delete it.
#include <QByteArray>
#include <QString>

class htmlYahoo
{
public:
    htmlYahoo();
    virtual ~htmlYahoo();

    // The ID the password re-confirmation page names; set by
    // NeedsPasswordReconfirm, empty until then.
    QString ConfirmUserId;

    // Ends the site session (the answer is not examined). Always true.
    bool Logout();
    // The login page no longer asks to log in. A page that could not be
    // fetched at all does not count as logged in.
    bool IsLoggedIn();
    // The status page asks for the password again; sets ConfirmUserId.
    bool NeedsPasswordReconfirm();
    // The account of the session as the status page greets it; empty when
    // nobody is logged in.
    QString CurrentUserId();
    // The auction's end time from the web API in the year-less form
    // "MM月DD日 hh時mm分"; empty when the answer has none.
    QString EndTimeOf(const QString &auctionId);

    // The page rules on their own, on CP932 bytes.
    static bool LoginPageSaysLoggedIn(const QByteArray &page);
    static bool StatusPageAsksPassword(const QByteArray &page, QString *confirmUserId);
    static QString UserIdOfStatusPage(const QByteArray &page);
    static QString EndTimeOfApiAnswer(const QByteArray &cp932Answer);
};
