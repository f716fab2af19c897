#pragma once
// The navi download as the main window runs it: the two commands that start
// it for the selected or the shown rows of the active list, the start for
// one auction (after a post), and the store of each auction as the worker
// finishes it, in list order, one transaction each, with its lines and its
// navi count written then. The account is confirmed when the job starts;
// should the site name another account while it runs (a contact page of the
// download, a status page read meanwhile), the job stops and nothing more is
// stored. A stop keeps what was stored before it. Every auction whose pages
// could not be read has its line, and the end line counts them.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include "core/RefreshRules.h"
#include "jobs/NaviDownload.h"

class JobHome;
class ThreadNaviDownload;
class ShellPort;
class TFrameBid;
struct MainWindowSettings;

class NaviDownloadController : public QObject
{
    Q_OBJECT
public:
    // `frames`: every list tab's frame; `activeFrame`: the one on the active
    // page (none on the navi tab).
    NaviDownloadController(ShellPort &shell, JobHome &jobs, const MainWindowSettings &settings,
                           std::function<QList<TFrameBid *>()> frames, std::function<TFrameBid *()> activeFrame,
                           QObject *parent = nullptr);

    // "選択行ナビデータダウンロード(&N)". False when no job started.
    bool DownloadSelected();
    // "表示行ナビデータダウンロード(&M)".
    bool DownloadShown();
    // One auction, without progress bar and start line (after a post).
    bool StartNaviDownloadForAuction(const QString &auctionId, const QString &title, const QString &sellerId,
                                     int tabId);
    // Several auctions the same way (after a batch of posts); parallel lists.
    bool StartNaviDownloadForAuctions(const QStringList &auctionIds, const QStringList &titles,
                                      const QStringList &sellerIds, int tabId);

    // The open deals of the account the site names (still listed, not
    // marked ended), as a background refresh downloads them: no question.
    bool DownloadOpenDeals();

    // The confirmation question; the shell's box unless replaced (tests).
    std::function<bool(const QString &question)> Ask;

signals:
    // Messages of these auctions were stored or deleted: the navi lists follow.
    void naviChanged(const QStringList &auctionIds);
    // A download of `loginId` ended (DownloadStatus); `failedDeals` could not
    // be read or stored; `found`: the deals with new received messages.
    void downloadFinished(const QString &loginId, int status, int failedDeals,
                          const QList<NewMessagesOfDeal> &found);

private:
    struct Auction
    {
        QString aid;
        QString title;
        QString sellerId;
    };
    QList<Auction> auctionsOf(const TFrameBid *frame, const QList<int> &rows) const;
    bool begin(const QList<Auction> &auctions, int tabId, bool fromList);
    void start(const QList<Auction> &auctions, int tabId, bool fromList);
    void storeFinished();
    void store(const NaviAuctionResult &finished);
    void otherAccount(const QString &loginId);
    void stopConfirmed();
    void finish(int status);
    TFrameBid *frameOfTab(int tabId) const;

    ShellPort &m_shell;
    JobHome &m_jobs;
    const MainWindowSettings &m_settings;
    std::function<QList<TFrameBid *>()> m_frames;
    std::function<TFrameBid *()> m_activeFrame;

    // The running download.
    QPointer<ThreadNaviDownload> m_worker;
    QString m_loginId;
    int m_tabId = 0;
    bool m_showProgress = false;
    int m_failed = 0;          // auctions whose pages could not be read
    bool m_storing = false;    // false once nothing more may be stored
    QList<NewMessagesOfDeal> m_found;   // deals with new received messages
};
