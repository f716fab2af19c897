/*
 * Builds the two side-bar template batches and hands them to PostController. Each public entry
 * first calls confirmedDeals, which copies the selected rows of the active list with the frame's
 * login and tab, refuses while a job or post runs, and asks the confirmation question. The batch
 * then checks its template, turns each usable deal into a PostRequest and passes the list to
 * start. start lets the user re-admit or drop deals whose previous post may have happened, then
 * starts one batch job through PostController::Start. A skipped deal gets its own line on the
 * message list, prefixed with its auction and seller.
 */
#include "ui/main/PostBatches.h"

#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "core/NaviBatchPick.h"
#include "jobs/PostRequest.h"
#include "storage/EvaluationTemplateTable.h"
#include "templates/DealNavi.h"
#include "templates/ShiftJisCheck.h"
#include "ui/main/FrameBid.h"
#include "ui/main/JobHome.h"
#include "ui/main/PostController.h"
#include "ui/main/ShellPort.h"

namespace {
// Compared exactly against the evaluation-needed cell; the evaluation batch skips any row whose
// cell holds this text.
const QString kUnnecessary = QStringLiteral("不要");

// Prefix of per-deal message lines: the auction id, the seller in parentheses, then a full-width
// colon, e.g. "a1(bob)：".
QString who(const QString &aid, const QString &sellerId)
{
    return aid + QStringLiteral("(") + sellerId + QStringLiteral(")：");
}
} // namespace

// One selected row's cells, copied from the list so the batch no longer depends on the model.
struct PostBatches::Deal
{
    QString aid, title, sellerId, naviCount, url, evaluationNeeded;
};

PostBatches::PostBatches(ShellPort &shell, JobHome &jobs, PostController &posts,
                         std::function<TFrameBid *()> activeFrame, QObject *parent)
    : QObject(parent), m_shell(shell), m_jobs(jobs), m_posts(posts), m_activeFrame(std::move(activeFrame))
{
    Ask = [this](const QString &question) { return m_shell.Ask(question); };
}

QList<PostBatches::Deal> PostBatches::confirmedDeals(const QString &templateName, const QString &question,
                                                     QString *loginId, int *tabId)
{
    // No active frame and an empty selection end in the same message and an empty result.
    TFrameBid *frame = m_activeFrame ? m_activeFrame() : nullptr;
    const QList<int> selected = frame ? frame->selectedRows() : QList<int>();
    if (selected.isEmpty()) {
        m_shell.AddMessage(QStringLiteral("行を選択してください"));
        return {};
    }
    // Checked before the question; a job that begins while the question is open is caught later by
    // Start returning false.
    if (m_jobs.Busy() || m_posts.Sending()) {
        m_shell.AddMessage(QStringLiteral("ダウンロード中です。送信できません。"));
        return {};
    }
    QList<Deal> deals;
    const BidListModel *list = frame->model();
    // r is a row index into the frame's model; deals keep the selection's order.
    for (int r : selected) {
        const BidListRow &row = list->row(r);
        deals.append({row.sub[BidColumn::Aid], row.sub[BidColumn::Title], row.sub[BidColumn::DisplayId],
                      row.sub[BidColumn::NaviCount], row.sub[BidColumn::Url], row.sub[BidColumn::EvaluationNeeded]});
    }
    *loginId = frame->loginId();
    *tabId = frame->tabId().toInt();
    // Cancel returns an empty list, which callers treat as nothing to do, so no end line is
    // printed then.
    if (!Ask(QStringLiteral("テンプレート【") + templateName + QStringLiteral("】\n\r") + question))
        return {};
    return deals;
}

bool PostBatches::start(QList<PostRequest> requests, const QString &endLine)
{
    // One question covers every marked deal at once.
    QList<PostRequest> unchecked;
    for (const PostRequest &r : std::as_const(requests))
        if (m_posts.NeedsCheck(r))
            unchecked.append(r);
    if (!unchecked.isEmpty()) {
        // OK clears the marks of all of them, so they are posted; Cancel keeps the marks and drops
        // only those deals, e.g. 5 requests with 2 marked give 3 posts and 2 skip lines.
        if (Ask(PostController::CheckQuestion(unchecked))) {
            for (const PostRequest &r : std::as_const(unchecked))
                m_posts.MarkChecked(r);
        } else {
            QList<PostRequest> kept;
            for (const PostRequest &r : std::as_const(requests)) {
                if (m_posts.NeedsCheck(r))
                    m_shell.AddMessage(who(r.aid, r.sellerId)
                                       + QStringLiteral("前回の送信が届いたか確認できていないため送信しません。"));
                else
                    kept.append(r);
            }
            requests = kept;
        }
    }
    // An empty list never reaches Start; Start itself also refuses while a run or another job
    // exists.
    const bool started = !requests.isEmpty() && m_posts.Start(requests, true);
    if (!started) {
        if (!requests.isEmpty())  // a job began while the questions were open
            m_shell.AddMessage(QStringLiteral("ダウンロード中です。送信できません。"));
        // The end line is printed here only when nothing starts; a started batch gets its end line
        // from PostController when the job ends.
        m_shell.AddMessage(endLine);
    }
    return started;
}

bool PostBatches::StartNaviBatch(const QString &templateName)
{
    QString loginId;
    int tabId = 0;
    const QList<Deal> deals =
        confirmedDeals(templateName, QStringLiteral("選択行に取引ナビを一括送信しますか？"), &loginId, &tabId);
    if (deals.isEmpty())
        return false;
    // Printed before the templates load, so even a batch whose every deal is skipped ends with the
    // end line from start.
    m_shell.AddMessage(QStringLiteral("取引ナビ一括送信開始…"));

    QList<NaviBatchRow> rows;
    for (const Deal &d : deals)
        rows.append({d.aid, d.title, d.sellerId, d.naviCount});
    // Batches never carry the footer: it belongs to templates called up in
    // the reply window.
    const DealNavi deal;
    QList<PostRequest> requests;
    for (const NaviBatchRow &row : NaviBatchPick::OnePerSeller(rows)) {
        // Loaded per auction so the template's keywords are filled for that deal.
        const NaviTemplateText t = deal.LoadTemplate(row.aid, loginId, templateName);
        const QString line = who(row.aid, row.sellerId);
        // The subject is checked per deal, but the template name is the same for all, so the whole
        // batch is dropped: requests are cleared and start prints only the end line.
        if (t.subject < 1 || t.subject > 4) {
            m_shell.AddMessage(QStringLiteral("テンプレート【") + templateName
                               + QStringLiteral("】が見つからないか件名がありません。送信しません。"));
            requests.clear();
            break;
        }
        // A message that would reach the seller wrong is not sent: keywords
        // left unfilled, no text, characters the site's form cannot carry.
        if (t.error) {
            // Each conversion error is reported with the deal's prefix; the loop goes on with the
            // next deal.
            for (const QString &error : t.errorLines)
                m_shell.AddMessage(line + error);
            m_shell.AddMessage(line + QStringLiteral("キーワードを変換できないため送信しません。"));
            continue;
        }
        if (t.text.trimmed().isEmpty()) {
            m_shell.AddMessage(line + QStringLiteral("本文が空のため送信しません。"));
            continue;
        }
        // The problem message's line breaks become spaces so it stays one line of the message
        // list.
        const QStringList bad = CharactersOutsideCp932(t.text);
        if (!bad.isEmpty()) {
            m_shell.AddMessage(line + QString(Cp932ProblemMessage(bad, QStringLiteral("送信"))).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            continue;
        }
        PostRequest r;
        r.kind = PostKind::Navi;
        r.loginId = loginId;
        r.aid = row.aid;
        r.title = row.title;
        r.sellerId = row.sellerId;
        r.tabId = tabId;
        r.subjectKind = t.subject;
        r.text = FormText(t.text);
        r.flags = t.flags;
        // After a confirmed post, PostFlags also sets the flags on every auction of the same
        // seller in the tab's list.
        r.pluralUpdate = true;
        requests.append(r);
    }
    return start(requests, QStringLiteral("取引ナビ一括送信終了"));
}

bool PostBatches::StartEvaluationBatch(const QString &templateName)
{
    QString loginId;
    int tabId = 0;
    const QList<Deal> deals =
        confirmedDeals(templateName, QStringLiteral("選択行に評価を一括送信しますか？"), &loginId, &tabId);
    if (deals.isEmpty())
        return false;
    EvaluationTemplateRow t;
    // The template's evaluation must index Ratings(): with n ratings only 0 to n-1 pass.
    if (!EvaluationTemplateTable().Find(templateName, &t) || t.evaluation < 0
        || t.evaluation >= EvaluationTemplateTable::Ratings().size()) {
        m_shell.AddMessage(QStringLiteral("テンプレート【") + templateName
                           + QStringLiteral("】が見つからないか評価が選ばれていません。送信しません。"));
        return false;
    }
    // The site wants a comment, and only characters its Shift_JIS form carries.
    if (t.message.trimmed().isEmpty()) {
        m_shell.AddMessage(QStringLiteral("テンプレート【") + templateName
                           + QStringLiteral("】のコメントが空です。送信しません。"));
        return false;
    }
    const QStringList bad = CharactersOutsideCp932(t.message);
    if (!bad.isEmpty()) {
        m_shell.AddMessage(QString(Cp932ProblemMessage(bad, QStringLiteral("送信"))).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        return false;
    }
    // Rating index 0 passes without a second question; any other index asks again, and Cancel ends
    // the batch before the start line.
    if (t.evaluation != 0
        && !Ask(QStringLiteral("「非常に良い」以外の評価が選択されています。\n\r本当に評価を送信しますか？")))
        return false;

    m_shell.AddMessage(QStringLiteral("評価一括送信開始…"));
    QList<PostRequest> requests;
    for (const Deal &d : deals) {
        // Such deals get a skip line; the others still go.
        if (d.evaluationNeeded == kUnnecessary) {
            m_shell.AddMessage(d.aid + QStringLiteral("(") + d.sellerId + QStringLiteral(")評価不要のため送信できません"));
            continue;
        }
        PostRequest r;
        r.kind = PostKind::Evaluation;
        r.loginId = loginId;
        r.aid = d.aid;
        r.title = d.title;
        r.sellerId = d.sellerId;
        // Only evaluation requests carry the row's page address.
        r.pageUrl = d.url;
        r.tabId = tabId;
        r.rating = EvaluationTemplateTable::Ratings().at(t.evaluation);
        r.text = FormText(t.message);
        r.flags = t.flags;
        // PostController marks evaluation requests as seller-rows-only, so the plural update there
        // touches only this seller's rows.
        r.pluralUpdate = true;
        requests.append(r);
    }
    return start(requests, QStringLiteral("評価一括送信終了"));
}
