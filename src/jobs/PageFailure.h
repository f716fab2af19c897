#pragma once
// The words of a failure line: what became of a page, in the user's words,
// and what to do about it. Every download job ends its own line (which
// auction, what could not be read) with these words, so that the user can
// tell a silent site from a site that answered with an error and from a page
// the program no longer understands.
#include "site/Html.h"

#include <QString>

namespace PageFailure {

// "サイトから60秒以内に応答がありませんでした。時間をおいてもう一度お試しください。",
// "サイトがエラーを返しました（ステータス500）。…", and for a page that
// arrived without what the program looks for:
// "ページが想定した内容ではありませんでした（サイトが変わった可能性があります）。ブラウザでサイトを確認してください。"
// Empty for a request dropped with its job.
QString Words(const FetchOutcome &outcome);

// True when the page did not come through whole, or came with an error
// status: then nothing on it is to be read.
bool NotRead(const FetchedPage &page);

} // namespace PageFailure
