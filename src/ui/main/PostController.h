#pragma once
// The one posting path of the program: post requests (navi messages or
// evaluations; one deal from a posting window, or many from a template
// batch) go through one posting job:
//
//  - the job protocol: the job kind is taken at once (no second job, no
//    login meanwhile), the site is asked who is logged in, and the account
//    must be the requests' before the first page step;
//  - each request's page steps run here, on the GUI thread, in a write window
//    of its kind (PostSteps chooses the site's form by the kind);
//  - the status of each post (0 posted, 1 not posted, 2 stopped, 3 may have
//    been posted), its line in the message list (the job), the flags after a
//    confirmed post (PostFlags), and, once the job has ended, the navi
//    download of every deal a navi message was posted to or may have been;
//  - a deal whose post may have happened is remembered: a new post to it
//    waits until the user says they checked.
//
// The windows only build requests and show the outcome they are handed.
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

#include "jobs/PostRequest.h"
#include "ui/windows/PostSteps.h"

class JobHome;
class QAction;
class MainActions;
class NaviDownloadController;
class PostingWriteWindow;
class ShellPort;
class TFrameBid;
class ThreadPostSequence;
struct MainWindowSettings;

class PostController : public QObject
{
    Q_OBJECT
public:
    PostController(ShellPort &shell, JobHome &jobs, NaviDownloadController &downloads, MainActions &actions,
                   const MainWindowSettings &settings, std::function<QList<TFrameBid *>()> frames,
                   QObject *parent = nullptr);
    ~PostController() override;

    // The window that sent a single post: told once how it ended.
    struct Owner
    {
        QPointer<QWidget> window;
        // Runs just before the final request: from there on no stop.
        std::function<void()> pointOfNoReturn;
        std::function<void(const PostSteps::Outcome &)> completion;
    };

    // The owner of a posting window: its stop action goes off at the point
    // of no return, `completion` runs with the outcome while it lives.
    static Owner WindowOwner(QWidget *window, QAction *stopAction,
                             std::function<void(const PostSteps::Outcome &)> completion);

    // Starts one posting job for the requests (all of one login and one
    // kind). False when another job or post runs, or there is nothing to
    // post: nothing happens then and `owner.completion` does not run.
    bool Start(const QList<PostRequest> &requests, bool batch, const Owner &owner = Owner());
    bool Sending() const { return m_run != nullptr; }

    // The window's stop question: hold the post, let it go on, stop it.
    void Pause();
    void Resume();
    void RequestStop();

    // Deals whose last post may have happened: the question before posting
    // to them again, and the user's answer that they checked.
    bool NeedsCheck(const PostRequest &request) const;
    static QString CheckQuestion(const QList<PostRequest> &requests);
    void MarkChecked(const PostRequest &request);
    // True when the deal may be posted to: it needs no check, or `ask`
    // (the question above) says the user checked it.
    bool CheckedBeforeResend(const PostRequest &request, const std::function<bool(const QString &)> &ask);

    // The write window of the post under way (tests).
    PostingWriteWindow *WriteWindow() const;

private:
    struct Run;
    static QString stopQuestion(const Run *run);
    void startJob(Run *run);
    void postItem(int index);
    void itemEnded(Run *run, int index, const PostSteps::Outcome &outcome);
    void closeWriteWindow();
    // Ends the run; `giveBackJob`: the job had started and its kind goes back.
    void endRun(Run *run, const PostSteps::Outcome &last, bool giveBackJob);
    static QString dealKey(const PostRequest &request);

    ShellPort &m_shell;
    JobHome &m_jobs;
    NaviDownloadController &m_downloads;
    MainActions &m_actions;
    const MainWindowSettings &m_settings;
    std::function<QList<TFrameBid *>()> m_frames;
    Run *m_run = nullptr;
    QPointer<ThreadPostSequence> m_worker;
    QPointer<PostingWriteWindow> m_write;
    QSet<QString> m_unchecked;  // kind, login and auction of posts that may have happened
};
