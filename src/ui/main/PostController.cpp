/*
 * Runs every posting job, single or batch. Start creates a Run and claims the job kind through
 * JobHome; after the login check, startJob compares the checked account with the requests' login
 * and starts a ThreadPostSequence. Each itemRequested signal reaches postItem, which opens a fresh
 * write window, runs PostSteps there and reports the outcome back with ItemDone. itemEnded sets
 * flags after a confirmed post and remembers deals that may have been posted in m_unchecked;
 * endRun is the one exit, releasing the job, starting the navi download and calling the owner's
 * completion. Deferred callbacks compare m_run with their own Run so they do nothing once that run
 * has ended.
 */
#include "ui/main/PostController.h"

#include "jobs/ThreadPostSequence.h"
#include "ui/main/JobHome.h"
#include "ui/main/MainActions.h"
#include "ui/main/NaviDownloadController.h"
#include "ui/main/PostFlags.h"
#include "ui/main/ShellPort.h"
#include "ui/windows/FormEvaluationWrite.h"
#include "ui/windows/FormNaviWrite.h"

#include <QAction>

// One posting job: its requests and whom it answers.
struct PostController::Run
{
    QList<PostRequest> requests;
    // Set for template batches: changes the stop caption, the stop question and adds the end line.
    bool batch = false;
    Owner owner;
    bool stopRequested = false;  // a stop that came before the worker
    // The outcome of the latest item that ended; meaningful only when anyItem is set.
    PostSteps::Outcome last;
    bool anyItem = false;
    // The deals whose navi is downloaded after the job.
    QStringList naviAids, naviTitles, naviSellers;
};

namespace {

// The stop action's caption put back after a batch, or when a batch fails to start.
QString stopCaption()
{
    return QStringLiteral("ダウンロード中止(&Q)");
}

bool navi(const PostRequest &r)
{
    return r.kind == PostKind::Navi;
}

} // namespace

PostController::PostController(ShellPort &shell, JobHome &jobs, NaviDownloadController &downloads,
                               MainActions &actions, const MainWindowSettings &settings,
                               std::function<QList<TFrameBid *>()> frames, QObject *parent)
    : QObject(parent), m_shell(shell), m_jobs(jobs), m_downloads(downloads), m_actions(actions),
      m_settings(settings), m_frames(std::move(frames))
{
}

PostController::~PostController()
{
    delete m_run;
    delete m_write;
}

PostingWriteWindow *PostController::WriteWindow() const
{
    return m_write;
}

// Kind, lower-cased login and lower-cased auction joined by newlines: "User"/"A1" and "user"/"a1"
// of one kind share a key, while a navi and an evaluation to the same auction are kept apart.
QString PostController::dealKey(const PostRequest &request)
{
    return QString::number(int(request.kind)) + QLatin1Char('\n') + request.loginId.toLower() + QLatin1Char('\n')
        + request.aid.toLower();
}

bool PostController::NeedsCheck(const PostRequest &request) const
{
    return m_unchecked.contains(dealKey(request));
}

void PostController::MarkChecked(const PostRequest &request)
{
    m_unchecked.remove(dealKey(request));
}

QString PostController::CheckQuestion(const QList<PostRequest> &requests)
{
    QStringList deals;
    for (const PostRequest &r : requests)
        deals << r.aid + QStringLiteral("(") + r.sellerId + QStringLiteral(")");
    // The question's wording follows the first request's kind.
    const bool evaluation = !requests.isEmpty() && requests.first().kind == PostKind::Evaluation;
    return deals.join(QStringLiteral("、")) + QStringLiteral("\n\r前回の送信は、届いたかどうか確認できていません。\n\r")
        + (evaluation ? QStringLiteral("ブラウザで評価が届いていないことを確かめましたか？")
                      : QStringLiteral("取引ナビでメッセージが届いていないことを確かめましたか？"))
        + QStringLiteral("\n\r確かめた場合だけOKを押してください（送信します）。");
}

// A deal with no mark passes without asking; Cancel returns false and leaves the mark in place.
bool PostController::CheckedBeforeResend(const PostRequest &request, const std::function<bool(const QString &)> &ask)
{
    if (!NeedsCheck(request))
        return true;
    if (!ask(CheckQuestion({request})))
        return false;
    MarkChecked(request);
    return true;
}

// The stop action is held weakly, so the point-of-no-return callback does nothing once the action
// is gone.
PostController::Owner PostController::WindowOwner(QWidget *window, QAction *stopAction,
                                                  std::function<void(const PostSteps::Outcome &)> completion)
{
    Owner owner;
    owner.window = window;
    QPointer<QAction> stop(stopAction);
    owner.pointOfNoReturn = [stop] {
        if (stop)
            stop->setEnabled(false);
    };
    owner.completion = std::move(completion);
    return owner;
}

bool PostController::Start(const QList<PostRequest> &requests, bool batch, const Owner &owner)
{
    // Refuses with no side effect: no Run, no caption change, no completion.
    if (requests.isEmpty() || m_run || m_jobs.Busy())
        return false;
    auto *run = new Run;
    run->requests = requests;
    run->batch = batch;
    run->owner = owner;
    m_run = run;
    const PostKind kind = requests.first().kind;
    // The caption is changed before Begin and put back if Begin refuses.
    if (batch)
        m_actions.MainMenuDataDownloadQuit->setText(QStringLiteral("一括送信中止(&Q)"));
    // Any evaluation, single or batch, uses EvaluationBatch; a navi batch uses NaviBatch; a single
    // navi post uses NaviDownload.
    const JobKind jobKind = kind == PostKind::Evaluation ? JobKind::EvaluationBatch
        : batch                                          ? JobKind::NaviBatch
                                                         : JobKind::NaviDownload;
    const bool began = m_jobs.Begin(
        jobKind, [this, run] { startJob(run); },
        [this, run] {
            // The second callback runs when the login check ends without starting the job.
            if (m_run != run)
                return;
            // Stopped while the site was asked, or nobody (or the password
            // re-entry) there: nothing was sent.
            PostSteps::Outcome out;
            // Only a stop gives Stopped; the other two reasons leave the status at Outcome's
            // default and only set the text.
            if (m_jobs.StoppedDuringCheck()) {
                out.status = PostStatus::Stopped;
                out.text = QStringLiteral("送信を中止しました");
            } else if (m_jobs.SessionLoginId().isEmpty()) {
                out.text = QStringLiteral("ログインしていません。送信を中止します。");
            } else {
                out.text = m_jobs.SessionLoginId() + QStringLiteral("：再パスワード要求がありました。送信を中止します。");
            }
            // false: the job never started, so End is not called here.
            endRun(run, out, false);
        });
    if (!began) {
        m_run = nullptr;
        delete run;
        m_actions.MainMenuDataDownloadQuit->setText(stopCaption());
        return false;
    }
    // The stop while the login is checked asks in the words of a post.
    m_jobs.SetStop(JobStop{stopQuestion(run), {}, false});
    return true;
}

QString PostController::stopQuestion(const Run *run)
{
    if (run->batch)
        return QStringLiteral("一括送信を中止しますか？");
    return run->requests.first().kind == PostKind::Evaluation ? QStringLiteral("評価送信を中止しますか？")
                                                               : QStringLiteral("送信を中止しますか？");
}

void PostController::startJob(Run *run)
{
    if (m_run != run)
        return;
    // The posts are made for the account the job checked, and only for it.
    if (m_jobs.JobLoginId().compare(run->requests.first().loginId, Qt::CaseInsensitive) != 0) {
        PostSteps::Outcome out;
        out.text = QStringLiteral("別のIDでログインされています。送信を中止します。");
        m_shell.AddMessage(out.text);
        endRun(run, out, true);
        return;
    }
    auto *worker = new ThreadPostSequence;
    worker->Items = run->requests;
    worker->Batch = run->batch;
    m_worker = worker;
    // A stop requested during the login check was only recorded on the Run; it is passed on so the
    // worker stops before its first item.
    if (run->stopRequested)
        worker->RequestStop();
    // Each item's page steps run in postItem, on this object's thread, not on the worker's.
    connect(worker, &ThreadPostSequence::itemRequested, this, &PostController::postItem);

    JobStop stop{stopQuestion(run),
                 [this, run] {
                     if (!m_worker || m_run != run)
                         return;
                     // If the worker finished while the stop question was open, the run ends here
                     // with the last item's outcome, or the worker's own status when no item
                     // ended.
                     if (m_worker->isFinished()) {
                         // It ended while the question was open.
                         ThreadPostSequence *ended = m_worker;
                         const PostSteps::Outcome last = run->anyItem ? run->last
                                                                      : PostSteps::Outcome{ended->Status, ended->ResultText, {}};
                         m_jobs.CancelWorker();
                         endRun(run, last, true);
                         return;
                     }
                     RequestStop();
                 },
                 true};
    // The worker's final status wins when no item ended or it differs from the last item's, e.g.
    // two items Posted, then a stop: Stopped is reported.
    m_jobs.Run(worker, stop, [this, run](JobWorker *w) {
        if (m_run != run)
            return;
        auto *ended = static_cast<ThreadPostSequence *>(w);
        PostSteps::Outcome last = run->last;
        if (!run->anyItem || ended->Status != last.status)
            last = PostSteps::Outcome{ended->Status, ended->ResultText, {}};
        endRun(run, last, true);
    });
}

void PostController::postItem(int index)
{
    ThreadPostSequence *worker = m_worker;
    Run *run = m_run;
    // A signal arriving after the run ended, or with an index past the requests, is ignored.
    if (!worker || !run || index >= run->requests.size())
        return;
    const PostRequest request = run->requests.at(index);
    // Only one write window exists: any earlier one is closed before the new one opens.
    closeWriteWindow();
    if (request.kind == PostKind::Navi)
        m_write = new TFormNaviWrite;
    else
        m_write = new TFormEvaluationWrite;
    m_write->ShowBehind(run->owner.window);

    // The gate reads the worker through a guarded pointer: once it is gone, nothing is paused or
    // stopped and the post counts as abandoned.
    PostGate gate;
    QPointer<ThreadPostSequence> w(worker);
    gate.Paused = [w] { return w && w->Paused(); };
    gate.StopRequested = [w] { return w && w->StopRequested(); };
    gate.Abandoned = [w] { return !w || w->Cancelled(); };
    // Forwarded only while this run is current and its owner window still exists.
    gate.PointOfNoReturn = [this, run] {
        if (m_run == run && run->owner.window && run->owner.pointOfNoReturn)
            run->owner.pointOfNoReturn();
    };
    // The outcome is recorded and the window closed before ItemDone, so the worker moves on only
    // after this item is fully settled.
    PostSteps::Run(m_write, request, gate, [this, w, run, index](const PostSteps::Outcome &outcome) {
        if (m_run == run)
            itemEnded(run, index, outcome);
        closeWriteWindow();
        if (w)
            w->ItemDone(index, outcome.status, outcome.text);
    });
}

void PostController::itemEnded(Run *run, int index, const PostSteps::Outcome &outcome)
{
    const PostRequest &request = run->requests.at(index);
    run->last = outcome;
    run->anyItem = true;
    // The flags problem is only reported; it does not change the Posted outcome.
    if (outcome.status == PostStatus::Posted) {
        // The one place that sets the flags: after a confirmed post only.
        PostFlagRequest flags;
        flags.loginId = request.loginId;
        flags.aid = request.aid;
        flags.sellerId = request.sellerId;
        flags.flags = request.flags;
        flags.pluralUpdate = request.pluralUpdate;
        flags.tabId = request.tabId;
        // Evaluation posts update only the rows of this seller.
        flags.sellerRowsOnly = request.kind == PostKind::Evaluation;
        const QString problem = PostFlags::Apply(flags, m_settings, m_frames());
        if (!problem.isEmpty())
            m_shell.AddMessage(problem);
        // A confirmed post clears any earlier may-have-posted mark for the deal.
        MarkChecked(request);
    } else if (outcome.status == PostStatus::MayHavePosted) {
        // Not posted and stopped outcomes leave the mark as it was.
        m_unchecked.insert(dealKey(request));
    }
    // The navi shows whether a message arrived: downloaded for every deal
    // that got one, or may have.
    if (navi(request) && (outcome.status == PostStatus::Posted || outcome.status == PostStatus::MayHavePosted)) {
        // The three lists stay index-aligned, one entry per deal.
        run->naviAids << request.aid;
        run->naviTitles << request.title;
        run->naviSellers << request.sellerId;
    }
}

void PostController::closeWriteWindow()
{
    // close and deleteLater, then the guarded pointer is cleared so WriteWindow returns null.
    if (m_write) {
        m_write->close();
        m_write->deleteLater();
        m_write = nullptr;
    }
}

void PostController::endRun(Run *run, const PostSteps::Outcome &last, bool giveBackJob)
{
    // Repeat calls for the same run, or calls for a run already replaced, do nothing.
    if (m_run != run)
        return;
    // Cleared first so every deferred callback now sees the run as over.
    m_run = nullptr;
    m_worker = nullptr;
    closeWriteWindow();
    if (run->batch) {
        m_shell.AddMessage(run->requests.first().kind == PostKind::Evaluation ? QStringLiteral("評価一括送信終了")
                                                                               : QStringLiteral("取引ナビ一括送信終了"));
        m_actions.MainMenuDataDownloadQuit->setText(stopCaption());
    }
    // Copied before the Run is deleted; the download and the completion run afterwards.
    const Owner owner = run->owner;
    const QStringList aids = run->naviAids, titles = run->naviTitles, sellers = run->naviSellers;
    // The tab of the first request stands for the whole job.
    const int tabId = run->requests.first().tabId;
    delete run;
    // Only a job that had started is ended here.
    if (giveBackJob)
        m_jobs.End();
    // The download takes the job at once, so no other job comes between.
    if (!aids.isEmpty())
        m_downloads.StartNaviDownloadForAuctions(aids, titles, sellers, tabId);
    // The completion is skipped when the owner window has been destroyed.
    if (owner.window && owner.completion)
        owner.completion(last);
}

void PostController::Pause()
{
    if (m_worker)
        m_worker->Pause();
}

void PostController::Resume()
{
    if (m_worker)
        m_worker->Resume();
}

void PostController::RequestStop()
{
    // Recorded even without a worker, so startJob can pass a stop from the login check on.
    if (m_run)
        m_run->stopRequested = true;
    if (!m_worker)
        return;
    // Resume after the stop so a paused worker wakes and sees it.
    m_worker->RequestStop();
    m_worker->Resume();
}
