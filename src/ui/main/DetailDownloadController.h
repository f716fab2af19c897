#pragma once
// The detail download as the main window runs it: "落札詳細データダウンロード(&J)"
// reads the item pages of the rows selected in the main list,
// "即決落札データダウンロード(&P)" the page of one typed immediate-purchase
// auction. The stop drops the worker and stores nothing; the completion
// stores what was read (once the site confirms the session still belongs to
// the job's account) and shows it in the lists.
#include <QObject>
#include <QString>

#include <functional>

#include "jobs/BidDetailDownload.h"

class JobHome;
class JobWorker;
class Session;
class ShellPort;
class TFrameBid;
struct BidDetailStoreResult;

class DetailDownloadController : public QObject
{
    Q_OBJECT
public:
    // `frames`: every list tab's frame, the main list first.
    DetailDownloadController(ShellPort &shell, Session &session, JobHome &jobs,
                             std::function<QList<TFrameBid *>()> frames, QObject *parent = nullptr);

    // ActionBidDetailedDownloadExecute. False when no job started.
    bool DownloadSelected();
    // ActionBidPromptDecisionDownloadExecute. False when no job started.
    bool DownloadPromptDecision();

    // The input box for the auction ID; false on Cancel. Replaced by tests.
    std::function<bool(QString *typed)> AskAuctionId;

private:
    void start(DetailMode mode, const QStringList &auctionIds);
    void completed(JobWorker *worker);
    void show(const BidDetailStoreResult &stored);
    void finish();

    ShellPort &m_shell;
    Session &m_session;
    JobHome &m_jobs;
    std::function<QList<TFrameBid *>()> m_frames;
};
