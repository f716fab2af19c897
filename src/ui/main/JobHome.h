#pragma once
// The home of every transfer job (won list, details, navi download, batch
// postings): which job runs, its start with the login check, its worker's
// progress, the stop command with its question, its end, and what happens to
// it when the window closes. One job at a time.
//
//   Begin(kind, started, refused)
//                         the kind is taken at once (the download actions go
//                         off), the site is asked whether someone is logged in;
//                         `started` runs when the job may go on. Otherwise the
//                         kind is given back and `refused` runs: the check said
//                         no, or the user stopped the job while it was asked.
//   Run(worker, done)     adopts the job's worker: progress to the bar, lines
//                         to the message list; `done` runs once the worker has
//                         finished. A worker that finishes while the stop
//                         question is open waits for the answer.
//   End()                 the kind is given back (done calls it).
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "jobs/JobWorker.h"
class LoginController;
class Session;
class ShellPort;

enum class JobKind : int {
    None = 0,
    BidList = 1,         // won-list download
    NaviDownload = 2,    // navi download, also while the reply window posts
    Detail = 4,          // detail download
    NaviBatch = 8,       // navi posting from the template tree
    EvaluationBatch = 9, // evaluation posting from the template tree
};

// What the stop command does for one job: its question, and what follows a
// confirmed stop (the worker is paused while the question is open).
struct JobStop
{
    QString question;
    std::function<void()> confirmed;
    // The confirmed stop still has work to finish (storing what the job had
    // finished) and ends the job itself with End(); otherwise the job ends
    // as soon as `confirmed` returns.
    bool endsJobItself = false;
};

class JobHome : public QObject
{
    Q_OBJECT
public:
    JobHome(ShellPort &shell, Session &session, LoginController &login, QObject *parent = nullptr);
    ~JobHome() override;

    JobKind Kind() const { return m_kind; }
    bool Busy() const { return m_kind != JobKind::None; }
    // The account the running job belongs to.
    QString JobLoginId() const { return m_loginId; }
    // The account the site named at the last check (empty: nobody).
    QString SessionLoginId() const;
    bool StopQuestionOpen() const { return m_asking; }
    JobWorker *Worker() const { return m_worker; }

    // False at once when a job or a login runs (nothing happens then), and
    // while a background refresh turn runs, unless the turn begins it.
    bool Begin(JobKind kind, std::function<void()> started, std::function<void()> refused = {});
    // The login check of Begin is under way.
    bool Checking() const { return m_checking; }
    // Why the last Begin was refused: true when the user stopped it during
    // its login check (false: the check said no).
    bool StoppedDuringCheck() const { return m_stoppedDuringCheck; }
    void Run(JobWorker *worker, JobStop stop, std::function<void(JobWorker *)> done);
    // A job without a worker (a posting run by a window) sets its stop here.
    void SetStop(JobStop stop) { m_stop = std::move(stop); }
    void End();

    // "ダウンロード中止(&Q)".
    void Stop();
    // A background refresh turn begins its job: `begin` runs the command
    // that calls Begin.
    bool BeginForTurn(const std::function<bool()> &begin);
    // The stop of a job the user did not start (a background refresh): what
    // a confirmed stop does, without the question.
    void StopWithoutQuestion();
    // The running worker is dropped: nothing of it is read any more.
    void CancelWorker();
    // The window closes: the job is dropped without a question.
    void ShutDown();

    // Asks the site whether the session still belongs to the job's account;
    // `then(true)` when it does (a job's results are stored only then).
    void VerifyAccount(std::function<void(bool)> then);

    // Asks an OK/Cancel question; the shell's question box unless replaced
    // (tests answer it themselves).
    std::function<bool(const QString &)> Ask;

signals:
    // The kind or the stop question's state changed.
    void changed();
    // A job ended (completed, failed, stopped or refused at its start).
    void ended();
    // While a job runs, the site named another account than the job's (a
    // status page read meanwhile).
    void otherAccountSeen(const QString &loginId);

private:
    void workerFinished(JobWorker *worker);
    // The stop question of the running job: its own, or the kind's.
    QString stopQuestion() const;
    void refuse(bool stopped);
    void checked(bool ok, const std::function<void()> &started);
    void stopConfirmed();

    ShellPort &m_shell;
    Session &m_session;
    LoginController &m_login;
    JobKind m_kind = JobKind::None;
    QString m_loginId;
    QPointer<JobWorker> m_worker;
    JobStop m_stop;
    std::function<void(JobWorker *)> m_done;
    bool m_asking = false;
    bool m_checking = false;
    bool m_stoppedDuringCheck = false;
    std::function<void()> m_refused;
    std::function<void()> m_afterQuestion;  // the check's answer, come while the stop question was open
    bool m_finishPending = false;
    bool m_shutDown = false;
    bool m_turnBegins = false;
    quint64 m_serial = 0;
};
