/*
 * Runs one post, either a navi message or an evaluation, through a PostingWriteWindow's browser as
 * a chain of callbacks. formOf first turns the request into a Form holding the page, the field
 * rules, the final button caption, the checks and every user text, so the same Run and finalStep
 * serve both kinds. Run loads the page, fills and submits the form, optionally verifies the
 * confirmation page, then hands over to finalStep, which calls PointOfNoReturn and submits the
 * final button once. Between steps the gate is awaited, and the window, held in a QPointer, is
 * checked for closing and for its error flag. Each path ends in one call of done with an Outcome,
 * unless the gate reports the post abandoned.
 */
#include "ui/windows/PostSteps.h"

#include "site/Endpoints.h"
#include "site/PostingBrowser.h"
#include "site/PostingPages.h"
#include "ui/windows/PostingWriteWindow.h"

#include <QPointer>
#include <QUrl>

namespace PostSteps {

namespace {

// What differs between the two kinds of post: the site's form, and the
// words for each way a post can end.
struct Form
{
    QUrl page;
    QList<PostingBrowser::FieldRule> rules;
    QString finalButton;
    std::function<bool(const QString &)> confirmationShows;  // empty: nothing to check
    std::function<bool(const QString &)> resultConfirms;
    // checkFailed and checkBox are set only for evaluations; the navi form has no confirmation
    // check, so they stay empty there.
    QString pageFailed, formMissing, tooLong, confirmationFailed, checkFailed, checkBox, buttonMissing, notSent;
};

Form formOf(const PostRequest &r)
{
    Form f;
    // Navi requests get the auction's contact page and no confirmationShows; any other kind is
    // built as an evaluation.
    if (r.kind == PostKind::Navi) {
        f.page = QUrl(Endpoints::ContactPageUrl(r.aid));
        f.rules = PostingPages::NaviFormRules(r.subjectKind, r.text);
        f.finalButton = PostingPages::NaviPostingButtonCaption();
        f.resultConfirms = PostingPages::NaviPostConfirmed;
        f.pageFailed = QStringLiteral("取引ナビのページを表示できませんでした。送信していません。");
        f.formMissing = QStringLiteral("取引ナビの投稿フォームが見つかりません。送信していません。");
        // tooLong and notSent keep a %1 placeholder, which Run fills with the length limit and
        // finalStep fills with the browser's reason.
        f.tooLong = QStringLiteral("本文が長すぎます（%1文字まで）。送信していません。");
        f.confirmationFailed = QStringLiteral("確認ページを表示できませんでした。送信していません。");
        f.buttonMissing = QStringLiteral("確認ページに投稿ボタンがありません。送信していません。");
        f.notSent = QStringLiteral("確認ページから送信できませんでした（%1）。送信していません。");
        return f;
    }
    f.page = PostingPages::FeedbackUrl(r.pageUrl, r.sellerId, r.aid);
    f.rules = PostingPages::FeedbackFormRules(r.rating, r.text);
    f.finalButton = PostingPages::FeedbackConfirmButtonCaption();
    // The rating is captured by value, so the check needs nothing from r after formOf returns.
    const QString rating = r.rating;
    f.confirmationShows = [rating](const QString &html) {
        bool found = false;
        const QString shown = PostingPages::ShownRating(html, &found);
        // The check passes only when the confirmation page shows a rating equal to the chosen one;
        // a page where no rating is found fails.
        return found && shown == rating;
    };
    f.resultConfirms = PostingPages::FeedbackSent;
    f.pageFailed = QStringLiteral("評価のページを表示できませんでした。評価は送信していません。");
    f.formMissing = QStringLiteral("評価の入力フォームが見つかりません。評価は送信していません。");
    f.tooLong = QStringLiteral("コメントが長すぎます（%1文字まで）。評価は送信していません。");
    f.confirmationFailed = QStringLiteral("評価の確認ページを表示できませんでした。評価は送信していません。");
    f.checkFailed = QStringLiteral("確認ページの評価が選んだ評価と違います。評価は送信していません。");
    f.checkBox = QStringLiteral("ヤフーの仕様変更があった可能性があります。\n\r評価投稿処理を中止します。");
    f.buttonMissing = QStringLiteral("確認ページに送信ボタンがありません。評価は送信していません。");
    f.notSent = QStringLiteral("確認ページから送信できませんでした（%1）。評価は送信していません。");
    return f;
}

Outcome outcome(int status, const QString &text, const QString &box = QString())
{
    return Outcome{status, text, box};
}

using Done = std::function<void(const Outcome &)>;

// The final request and the result page.
void finalStep(const QPointer<PostingWriteWindow> &w, const Form &form, const PostRequest &request,
               const PostGate &gate, const Done &done)
{
    // finalStep is reached from callbacks, so the window may have closed since the last check.
    if (!w)
        return done(outcome(PostStatus::NotPosted, QStringLiteral("送信画面が閉じられました。送信していません。")));
    // From here on the post cannot be stopped.
    if (gate.PointOfNoReturn)
        gate.PointOfNoReturn();
    // Computed before the request so the callback has it; it serves as both the list text and the
    // error-box text.
    const QString mayHave = PostOutcome::MayHavePostedText(request.kind);
    w->browser().SubmitOnce(form.finalButton, [=](const PostingBrowser::FinalResult &r) {
        switch (r.kind) {
        case PostingBrowser::FinalResult::NotSent:
            // A missing button with no reason gives the button-missing text; otherwise the reason
            // fills notSent's %1, so the reason "timeout" shows "（timeout）" in the text.
            if (!r.missing.isEmpty() && r.reason.isEmpty())
                return done(outcome(PostStatus::NotPosted, form.buttonMissing));
            return done(outcome(PostStatus::NotPosted, form.notSent.arg(r.reason)));
        // No answer was read, so the request may have reached the site.
        case PostingBrowser::FinalResult::Unknown:
            return done(outcome(PostStatus::MayHavePosted, mayHave, mayHave));
        case PostingBrowser::FinalResult::Answered:
            break;
        }
        // Any page but the one that confirms the post leaves it unknown: the
        // site may hold it although it says something else.
        if (!form.resultConfirms(r.page))
            return done(outcome(PostStatus::MayHavePosted, mayHave, mayHave));
        done(outcome(PostStatus::Posted, QString()));
    });
}

} // namespace

void Run(PostingWriteWindow *window, const PostRequest &request, const PostGate &gate, Done done)
{
    QPointer<PostingWriteWindow> w(window);
    // formOf runs once, and the Form is then copied into each step's lambda.
    const Form form = formOf(request);
    const QString stopped = QStringLiteral("送信を中止しました");
    gate.WhenFree(window, [=](bool stop) {
        if (stop)
            return done(outcome(PostStatus::Stopped, stopped));
        if (!w)
            return done(outcome(PostStatus::NotPosted, QStringLiteral("送信画面が閉じられました。送信していません。")));
        // Clears a flag left by an earlier post of the batch before the first page loads, so the
        // later checks see only this post's errors.
        w->ClearError();
        w->browser().Load(form.page, [=](bool ok) {
            if (!w || !ok || w->ErrorFlag())
                return done(outcome(PostStatus::NotPosted, form.pageFailed));
            gate.WhenFree(w, [=](bool stop) {
                if (stop)
                    return done(outcome(PostStatus::Stopped, stopped));
                w->browser().FillAndSubmit(form.rules, [=](PostingBrowser::StepResult r) {
                    // A too-long text wins over any other outcome; maxLength 500 gives tooLong
                    // with 500 filled in.
                    if (r.maxLength > 0)
                        return done(outcome(PostStatus::NotPosted, form.tooLong.arg(r.maxLength)));
                    if (r.outcome == PostingBrowser::Outcome::NothingSent)
                        return done(outcome(PostStatus::NotPosted, form.formMissing));
                    if (!w || r.outcome != PostingBrowser::Outcome::Sent || w->ErrorFlag())
                        return done(outcome(PostStatus::NotPosted, form.confirmationFailed));
                    gate.WhenFree(w, [=](bool stop) {
                        if (stop)
                            return done(outcome(PostStatus::Stopped, stopped));
                        // Navi forms have no confirmationShows and go straight to the final step.
                        if (!form.confirmationShows)
                            return finalStep(w, form, request, gate, done);
                        // The last guard: the confirmation page must show what
                        // was chosen, or nothing is sent.
                        w->browser().ReadBody([=](bool read, const QString &html) {
                            if (!w)
                                return done(outcome(PostStatus::NotPosted, form.confirmationFailed));
                            // A failed read counts as a mismatch and yields the check-failed text,
                            // plus checkBox for the window's error box.
                            if (!read || !form.confirmationShows(html))
                                return done(outcome(PostStatus::NotPosted, form.checkFailed, form.checkBox));
                            finalStep(w, form, request, gate, done);
                        });
                    });
                });
            });
        });
    });
}

} // namespace PostSteps
