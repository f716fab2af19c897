#include "site/PasswordStore.h"

#include "core/EventWait.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QHash>
#include <QMutex>

#include <memory>

namespace PasswordStore {
namespace {

const char *const ServiceName = "Tessaly";
// A keyring that does not answer within this time counts as absent, so a
// locked or hung keyring cannot freeze the window.
constexpr int KeyringWaitMs = 15000;

struct JobResult
{
    bool done = false;
    QKeychain::Error error = QKeychain::NoError;
    QString text;
};

QMutex sessionMutex;
QHash<QString, QString> &sessionPasswords()
{
    static QHash<QString, QString> map;
    return map;
}

// 0 = not asked yet, 1 = a keyring answers, -1 = none
int keyringState = 0;

// Passwords are kept for this run only, whatever keyring there is (a demo
// run with made-up accounts).
bool runOnly = false;

// Tests: the login ID whose password the keyring refuses to store.
QString refusedId;

bool isBackendFailure(QKeychain::Error e)
{
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented
        || e == QKeychain::AccessDenied || e == QKeychain::AccessDeniedByUser
        || e == QKeychain::OtherError;
}

// Runs one keyring job to its end (or the wait limit); the window keeps
// answering meanwhile.
std::shared_ptr<JobResult> runJob(QKeychain::Job *job)
{
    auto result = std::make_shared<JobResult>();
    if (!QCoreApplication::instance()) {
        delete job;
        result->done = true;
        result->error = QKeychain::NoBackendAvailable;
        return result;
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    EventWait wait(KeyringWaitMs);
    QObject::connect(job, &QKeychain::Job::finished, &wait, [result, &wait](QKeychain::Job *j) {
        result->done = true;
        result->error = j->error();
        if (auto *r = qobject_cast<QKeychain::ReadPasswordJob *>(j))
            result->text = r->textData();
        wait.finish();
    });
    job->start();
    if (!result->done)
        wait.exec();
    if (!result->done) {
        // The job finishes (and deletes itself) later; its answer is dropped.
        QObject::disconnect(job, nullptr, &wait, nullptr);
        auto late = std::make_shared<JobResult>();
        late->done = true;
        late->error = QKeychain::OtherError;
        return late;
    }
    return result;
}

} // namespace

bool Available()
{
    if (runOnly)
        return false;
    if (keyringState == 0) {
        auto *job = new QKeychain::ReadPasswordJob(QString::fromLatin1(ServiceName));
        job->setKey(QStringLiteral("__tessaly_probe__"));
        const auto r = runJob(job);
        keyringState = (r->error == QKeychain::NoError || r->error == QKeychain::EntryNotFound) ? 1 : -1;
    }
    return keyringState == 1;
}

QString Read(const QString &loginId, bool *ok)
{
    if (ok)
        *ok = false;
    if (loginId.isEmpty())
        return QString();
    {
        QMutexLocker lock(&sessionMutex);
        auto it = sessionPasswords().constFind(loginId);
        if (it != sessionPasswords().constEnd()) {
            if (ok)
                *ok = true;
            return it.value();
        }
    }
    if (!Available())
        return QString();
    auto *job = new QKeychain::ReadPasswordJob(QString::fromLatin1(ServiceName));
    job->setKey(loginId);
    const auto r = runJob(job);
    if (r->error == QKeychain::NoError) {
        if (ok)
            *ok = true;
        return r->text;
    }
    if (isBackendFailure(r->error))
        keyringState = -1;
    return QString();
}

bool Write(const QString &loginId, const QString &password)
{
    if (loginId.isEmpty())
        return false;
    if (Save(loginId, password) == Saved::InKeyring)
        return true;
    // Refused: kept for this run all the same.
    QMutexLocker lock(&sessionMutex);
    sessionPasswords().insert(loginId, password);
    return false;
}

Saved Save(const QString &loginId, const QString &password, QString *reason)
{
    if (loginId.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("ログインIDがありません。");
        return Saved::Refused;
    }
    if (!Available()) {
        QMutexLocker lock(&sessionMutex);
        sessionPasswords().insert(loginId, password);
        return Saved::ForThisRun;
    }
    if (!refusedId.isEmpty() && loginId == refusedId) {
        if (reason)
            *reason = QStringLiteral("キーリングが書き込みを拒否しました。");
        return Saved::Refused;
    }
    auto *job = new QKeychain::WritePasswordJob(QString::fromLatin1(ServiceName));
    job->setKey(loginId);
    job->setTextData(password);
    const auto r = runJob(job);
    if (r->error == QKeychain::NoError) {
        QMutexLocker lock(&sessionMutex);
        sessionPasswords().remove(loginId);
        return Saved::InKeyring;
    }
    if (isBackendFailure(r->error))
        keyringState = -1;
    if (reason)
        *reason = r->error == QKeychain::AccessDeniedByUser || r->error == QKeychain::AccessDenied
            ? QStringLiteral("キーリングへのアクセスが拒否されました。")
            : QStringLiteral("キーリングが応答しませんでした。");
    return Saved::Refused;
}

bool Remove(const QString &loginId)
{
    {
        QMutexLocker lock(&sessionMutex);
        sessionPasswords().remove(loginId);
    }
    if (loginId.isEmpty() || !Available())
        return true;
    auto *job = new QKeychain::DeletePasswordJob(QString::fromLatin1(ServiceName));
    job->setKey(loginId);
    const auto r = runJob(job);
    return r->error == QKeychain::NoError || r->error == QKeychain::EntryNotFound;
}

void SimulateNoKeyring()
{
    keyringState = -1;
}

void SimulateRefusalFor(const QString &loginId)
{
    refusedId = loginId;
}

void UseRunOnly()
{
    runOnly = true;
}

bool RunOnly()
{
    return runOnly;
}

void ClearSession()
{
    QMutexLocker lock(&sessionMutex);
    sessionPasswords().clear();
}

} // namespace PasswordStore
