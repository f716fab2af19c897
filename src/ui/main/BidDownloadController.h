#pragma once
// The won-list download as the main window runs it: the two commands that
// start it (all won auctions, or only the newly won ones), the stop that
// stores nothing, and the completion that merges what the worker collected
// into the database and the lists, once the site confirms the session still
// belongs to the job's account.
#include <QObject>
#include <QString>

#include <functional>

class JobHome;
class JobWorker;
class ShellPort;
class TFrameBid;
struct MainWindowSettings;

class BidDownloadController : public QObject
{
    Q_OBJECT
public:
    // `frames`: every list tab's frame, the main list first.
    BidDownloadController(ShellPort &shell, JobHome &jobs, const MainWindowSettings &settings,
                          std::function<QList<TFrameBid *>()> frames, QObject *parent = nullptr);

    // "新規落札データダウンロード(&L)". `byUser` is false when the start-up
    // batch calls it (no confirmation question then). False when the job did
    // not start (a job or login runs, or the question was answered Cancel).
    bool DownloadNew(bool byUser = true);
    // "落札データダウンロード(&D)".
    bool DownloadAll();

    // The confirmation question; the shell's box unless replaced (tests).
    std::function<bool(const QString &question)> Ask;

signals:
    // A download of `loginId` ended (DownloadStatus; -1: the merge was
    // undone) with `newRows` auctions stored as new.
    void downloadFinished(const QString &loginId, int status, int newRows);

private:
    void start(bool newOnly);
    void completed(JobWorker *worker);
    // `words`: why the download failed and what to do, in the user's words.
    void finish(int status, const QString &error, int newRows, const QString &words = QString());
    // The rows written, and shown in the lists of the job's account; the
    // number of new rows, or -1 when the merge was undone (*error says why).
    int merge(const QList<struct CollectedBid> &rows, bool newOnly, QString *error);

    ShellPort &m_shell;
    JobHome &m_jobs;
    const MainWindowSettings &m_settings;
    std::function<QList<TFrameBid *>()> m_frames;
};
