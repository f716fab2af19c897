/*
 * Runs evaluation posting from the main window. StartEvaluationBatch checks the chosen template
 * and the selected rows, and fills a ThreadEvaluationSend worker with one item per row that needs
 * an evaluation. It then starts that worker through JobHome. The worker asks for each item with
 * itemRequested. postItem opens a write window for it and runs the page steps with a gate bound to
 * the worker's pause, stop and cancel state. After a successful post it applies the template's
 * flags, then reports the item back. endBatch clears the worker and window, restores the stop
 * item's caption and ends the job. m_running, the stop item's caption and the job's state change
 * together.
 */
#include "ui/main/EvaluationPostController.h"

#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "jobs/ThreadEvaluationSend.h"
#include "storage/EvaluationTemplateTable.h"
#include "storage/MainWindowSettings.h"
#include "templates/ShiftJisCheck.h"
#include "ui/main/BatchStart.h"
#include "ui/main/FrameBid.h"
#include "ui/main/JobHome.h"
#include "ui/main/MainActions.h"
#include "ui/main/PostFlags.h"
#include "ui/main/ShellPort.h"
#include "ui/windows/EvaluationPostSteps.h"
#include "ui/windows/FormEvaluation.h"
#include "ui/windows/FormEvaluationWrite.h"

#include <QAction>
#include <QMessageBox>

namespace {
// Value of the evaluation-needed column that marks a row as needing no evaluation. The batch skips
// such rows and the evaluation window refuses them.
const QString kUnnecessary = QStringLiteral("不要");
}

EvaluationPostController::EvaluationPostController(ShellPort &shell, JobHome &jobs, MainActions &actions,
                                                   const MainWindowSettings &settings,
                                                   std::function<QList<TFrameBid *>()> frames,
                                                   std::function<TFrameBid *()> activeFrame, QObject *parent)
    : QObject(parent), m_shell(shell), m_jobs(jobs), m_actions(actions), m_settings(settings),
      m_frames(std::move(frames)), m_activeFrame(std::move(activeFrame))
{
    // Default question box is the shell's. Tests can replace Ask before use.
    Ask = [this](const QString &question) { return m_shell.Ask(question); };
}

EvaluationPostController::~EvaluationPostController()
{
    // m_write is a QPointer and reads as null once its window has been deleted, so this delete
    // then does nothing.
    delete m_write;
}

bool EvaluationPostController::StartEvaluationBatch(const QString &templateName)
{
    TFrameBid *frame = m_activeFrame ? m_activeFrame() : nullptr;
    // ConfirmedRows gets whether a job or this batch already runs, plus the confirmation text. An
    // empty result returns false before anything is built.
    const QList<int> selected = BatchStart::ConfirmedRows(m_shell, frame, m_jobs.Busy() || m_running, templateName,
                                                          QStringLiteral("選択行に評価を一括送信しますか？"), Ask);
    if (selected.isEmpty())
        return false;
    EvaluationTemplateRow t;
    // The rating index must point into Ratings(). An index below 0 (no rating chosen) or past the
    // end refuses the template.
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
    // CharactersOutsideCp932 lists the comment's characters that the site's encoding cannot carry.
    // Any such character stops the batch with a message built from them.
    const QStringList bad = CharactersOutsideCp932(t.message);
    if (!bad.isEmpty()) {
        m_shell.AddMessage(Cp932ProblemMessage(bad));
        return false;
    }
    // Rating index 0 needs no further question. Any other rating asks for a second confirmation.
    if (t.evaluation != 0
        && !Ask(QStringLiteral("「非常に良い」以外の評価が選択されています。\n\r本当に評価を送信しますか？")))
        return false;

    m_shell.AddMessage(QStringLiteral("評価一括送信開始…"));
    auto *worker = new ThreadEvaluationSend;
    const BidListModel *list = frame->model();
    for (int r : selected) {
        const BidListRow &row = list->row(r);
        // A row marked as needing no evaluation is reported by auction and seller and left out.
        // The remaining rows keep their selection order as the worker's items.
        if (row.sub[BidColumn::EvaluationNeeded] == kUnnecessary) {
            m_shell.AddMessage(row.sub[BidColumn::Aid] + QStringLiteral("(") + row.sub[BidColumn::DisplayId]
                               + QStringLiteral(")評価不要のため送信できません"));
            continue;
        }
        worker->Items.append({row.sub[BidColumn::Aid], row.sub[BidColumn::DisplayId], row.sub[BidColumn::Url]});
    }
    worker->MessageBody = t.message;
    worker->EvaluationText = EvaluationTemplateTable::Ratings().at(t.evaluation);
    worker->Flags = t.flags;
    // The tab ID text becomes an int, which is 0 when the text is not numeric.
    worker->TabId = frame->tabId().toInt();
    worker->LoginId = frame->loginId();
    worker->FlgPluralUpdate = true;
    // If every selected row was skipped, the worker is deleted before any job begins and the
    // batch's end is reported at once.
    if (worker->Items.isEmpty()) {
        delete worker;
        m_shell.AddMessage(QStringLiteral("評価一括送信終了"));
        return false;
    }

    // The stop item is relabelled for the batch. Each ending path below puts the download caption
    // back.
    m_actions.MainMenuDataDownloadQuit->setText(QStringLiteral("一括送信中止(&Q)"));
    m_running = true;
    // The worker is held through a QPointer, so the start callback can tell whether it was deleted
    // before the job began.
    QPointer<ThreadEvaluationSend> pending(worker);
    const bool began = m_jobs.Begin(
        JobKind::EvaluationBatch,
        [this, pending] {
            if (!pending)
                return;
            ThreadEvaluationSend *w = pending;
            // The job's login must match the frame's login, ignoring case. A mismatch deletes the
            // worker and ends the batch without posting anything.
            if (m_jobs.JobLoginId().compare(w->LoginId, Qt::CaseInsensitive) != 0) {
                m_shell.AddMessage(QStringLiteral("別のIDでログインされています。送信を中止します。"));
                delete w;
                endBatch();
                return;
            }
            m_worker = w;
            // Each index the worker requests is handled by postItem.
            connect(w, &ThreadPostSequence::itemRequested, this, &EvaluationPostController::postItem);
            // The stop: a worker that has already finished just ends the batch and cancels.
            // Otherwise the worker is asked to stop and resumed, so that a paused worker can act
            // on the request.
            JobStop stop{QStringLiteral("一括送信を中止しますか？"),
                         [this] {
                             if (!m_worker)
                                 return;
                             if (m_worker->isFinished()) {
                                 endBatch();
                                 m_jobs.CancelWorker();
                                 return;
                             }
                             m_worker->RequestStop();
                             m_worker->Resume();
                         },
                         true};
            // The end of the worker's run ends the batch.
            m_jobs.Run(w, stop, [this](JobWorker *) { endBatch(); });
        },
        [this, pending] {
            // This second callback deletes the still pending worker and restores the running flag
            // and the caption.
            delete pending.data();
            m_running = false;
            m_actions.MainMenuDataDownloadQuit->setText(QStringLiteral("ダウンロード中止(&Q)"));
        });
    // When Begin refuses, the worker is deleted here and the running flag and caption are
    // restored.
    if (!began) {
        delete worker;
        m_running = false;
        m_actions.MainMenuDataDownloadQuit->setText(QStringLiteral("ダウンロード中止(&Q)"));
    }
    return began;
}

void EvaluationPostController::postItem(int index)
{
    ThreadEvaluationSend *worker = m_worker;
    // An index past the item list, or a worker that is gone, is ignored.
    if (!worker || index >= worker->Items.size())
        return;
    const EvaluationPostItem item = worker->Items.at(index);
    m_shell.AddMessage(item.aid + QStringLiteral("：送信開始…(") + item.displayId + QStringLiteral(")"));

    // One write window at a time: any earlier one is deleted before the next item's window is
    // made.
    delete m_write;
    m_write = new TFormEvaluationWrite;
    m_write->PageUrl = item.pageUrl;
    m_write->DisplayId = item.displayId;
    m_write->Aid = item.aid;
    m_write->EvaluationText = worker->EvaluationText;
    m_write->ShowBehind(nullptr);

    // The gate reads the worker through a QPointer. A deleted worker counts as abandoned, and as
    // neither paused nor stopping.
    QPointer<ThreadEvaluationSend> w(worker);
    PostGate gate;
    gate.Paused = [w] { return w && w->Paused(); };
    gate.StopRequested = [w] { return w && w->StopRequested(); };
    gate.Abandoned = [w] { return !w || w->Cancelled(); };
    // Login, tab and flags are copied now, so the completion callback does not need the worker for
    // them.
    const QString loginId = worker->LoginId;
    const int tabId = worker->TabId;
    const auto flags = worker->Flags;
    EvaluationPostSteps::Run(m_write, worker->MessageBody, gate,
                             [this, w, item, index, loginId, tabId, flags](int status, const QString &text, bool) {
                                 // Only a posted item applies the template's flags, across all
                                 // frames and limited to this seller's rows. A flag problem is
                                 // shown as a message but does not change the status reported to
                                 // the worker.
                                 if (status == PostStatus::Posted) {
                                     PostFlagRequest request;
                                     request.loginId = loginId;
                                     request.aid = item.aid;
                                     request.sellerId = item.displayId;
                                     request.flags = flags;
                                     request.pluralUpdate = true;
                                     request.tabId = tabId;
                                     request.sellerRowsOnly = true;
                                     const QString problem = PostFlags::Apply(request, m_settings, m_frames());
                                     if (!problem.isEmpty())
                                         m_shell.AddMessage(problem);
                                 }
                                 // The window is closed and deleted later, and the pointer is
                                 // cleared so the next postItem or endBatch does not touch it.
                                 if (m_write) {
                                     m_write->close();
                                     m_write->deleteLater();
                                     m_write = nullptr;
                                 }
                                 // The result goes back to the worker only while it still exists.
                                 if (w)
                                     w->ItemDone(index, status, text);
                             });
}

void EvaluationPostController::endBatch()
{
    // The worker pointer is cleared first, so a later item request or stop finds no worker and
    // does nothing.
    m_worker = nullptr;
    if (m_write) {
        m_write->close();
        m_write->deleteLater();
        m_write = nullptr;
    }
    m_running = false;
    m_shell.AddMessage(QStringLiteral("評価一括送信終了"));
    m_actions.MainMenuDataDownloadQuit->setText(QStringLiteral("ダウンロード中止(&Q)"));
    m_jobs.End();
}

void EvaluationPostController::OpenEvaluationWindow()
{
    TFrameBid *frame = m_activeFrame ? m_activeFrame() : nullptr;
    // Only the first selected row of the active frame opens a window. No frame, or no selection,
    // does nothing.
    const QList<int> selected = frame ? frame->selectedRows() : QList<int>();
    if (selected.isEmpty())
        return;
    const BidListRow &row = frame->model()->row(selected.first());
    if (row.sub[BidColumn::EvaluationNeeded] == kUnnecessary) {
        QMessageBox::warning(m_shell.DialogParent(), QStringLiteral("警告"),
                             QStringLiteral("要評価が不要になっています。\r\n評価投稿ウィンドウは表示できません。"));
        return;
    }
    EvaluationWindowData data;
    data.loginId = frame->loginId();
    data.title = row.sub[BidColumn::Title];
    data.auctionId = row.sub[BidColumn::Aid];
    data.sellerId = row.sub[BidColumn::DisplayId];
    data.sellerName = row.sub[BidColumn::Name];
    data.pageUrl = row.sub[BidColumn::Url];
    // The window is built with no parent and shown modeless. Its callbacks reach back here for the
    // busy state, for flag updates and for messages.
    auto *window = new TFormEvaluation(data, m_settings);
    // The window treats a running batch as a running job too, through m_running.
    window->JobRunning = [this] { return m_jobs.Busy() || m_running; };
    window->ApplyFlags = [this](const PostFlagRequest &request) {
        const QString problem = PostFlags::Apply(request, m_settings, m_frames());
        if (!problem.isEmpty())
            m_shell.AddMessage(problem);
    };
    window->MainMessage = [this](const QString &text) { m_shell.AddMessage(text); };
    window->show();
}
