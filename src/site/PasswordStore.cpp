/*
 * Keeps login passwords in the desktop keyring through QtKeychain jobs, with a mutex-guarded
 * in-memory map as the fallback for this run. Each "Later" call first goes through whenProbed(),
 * which reads a probe key once per run to set keyringState, and answers() then decides whether the
 * keyring is used. startJob() merges a job's finished signal and a deadline into one callback,
 * which is dropped once `context` is gone. The waiting forms wrap the Later forms in waitFor(),
 * which serves events until the callback fires. The test switches change file-level state that
 * these paths read.
 */
#include "site/PasswordStore.h"

#include "core/EventWait.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QTimer>
#include <QVector>

#include <atomic>
#include <memory>

namespace PasswordStore {
namespace {

// Every job uses this service; the login ID is the key of each entry under it.
const char *const ServiceName = "Tessaly";
// A keyring that does not answer within this time counts as absent, so a
// locked or hung keyring cannot hold up the window or a save.
constexpr int KeyringWaitMs = 15000;

// The default, OtherError with no text, is what the deadline delivers, and isBackendFailure()
// counts OtherError as a failed keyring.
struct JobResult
{
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};
using JobDone = std::function<void(const JobResult &)>;

// Guards the run map, which lives in a function-local static.
QMutex sessionMutex;
QHash<QString, QString> &sessionPasswords()
{
    static QHash<QString, QString> map;
    return map;
}

// *found is reported apart from the text, so an empty password kept for the run still counts as
// found.
QString sessionPassword(const QString &loginId, bool *found)
{
    QMutexLocker lock(&sessionMutex);
    auto it = sessionPasswords().constFind(loginId);
    *found = it != sessionPasswords().constEnd();
    return *found ? it.value() : QString();
}

void keepForThisRun(const QString &loginId, const QString &password)
{
    QMutexLocker lock(&sessionMutex);
    sessionPasswords().insert(loginId, password);
}

void forgetForThisRun(const QString &loginId)
{
    QMutexLocker lock(&sessionMutex);
    sessionPasswords().remove(loginId);
}

// 0 = not asked yet, 1 = a keyring answers, -1 = none
std::atomic<int> keyringState{0};

// Passwords are kept for this run only, whatever keyring there is (a demo
// run with made-up accounts).
bool runOnly = false;

// Tests: the login ID whose password the keyring refuses to store.
QString refusedId;

// Tests: the keyring's answers wait until they are let go.
bool holding = false;
// Deliveries held back while `holding` is set, in the order they arrived.
QVector<std::function<void()>> &heldAnswers()
{
    static QVector<std::function<void()>> answers;
    return answers;
}

// A read or save that ends in one of these marks the keyring absent until ResetModes();
// EntryNotFound is not among them, so a missing entry leaves the keyring in use.
bool isBackendFailure(QKeychain::Error e)
{
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented
        || e == QKeychain::AccessDenied || e == QKeychain::AccessDeniedByUser
        || e == QKeychain::OtherError;
}

// Starts one keyring job; `done` runs once, with the job's answer or, when
// the keyring stays silent, a failure at the deadline. Nothing runs once
// `context` is gone.
void startJob(QKeychain::Job *job, QObject *context, const JobDone &done)
{
    // With no application object there is no event loop to deliver job signals, so the job is
    // deleted and the failure is reported at once.
    if (!QCoreApplication::instance()) {
        delete job;
        done(JobResult{QKeychain::NoBackendAvailable, QString()});
        return;
    }
    job->setAutoDelete(true);
    // Disables the library's fallback storage, so a password goes only to the keyring or nowhere.
    job->setInsecureFallback(false);
    // Shared by the finished signal and the deadline: whichever comes first answers, and the other
    // returns at once.
    auto answered = std::make_shared<bool>(false);
    QPointer<QObject> guard(context);
    auto answer = [answered, guard, done](const JobResult &r) {
        if (*answered)
            return;
        *answered = true;
        // The guard is checked at delivery rather than at answer, so a held answer whose context
        // died meanwhile is dropped.
        auto deliver = [guard, done, r] {
            if (guard)
                done(r);
        };
        if (holding)
            heldAnswers().append(deliver);
        else
            deliver();
    };
    // Tied to `context`, so destroying the context disconnects this handler.
    QObject::connect(job, &QKeychain::Job::finished, context, [answer](QKeychain::Job *j) {
        JobResult r{j->error(), QString()};
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(j))
            r.text = read->textData();
        answer(r);
    });
    // A late answer of the job is dropped (the job deletes itself then).
    QTimer::singleShot(KeyringWaitMs, context, [answer] { answer(JobResult{}); });
    job->start();
}

// Runs `start` and serves the thread's events until it calls its `finished`
// (or the program quits).
void waitFor(const std::function<void(QObject *context, const std::function<void()> &finished)> &start)
{
    EventWait wait;   // every keyring step has its own deadline
    QObject context;
    // start() may call `finished` before it returns (run-only, keyring state already known, empty
    // ID); `done` then skips the event loop.
    bool done = false;
    start(&context, [&] {
        done = true;
        wait.finish();
    });
    if (!done)
        wait.exec();
}

// Runs `next` once it is known whether a keyring answers.
void whenProbed(QObject *context, const std::function<void()> &next)
{
    // Probes only while the state is 0, and never in run-only mode, so that mode never touches the
    // keyring.
    if (runOnly || keyringState.load() != 0) {
        next();
        return;
    }
    auto *job = new QKeychain::ReadPasswordJob(QString::fromLatin1(ServiceName));
    job->setKey(QStringLiteral("__tessaly_probe__"));
    startJob(job, context, [next](const JobResult &r) {
        // The state is checked again because two probes may run at once, or SimulateNoKeyring()
        // may have set it meanwhile; the first value set stays.
        if (keyringState.load() == 0)
            keyringState = (r.error == QKeychain::NoError || r.error == QKeychain::EntryNotFound) ? 1 : -1;
        next();
    });
}

bool answers()
{
    return !runOnly && keyringState.load() == 1;
}

} // namespace

// ---- asynchronous forms ----------------------------------------------------------

void AvailableLater(QObject *context, const std::function<void(bool)> &done)
{
    whenProbed(context, [done] { done(answers()); });
}

void ReadLater(const QString &loginId, QObject *context, const std::function<void(const QString &, bool)> &done)
{
    if (loginId.isEmpty()) {
        done(QString(), false);
        return;
    }
    bool found = false;
    // A password kept for this run takes precedence over the keyring, even when the keyring
    // answers.
    const QString kept = sessionPassword(loginId, &found);
    if (found) {
        done(kept, true);
        return;
    }
    whenProbed(context, [loginId, context, done] {
        if (!answers()) {
            done(QString(), false);
            return;
        }
        auto *job = new QKeychain::ReadPasswordJob(QString::fromLatin1(ServiceName));
        job->setKey(loginId);
        startJob(job, context, [done](const JobResult &r) {
            if (r.error == QKeychain::NoError) {
                done(r.text, true);
                return;
            }
            // For example, a read that times out makes every later save keep passwords for this
            // run only.
            if (isBackendFailure(r.error))
                keyringState = -1;
            done(QString(), false);
        });
    });
}

void SaveLater(const QString &loginId, const QString &password, QObject *context,
               const std::function<void(Saved, const QString &)> &done)
{
    if (loginId.isEmpty()) {
        done(Saved::Refused, QStringLiteral("ログインIDがありません。"));
        return;
    }
    whenProbed(context, [loginId, password, context, done] {
        if (!answers()) {
            // No keyring: the password is kept in memory and reported as ForThisRun, not Refused.
            keepForThisRun(loginId, password);
            done(Saved::ForThisRun, QString());
            return;
        }
        // The simulated refusal applies only when a keyring answers.
        if (!refusedId.isEmpty() && loginId == refusedId) {
            done(Saved::Refused, QStringLiteral("キーリングが書き込みを拒否しました。"));
            return;
        }
        auto *job = new QKeychain::WritePasswordJob(QString::fromLatin1(ServiceName));
        job->setKey(loginId);
        job->setTextData(password);
        startJob(job, context, [loginId, done](const JobResult &r) {
            if (r.error == QKeychain::NoError) {
                // Once the keyring holds it, the run copy is dropped so it cannot shadow the
                // keyring entry in ReadLater().
                forgetForThisRun(loginId);
                done(Saved::InKeyring, QString());
                return;
            }
            if (isBackendFailure(r.error))
                keyringState = -1;
            // Refused keeps no run copy; the message tells a denied access apart from every other
            // failure.
            done(Saved::Refused, r.error == QKeychain::AccessDeniedByUser || r.error == QKeychain::AccessDenied
                                     ? QStringLiteral("キーリングへのアクセスが拒否されました。")
                                     : QStringLiteral("キーリングが応答しませんでした。"));
        });
    });
}

void WriteLater(const QString &loginId, const QString &password, QObject *context,
                const std::function<void(bool)> &done)
{
    if (loginId.isEmpty()) {
        done(false);
        return;
    }
    SaveLater(loginId, password, context, [loginId, password, done](Saved saved, const QString &) {
        // Refused: kept for this run all the same.
        if (saved == Saved::Refused)
            keepForThisRun(loginId, password);
        done(saved == Saved::InKeyring);
    });
}

void RemoveLater(const QString &loginId, QObject *context, const std::function<void(bool)> &done)
{
    // The run copy goes first, even for an empty ID or when no keyring answers.
    forgetForThisRun(loginId);
    if (loginId.isEmpty()) {
        done(true);
        return;
    }
    whenProbed(context, [loginId, context, done] {
        if (!answers()) {
            done(true);
            return;
        }
        auto *job = new QKeychain::DeletePasswordJob(QString::fromLatin1(ServiceName));
        job->setKey(loginId);
        startJob(job, context, [done](const JobResult &r) {
            // An entry that was never there counts as removed.
            done(r.error == QKeychain::NoError || r.error == QKeychain::EntryNotFound);
        });
    });
}

// ---- waiting forms ---------------------------------------------------------------

bool Available()
{
    bool result = false;
    // Each waiting form copies the callback's values into locals and ends the wait through
    // `finished`.
    waitFor([&](QObject *context, const std::function<void()> &finished) {
        AvailableLater(context, [&, finished](bool a) {
            result = a;
            finished();
        });
    });
    return result;
}

QString Read(const QString &loginId, bool *ok)
{
    QString password;
    bool found = false;
    waitFor([&](QObject *context, const std::function<void()> &finished) {
        ReadLater(loginId, context, [&, finished](const QString &p, bool f) {
            password = p;
            found = f;
            finished();
        });
    });
    if (ok)
        *ok = found;
    return password;
}

bool Write(const QString &loginId, const QString &password)
{
    bool stored = false;
    waitFor([&](QObject *context, const std::function<void()> &finished) {
        WriteLater(loginId, password, context, [&, finished](bool s) {
            stored = s;
            finished();
        });
    });
    return stored;
}

Saved Save(const QString &loginId, const QString &password, QString *reason)
{
    // Unanswered (the program quits meanwhile) counts as refused.
    Saved saved = Saved::Refused;
    QString why = QStringLiteral("キーリングが応答しませんでした。");
    waitFor([&](QObject *context, const std::function<void()> &finished) {
        SaveLater(loginId, password, context, [&, finished](Saved s, const QString &r) {
            saved = s;
            why = r;
            finished();
        });
    });
    // *reason is written only for Refused.
    if (reason && saved == Saved::Refused)
        *reason = why;
    return saved;
}

bool Remove(const QString &loginId)
{
    bool removed = false;
    waitFor([&](QObject *context, const std::function<void()> &finished) {
        RemoveLater(loginId, context, [&, finished](bool r) {
            removed = r;
            finished();
        });
    });
    return removed;
}

// ---- switches --------------------------------------------------------------------

void SimulateNoKeyring()
{
    // Nonzero counts as already probed, so no probe job runs afterwards.
    keyringState = -1;
}

void SimulateRefusalFor(const QString &loginId)
{
    refusedId = loginId;
}

void HoldAnswers(bool hold)
{
    holding = hold;
    if (hold)
        return;
    // The queue is emptied before any delivery, so answers held again by a callback start a new
    // queue.
    const QVector<std::function<void()>> answers = std::exchange(heldAnswers(), {});
    for (const auto &deliver : answers)
        deliver();
}

void UseRunOnly()
{
    runOnly = true;
}

bool RunOnly()
{
    return runOnly;
}

void ResetModes()
{
    runOnly = false;
    // Zero makes the next call probe again.
    keyringState = 0;
    refusedId.clear();
}

void ClearSession()
{
    QMutexLocker lock(&sessionMutex);
    // The keyring entries stay; only the run map is cleared.
    sessionPasswords().clear();
}

} // namespace PasswordStore
