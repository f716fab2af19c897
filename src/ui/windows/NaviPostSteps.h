#pragma once
// One navi message posted through the navi write window, step by step on the
// GUI thread: contact page, form, posting button, result page. Between the
// steps the gate may hold or stop the post; once the posting button is about
// to be pressed nothing stops it any more, and a failure from there on means
// the message may have been posted (never retried here).
//
// The answer is a PostStatus value with its text for the user.
#include <QString>

#include <functional>

#include "ui/windows/PostGate.h"

class TFormNaviWrite;

namespace NaviPostSteps {

void Run(TFormNaviWrite *window, const QString &auctionId, int subjectKind, const QString &text,
         const PostGate &gate, std::function<void(int status, const QString &resultText)> done);

// "送信に失敗した可能性があります。…": a step after the posting button failed.
QString MayHavePostedText();

} // namespace NaviPostSteps
