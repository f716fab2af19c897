/*
 * Runs navi posting jobs, either a batch that posts a template to the picked rows of the active
 * list tab or a single request that comes with its caller's callbacks. Each start creates a Run,
 * sets m_run and asks JobHome to begin, which calls startJob or, when the job does not start, the
 * second lambda. startJob checks the login, builds the items, opens the write window and hands a
 * ThreadNaviSend worker to JobHome. The worker asks for each item through itemRequested, and
 * postItem drives it through NaviPostSteps. endRun clears the shared state, starts a navi download
 * for the posted auctions and reports to the owner.
 */
#include "ui/main/NaviPostController.h"

#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "jobs/ThreadNaviSend.h"
#include "storage/MainWindowSettings.h"
#include "templates/DealNavi.h"
#include "templates/ShiftJisCheck.h"
#include "ui/main/BatchStart.h"
#include "ui/main/FrameBid.h"
#include "ui/main/JobHome.h"
#include "ui/main/MainActions.h"
#include "ui/main/NaviDownloadController.h"
#include "ui/main/PostFlags.h"
#include "ui/main/ShellPort.h"
#include "ui/windows/FormNaviWrite.h"
#include "ui/windows/NaviPostSteps.h"

#include <QAction>

// One posting job: its items and whom it answers.
struct NaviPostController::Run
{
    // Batch runs fill items from rows in startJob; single runs carry their one request in items
    // from the start.
    bool batch = false;
    QString loginId;
    QString templateName;
    QList<NaviBatchRow> rows;  // batch: the picked rows, filled into items at the start
    int tabId = 0;
    bool pluralUpdate = false;
    QList<NaviSingleRequest> items;
    // A QPointer, so completion and pointOfNoReturn are skipped once the owner object has been
    // destroyed.
    QPointer<QObject> owner;
    std::function<void()> pointOfNoReturn;
    std::function<void(int, const QString &)> completion;
    QStringList postedAids, postedTitles, postedSellers;
    // Set by RequestStop while no worker exists yet; startJob passes it to the worker right after
    // creating it.
    bool stopRequested = false;  // a stop that came before the worker
};

namespace {
// The caption the quit action gets back when a batch ends or does not begin.
QString stopCaption()
{
    return QStringLiteral("ダウンロード中止(&Q)");
}
} // namespace

NaviPostController::NaviPostController(ShellPort &shell, JobHome &jobs, NaviDownloadController &downloads,
                                       MainActions &actions, const MainWindowSettings &settings,
                                       std::function<QList<TFrameBid *>()> frames,
                                       std::function<TFrameBid *()> activeFrame, QObject *parent)
    : QObject(parent), m_shell(shell), m_jobs(jobs), m_downloads(downloads), m_actions(actions),
      m_settings(settings), m_frames(std::move(frames)), m_activeFrame(std::move(activeFrame))
{
    // Defaults go to the shell's question and to no PR insert; either function may be replaced.
    Ask = [this](const QString &question) { return m_shell.Ask(question); };
    PrInsert = [] { return false; };
}

NaviPostController::~NaviPostController()
{
    // Frees a run that endRun never ended, and the write window with it.
    delete m_run;
    delete m_write;
}

TFormNaviWrite *NaviPostController::WriteWindow() const
{
    return m_write;
}

bool NaviPostController::Sending() const
{
    return m_run != nullptr;
}

bool NaviPostController::StartNaviBatch(const QString &templateName)
{
    TFrameBid *frame = m_activeFrame ? m_activeFrame() : nullptr;
    // The busy flag covers both a running job and a run of this controller; an empty result means
    // no batch starts.
    const QList<int> selected = BatchStart::ConfirmedRows(m_shell, frame, m_jobs.Busy() || m_run, templateName,
                                                          QStringLiteral("選択行に取引ナビを一括送信しますか？"), Ask);
    if (selected.isEmpty())
        return false;
    m_shell.AddMessage(QStringLiteral("取引ナビ一括送信開始…"));

    QList<NaviBatchRow> rows;
    const BidListModel *list = frame->model();
    for (int r : selected) {
        const BidListRow &row = list->row(r);
        rows.append({row.sub[BidColumn::Aid], row.sub[BidColumn::Title], row.sub[BidColumn::DisplayId],
                     row.sub[BidColumn::NaviCount]});
    }
    auto *run = new Run;
    run->batch = true;
    run->templateName = templateName;
    run->rows = NaviBatchPick::OnePerSeller(rows);
    run->tabId = frame->tabId().toInt();
    run->pluralUpdate = true;
    run->loginId = frame->loginId();

    // The quit action shows the batch caption until the not-started lambda, the refused start or
    // endRun restores it.
    m_actions.MainMenuDataDownloadQuit->setText(QStringLiteral("一括送信中止(&Q)"));
    // m_run is set before Begin so that startJob's check m_run == run passes for this run.
    m_run = run;
    const bool began = m_jobs.Begin(
        JobKind::NaviBatch, [this, run] { startJob(run); },
        [this, run] {
            // Frees the run only while it is still current; a run that endRun already deleted is
            // no longer m_run, so it is not deleted twice.
            if (m_run == run) {
                m_run = nullptr;
                delete run;
            }
            m_actions.MainMenuDataDownloadQuit->setText(stopCaption());
        });
    if (!began) {
        m_run = nullptr;
        delete run;
        m_actions.MainMenuDataDownloadQuit->setText(stopCaption());
    }
    return began;
}

// Builds one request per row. A missing template or a subject outside 1 to 4 aborts the whole
// batch with an empty list, so startJob ends the run as NotPosted. A row with keyword errors,
// empty text or characters outside CP932 is only skipped with a log line, and the other rows still
// go.
QList<NaviSingleRequest> NaviPostController::batchItems(const QString &loginId, const QString &templateName,
                                                         int tabId, const QList<NaviBatchRow> &rows)
{
    QList<NaviSingleRequest> items;
    DealNavi deal;
    deal.PrInsert = PrInsert ? PrInsert() : false;
    for (const NaviBatchRow &row : rows) {
        const NaviTemplateText t = deal.LoadTemplate(row.aid, loginId, templateName);
        const QString who = row.aid + QStringLiteral("(") + row.sellerId + QStringLiteral(")：");
        if (t.subject < 1 || t.subject > 4) {
            m_shell.AddMessage(QStringLiteral("テンプレート【") + templateName
                               + QStringLiteral("】が見つからないか件名がありません。送信しません。"));
            return {};
        }
        // A message that would reach the seller wrong is not sent: keywords
        // left unfilled, no text, characters the site's form cannot carry.
        if (t.error) {
            for (const QString &line : t.errorLines)
                m_shell.AddMessage(who + line);
            m_shell.AddMessage(who + QStringLiteral("キーワードを変換できないため送信しません。"));
            continue;
        }
        if (t.text.trimmed().isEmpty()) {
            m_shell.AddMessage(who + QStringLiteral("本文が空のため送信しません。"));
            continue;
        }
        // Any character found outside CP932 skips the row; the message lists the characters found.
        const QStringList bad = CharactersOutsideCp932(t.text);
        if (!bad.isEmpty()) {
            m_shell.AddMessage(who + Cp932ProblemMessage(bad));
            continue;
        }
        NaviSingleRequest item;
        item.loginId = loginId;
        item.aid = row.aid;
        item.title = row.title;
        item.sellerId = row.sellerId;
        item.subjectKind = t.subject;
        item.text = t.text;
        item.flags = t.flags;
        // Batch items always update the plural rows and carry the batch's tab.
        item.pluralUpdate = true;
        item.tabId = tabId;
        items.append(item);
    }
    return items;
}

bool NaviPostController::StartSingle(const NaviSingleRequest &request, QObject *owner,
                                     std::function<void()> pointOfNoReturn,
                                     std::function<void(int, const QString &)> completion)
{
    // Only one post at a time: while any job is busy or a run exists this returns false and calls
    // no callback.
    if (m_jobs.Busy() || m_run)
        return false;
    auto *run = new Run;
    run->loginId = request.loginId;
    run->tabId = request.tabId;
    run->pluralUpdate = request.pluralUpdate;
    run->items = {request};
    run->owner = owner;
    run->pointOfNoReturn = std::move(pointOfNoReturn);
    run->completion = std::move(completion);
    m_run = run;
    const bool began = m_jobs.Begin(
        JobKind::NaviDownload, [this, run] { startJob(run); },
        [this, run] {
            // Reports NotPosted to the owner only if the run is still current when JobHome gives
            // up on starting it.
            if (m_run != run)
                return;
            m_run = nullptr;
            if (run->owner && run->completion)
                run->completion(PostStatus::NotPosted, QStringLiteral("送信を開始できませんでした。"));
            delete run;
        });
    if (!began) {
        m_run = nullptr;
        delete run;
    }
    return began;
}

void NaviPostController::startJob(Run *run)
{
    // A run that was replaced or ended before the job started does nothing here.
    if (m_run != run)
        return;
    // The post is made for the account the job checked, and only for it.
    if (m_jobs.JobLoginId().compare(run->loginId, Qt::CaseInsensitive) != 0) {
        m_shell.AddMessage(QStringLiteral("別のIDでログインされています。送信を中止します。"));
        endRun(PostStatus::NotPosted);
        return;
    }
    // Batch items are built only after the login check, each from the template for its auction and
    // the run's login.
    if (run->batch)
        run->items = batchItems(run->loginId, run->templateName, run->tabId, run->rows);
    if (run->items.isEmpty()) {
        endRun(PostStatus::NotPosted);
        return;
    }

    // One write window per job; postItem needs it and endRun closes it.
    m_write = new TFormNaviWrite;
    m_write->ShowBehind(run->owner ? qobject_cast<QWidget *>(run->owner.data()) : nullptr);

    auto *worker = new ThreadNaviSend;
    worker->LoginId = run->loginId;
    worker->TabId = run->tabId;
    worker->FlgPluralUpdate = run->pluralUpdate;
    worker->ReportItems = run->batch;
    for (const NaviSingleRequest &r : std::as_const(run->items))
        worker->Items.append({r.aid, r.title, r.sellerId, r.subjectKind, r.text, r.flags});
    m_worker = worker;
    // Hands on a stop that was asked for between the start and this point.
    if (run->stopRequested)
        worker->RequestStop();
    // The worker emits itemRequested with an item index; postItem answers it on this object.
    connect(worker, &ThreadPostSequence::itemRequested, this, &NaviPostController::postItem);

    const QString question = run->batch ? QStringLiteral("一括送信を中止しますか？") : QStringLiteral("送信を中止しますか？");
    // The stop question and the action taken when the user agrees.
    JobStop stop{question,
                 [this] {
                     if (!m_worker)
                         return;
                     // If the worker finished while the question was open, its end is handled here
                     // directly, then JobHome cancels the worker.
                     if (m_worker->isFinished()) {
                         // It ended while the question was open.
                         jobFinished();
                         m_jobs.CancelWorker();
                         return;
                     }
                     RequestStop();
                 },
                 true};
    // jobFinished runs when the worker finishes and ends the run with the worker's status.
    m_jobs.Run(worker, stop, [this](JobWorker *) { jobFinished(); });
}

void NaviPostController::postItem(int index)
{
    ThreadNaviSend *worker = m_worker;
    Run *run = m_run;
    // Without a worker, a run or a write window, or with an index past the items, the request is
    // ignored.
    if (!worker || !run || !m_write || index >= run->items.size())
        return;
    const NaviSingleRequest item = run->items.at(index);
    PostGate gate;
    // Through the QPointer the gate and the completion see a deleted worker as null; Abandoned is
    // then true, Paused and StopRequested false.
    QPointer<ThreadNaviSend> w(worker);
    gate.Paused = [w] { return w && w->Paused(); };
    gate.StopRequested = [w] { return w && w->StopRequested(); };
    gate.Abandoned = [w] { return !w || w->Cancelled(); };
    // Forwarded only while this run is current and its owner still lives.
    gate.PointOfNoReturn = [this, run] {
        if (m_run == run && run->owner && run->pointOfNoReturn)
            run->pointOfNoReturn();
    };
    NaviPostSteps::Run(m_write, item.aid, item.subjectKind, item.text, gate,
                       [this, w, run, item, index](int status, const QString &text) {
                           // For a post of the current run: the post flags are applied and the
                           // aid, title and seller are kept for the download in endRun.
                           if (status == PostStatus::Posted && m_run == run) {
                               PostFlagRequest flags;
                               flags.loginId = item.loginId;
                               flags.aid = item.aid;
                               flags.sellerId = item.sellerId;
                               flags.flags = item.flags;
                               flags.pluralUpdate = item.pluralUpdate;
                               flags.tabId = item.tabId;
                               const QString problem = PostFlags::Apply(flags, m_settings, m_frames());
                               if (!problem.isEmpty())
                                   m_shell.AddMessage(problem);
                               run->postedAids.append(item.aid);
                               run->postedTitles.append(item.title);
                               run->postedSellers.append(item.sellerId);
                           }
                           // Tells the worker how the item ended so it can go on; skipped when the
                           // worker is gone.
                           if (w)
                               w->ItemDone(index, status, text);
                       });
}

void NaviPostController::jobFinished()
{
    // The worker's Status becomes the run's last status; without a worker it is NotPosted.
    endRun(m_worker ? m_worker->Status : int(PostStatus::NotPosted));
}

void NaviPostController::endRun(int lastStatus)
{
    // m_run is cleared first, so Sending() turns false and later checks against this run fail.
    Run *run = m_run;
    m_run = nullptr;
    // Last text: the worker's ResultText when it has one, otherwise a stop text for Stopped,
    // otherwise empty.
    const QString lastText = m_worker && !m_worker->ResultText.isEmpty() ? m_worker->ResultText
        : lastStatus == PostStatus::Stopped ? QStringLiteral("送信を中止しました")
                                            : QString();
    m_worker = nullptr;
    if (m_write) {
        m_write->close();
        // deleteLater leaves the deletion to the event loop.
        m_write->deleteLater();
        m_write = nullptr;
    }
    if (run && run->batch) {
        m_shell.AddMessage(QStringLiteral("取引ナビ一括送信終了"));
        m_actions.MainMenuDataDownloadQuit->setText(stopCaption());
    }
    m_jobs.End();
    if (!run)
        return;
    // The posted messages come back from the site with the next navi download.
    if (!run->postedAids.isEmpty())
        m_downloads.StartNaviDownloadForAuctions(run->postedAids, run->postedTitles, run->postedSellers, run->tabId);
    // The owner gets the last status and text only if it still exists.
    if (run->owner && run->completion)
        run->completion(lastStatus, lastText);
    delete run;
}

void NaviPostController::Pause()
{
    if (m_worker)
        m_worker->Pause();
}

void NaviPostController::Resume()
{
    if (m_worker)
        m_worker->Resume();
}

// The flag on the run covers a stop that comes before the worker exists; Resume after RequestStop
// lets a paused worker go on and see the stop.
void NaviPostController::RequestStop()
{
    if (m_run)
        m_run->stopRequested = true;
    if (!m_worker)
        return;
    m_worker->RequestStop();
    m_worker->Resume();
}
