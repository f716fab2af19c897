/*
 * Starts the won-list download through JobHome and merges what the worker collected into the
 * database and the list tabs. DownloadAll and DownloadNew differ only in their confirmation and in
 * whether start() looks up an auction to stop at. start() builds the worker and its stop action,
 * and completed() checks the status and has the account verified again. merge() writes through
 * BidMerge and updates every frame of the job's login. finish() reports the result, updates the
 * status bar, emits downloadFinished and ends the job.
 */
#include "ui/main/BidDownloadController.h"

#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "core/TextUtils.h"
#include "jobs/BidMerge.h"
#include "jobs/ThreadBidDownload.h"
#include "site/Endpoints.h"
#include "storage/MainWindowSettings.h"
#include "ui/main/FrameBid.h"
#include "ui/main/JobHome.h"
#include "ui/main/ShellPort.h"

#include <QSet>

BidDownloadController::BidDownloadController(ShellPort &shell, JobHome &jobs, const MainWindowSettings &settings,
                                             std::function<QList<TFrameBid *>()> frames, QObject *parent)
    : QObject(parent), m_shell(shell), m_jobs(jobs), m_settings(settings), m_frames(std::move(frames))
{
    // Ask calls through m_shell each time a question is asked; tests replace it.
    Ask = [this](const QString &question) { return m_shell.Ask(question); };
}

bool BidDownloadController::DownloadAll()
{
    // The question is asked only when the settings ask for download confirmation; Cancel returns
    // false before any job is begun.
    if (m_settings.ConfirmationBidDownload && !Ask(QStringLiteral("落札データをダウンロードしますか？")))
        return false;
    return m_jobs.Begin(JobKind::BidList, [this] { start(false); });
}

bool BidDownloadController::DownloadNew(bool byUser)
{
    // Start-up calls pass byUser false and skip the question even when confirmation is on.
    if (byUser && m_settings.ConfirmationBidDownload
        && !Ask(QStringLiteral("新規落札データをダウンロードしますか？")))
        return false;
    return m_jobs.Begin(JobKind::BidList, [this] { start(true); });
}

void BidDownloadController::start(bool newOnly)
{
    // A new-only download stops at the newest live auction of this login.
    QString stopAid;
    if (newOnly) {
        try {
            // The stop point is looked up under the job's login id. If the lookup throws, the
            // error is shown and the job opened by Begin() is ended without a worker.
            stopAid = BidMerge::NewestStoredAuctionId(m_jobs.JobLoginId());
        } catch (const std::exception &e) {
            m_shell.ShowError(QStringLiteral("Tessaly"), QString::fromUtf8(e.what()));
            m_jobs.End();
            return;
        }
    }
    auto *worker = new ThreadBidDownload;
    worker->StopAid = stopAid;
    worker->ClosedUserHost = Endpoints::ClosedUserUrl();
    m_shell.SetJobProgress(0, 1);
    const JobStop stop{QStringLiteral("落札データダウンロードを中止しますか？"), [this] {
                           // Nothing the worker collected is stored.
                           m_jobs.CancelWorker();
                           m_shell.AddMessage(QStringLiteral("落札者情報ダウンロードを中止しました"));
                       }};
    // completed() is handed to Run as the callback that receives the worker.
    m_jobs.Run(worker, stop, [this](JobWorker *w) { completed(w); });
    m_shell.AddMessage(newOnly ? QStringLiteral("新規落札情報ダウンロード開始…")
                               : QStringLiteral("落札情報ダウンロード開始…"));
}

void BidDownloadController::completed(JobWorker *w)
{
    auto *worker = static_cast<ThreadBidDownload *>(w);
    const int status = worker->Status;
    if (status != DownloadStatus::Completed) {
        finish(status, worker->ErrorMessage, 0, worker->FailureWords);
        return;
    }
    // The rows are stored only under the account they were read for: the
    // site is asked once more who is logged in. The worker is gone after this
    // call; what the merge needs is taken now.
    const QList<CollectedBid> rows = BidMerge::RowsOf(*worker);
    // Only a new-only start sets StopAid, so the mode is recovered from it here. If the lookup
    // gave an empty stop id, the result is merged as a full download.
    const bool newOnly = !worker->StopAid.isEmpty();
    // The callback learns whether the site's current login is the job's account. On a mismatch
    // nothing is stored and a plain failure is reported.
    m_jobs.VerifyAccount([this, rows, newOnly](bool same) {
        if (!same) {
            finish(DownloadStatus::Failed, QString(), 0);
            return;
        }
        QString error;
        const int added = merge(rows, newOnly, &error);
        // -1 from merge is passed on as the status; finish() reports it as a failure and adds the
        // merge error.
        if (added < 0)
            finish(-1, error, 0);
        else
            finish(DownloadStatus::Completed, QString(), added);
    });
}

void BidDownloadController::finish(int status, const QString &error, int newRows, const QString &words)
{
    // Setting the value to the maximum shows the bar full, however far the download got.
    m_shell.SetJobProgress(m_shell.JobProgressMaximum(), m_shell.JobProgressMaximum());
    switch (status) {
    case DownloadStatus::Completed:
        m_shell.AddMessage(newRows > 0 ? QStringLiteral("落札データダウンロード終了(新着：%1件)").arg(newRows)
                                       : QStringLiteral("落札データダウンロード終了"));
        break;
    case DownloadStatus::Stopped:
        m_shell.AddMessage(QStringLiteral("落札データダウンロードを中止しました"));
        break;
    case DownloadStatus::NoData:
        m_shell.AddMessage(QStringLiteral("ダウンロードするデータがありません"));
        break;
    default:   // failed, or the merge was undone (-1)
        m_shell.AddMessage(words.isEmpty() ? QStringLiteral("落札データダウンロードに失敗しました")
                                           : QStringLiteral("落札データダウンロードに失敗しました：") + words);
        if (!error.isEmpty())
            m_shell.AddMessage(error);
        break;
    }
    const QList<TFrameBid *> frames = m_frames();
    if (!frames.isEmpty()) {
        TFrameBid *main = frames.first();
        // Status field 1 shows the main list's row count with the selected count in brackets: 120
        // rows with 3 selected gives "120件(3件)".
        m_shell.SetStatusText(1, QStringLiteral("%1件(%2件)")
                                     .arg(main->model()->rowCount())
                                     .arg(main->selectedRows().size()));
    }
    // The signal is emitted before End(), with the login id read from the job.
    emit downloadFinished(m_jobs.JobLoginId(), status, newRows);
    m_jobs.End();
}

int BidDownloadController::merge(const QList<CollectedBid> &rows, bool newOnly, QString *error)
{
    // Only the lists of the job's account show its rows: a background
    // refresh downloads for the other registered accounts too.
    const QString login = m_jobs.JobLoginId();
    // Login ids are compared without regard to case.
    QList<TFrameBid *> frames;
    for (TFrameBid *f : m_frames())
        if (f->loginId().compare(login, Qt::CaseInsensitive) == 0)
            frames.append(f);
    const QList<TFrameBid *> all = m_frames();
    // Rows are added and removed only in the main list, and only when it belongs to the job's
    // account. Otherwise merge returns after the caption updates.
    TFrameBid *main = !all.isEmpty() && frames.contains(all.first()) ? all.first() : nullptr;

    // Every auction id already shown in any of this account's lists goes to the merge.
    QSet<QString> shown;
    for (TFrameBid *f : frames) {
        const BidListModel *m = f->model();
        for (int r = 0; r < m->rowCount(); ++r)
            shown.insert(m->row(r).sub[BidColumn::Aid]);
    }
    const BidMergeResult result = newOnly ? BidMerge::MergeNewOnly(login, rows, shown)
                                          : BidMerge::MergeFull(login, rows, shown);
    if (!result.Ok) {
        *error = result.ErrorText;
        return -1;
    }

    // Shift moves the existing row numbers down to make room for the new ones: with Shift 2, a
    // caption of 5 becomes 7.
    if (newOnly && result.Shift > 0) {
        // Every list moves down; rows at -1 keep their caption.
        for (TFrameBid *f : frames) {
            BidListModel *m = f->model();
            for (int r = 0; r < m->rowCount(); ++r) {
                const QString caption = m->row(r).caption;
                if (caption != QLatin1String("-1"))
                    m->setCaption(r, QString::number(caption.toInt() + result.Shift));
            }
        }
    }
    // NewIndex gives auction ids their new numbers; each number is set in every list of the
    // account that shows that auction.
    for (auto it = result.NewIndex.constBegin(); it != result.NewIndex.constEnd(); ++it) {
        for (TFrameBid *f : frames) {
            const int r = f->model()->findRow(BidColumn::Aid, it.key());
            if (r >= 0)
                f->model()->setCaption(r, QString::number(it.value()));
        }
    }
    if (!main)
        return int(result.Inserted.size());
    if (!newOnly) {
        // Auctions the site no longer lists leave the main list (other tabs keep them).
        BidListModel *m = main->model();
        // The walk goes from the bottom so that a removal does not shift the rows still to be
        // checked. An empty Vanished set skips the walk.
        for (int r = m->rowCount() - 1; r >= 0 && !result.Vanished.isEmpty(); --r) {
            if (result.Vanished.contains(m->row(r).sub[BidColumn::Aid]))
                m->removeRowAt(r);
        }
    }

    QVector<BidListRow> added;
    added.reserve(result.Inserted.size());
    const bool separators = main->priceWithSeparators();
    for (const MergedBid &b : result.Inserted) {
        BidListRow row;
        row.caption = QString::number(b.Index);
        row.sub[BidColumn::Aid] = b.Aid;
        row.sub[BidColumn::Title] = b.Title;
        row.sub[BidColumn::DisplayId] = b.DisplayId;
        row.sub[BidColumn::Name] = b.Name;
        row.sub[BidColumn::Price] = separators ? WithThousandsSeparators(b.Price) : b.Price;
        row.sub[BidColumn::EndTime] = b.EndDateTime;
        row.sub[BidColumn::Url] = b.Url;
        added.append(row);
    }
    // The new rows are appended first, then the list is resorted and its totals recomputed, so
    // they end up where the current sort puts them.
    main->model()->appendRows(added);
    main->ResortList();
    main->RefreshTotals();
    return int(result.Inserted.size());
}
