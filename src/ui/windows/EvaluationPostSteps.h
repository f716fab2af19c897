#pragma once
// One evaluation posted through an evaluation write window, step by step on
// the GUI thread: feedback page, form (rating and comment), the check that
// the confirmation page shows the chosen rating, the confirming button, the
// result page. The check is the last guard: a page that shows another rating
// (or none) is left unsent. Once the confirming button is about to be
// pressed nothing stops the post; a failure from there on means the
// evaluation may have been posted (never retried here).
#include <QString>

#include <functional>

#include "ui/windows/PostGate.h"

class TFormEvaluationWrite;

namespace EvaluationPostSteps {

// `checkFailed` is true when the confirmation page did not show the rating
// (the write window's ErrorText says so).
void Run(TFormEvaluationWrite *window, const QString &comment, const PostGate &gate,
         std::function<void(int status, const QString &resultText, bool checkFailed)> done);

} // namespace EvaluationPostSteps
