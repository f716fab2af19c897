#pragma once
// The navi download as the main window runs it: the two commands that start
// it for the selected or the shown rows of the active list, the start for
// one auction (after a post), the clean-up of auctions whose message numbers
// were stored twice, the stop that keeps what was finished, and the
// completion that stores the finished auctions (once the site confirms the
// session still belongs to the job's account), writes their lines and adds
// the new messages to the navi counts of the list.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "jobs/NaviDownload.h"

class JobHome;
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

    // The confirmation question; the shell's box unless replaced (tests).
    std::function<bool(const QString &question)> Ask;

signals:
    // Messages of these auctions were stored or deleted: the navi lists follow.
    void naviChanged(const QStringList &auctionIds);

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
    void duplicatesDeleted(const QString &auctionId);
    void stopConfirmed(int tabId, bool showProgress);
    void completed(const QList<NaviAuctionResult> &finished, int status, int tabId, bool showProgress);
    void store(const QString &loginId, const QList<NaviAuctionResult> &finished, int tabId);
    void finish(int status, bool showProgress);
    TFrameBid *frameOfTab(int tabId) const;

    ShellPort &m_shell;
    JobHome &m_jobs;
    const MainWindowSettings &m_settings;
    std::function<QList<TFrameBid *>()> m_frames;
    std::function<TFrameBid *()> m_activeFrame;
    bool m_completing = false;
};
