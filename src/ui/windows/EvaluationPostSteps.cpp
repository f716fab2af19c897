/*
 * Chains the steps of posting an evaluation as nested callbacks: open the page, fill the form,
 * check the confirmation, press confirm, read the result. The gate must be free before each of the
 * first three steps. Each path ends in one call of done with a PostStatus, a message and a flag
 * that is true only when the confirmation page shows a different rating. Failures before the press
 * are reported as not posted; failures after it are reported as possibly posted.
 */
#include "ui/windows/EvaluationPostSteps.h"

#include "jobs/ThreadPostSequence.h"
#include "ui/windows/FormEvaluationWrite.h"

#include <QPointer>

namespace EvaluationPostSteps {

namespace {

QString stoppedText()
{
    return QStringLiteral("送信を中止しました");
}

QString notSentText(const PostingBrowser::StepResult &r)
{
    // A positive maxLength takes precedence over the outcome. Example: 500 gives the too-long
    // message with 500 in it.
    if (r.maxLength > 0)
        return QStringLiteral("コメントが長すぎます（%1文字まで）。評価は送信していません。").arg(r.maxLength);
    if (r.outcome == PostingBrowser::Outcome::NothingSent)
        return QStringLiteral("評価の入力フォームが見つかりません。評価は送信していません。");
    // Any other failure here is reported as the confirmation page not showing.
    return QStringLiteral("評価の確認ページを表示できませんでした。評価は送信していません。");
}

QString mayHavePostedText()
{
    return QStringLiteral("エラーが発生しました。評価送信に失敗した可能性があります。ブラウザで確認する事をお勧めします。");
}

} // namespace

void Run(TFormEvaluationWrite *window, const QString &comment, const PostGate &gate,
         std::function<void(int, const QString &, bool)> done)
{
    // The QPointer reads null once the window is destroyed, which is why later steps check `w`
    // before using its answers.
    QPointer<TFormEvaluationWrite> w(window);
    // A stop request while waiting for the gate ends the run as Stopped, with nothing sent.
    gate.WhenFree(window, [=](bool stopped) {
        if (stopped)
            return done(PostStatus::Stopped, stoppedText(), false);
        w->OpenFeedbackPage([=](bool ok) {
            if (!w || !ok || w->ErrorFlag())
                return done(PostStatus::NotPosted,
                            QStringLiteral("評価のページを表示できませんでした。評価は送信していません。"), false);
            gate.WhenFree(w, [=](bool stopped) {
                if (stopped)
                    return done(PostStatus::Stopped, stoppedText(), false);
                w->FillForm(comment, [=](PostingBrowser::StepResult r) {
                    if (!w || r.outcome != PostingBrowser::Outcome::Sent || w->ErrorFlag())
                        return done(PostStatus::NotPosted, notSentText(r), false);
                    gate.WhenFree(w, [=](bool stopped) {
                        if (stopped)
                            return done(PostStatus::Stopped, stoppedText(), false);
                        // From here on the evaluation cannot be stopped.
                        if (gate.PointOfNoReturn)
                            gate.PointOfNoReturn();
                        // A mismatched rating is the only result reported with the third argument
                        // true.
                        w->CheckConfirmation([=](bool same) {
                            if (!w || !same)
                                return done(PostStatus::NotPosted,
                                            QStringLiteral("確認ページの評価が選んだ評価と違います。評価は送信していません。"),
                                            true);
                            w->Confirm([=](PostingBrowser::StepResult pressed) {
                                // With no send button nothing was pressed, so this is reported as
                                // not posted even past the point of no return.
                                if (pressed.outcome == PostingBrowser::Outcome::NothingSent)
                                    return done(PostStatus::NotPosted,
                                                QStringLiteral("確認ページに送信ボタンがありません。評価は送信していません。"),
                                                false);
                                // Any other failure after the press is reported as possibly
                                // posted.
                                if (!w || pressed.outcome != PostingBrowser::Outcome::Sent || w->ErrorFlag())
                                    return done(PostStatus::MayHavePosted, mayHavePostedText(), false);
                                w->CheckResult([=](bool ok, bool sent) {
                                    if (!ok || !w || w->ErrorFlag())
                                        return done(PostStatus::MayHavePosted, mayHavePostedText(), false);
                                    // A result page that is read cleanly but shows no sign of
                                    // sending is reported as not posted, with the
                                    // duplicate-comment text.
                                    if (!sent)
                                        return done(PostStatus::NotPosted,
                                                    QStringLiteral("同じコメントを投稿した可能性があります。送信に失敗しました…"),
                                                    false);
                                    // This is the only place Posted is reported, and its message
                                    // is empty.
                                    done(PostStatus::Posted, QString(), false);
                                });
                            });
                        });
                    });
                });
            });
        });
    });
}

} // namespace EvaluationPostSteps
