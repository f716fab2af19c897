// The site questions on their pages (CP932): logged in, the password asked
// again and by whom, the account the status page greets, an auction's end
// time from the web API's answer.
#include "FuzzInput.h"
#include "site/HtmlYahoo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray page = FuzzInput::Bytes(data, size);
    htmlYahoo::LoginPageSaysLoggedIn(page);
    QString confirmUserId;
    htmlYahoo::StatusPageAsksPassword(page, &confirmUserId);
    htmlYahoo::UserIdOfStatusPage(page);
    const QString end = htmlYahoo::EndTimeOfApiAnswer(page);
    // An end time is the year-less form or nothing: "MM月DD日 hh時mm分".
    FuzzInput::Require(end.isEmpty() || end.size() <= 17);
    return 0;
}
