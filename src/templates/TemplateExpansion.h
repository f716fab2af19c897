#pragma once
// Filling a template's placeholders ("%title%", "%myname%", ...) for one won
// auction of one login.
//
// The values come from the auction's row of that login (T_BidData), its
// seller (T_DisplayMaster) and the user's own contact data (T_PersonalData).
// A placeholder whose value is empty is replaced by nothing, except the
// seller's name and the user's own data: those stay in the text as they are
// and are reported, one error line each.
//
// The template is read once from left to right: an inserted value is text and
// is never read again, so a title or an address that itself contains
// "%title%" comes through unchanged.
#include <QString>
#include <QStringList>

// What the placeholders stand for in one message.
struct TemplateValues
{
    QString auctionId;   // %aid%
    QString title;       // %title%
    QString price;       // the stored digits; %price% and %price_em% separate them
    QString sellerId;    // %id%
    QString sellerName;  // %name%
    QString loginId;     // %myid%
    QString myName;      // %myname%
    QString myNameKana;  // %myname_kana%
    QString myPost;      // %mypost%
    QString myAddress;   // %myadd%
    QString myTel;       // %mytel%
    QString myMail;      // %mymail%
};

struct ExpandedText
{
    QString text;
    bool error = false;
    // One line per placeholder that could not be filled, e.g.
    // "%name%(出品者氏名)が変換できませんでした。", in the placeholders' fixed order.
    QStringList errorLines;
    // The error lines as one text, each ending in "\n\r" as the message list
    // and the message box take them.
    QString ErrorText() const;
};

// Reads the values for auction `auctionId` of login `loginId`. An auction not
// stored for that login gives empty title, price and seller.
TemplateValues ReadTemplateValues(const QString &auctionId, const QString &loginId);

// Fills the placeholders of `templateText` with `values`.
ExpandedText ExpandPlaceholders(const QString &templateText, const TemplateValues &values);

// ReadTemplateValues and ExpandPlaceholders in one.
ExpandedText ExpandTemplateText(const QString &templateText, const QString &auctionId, const QString &loginId);
