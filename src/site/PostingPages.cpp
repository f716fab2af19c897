/*
 * Builds the fill rules and button captions for the navi message and feedback forms, and reads the
 * result pages by plain text search. The rule lists go to FillAndSubmit and the captions to
 * SubmitOnce. The checks and ShownRating work on body HTML read afterwards.
 */
#include "site/PostingPages.h"

#include "site/Endpoints.h"

#include <QStringList>

namespace PostingPages {

// The text area rule has no name, so every text area gets the text and supplies the form to send.
// The radio rule sets each 'subject' button's checked state by comparing its value with the
// number, so 3 checks value "3" and unchecks the rest.
QList<PostingBrowser::FieldRule> NaviFormRules(int subjectKind, const QString &text)
{
    PostingBrowser::FieldRule body;
    body.tag = QStringLiteral("TEXTAREA");
    body.value = text;
    body.submitsForm = true;
    PostingBrowser::FieldRule subject;
    subject.tag = QStringLiteral("INPUT");
    subject.type = QStringLiteral("radio");
    subject.name = QStringLiteral("subject");
    subject.kind = PostingBrowser::FieldRule::CheckEqual;
    subject.value = QString::number(subjectKind);
    return {body, subject};
}

QString NaviPostingButtonCaption()
{
    return QStringLiteral("投");
}

bool NaviPostConfirmed(const QString &bodyHtml)
{
    return bodyHtml.contains(QStringLiteral("投稿が完了しました"));
}

// Both rules keep required true, so a page without a text area, or without a 'rating' option whose
// trimmed text equals ratingText, sends nothing.
QList<PostingBrowser::FieldRule> FeedbackFormRules(const QString &ratingText, const QString &comment)
{
    PostingBrowser::FieldRule text;
    text.tag = QStringLiteral("TEXTAREA");
    text.value = comment;
    text.submitsForm = true;
    PostingBrowser::FieldRule rating;
    rating.tag = QStringLiteral("SELECT");
    rating.name = QStringLiteral("rating");
    rating.kind = PostingBrowser::FieldRule::ChooseOptionText;
    rating.value = ratingText;
    return {text, rating};
}

QString FeedbackConfirmButtonCaption()
{
    return QStringLiteral("送");
}

QString ShownRating(const QString &bodyHtml, bool *found)
{
    if (found)
        *found = false;
    QString html = bodyHtml;
    html.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = html.split(QLatin1Char('\n'));
    // The i + 1 bound means a marker on the last line, with no line after it, is never used.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (!lines.at(i).contains(QStringLiteral("<B>評価</B>"))
            && !lines.at(i).contains(QStringLiteral("<b>評価</b>")))
            continue;
        const QString &next = lines.at(i + 1);
        // Each tag falls back to lower case on its own, so '<SMALL>x</small>' still matches.
        QString open = QStringLiteral("<SMALL>");
        QString close = QStringLiteral("</SMALL>");
        if (!next.contains(open))
            open = QStringLiteral("<small>");
        if (!next.contains(close))
            close = QStringLiteral("</small>");
        const int start = next.indexOf(open);
        const int end = next.lastIndexOf(close);
        // A missing close tag (end -1), or one before the open tag, ends the search empty, and a
        // later marker is not tried. For example, '<small>Good</small>' gives start 0 and end 11,
        // and returns 'Good'.
        if (start < 0 || end < start + open.size())
            return QString();
        if (found)
            *found = true;
        return next.mid(start + open.size(), end - start - open.size());
    }
    return QString();
}

bool FeedbackSent(const QString &bodyHtml)
{
    return bodyHtml.contains(QStringLiteral("評価を送信しました"));
}

// For example, an ID of a&b is passed on as a%26b.
QUrl FeedbackUrl(const QString &itemPageUrl, const QString &sellerId, const QString &auctionId)
{
    // The IDs are percent-encoded: whatever a row holds stays one query value.
    return QUrl(Endpoints::FeedbackUrl(itemPageUrl, QString::fromLatin1(QUrl::toPercentEncoding(sellerId)),
                                       QString::fromLatin1(QUrl::toPercentEncoding(auctionId))));
}

} // namespace PostingPages
