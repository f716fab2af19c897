/*
 * Runs one transfer job at a time: Begin claims the job kind and has the LoginController check the
 * login, then runs `started` or `refused`. Run adopts a JobWorker thread whose signals feed the
 * shell's progress bar and message list, and whose finish calls `done`. A serial number, raised by
 * every refuse, End and ShutDown, marks callbacks from an earlier start as stale. Stop asks its
 * question through Ask; a check answer or worker finish that arrives meanwhile is parked in
 * m_afterQuestion or m_finishPending and replayed afterwards. ShutDown cancels and waits for the
 * worker and makes every later callback return.
 */
#include "ui/main/JobHome.h"

#include "jobs/JobWorker.h"
#include "ui/main/LoginController.h"
#include "ui/main/Session.h"
#include "ui/main/ShellPort.h"

JobHome::JobHome(ShellPort &shell, Session &session, LoginController &login, QObject *parent)
    : QObject(parent), m_shell(shell), m_session(session), m_login(login)
{
    // The default asks through the shell; Ask is a public member, so it can be replaced.
    Ask = [this](const QString &question) { return m_shell.Ask(question); };
    connect(&m_session, &Session::changed, this, [this] {
        const QString now = m_session.SiteLoginId();
        // Emits only while a job runs and both IDs are known, comparing without case, so "User"
        // and "user" count as the same account.
        if (Busy() && !m_loginId.isEmpty() && !now.isEmpty() && now.compare(m_loginId, Qt::CaseInsensitive) != 0)
            emit otherAccountSeen(now);
    });
}

JobHome::~JobHome()
{
    // ShutDown returns at once if it already ran, so an earlier explicit call makes this a no-op.
    ShutDown();
}

bool JobHome::BeginForTurn(const std::function<bool()> &begin)
{
    // Set only for the duration of begin(), so only Begin calls made inside it pass the
    // background-turn test.
    m_turnBegins = true;
    const bool began = begin();
    m_turnBegins = false;
    return began;
}

bool JobHome::Begin(JobKind kind, std::function<void()> started, std::function<void()> refused)
{
    // A refused call changes no state, does not run `refused`, and returns false.
    if (m_shutDown || Busy() || m_session.LoginInProgress())
        return false;
    // A background refresh turn holds the site session: only its own jobs.
    if (m_session.BackgroundTurnRunning() && !m_turnBegins)
        return false;
    m_kind = kind;
    // Stays empty until the check succeeds.
    m_loginId.clear();
    m_stop = JobStop();
    m_checking = true;
    m_stoppedDuringCheck = false;
    m_refused = std::move(refused);
    // The callback keeps this serial; if a stop's refuse runs first, for example, the serial goes
    // from 5 to 6 and the late answer is dropped.
    const quint64 serial = ++m_serial;
    // Emitted before the check, so listeners already see Busy.
    emit changed();
    m_login.CheckLoginForJob([this, serial, started](bool ok) {
        // A stop during the check, or the window's end, made this answer stale.
        if (serial != m_serial || m_shutDown)
            return;
        if (m_asking) {
            // The stop question is open: its answer decides first.
            m_afterQuestion = [this, serial, started, ok] {
                if (serial == m_serial && !m_shutDown)
                    checked(ok, started);
            };
            return;
        }
        checked(ok, started);
    });
    // True means only that the check started, not that the job will run.
    return true;
}

void JobHome::checked(bool ok, const std::function<void()> &started)
{
    m_checking = false;
    if (!ok) {
        // Passing false makes StoppedDuringCheck report that the check said no.
        refuse(false);
        return;
    }
    // Dropped once the job starts, so `refused` never runs for a started job.
    m_refused = nullptr;
    // The job's account is fixed here; VerifyAccount and otherAccountSeen compare against it.
    m_loginId = m_session.SiteLoginId();
    if (started)
        started();
}

QString JobHome::SessionLoginId() const
{
    return m_session.SiteLoginId();
}

void JobHome::refuse(bool stopped)
{
    m_checking = false;
    m_stoppedDuringCheck = stopped;
    // Makes any check answer still pending stale.
    ++m_serial;
    m_kind = JobKind::None;
    m_stop = JobStop();
    emit changed();
    // The job's owner hears of it once, whatever made it not start.
    if (auto refused = std::move(m_refused)) {
        // Cleared before the call, so a Begin made inside `refused` keeps its own new callback;
        // `ended` follows the callback.
        m_refused = nullptr;
        refused();
    }
    emit ended();
}

QString JobHome::stopQuestion() const
{
    // The job's own question comes first, then the one for its kind; JobKind::None gives an empty
    // string.
    if (!m_stop.question.isEmpty())
        return m_stop.question;
    switch (m_kind) {
    case JobKind::BidList:
        return QStringLiteral("落札データダウンロードを中止しますか？");
    case JobKind::NaviDownload:
        return QStringLiteral("取引ナビダウンロードを中止しますか？");
    case JobKind::Detail:
        return QStringLiteral("落札詳細データダウンロードを中止しますか？");
    case JobKind::NaviBatch:
    case JobKind::EvaluationBatch:
        return QStringLiteral("一括送信を中止しますか？");
    case JobKind::None:
        break;
    }
    return QString();
}

void JobHome::Run(JobWorker *worker, JobStop stop, std::function<void(JobWorker *)> done)
{
    // m_worker is a QPointer, so it reads null once the worker is deleted.
    m_worker = worker;
    m_stop = std::move(stop);
    m_done = std::move(done);
    m_finishPending = false;
    connect(worker, &JobWorker::progressStarted, this, [this, worker](int total) {
        // Each handler checks worker == m_worker, so signals from a dropped worker do nothing.
        if (worker == m_worker)
            m_shell.SetJobProgress(0, qMax(1, total));
    });
    connect(worker, &JobWorker::progressAdvanced, this, [this, worker](int steps) {
        // Clamped to the maximum: value 9 plus 3 steps with a maximum of 10 gives 10.
        if (worker == m_worker)
            m_shell.SetJobProgress(qMin(m_shell.JobProgressValue() + steps, m_shell.JobProgressMaximum()),
                                   m_shell.JobProgressMaximum());
    });
    connect(worker, &JobWorker::messageLine, this, [this, worker](const QString &text) {
        if (worker == m_worker)
            m_shell.AddMessage(text);
    });
    connect(worker, &QThread::finished, this, [this, worker] { workerFinished(worker); });
    emit changed();
    worker->start();
}

void JobHome::workerFinished(JobWorker *worker)
{
    // A dropped or cancelled worker is only deleted; `done` is not called.
    if (worker != m_worker || worker->Cancelled()) {
        worker->deleteLater();
        return;
    }
    if (m_asking) {
        // The stop question is open: its answer decides.
        m_finishPending = true;
        return;
    }
    m_worker = nullptr;
    // `done` is taken out and cleared before it runs, so it runs once; the worker is deleted only
    // afterwards, so `done` can still read it.
    auto done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(worker);
    worker->deleteLater();
}

void JobHome::End()
{
    m_checking = false;
    m_refused = nullptr;
    m_kind = JobKind::None;
    m_stop = JobStop();
    m_asking = false;
    ++m_serial;
    emit changed();
    emit ended();
}

void JobHome::Stop()
{
    if (m_asking || !Busy())
        return;
    // No worker exists yet: a confirmed stop refuses the job with refuse(true).
    if (m_checking) {
        // Still asking the site who is logged in: a confirmed stop ends the
        // job before it started, and its owner hears so.
        m_asking = true;
        emit changed();
        const bool ok = Ask(stopQuestion());
        m_asking = false;
        auto answered = std::move(m_afterQuestion);
        m_afterQuestion = nullptr;
        if (m_shutDown)
            return;
        // Still checking means the login answer was parked; a confirmed stop drops it, and a
        // refused question replays it.
        if (ok && m_checking) {
            refuse(true);
            return;
        }
        emit changed();
        if (answered)
            answered();
        return;
    }
    // The worker pauses while the question is open and resumes only if it is still the current
    // worker and the answer is no.
    JobWorker *paused = m_worker;
    if (paused)
        paused->Pause();
    m_asking = true;
    emit changed();
    const bool ok = Ask(stopQuestion());
    m_asking = false;
    if (m_shutDown)
        return;
    if (!ok) {
        if (paused && paused == m_worker)
            paused->Resume();
        emit changed();
        // A finish that came while the question was open is handled now.
        if (m_finishPending && m_worker) {
            // The worker ended while the question was open.
            m_finishPending = false;
            workerFinished(m_worker);
        }
        return;
    }
    stopConfirmed();
}

void JobHome::StopWithoutQuestion()
{
    if (m_asking || !Busy())
        return;
    if (m_checking) {
        refuse(true);
        return;
    }
    stopConfirmed();
}

void JobHome::stopConfirmed()
{
    m_finishPending = false;
    // Computed before `confirmed` runs; only a job with both a `confirmed` callback and
    // endsJobItself ends itself.
    const bool endsItself = m_stop.endsJobItself && m_stop.confirmed;
    if (m_stop.confirmed)
        m_stop.confirmed();
    else
        CancelWorker();
    // `confirmed` may already have ended the job, hence the Busy test.
    if (Busy() && !endsItself)
        End();
}

void JobHome::CancelWorker()
{
    JobWorker *w = m_worker;
    // Cleared first, so the worker's finished signal finds it no longer current and only deletes
    // it.
    m_worker = nullptr;
    m_done = nullptr;
    if (!w)
        return;
    w->Cancel();
    // An already finished worker has sent its finished signal, so it is deleted here.
    if (w->isFinished())
        w->deleteLater();
    // Otherwise its finished signal (Cancelled) deletes it.
}

void JobHome::ShutDown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    ++m_serial;
    m_refused = nullptr;
    m_checking = false;
    if (JobWorker *w = m_worker) {
        m_worker = nullptr;
        m_done = nullptr;
        // Disconnected so workerFinished never sees this worker, which is then waited for and
        // deleted here.
        disconnect(w, nullptr, this, nullptr);
        // The worker never waits for this thread, and its transfer is aborted:
        // it ends at once.
        w->Cancel();
        w->wait();
        delete w;
    }
    // The kind is cleared without emitting changed or ended.
    m_kind = JobKind::None;
}

void JobHome::VerifyAccount(std::function<void(bool)> then)
{
    // A copy is kept so the comparison uses this job's account; an empty ID always counts as
    // changed and gives then(false).
    const QString jobLogin = m_loginId;
    m_login.RefreshLoginState([this, jobLogin, then] {
        const bool same = !jobLogin.isEmpty()
            && m_session.SiteLoginId().compare(jobLogin, Qt::CaseInsensitive) == 0;
        if (!same)
            m_shell.AddMessage(QStringLiteral("ログインIDが%1から変わったため、ダウンロードしたデータは保存しません。")
                                   .arg(jobLogin));
        then(same);
    });
}
