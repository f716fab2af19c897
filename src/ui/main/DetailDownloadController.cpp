/*
 * Starts and completes the detail-download job for the main window. DownloadSelected and
 * DownloadPromptDecision each build a list of auction IDs and hand JobHome::Begin a callback that
 * runs start(). The IDs come from the distinct IDs of the selected main-list rows, or from one
 * typed and cleaned ID. start() fills a ThreadBidDetailedDownload worker and runs it with a stop
 * that cancels it and with completed() as its completion handler. completed() copies the rows out
 * of the worker, has JobHome verify the account, stores the rows under the job's login and passes
 * the result to show(), which updates every frame and appends new rows to the main list. finish()
 * is the last step of completed() on each of its paths.
 */
#include "ui/main/DetailDownloadController.h"

#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "core/TextUtils.h"
#include "jobs/BidDetailStore.h"
#include "jobs/ThreadBidDetailedDownload.h"
#include "site/Endpoints.h"
#include "ui/main/FrameBid.h"
#include "ui/main/JobHome.h"
#include "ui/main/Session.h"
#include "ui/main/ShellPort.h"

#include <QHash>
#include <QInputDialog>
#include <QSet>

#include <exception>

DetailDownloadController::DetailDownloadController(ShellPort &shell, Session &session, JobHome &jobs,
                                                   std::function<QList<TFrameBid *>()> frames, QObject *parent)
    : QObject(parent), m_shell(shell), m_session(session), m_jobs(jobs), m_frames(std::move(frames))
{
    // Default prompt: a modal text input over the shell's dialog parent. The typed text is written
    // through the pointer even on Cancel, and the return value is the dialog's OK flag.
    AskAuctionId = [this](QString *typed) {
        bool ok = false;
        *typed = QInputDialog::getText(m_shell.DialogParent(), QStringLiteral("オークションID入力"),
                                       QStringLiteral("取得するオークションIDを入力してください"), QLineEdit::Normal,
                                       QString(), &ok);
        return ok;
    };
}

bool DetailDownloadController::DownloadSelected()
{
    const QList<TFrameBid *> frames = m_frames();
    if (frames.isEmpty())
        return false;
    TFrameBid *main = frames.first();
    // Only the first frame, the main list, supplies the selection. For selected rows with auction
    // IDs A, B, A the loop yields [A, B]: the set drops the repeat and the list keeps the order in
    // which IDs were first seen.
    QStringList aids;
    QSet<QString> seen;
    // From the first selected row downward; an auction with several rows is
    // read once.
    for (int row : main->selectedRows()) {
        const QString aid = main->model()->row(row).sub[BidColumn::Aid];
        if (!seen.contains(aid)) {
            seen.insert(aid);
            aids.append(aid);
        }
    }
    // An empty ID list here means no row was selected, because every selected row adds its ID
    // once. The user is told and no job begins.
    if (aids.isEmpty()) {
        m_shell.AddMessage(QStringLiteral("行を選択してください"));
        return false;
    }
    // Begin's result is returned unchanged. The IDs are captured by value, so the callback does
    // not depend on this stack frame.
    return m_jobs.Begin(JobKind::Detail, [this, aids] { start(DetailMode::SelectedRows, aids); });
}

bool DetailDownloadController::DownloadPromptDecision()
{
    QString typed;
    // Cancel in the prompt returns false before any check is made.
    if (!AskAuctionId(&typed))
        return false;
    // CleanAuctionId turns the typed text into an ID. An empty result means the text held no
    // usable ID, and the user gets a message instead of a job.
    const QString aid = BidDetailDownload::CleanAuctionId(typed);
    if (aid.isEmpty()) {
        m_shell.AddMessage(QStringLiteral("入力されたオークションIDは不正です"));
        return false;
    }
    // An auction of the won list is not an immediate purchase to add; one
    // added earlier as an immediate purchase may be read again.
    const QString login = m_session.CurrentLoginId();
    // The won-list lookup may throw. Its message is shown in an error box and no job begins.
    try {
        if (!login.isEmpty() && BidDetailStore::IsInWonList(login, aid)) {
            m_shell.ShowError(QStringLiteral("終了済み"),
                              QStringLiteral("既に終了しているオークションです。処理を中止します。"));
            return false;
        }
    } catch (const std::exception &e) {
        m_shell.ShowError(QStringLiteral("Tessaly"), QString::fromUtf8(e.what()));
        return false;
    }
    return m_jobs.Begin(JobKind::Detail, [this, aid] { start(DetailMode::PromptDecision, {aid}); });
}

void DetailDownloadController::start(DetailMode mode, const QStringList &auctionIds)
{
    // The worker gets the mode, the IDs and the item host, then goes to JobHome::Run together with
    // the stop and the completion callback.
    auto *worker = new ThreadBidDetailedDownload;
    worker->Mode = mode;
    worker->TargetAidList = auctionIds;
    worker->ItemHost = Endpoints::ItemUrl();
    // The progress bar counts auctions: three IDs give a range of 0 to 3, starting at 0.
    m_shell.SetJobProgress(0, int(auctionIds.size()));
    const JobStop stop{QStringLiteral("落札詳細データダウンロードを中止しますか？"), [this] {
                           // Nothing the worker read is stored.
                           m_jobs.CancelWorker();
                           m_shell.AddMessage(QStringLiteral("落札詳細データ取得を中止しました"));
                       }};
    // completed() receives the worker as a JobWorker and casts it back to the detail worker it is.
    m_jobs.Run(worker, stop, [this](JobWorker *w) { completed(w); });
    m_shell.AddMessage(mode == DetailMode::SelectedRows ? QStringLiteral("落札詳細データダウンロード開始…")
                                                        : QStringLiteral("即決出品終了データダウンロード開始…"));
}

void DetailDownloadController::completed(JobWorker *w)
{
    // The worker is gone after this call: what the store needs is taken now.
    auto *worker = static_cast<ThreadBidDetailedDownload *>(w);
    const QList<WinnerRow> rows = worker->Result.Rows();
    const DetailMode mode = worker->Mode;
    // An empty result skips both the account check and the store, and the job simply ends.
    if (rows.isEmpty()) {
        finish();
        return;
    }
    // The rows are stored only under the account they were read for.
    m_jobs.VerifyAccount([this, rows, mode](bool same) {
        // When the session now belongs to another account, the rows are dropped without a message
        // and only finish() runs.
        if (same) {
            // The store uses the job's login, not the session's current one, so the rows land
            // under the account they were read for.
            const BidDetailStoreResult stored = BidDetailStore::Store(m_jobs.JobLoginId(), mode, rows);
            // A failed store reports a fixed line followed by the store's own error text. Nothing
            // reaches the lists.
            if (!stored.Ok) {
                m_shell.AddMessage(QStringLiteral("落札詳細データを保存できませんでした"));
                m_shell.AddMessage(stored.ErrorText);
            } else {
                show(stored);
            }
        }
        finish();
    });
}

void DetailDownloadController::show(const BidDetailStoreResult &stored)
{
    // With no frame open nothing is shown, but the rows are already stored.
    const QList<TFrameBid *> frames = m_frames();
    if (frames.isEmpty())
        return;

    // Quantity and price of the stored winners, wherever their rows show.
    QHash<QString, const DetailListUpdate *> updated;
    // The key joins auction ID and display ID with a colon, so auction 123 with seller abc becomes
    // "123:abc". Rows of one auction with different sellers therefore get different keys. The map
    // holds pointers into stored.Updated, which are used only during this call.
    for (const DetailListUpdate &u : stored.Updated)
        updated.insert(u.Aid + QLatin1Char(':') + u.DisplayId, &u);
    for (TFrameBid *f : frames) {
        // The separator setting is read per frame, because each frame formats its own price
        // column.
        const bool separators = f->priceWithSeparators();
        f->model()->updateRows([&](BidListRow &row) {
            const DetailListUpdate *u =
                updated.value(row.sub[BidColumn::Aid] + QLatin1Char(':') + row.sub[BidColumn::DisplayId]);
            // Rows without a stored update are left as they are; the lambda's return value reports
            // whether it changed the row.
            if (!u)
                return false;
            row.sub[BidColumn::Quantity] = u->Quantity;
            row.sub[BidColumn::Price] = separators ? WithThousandsSeparators(u->Price) : u->Price;
            return true;
        });
    }

    // Further winners and immediate purchases join the main list.
    TFrameBid *main = frames.first();
    // New rows go only to the main list, with prices formatted by its separator setting. The list
    // is then resorted and its totals recomputed, so the new rows take their sorted place and
    // count in the sum.
    QVector<BidListRow> added;
    added.reserve(stored.Added.size());
    for (const DetailAddedRow &a : stored.Added) {
        BidListRow row;
        row.caption = a.Index;
        row.sub[BidColumn::Aid] = a.Aid;
        row.sub[BidColumn::Title] = a.Title;
        row.sub[BidColumn::DisplayId] = a.DisplayId;
        row.sub[BidColumn::Name] = a.Name;
        row.sub[BidColumn::Quantity] = a.Quantity;
        row.sub[BidColumn::Price] = main->priceWithSeparators() ? WithThousandsSeparators(a.Price) : a.Price;
        row.sub[BidColumn::Url] = a.Url;
        added.append(row);
    }
    main->model()->appendRows(added);
    main->ResortList();
    main->RefreshTotals();
}

void DetailDownloadController::finish()
{
    // The bar is set to its own maximum, so it shows full whether the job read every auction or
    // was cut short.
    m_shell.SetJobProgress(m_shell.JobProgressMaximum(), m_shell.JobProgressMaximum());
    m_shell.AddMessage(QStringLiteral("落札詳細データダウンロード終了"));
    m_jobs.End();
}
