#pragma once
// Navi templates applied to one auction, and the stored navi messages of an
// auction read back for display. The main window and the reply window make
// one and keep it.
#include <QString>
#include <QVector>

#include "storage/TemplateFlags.h"
#include "templates/TemplateExpansion.h"

// A navi template filled for one auction.
struct NaviTemplateText : ExpandedText
{
    int subject = 0;        // 1 to 4; 0 when there is no such template
    TemplateFlags flags{};  // the flags a successful post sets (LoadTemplate only)
};

// One stored navi message of an auction, as the navi lists show it.
struct StoredNaviMessage
{
    QString writeId;
    int number = 0;
    QString subject;
    QString message;
    QString writeDate;
    bool received = false;  // RecFlg: from the seller
    bool opened = false;    // UnsealingFlg
    // The list image: 3 for a message the user sent, 1 for a received
    // message that has been opened, 0 for one that has not.
    int ImageIndex() const { return !received ? 3 : (opened ? 1 : 0); }
};

class DealNavi
{
public:
    // Append the advertising footer to short messages (setting "PrInsert");
    // the reply window sets it before each template call.
    bool PrInsert = false;

    // The template `saveName` filled for the auction, with the footer when it
    // is due, its subject and its flags. For the reply window, which applies a
    // template in full. A name that is no template gives subject 0 and an
    // empty text (with the footer when it is due).
    NaviTemplateText LoadTemplate(const QString &auctionId, const QString &loginId, const QString &saveName) const;
    // The same without footer and flags: a template inserted into a message
    // being written, or handed to the mail program.
    NaviTemplateText ExpandTemplate(const QString &auctionId, const QString &loginId, const QString &saveName) const;

    // The footer rule: `text` followed by MessageFooter when `prInsert` is on
    // and the text has at most 700 characters (a character outside the basic
    // plane counts once, like any other).
    static QString WithFooter(const QString &text, bool prInsert);
    static constexpr int FooterLengthLimit = 700;

    // The stored navi messages of the auction for that login, in the order
    // they were stored.
    QVector<StoredNaviMessage> NaviMessages(const QString &auctionId, const QString &loginId) const;
    // The position of the message numbered `number`, or -1 (also for -1).
    static int FocusRow(const QVector<StoredNaviMessage> &messages, int number);
};
