#pragma once
// Picks the seller's name and mail address out of a navi message: each comes
// from the text after a keyword the user listed (settings "NameItem"n and
// "MailItem"n). No database, no widgets.
#include <QString>
#include <QStringList>

struct CapturedSeller
{
    QString name;  // empty: nothing found, leave the shown name alone
    QString mail;  // likewise for the mail address
};

// For each line of `message` in order, and for each keyword in list order, a
// line holding a keyword that stands earlier in the list than the best one
// found so far gives the candidate: the rest of the line after the keyword's
// first occurrence. The first keyword of a list ends that list's search at
// once. Name and mail are found independently; half-width and ideographic
// blanks around a candidate are removed.
CapturedSeller CaptureSellerInfo(const QString &message, const QStringList &nameKeywords,
                                 const QStringList &mailKeywords);
