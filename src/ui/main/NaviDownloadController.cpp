#include "ui/main/NaviDownloadController.h"

#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "jobs/NaviStore.h"
#include "jobs/ThreadNaviDownload.h"
#include "site/Endpoints.h"
#include "storage/MainWindowSettings.h"
#include "storage/TableNaviFolderMaster.h"
#include "ui/main/FrameBid.h"
#include "ui/main/JobHome.h"
#include "ui/main/ShellPort.h"

#include <QHash>
#include <QSet>

#include <exception>

NaviDownloadController::NaviDownloadController(ShellPort &shell, JobHome &jobs, const MainWindowSettings &settings,
                                               std::function<QList<TFrameBid *>()> frames,
                                               std::function<TFrameBid *()> activeFrame, QObject *parent)
    : QObject(parent), m_shell(shell), m_jobs(jobs), m_settings(settings), m_frames(std::move(frames)),
      m_activeFrame(std::move(activeFrame))
{
    Ask = [this](const QString &question) { return m_shell.Ask(question); };
}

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
    return begin(auctionsOf(frame, rows), frame->tabId().toInt(), true);
}

bool NaviDownloadController::DownloadShown()
{
    TFrameBid *frame = m_activeFrame();
    if (!frame)
        return false;
    if (m_settings.ConfirmationNaviDownload && !Ask(QStringLiteral("表示行ナビデータをダウンロードしますか？")))
        return false;
    QList<int> rows;
    for (int row = 0; row < frame->model()->rowCount(); ++row)
        rows.append(row);
    return begin(auctionsOf(frame, rows), frame->tabId().toInt(), true);
}

bool NaviDownloadController::StartNaviDownloadForAuction(const QString &auctionId, const QString &title,
                                                         const QString &sellerId, int tabId)
{
    return begin({{auctionId, title, sellerId}}, tabId, false);
}

bool NaviDownloadController::StartNaviDownloadForAuctions(const QStringList &auctionIds, const QStringList &titles,
                                                          const QStringList &sellerIds, int tabId)
{
    QList<Auction> auctions;
    for (int i = 0; i < auctionIds.size(); ++i)
        auctions.append({auctionIds.at(i), titles.value(i), sellerIds.value(i)});
    return !auctions.isEmpty() && begin(auctions, tabId, false);
}

bool NaviDownloadController::begin(const QList<Auction> &auctions, int tabId, bool fromList)
{
    // The rows are taken as they were when the command came: the list may
    // change while the site is asked who is logged in.
    return m_jobs.Begin(JobKind::NaviDownload, [this, auctions, tabId, fromList] { start(auctions, tabId, fromList); });
}

void NaviDownloadController::start(const QList<Auction> &auctions, int tabId, bool fromList)
{
    const QString login = m_jobs.JobLoginId();
    QList<NaviTarget> targets;
    QSet<QString> seen;
    try {
        for (const Auction &a : auctions) {
            // An auction listed twice is read once: both reads would store
            // the same new messages.
            if (a.aid.isEmpty() || seen.contains(a.aid.toLower()))
                continue;
            seen.insert(a.aid.toLower());
            QString line;
            if (NaviStore::CheckNaviNumberDuplicates(login, a.aid, a.title, a.sellerId, &line)) {
                m_shell.AddMessage(line);
                duplicatesDeleted(a.aid);
            }
            targets.append({a.aid, NaviStore::NewestStoredNumber(login, a.aid), a.sellerId});
        }
    } catch (const std::exception &e) {
        m_shell.ShowError(QStringLiteral("Tessaly"), QString::fromUtf8(e.what()));
        m_jobs.End();
        return;
    }

    auto *worker = new ThreadNaviDownload;
    worker->Targets = targets;
    worker->ItemHost = Endpoints::ItemUrl();
    worker->TabId = tabId;
    worker->ShowProgress = fromList;
    worker->InFlight = m_settings.NaviDownloadInFlight;
    if (fromList)
        m_shell.SetJobProgress(0, 1);
    const JobStop stop{QStringLiteral("取引ナビダウンロードを中止しますか？"),
                       [this, tabId, fromList] { stopConfirmed(tabId, fromList); }, true};
    m_jobs.Run(worker, stop, [this, tabId, fromList](JobWorker *w) {
        auto *navi = static_cast<ThreadNaviDownload *>(w);
        completed(navi->TakeFinished(), navi->Status, tabId, fromList);
    });
    if (fromList)
        m_shell.AddMessage(QStringLiteral("ナビ情報ダウンロード開始…"));
}

void NaviDownloadController::duplicatesDeleted(const QString &auctionId)
{
    for (TFrameBid *frame : m_frames()) {
        BidListModel *list = frame->model();
        for (int row = list->findRow(BidColumn::Aid, auctionId); row >= 0;
             row = list->findRow(BidColumn::Aid, auctionId, row + 1))
            list->setSubItem(row, BidColumn::NaviCount, QString());
        if (frame->naviAid() == auctionId)
            frame->ClearNaviPanel();
    }
    emit naviChanged({auctionId});
}

void NaviDownloadController::stopConfirmed(int tabId, bool showProgress)
{
    if (m_completing)
        return;
    // What was finished before the question stays; the rest is dropped.
    QList<NaviAuctionResult> finished;
    if (auto *worker = qobject_cast<ThreadNaviDownload *>(m_jobs.Worker()))
        finished = worker->TakeFinished();
    m_jobs.CancelWorker();
    completed(finished, DownloadStatus::Stopped, tabId, showProgress);
}

void NaviDownloadController::completed(const QList<NaviAuctionResult> &finished, int status, int tabId,
                                       bool showProgress)
{
    m_completing = true;
    const QString login = m_jobs.JobLoginId();
    m_jobs.VerifyAccount([this, login, finished, status, tabId, showProgress](bool same) {
        if (same)
            store(login, finished, tabId);
        finish(status, showProgress);
    });
}

void NaviDownloadController::store(const QString &loginId, const QList<NaviAuctionResult> &finished, int tabId)
{
    // Messages are filed in the account's receive and send folders.
    try {
        TableNaviFolderMaster(loginId).EnsureDefaultFolders();
    } catch (const std::exception &e) {
        m_shell.AddMessage(QString::fromUtf8(e.what()));
    }
    const NaviBatchStoreResult stored = NaviStore::Store(loginId, finished);
    if (!stored.Ok)
        m_shell.AddMessage(QStringLiteral("ナビ情報を保存できませんでした：") + stored.ErrorText);

    QHash<QString, const NaviStoreResult *> byAuction;
    for (const NaviStoreResult &a : stored.Auctions)
        byAuction.insert(a.Aid, &a);
    // One line per auction, in the order the auctions were read.
    for (const NaviAuctionResult &r : finished) {
        if (!r.MessageText.isEmpty())
            m_shell.AddMessage(r.MessageText);
        else if (const NaviStoreResult *a = byAuction.value(r.Aid); a && !a->MessageLine.isEmpty())
            m_shell.AddMessage(a->MessageLine);
    }
    if (stored.Auctions.isEmpty())
        return;

    QStringList aids;
    TFrameBid *frame = frameOfTab(tabId);
    for (const NaviStoreResult &a : stored.Auctions) {
        aids.append(a.Aid);
        if (!frame)
            continue;
        BidListModel *list = frame->model();
        const int row = list->findRow(BidColumn::Aid, a.Aid);
        if (row >= 0)
            list->setSubItem(row, BidColumn::NaviCount,
                             NaviStore::AddToNaviCount(list->row(row).sub[BidColumn::NaviCount],
                                                       int(a.Stored.size()), a.ReceivedCount));
    }
    emit naviChanged(aids);
}

void NaviDownloadController::finish(int status, bool showProgress)
{
    if (showProgress)
        m_shell.SetJobProgress(m_shell.JobProgressMaximum(), m_shell.JobProgressMaximum());
    m_shell.AddMessage(status == DownloadStatus::Stopped ? QStringLiteral("ナビ情報ダウンロードを中止しました")
                                                         : QStringLiteral("ナビ情報をダウンロード終了"));
    m_completing = false;
    m_jobs.End();
}

TFrameBid *NaviDownloadController::frameOfTab(int tabId) const
{
    for (TFrameBid *frame : m_frames())
        if (frame->tabId().toInt() == tabId)
            return frame;
    return nullptr;
}
