/*
 * Runs the navi message download for a set of auctions and stores each auction's result on the
 * main thread as the worker reports it. Every entry point gathers auctions (aid, title, seller id)
 * and passes them through JobHome::Begin, whose callback runs start once the job's login is known.
 * start drops repeats, launches a ThreadNaviDownload and resets the per-run state. storeFinished
 * drains finished results into store, which writes one batch per auction, collects deals with new
 * received messages and refreshes the row's navi count. m_storing and m_worker gate all storing;
 * otherAccount, stopConfirmed and finish clear them, and finish emits downloadFinished and then
 * ends the job.
 */
#include "ui/main/NaviDownloadController.h"

#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "jobs/NaviStore.h"
#include "jobs/ThreadNaviDownload.h"
#include "site/Endpoints.h"
#include "storage/MainWindowSettings.h"
#include "storage/NaviMessageTable.h"
#include "storage/OpenDeals.h"
#include "storage/TableNaviFolderMaster.h"
#include "ui/main/FrameBid.h"
#include "ui/main/JobHome.h"
#include "ui/main/ShellPort.h"

#include <QSet>

#include <exception>

NaviDownloadController::NaviDownloadController(ShellPort &shell, JobHome &jobs, const MainWindowSettings &settings,
                                               std::function<QList<TFrameBid *>()> frames,
                                               std::function<TFrameBid *()> activeFrame, QObject *parent)
    : QObject(parent), m_shell(shell), m_jobs(jobs), m_settings(settings), m_frames(std::move(frames)),
      m_activeFrame(std::move(activeFrame))
{
    Ask = [this](const QString &question) { return m_shell.Ask(question); };
    // A status page read while the download runs names another account.
    connect(&m_jobs, &JobHome::otherAccountSeen, this, &NaviDownloadController::otherAccount);
}

// Reads the aid, title and display-id columns of each given model row, so every row index must be
// valid in the frame's model. The display id is passed on as the auction's seller id.
QList<NaviDownloadController::Auction> NaviDownloadController::auctionsOf(const TFrameBid *frame,
                                                                          const QList<int> &rows) const
{
    QList<Auction> auctions;
    const BidListModel *list = frame->model();
    for (int row : rows) {
        const BidListRow &r = list->row(row);
        auctions.append({r.sub[BidColumn::Aid], r.sub[BidColumn::Title], r.sub[BidColumn::DisplayId]});
    }
    return auctions;
}

bool NaviDownloadController::DownloadSelected()
{
    TFrameBid *frame = m_activeFrame();
    if (!frame)
        return false;
    const QList<int> rows = frame->selectedRows();
    if (rows.isEmpty()) {
        m_shell.AddMessage(QStringLiteral("行を選択してください"));
        return false;
    }
    if (m_settings.ConfirmationNaviDownload && !Ask(QStringLiteral("選択行ナビデータをダウンロードしますか？")))
        return false;
    // The tab id is the frame's text id converted with toInt. fromList is true, so a progress bar
    // and the start line are shown.
    return begin(auctionsOf(frame, rows), frame->tabId().toInt(), true);
}

bool NaviDownloadController::DownloadShown()
{
    TFrameBid *frame = m_activeFrame();
    if (!frame)
        return false;
    if (m_settings.ConfirmationNaviDownload && !Ask(QStringLiteral("表示行ナビデータをダウンロードしますか？")))
        return false;
    // Every row the model holds is taken, whatever is selected.
    QList<int> rows;
    for (int row = 0; row < frame->model()->rowCount(); ++row)
        rows.append(row);
    return begin(auctionsOf(frame, rows), frame->tabId().toInt(), true);
}

bool NaviDownloadController::StartNaviDownloadForAuction(const QString &auctionId, const QString &title,
                                                         const QString &sellerId, int tabId)
{
    // No question is asked. fromList is false, so there is no progress bar and no start line.
    return begin({{auctionId, title, sellerId}}, tabId, false);
}

bool NaviDownloadController::StartNaviDownloadForAuctions(const QStringList &auctionIds, const QStringList &titles,
                                                          const QStringList &sellerIds, int tabId)
{
    QList<Auction> auctions;
    // The count follows auctionIds alone. A shorter titles or sellerIds list yields empty strings:
    // with 3 ids and 2 titles, the third title is empty.
    for (int i = 0; i < auctionIds.size(); ++i)
        auctions.append({auctionIds.at(i), titles.value(i), sellerIds.value(i)});
    // An empty id list starts no job and returns false.
    return !auctions.isEmpty() && begin(auctions, tabId, false);
}

bool NaviDownloadController::DownloadOpenDeals()
{
    // Unlike the other commands, the auctions are read inside the callback, once the job's login
    // is known. Tab id 0 means counts are written only to a frame whose tab id is 0.
    return m_jobs.Begin(JobKind::NaviDownload, [this] {
        // The deals are those of the account the check found.
        QList<Auction> auctions;
        try {
            // A failed read shows its message and ends the job itself, because start, which would
            // otherwise end it, never runs.
            for (const OpenDeal &d : OpenDeals::Of(m_jobs.JobLoginId()))
                auctions.append({d.aid, d.title, d.sellerId});
        } catch (const std::exception &e) {
            m_shell.AddMessage(QString::fromUtf8(e.what()));
            m_jobs.End();
            return;
        }
        start(auctions, 0, true);
    });
}

bool NaviDownloadController::begin(const QList<Auction> &auctions, int tabId, bool fromList)
{
    // The rows are taken as they were when the command came: the list may
    // change while the site is asked who is logged in.
    return m_jobs.Begin(JobKind::NaviDownload, [this, auctions, tabId, fromList] { start(auctions, tabId, fromList); });
}

void NaviDownloadController::start(const QList<Auction> &auctions, int tabId, bool fromList)
{
    // Both the folders and the stored numbers belong to the login the job found, not to the list's
    // account.
    const QString login = m_jobs.JobLoginId();
    QList<NaviTarget> targets;
    QSet<QString> seen;
    try {
        // Messages are filed in the account's receive and send folders.
        TableNaviFolderMaster(login).EnsureDefaultFolders();
        for (const Auction &a : auctions) {
            // An auction listed twice is read once: both reads would store
            // the same new messages.
            if (a.aid.isEmpty() || seen.contains(a.aid.toLower()))
                continue;
            seen.insert(a.aid.toLower());
            targets.append({a.aid, NaviStore::NewestStoredNumber(login, a.aid), a.sellerId});
        }
    } catch (const std::exception &e) {
        // Any failure before the worker exists ends the job here, and no worker is created.
        m_shell.ShowError(QStringLiteral("Tessaly"), QString::fromUtf8(e.what()));
        m_jobs.End();
        return;
    }

    auto *worker = new ThreadNaviDownload;
    worker->Targets = targets;
    worker->ItemHost = Endpoints::ItemUrl();
    worker->LoginId = login;
    worker->TabId = tabId;
    worker->ShowProgress = fromList;
    worker->InFlight = m_settings.NaviDownloadInFlight;
    // m_worker is a QPointer and turns null if the worker is deleted. The lambdas compare against
    // it so that signals from an older worker store nothing.
    m_worker = worker;
    m_loginId = login;
    m_tabId = tabId;
    m_showProgress = fromList;
    // Per-run state is reset here, before any result can arrive.
    m_failed = 0;
    m_found.clear();
    m_storing = true;
    // Each auction is stored as soon as it is finished.
    connect(worker, &ThreadNaviDownload::auctionsFinished, this, [this, worker] {
        if (worker == m_worker)
            storeFinished();
    });
    connect(worker, &ThreadNaviDownload::otherAccountSeen, this, [this, worker](const QString &id) {
        if (worker == m_worker)
            otherAccount(id);
    });
    if (fromList)
        m_shell.SetJobProgress(0, 1);
    const JobStop stop{QStringLiteral("取引ナビダウンロードを中止しますか？"), [this] { stopConfirmed(); }, true};
    // On completion, the results still undrained are stored first. A login seen by the worker then
    // ends the run as Stopped through otherAccount instead of with the worker's status.
    m_jobs.Run(worker, stop, [this](JobWorker *w) {
        auto *navi = static_cast<ThreadNaviDownload *>(w);
        storeFinished();
        if (!navi->OtherLoginId().isEmpty()) {
            otherAccount(navi->OtherLoginId());
            return;
        }
        finish(navi->Status);
    });
    if (fromList)
        m_shell.AddMessage(QStringLiteral("ナビ情報ダウンロード開始…"));
}

void NaviDownloadController::storeFinished()
{
    // After a stop or an account change, late results are dropped.
    if (!m_storing || !m_worker)
        return;
    const QList<NaviAuctionResult> finished = m_worker->TakeFinished();
    for (const NaviAuctionResult &r : finished) {
        // The site may have named another account meanwhile (a status page).
        if (!m_storing)
            return;
        store(r);
    }
}

void NaviDownloadController::store(const NaviAuctionResult &finished)
{
    // A page failure is counted even when the result is Complete and is still stored below.
    if (finished.PageFailed())
        ++m_failed;
    if (!finished.MessageText.isEmpty())
        m_shell.AddMessage(finished.MessageText);
    // Only Complete results are stored. The others contribute only their message line and their
    // failure count.
    if (finished.Result != NaviAuctionResult::Complete)
        return;

    // One transaction for the auction: its fresh messages, and the copies
    // of numbers stored twice merged.
    const NaviBatchStoreResult stored = NaviStore::Store(m_loginId, {finished});
    if (!stored.Ok) {
        ++m_failed;
        m_shell.AddMessage(finished.Aid + QStringLiteral("：ナビ情報を保存できませんでした：") + stored.ErrorText);
        return;
    }
    if (stored.Auctions.isEmpty())
        return;
    const NaviStoreResult &a = stored.Auctions.constFirst();
    if (!a.DuplicateLine.isEmpty())
        m_shell.AddMessage(a.DuplicateLine);
    if (!a.MessageLine.isEmpty())
        m_shell.AddMessage(a.MessageLine);
    if (a.ReceivedCount > 0) {
        // The seller name is the writer of the first received message that has one. It stays empty
        // if none has.
        NewMessagesOfDeal found{m_loginId, a.Aid, a.Title, a.SellerId, QString(), a.ReceivedCount};
        for (const StoredNavi &m : a.Stored)
            if (m.Received && !m.WriterName.isEmpty()) {
                found.sellerName = m.WriterName;
                break;
            }
        m_found.append(found);
    }

    // The navi count of the auction's row, as stored now (where a list of
    // the download's account shows it).
    TFrameBid *frame = frameOfTab(m_tabId);
    // The count is written only when the tab's frame shows the download's account (compared
    // case-insensitively) and still lists the aid.
    if (frame && frame->loginId().compare(m_loginId, Qt::CaseInsensitive) == 0) {
        BidListModel *list = frame->model();
        const int row = list->findRow(BidColumn::Aid, a.Aid);
        if (row >= 0) {
            try {
                // The count is read back from the table after the store. If that read fails, only
                // a message is added, and naviChanged is still emitted.
                const AuctionNaviCount count = NaviMessageTable(m_loginId).AuctionCounts({a.Aid}).value(a.Aid);
                list->setSubItem(row, BidColumn::NaviCount, NaviMessageTable::NaviCountText(count));
            } catch (const std::exception &e) {
                m_shell.AddMessage(QString::fromUtf8(e.what()));
            }
        }
    }
    emit naviChanged({a.Aid});
}

void NaviDownloadController::otherAccount(const QString &loginId)
{
    if (!m_storing)
        return;
    // Cleared first, so later reports and the completion callback's call return early and finish
    // runs once.
    m_storing = false;
    m_shell.AddMessage(QStringLiteral("ログインIDが%1から%2に変わったため、ナビ情報ダウンロードを中止しました。"
                                      "これより後のナビ情報は保存しません。")
                           .arg(m_loginId, loginId));
    m_jobs.CancelWorker();
    finish(DownloadStatus::Stopped);
}

void NaviDownloadController::stopConfirmed()
{
    if (!m_storing)
        return;
    // What was finished before the question is stored; the rest is dropped.
    storeFinished();
    m_jobs.CancelWorker();
    // storeFinished may already have ended the run through an account change, so finish is called
    // only while still storing.
    if (m_storing)
        finish(DownloadStatus::Stopped);
}

void NaviDownloadController::finish(int status)
{
    m_storing = false;
    // Cleared so that the worker's late signals no longer pass the worker == m_worker check.
    m_worker = nullptr;
    // Sets the bar to its maximum of its maximum, which shows it full.
    if (m_showProgress)
        m_shell.SetJobProgress(m_shell.JobProgressMaximum(), m_shell.JobProgressMaximum());
    QString line = status == DownloadStatus::Stopped ? QStringLiteral("ナビ情報ダウンロードを中止しました")
                                                     : QStringLiteral("ナビ情報をダウンロード終了");
    if (m_failed > 0)
        line += QStringLiteral("（%1件の取引ナビを取得できませんでした）").arg(m_failed);
    m_shell.AddMessage(line);
    const QList<NewMessagesOfDeal> found = std::move(m_found);
    // m_found is left empty for the next run, whatever state the move left it in.
    m_found.clear();
    emit downloadFinished(m_loginId, status, m_failed, found);
    // The job ends only after the lines and the signal are out.
    m_jobs.End();
}

TFrameBid *NaviDownloadController::frameOfTab(int tabId) const
{
    // Returns the first frame whose tab id matches, or null when none does, for example when the
    // tab has been closed since the start.
    for (TFrameBid *frame : m_frames())
        if (frame->tabId().toInt() == tabId)
            return frame;
    return nullptr;
}
