#pragma once
// The won-list download as the main window runs it: the two commands that
// start it (all won auctions, or only the newly won ones), the stop command,
// the completion that merges what the worker collected into the database and
// the lists, and the start-up batch that downloads the new auctions of every
// registered login.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "jobs/ThreadBidDownload.h"

class TFormNavi;

class BidDownloadController : public QObject
{
    Q_OBJECT
public:
    explicit BidDownloadController(TFormNavi *navi);
    ~BidDownloadController() override;

    // "新規落札データダウンロード(&L)". `byUser` is false when the start-up
    // batch calls it (no confirmation question then).
    void DownloadNew(bool byUser = true);
    // "落札データダウンロード(&D)".
    void DownloadAll();
    // "ダウンロード中止(&Q)": pauses the running job, asks, and stops it or
    // lets it go on.
    void Stop();
    // The window closes: a running download is stopped without a question and
    // nothing of it is stored.
    void StopForClose();
    // The deferred start: the new auctions of every registered login (when the
    // settings and the daily counter allow), then the automatic login.
    void RunStartupBatch();

    // The running worker, if any.
    ThreadBidDownload *Worker() const { return m_worker; }
    bool Running() const { return m_worker != nullptr; }

    // Asks an OK/Cancel question (caption "確認"); true for OK. Replaceable so
    // that the questions can be answered without a person.
    std::function<bool(const QString &question)> Ask;

signals:
    // A job of this controller has ended (completed, failed or stopped).
    void jobEnded();

private:
    void start(const QString &stopAid, const QString &startMessage);
    void progressStart(int total);
    void progressStep();
    void finished(ThreadBidDownload *worker);
    void merge(ThreadBidDownload *worker, int *newRows, bool *mergeFailed, QString *mergeError);
    void releaseWorker();
    void waitForJobEnd();
    void registerDemoAccounts();

    TFormNavi *m_navi;
    QPointer<ThreadBidDownload> m_worker;
    QString m_jobLoginId;
    bool m_asking = false;
    bool m_finishPending = false;
};
