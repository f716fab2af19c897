/*
 * Drives one navi message through a TFormNaviWrite as a chain of callbacks: it loads the contact
 * page, fills and sends the form, presses the posting button, then reads the result. Before each
 * of the last three steps the gate's WhenFree is awaited. A pause holds the chain, a stop ends it
 * with PostStatus::Stopped, and an abandoned post ends without calling done. The window is held in
 * a QPointer, so the callbacks check that it still exists and that its error flag is clear.
 * Failures before PointOfNoReturn report NotPosted, while most failures after it report
 * MayHavePosted.
 */
#include "ui/windows/NaviPostSteps.h"

#include "jobs/ThreadPostSequence.h"
#include "ui/windows/FormNaviWrite.h"

#include <QPointer>

namespace NaviPostSteps {

namespace {

using Done = std::function<void(int, const QString &)>;

// Shared by all three gate checks in Run, so a stop reads the same whichever step it interrupts.
QString stoppedText()
{
    return QStringLiteral("送信を中止しました");
}

// Nothing reached the site's posting step: the message was not posted.
QString notSentText(const PostingBrowser::StepResult &r, const QString &what)
{
    // A positive maxLength means the text exceeded the form's limit, and it takes precedence over
    // the outcome: maxLength 1000 gives the too-long text with 1000 filled in. Otherwise
    // NothingSent means the part named by `what` was missing, and any other result means it could
    // not be shown.
    if (r.maxLength > 0)
        return QStringLiteral("本文が長すぎます（%1文字まで）。送信していません。").arg(r.maxLength);
    if (r.outcome == PostingBrowser::Outcome::NothingSent)
        return what + QStringLiteral("が見つかりません。送信していません。");
    return what + QStringLiteral("を表示できませんでした。送信していません。");
}

} // namespace

// Returned with PostStatus::MayHavePosted in Run once the button press was attempted; it asks for
// a resend and suggests downloading the navi first to avoid a double post.
QString MayHavePostedText()
{
    return QStringLiteral("送信に失敗した可能性があります。\n\r再送信してください。\n\r\n\r"
                          "念のため2重投稿防止に取引ナビダウンロードし確認する事をお勧めします。");
}

void Run(TFormNaviWrite *window, const QString &auctionId, int subjectKind, const QString &text,
         const PostGate &gate, Done done)
{
    // The window can close while a step is under way; the QPointer is null then, which the
    // callbacks test before using the window.
    QPointer<TFormNaviWrite> w(window);
    gate.WhenFree(window, [=](bool stopped) {
        if (stopped)
            return done(PostStatus::Stopped, stoppedText());
        w->LoadContactPage(auctionId, [=](bool ok) {
            // A failed load, a closed window or a raised error flag all mean the contact page
            // never showed, so nothing was sent.
            if (!w || !ok || w->ErrorFlag())
                return done(PostStatus::NotPosted,
                            QStringLiteral("取引ナビのページを表示できませんでした。送信していません。"));
            gate.WhenFree(w, [=](bool stopped) {
                if (stopped)
                    return done(PostStatus::Stopped, stoppedText());
                w->FillForm(subjectKind, text, [=](PostingBrowser::StepResult r) {
                    // The part named in the message follows the outcome: NothingSent blames the
                    // posting form, and any other failure blames the confirmation page.
                    if (!w || r.outcome != PostingBrowser::Outcome::Sent || w->ErrorFlag())
                        return done(PostStatus::NotPosted,
                                    notSentText(r, r.outcome == PostingBrowser::Outcome::NothingSent
                                                       ? QStringLiteral("取引ナビの投稿フォーム")
                                                       : QStringLiteral("確認ページ")));
                    // This is the last gate check, so a stop here still ends the post unsent.
                    gate.WhenFree(w, [=](bool stopped) {
                        if (stopped)
                            return done(PostStatus::Stopped, stoppedText());
                        // From here on the post cannot be stopped.
                        if (gate.PointOfNoReturn)
                            gate.PointOfNoReturn();
                        w->PressPostingButton([=](PostingBrowser::StepResult pressed) {
                            // NothingSent from the press means no button was found, so the site
                            // got no request and the post counts as not posted, even past the
                            // point of no return.
                            if (pressed.outcome == PostingBrowser::Outcome::NothingSent)
                                return done(PostStatus::NotPosted,
                                            QStringLiteral("確認ページに投稿ボタンがありません。送信していません。"));
                            // Any other non-Sent outcome, a closed window or an error flag leaves
                            // it unknown whether the request reached the site.
                            if (!w || pressed.outcome != PostingBrowser::Outcome::Sent || w->ErrorFlag())
                                return done(PostStatus::MayHavePosted, MayHavePostedText());
                            w->ReadResult([=](bool ok, bool confirmed) {
                                if (!ok || !w || w->ErrorFlag())
                                    return done(PostStatus::MayHavePosted, MayHavePostedText());
                                // The result page was read but did not confirm the post, so it
                                // counts as not posted.
                                if (!confirmed)
                                    return done(PostStatus::NotPosted, QStringLiteral("送信に失敗しました…"));
                                // Posted carries an empty text.
                                done(PostStatus::Posted, QString());
                            });
                        });
                    });
                });
            });
        });
    });
}

} // namespace NaviPostSteps
