#pragma once
// What the posting steps look for on the site's pages: the navi message form
// and its result, the feedback form, its confirmation and its result. Plain
// rules on page text; the browser steps use them.
#include <QList>
#include <QString>
#include <QUrl>

#include "site/PostingBrowser.h"

namespace PostingPages {

// The contact page's form: every text area gets the text (the form of the
// last one is sent), the "subject" radio button of value 1..4 is checked.
QList<PostingBrowser::FieldRule> NaviFormRules(int subjectKind, const QString &text);
// The confirmation page's posting button: the first whose caption has "投".
QString NaviPostingButtonCaption();
// The result page confirms the post.
bool NaviPostConfirmed(const QString &bodyHtml);

// The feedback page's form: every text area gets the comment (its form is
// sent), and the "rating" drop-down the option whose text is the rating.
QList<PostingBrowser::FieldRule> FeedbackFormRules(const QString &ratingText, const QString &comment);
// The confirmation page's button: the first whose caption has "送".
QString FeedbackConfirmButtonCaption();
// The rating the confirmation page shows: the line after the first
// "<B>評価</B>" (any case), between its first "<SMALL>" and last "</SMALL>".
// Empty with *found false when the page lacks them.
QString ShownRating(const QString &bodyHtml, bool *found = nullptr);
// The result page confirms the evaluation.
bool FeedbackSent(const QString &bodyHtml);

// The feedback page of an auction, from its item page address.
QUrl FeedbackUrl(const QString &itemPageUrl, const QString &sellerId, const QString &auctionId);

} // namespace PostingPages
