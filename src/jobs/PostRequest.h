#pragma once
// One post to the auction site, as the posting job sends it: the deal, what
// is sent, and the workflow flags a confirmed post sets. The reply window,
// the evaluation window and the two template batches only build these; the
// posting job sends them the same way, one deal or many.
//
// Its outcome is a PostStatus:
//   0 posted            the site's result page confirmed it;
//   1 not posted        nothing reached the site's final step;
//   2 stopped           the user stopped it before the final step;
//   3 may have posted   the final request went out, but its outcome is not
//                       known (no answer, an unreadable or unexpected page):
//                       never sent again by the program, and a new post to
//                       the deal waits until the user says they checked.
#include <QString>

#include "storage/TemplateFlags.h"

namespace PostStatus {
enum Value : int {
    Posted = 0,
    NotPosted = 1,
    Stopped = 2,
    MayHavePosted = 3
};
}

enum class PostKind { Navi, Evaluation };

struct PostRequest
{
    PostKind kind = PostKind::Navi;
    QString loginId;     // the account it is posted as
    QString aid;
    QString title;
    QString sellerId;
    QString pageUrl;     // evaluation: the auction's item page
    int tabId = 0;       // the list tab the deal is shown in (flags of the same seller)
    int subjectKind = 0; // navi: 1 to 4
    QString rating;      // evaluation: the rating as the site's form names it
    QString text;        // the message or comment, exactly as it is posted
    TemplateFlags flags{};
    bool pluralUpdate = false;  // the flags also on the listed rows of the same seller
};

namespace PostOutcome {

// What the user is told when the final request went out but its outcome is
// unknown: it may have arrived; how to find out before sending again.
QString MayHavePostedText(PostKind kind);

// The main window's line for one post's outcome (single posts and batches
// alike). `text` is the step's explanation.
QString Line(const PostRequest &request, int status, const QString &text, bool batch);

// The batch's line before an evaluation is sent (empty: none).
QString StartLine(const PostRequest &request, bool batch);

} // namespace PostOutcome
