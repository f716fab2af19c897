// The pages the posting steps read back from the browser (as text): the
// rating a feedback confirmation page shows and the result pages' markers.
#include "FuzzInput.h"
#include "site/PostingPages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString body = QString::fromUtf8(FuzzInput::Bytes(data, size));
    bool found = true;
    const QString rating = PostingPages::ShownRating(body, &found);
    // The rating is a piece of one line of the page, or nothing.
    FuzzInput::Require(found || rating.isEmpty());
    FuzzInput::Require(!rating.contains(QLatin1Char('\n')) && body.contains(rating));
    PostingPages::NaviPostConfirmed(body);
    PostingPages::FeedbackSent(body);
    return 0;
}
