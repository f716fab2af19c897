#include "ui/main/StartupBatch.h"

#include "storage/IniFile.h"
#include "storage/Settings.h"
#include "ui/main/BidDownloadController.h"
#include "ui/main/JobHome.h"
#include "ui/main/LoginController.h"
#include "ui/main/Session.h"
#include "ui/main/ShellPort.h"

#include <QTimer>

StartupBatch::StartupBatch(ShellPort &shell, Session &session, LoginController &login, JobHome &jobs,
                           BidDownloadController &downloads, QObject *parent)
    : QObject(parent), m_shell(shell), m_session(session), m_login(login), m_jobs(jobs), m_downloads(downloads)
{
}

void StartupBatch::Run(std::function<void()> done)
{
    m_done = std::move(done);
    m_running = true;
    IniFile ini;
    const QString section = QString::fromLatin1(Tessaly::SectionSetting);
    const bool wanted = ini.ReadBool(section, QStringLiteral("LoginRegistBidDownloadNow"), false)
        && ini.ReadInteger(section, QStringLiteral("LoginRegistBidDownloadNowLimit"), 1) != 0;
    if (!wanted) {
        autoLogin();
        return;
    }
    m_session.SetBatchLoginRunning(true);
    if (!Settings::StartupDownloadCounterAllows(ini)) {
        m_session.SetBatchLoginRunning(false);
        autoLogin();
        return;
    }
    m_shell.AddMessage(QStringLiteral("登録ログインID新規落札データダウンロード開始…"));
    // RegisteredLogins is ordered by login ID.
    m_pending = m_session.RegisteredLogins.keys();
    next();
}

void StartupBatch::next()
{
    if (m_cancelled)
        return;
    if (m_pending.isEmpty()) {
        endBatch();
        return;
    }
    const QString id = m_pending.takeFirst();
    const bool started = m_login.Login(id, m_session.RegisteredLogins.value(id), [this, id](bool ok) {
        if (m_cancelled)
            return;
        if (!ok) {
            m_shell.AddMessage(id + QStringLiteral("ログインに失敗しました"));
            if (ClearMainList)
                ClearMainList();
            next();
            return;
        }
        m_login.RefreshLoginState([this, id] {
            if (m_cancelled)
                return;
            m_shell.AddMessage(id + QStringLiteral("でログインしました"));
            QTimer::singleShot(SettleMs, this, [this] {
                if (m_cancelled)
                    return;
                m_jobEnded = connect(&m_jobs, &JobHome::ended, this, &StartupBatch::downloaded);
                if (!m_downloads.DownloadNew(false)) {
                    disconnect(m_jobEnded);
                    downloaded();
                }
            });
        });
    }, true);
    if (!started) {
        // No password (or a login that cannot start): reported like a failure.
        m_shell.AddMessage(id + QStringLiteral("ログインに失敗しました"));
        if (ClearMainList)
            ClearMainList();
        QTimer::singleShot(0, this, [this] { next(); });
    }
}

void StartupBatch::downloaded()
{
    disconnect(m_jobEnded);
    if (m_cancelled)
        return;
    if (ClearMainList)
        ClearMainList();
    next();
}

void StartupBatch::endBatch()
{
    m_shell.AddMessage(QStringLiteral("登録ログインID新規落札データダウンロード終了"));
    m_session.SetCurrentLoginId(QString());
    m_session.SetBatchLoginRunning(false);
    autoLogin();
}

void StartupBatch::autoLogin()
{
    IniFile ini;
    const QString section = QString::fromLatin1(Tessaly::SectionSetting);
    if (ini.ReadBool(section, QStringLiteral("LoginAutoLogin"), false) && !m_session.MainLoginId.isEmpty()) {
        if (m_login.Login(m_session.MainLoginId, m_session.MainLoginPassword(), [this](bool) { complete(); }))
            return;
    }
    complete();
}

void StartupBatch::complete()
{
    if (m_cancelled)
        return;
    m_running = false;
    emit finished();
    if (m_done)
        m_done();
}

void StartupBatch::Cancel()
{
    m_cancelled = true;
    m_running = false;
    disconnect(m_jobEnded);
}
