#pragma once
// One post's page steps in its write window, on the GUI thread, the same
// chain for a navi message and an evaluation, with the site's form of the
// request's kind: open the form's page, fill it and send it to the
// confirmation page, (an evaluation: check that the confirmation page shows
// the chosen rating), then the final button, whose request the program sends
// itself so that it reaches the site at most once, and the result page.
//
// Between the steps the gate may hold or stop the post. Just before the final
// request PointOfNoReturn runs: from there on nothing stops the post, and
// anything that goes wrong (no answer, a page that does not confirm the post)
// means the post may have happened (status 3), never retried here.
#include <QString>

#include <functional>

#include "jobs/PostRequest.h"
#include "ui/windows/PostGate.h"

class PostingWriteWindow;

namespace PostSteps {

struct Outcome
{
    int status = PostStatus::NotPosted;
    QString text;  // for the message lists
    QString box;   // for an error box of the posting window; empty: none
};

void Run(PostingWriteWindow *window, const PostRequest &request, const PostGate &gate,
         std::function<void(const Outcome &)> done);

} // namespace PostSteps
