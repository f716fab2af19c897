/*
 * Adds the backup and settings-transfer commands to the file menu and runs their work: manual
 * copies, the check of copies left from the last close, restoring a copy and the backup taken
 * before an import. Each runs on a one-thread pool, so only one runs at a time, and its result is
 * handed back on the controller's thread. A shared stop flag lets work under way stop at close and
 * in the destructor. m_busy and m_closing gate new work, while setBusy and setIdle keep the menu
 * actions and the backup window, when open, in step. At close an automatic copy is written within
 * a deadline, and a failure is stored as a notice that Started shows at the next start.
 */
#include "ui/main/BackupController.h"

#include "core/Constants.h"
#include "core/ThemeIcon.h"
#include "storage/IniFile.h"
#include "storage/SettingsTransfer.h"
#include "ui/main/ShellPort.h"
#include "ui/windows/FormBackup.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMenu>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace {

// An absolute path with native separators, the way paths appear in the messages.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// To the minute; also used in the restore question.
QString whenText(const QDateTime &taken)
{
    return taken.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

// The time a copy was taken with its deal and message counts, for the message lines.
QString copyText(const Backup::Copy &c)
{
    return QStringLiteral("%1、落札 %2件、メッセージ %3件").arg(whenText(c.taken)).arg(c.deals).arg(c.messages);
}

const QString kRestoreCaption = QStringLiteral("バックアップに戻す");
const QString kImportCaption = QStringLiteral("設定のインポート");

} // namespace

BackupController::BackupController(ShellPort &shell, QMenu *fileMenu, QAction *before, QObject *parent)
    : QObject(parent), m_shell(shell)
{
    // One piece of work at a time: a copy, a check, a restore's preparation.
    m_pool.setMaxThreadCount(1);
    // Each action is owned by the controller and inserted before `before` in the order made; the
    // separator below then sits between them and `before`.
    auto make = [this, fileMenu, before](const char *name, const QString &caption) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        fileMenu->insertAction(before, a);
        return a;
    };
    ActionBackupNow = make("ActionBackupNow", QStringLiteral("今すぐバックアップ(&B)"));
    ActionBackupRestore = make("ActionBackupRestore", QStringLiteral("バックアップと復元(&R)..."));
    ActionSettingsExport = make("ActionSettingsExport", QStringLiteral("設定のエクスポート(&S)..."));
    ActionSettingsImport = make("ActionSettingsImport", QStringLiteral("設定のインポート(&O)..."));
    fileMenu->insertSeparator(before);
    ActionBackupNow->setIcon(ThemeIcon::Named(QStringLiteral("document-save-as")));
    ActionBackupRestore->setIcon(ThemeIcon::Named(QStringLiteral("view-refresh")));
    connect(ActionBackupNow, &QAction::triggered, this, &BackupController::BackupNow);
    connect(ActionBackupRestore, &QAction::triggered, this, &BackupController::OpenWindow);
    connect(ActionSettingsExport, &QAction::triggered, this, &BackupController::ExportSettings);
    connect(ActionSettingsImport, &QAction::triggered, this, &BackupController::ImportSettings);
}

// Sets the stop flag and waits without a limit, so no work on the pool runs on after the
// controller is gone.
BackupController::~BackupController()
{
    m_stop->store(true);
    m_pool.waitForDone();
}

// Runs work on the pool and calls done with its result on the controller's thread. The watcher is
// a child of the controller and is deleted later, after done. finished() is emitted after every
// piece of work, whatever its result.
template <typename Result>
void BackupController::run(std::function<Result()> work, std::function<void(const Result &)> done)
{
    auto *watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcher<Result>::finished, this, [this, watcher, done] {
        watcher->deleteLater();
        done(watcher->result());
        emit finished();
    });
    watcher->setFuture(QtConcurrent::run(&m_pool, std::move(work)));
}

// Read from a fresh IniFile on each call, so options the window has written are seen by the next
// piece of work.
Backup::Options BackupController::options() const
{
    return Backup::ReadOptions(IniFile());
}

Backup::TakeInput BackupController::takeInput(Backup::Kind kind) const
{
    const Backup::Options o = options();
    Backup::TakeInput in;
    in.databasePath = Tessaly::DatabaseFilePath();
    in.settingsPath = Tessaly::SettingFilePath();
    in.folder = o.folder;
    in.keepNewest = o.keepNewest;
    in.kind = kind;
    // The raw flag held by m_stop; the destructor and AtClose wait for the pool.
    in.stop = m_stop.get();
    return in;
}

// Only the copy and import actions are disabled; the backup window can still ask for work, so
// BackupNow, Restore and ImportSettingsFrom check m_busy themselves.
void BackupController::setBusy(const QString &text)
{
    m_busy = true;
    for (QAction *a : {ActionBackupNow, ActionSettingsImport})
        a->setEnabled(false);
    if (m_window)
        m_window->SetBusy(text);
}

void BackupController::setIdle(const QString &text)
{
    m_busy = false;
    for (QAction *a : {ActionBackupNow, ActionSettingsImport})
        a->setEnabled(true);
    if (m_window)
        m_window->SetIdle(text);
    // Refreshes the window's options and copy list, which the finished work may have changed.
    refreshWindow();
}

void BackupController::refreshWindow()
{
    if (!m_window)
        return;
    m_window->SetOptions(options());
    m_window->SetCopies(Backup::List(options().folder));
}

// -----------------------------------------------------------------------------
// Start and close

void BackupController::Started(int settleDelayMs)
{
    IniFile ini;
    // Lines stored with AddNotice, such as the one AtClose stores for a failed copy, are shown
    // first.
    for (const QString &line : Backup::TakeNotices(ini))
        m_shell.AddMessage(line);
    // The check of copies left from the last close runs settleDelayMs later, on this controller's
    // timer.
    QTimer::singleShot(settleDelayMs, this, &BackupController::settlePending);
}

void BackupController::settlePending()
{
    if (m_closing)
        return;
    // In turn with a copy asked for meanwhile: one piece of work at a time.
    const Backup::Options o = options();
    // A copy of the shared pointer keeps the flag alive for as long as the worker holds it.
    auto stop = m_stop;
    run<QVector<Backup::TakeResult>>(
        [o, stop] { return Backup::SettlePending(o.folder, o.keepNewest, stop.get()); },
        [this](const QVector<Backup::TakeResult> &results) {
            // A check that was stopped writes no message.
            for (const Backup::TakeResult &r : results) {
                if (r.ok)
                    m_shell.AddMessage(QStringLiteral("前回終了時のバックアップを確かめました（%1）。").arg(copyText(r.copy)));
                else if (!r.stopped)
                    m_shell.AddMessage(r.message);
            }
            // While a manual copy runs, its setIdle refreshes the window instead.
            if (!m_busy)
                refreshWindow();
        });
}

void BackupController::AtClose()
{
    m_closing = true;
    // A copy or check under way stops at its next step (it leaves nothing
    // half made); a check stopped now runs again at the next start.
    m_stop->store(true);
    // Waits at most 5000 ms for work on the pool to end.
    m_pool.waitForDone(5000);
    // No automatic copy when a restart for a restore was requested, or when the DatabaseOpen
    // callback is set and says the database is not open.
    if (Backup::RestartRequested() || (DatabaseOpen && !DatabaseOpen()))
        return;
    const Backup::Options o = options();
    // An automatic copy needs the option on and AutomaticDue for today's date in the backup
    // folder.
    if (!o.automatic || !Backup::AutomaticDue(o.folder, QDate::currentDate()))
        return;
    Backup::TakeInput in = takeInput(Backup::Kind::Automatic);
    // The shared stop flag was just set, so this copy runs without it, bounded only by the
    // deadline derived from the database file's size.
    in.stop = nullptr;
    const Backup::TakeResult r =
        Backup::WriteWithin(in, Backup::CloseDeadlineMs(QFileInfo(in.databasePath).size()));
    // No dialog can be shown at close: the failure is stored as a notice, which Started shows at
    // the next start.
    if (!r.ok) {
        IniFile ini;
        Backup::AddNotice(ini, QStringLiteral("前回終了するときのバックアップを作れませんでした。") + r.message);
    }
}

// -----------------------------------------------------------------------------
// Copies and restoring

void BackupController::BackupNow()
{
    // The backup window also calls this, so the busy and closing checks are repeated here.
    if (m_busy || m_closing)
        return;
    setBusy(QStringLiteral("バックアップを作成しています…"));
    m_shell.AddMessage(QStringLiteral("バックアップを作成しています…"));
    const Backup::TakeInput in = takeInput(Backup::Kind::Manual);
    // The input is copied into the worker, with the folder and count taken from the options read
    // now.
    run<Backup::TakeResult>([in] { return Backup::Take(in); },
                            [this](const Backup::TakeResult &r) {
                                if (r.ok) {
                                    const QString line = QStringLiteral("バックアップを作成しました（%1）。").arg(copyText(r.copy));
                                    m_shell.AddMessage(line);
                                    setIdle(line);
                                    return;
                                }
                                // A stopped copy writes its message but shows no error dialog.
                                m_shell.AddMessage(r.message);
                                setIdle(r.message);
                                if (!r.stopped)
                                    m_shell.ShowError(QStringLiteral("バックアップ"), r.message);
                            });
}

void BackupController::OpenWindow()
{
    // Only one backup window exists: a second request brings the open one forward.
    if (m_window) {
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    auto *window = new TFormBackup(m_shell.DialogParent());
    // The window deletes itself on close; m_window is checked before each use.
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_window = window;
    connect(window, &TFormBackup::backupRequested, this, &BackupController::BackupNow);
    connect(window, &TFormBackup::restoreRequested, this, &BackupController::Restore);
    // Options are written at once. The copy list follows the new folder unless work is running; in
    // that case setIdle refreshes it later.
    connect(window, &TFormBackup::optionsChanged, this, [this](const Backup::Options &o) {
        IniFile ini;
        Backup::WriteOptions(ini, o);
        if (m_window && !m_busy)
            m_window->SetCopies(Backup::List(o.folder));
    });
    refreshWindow();
    // A window opened during work shows the busy state at once.
    if (m_busy)
        window->SetBusy(QStringLiteral("バックアップを作成しています…"));
    window->open();
}

void BackupController::Restore(const Backup::Copy &copy)
{
    if (m_busy || m_closing)
        return;
    // JobRunning is an optional callback; when it is unset, no running job is checked.
    if (JobRunning && JobRunning()) {
        m_shell.ShowError(kRestoreCaption, QStringLiteral("ダウンロードや投稿の実行中はバックアップに戻せません。終わってからやり直してください。"));
        return;
    }
    const QString question =
        QStringLiteral("%1のバックアップ（落札 %2件、メッセージ %3件）に戻します。\n\n"
                       "今のデータは、戻す前にバックアップとして残します。\n"
                       "Tessalyをいったん終了して、起動し直します。よろしいですか？")
            .arg(whenText(copy.taken))
            .arg(copy.deals)
            .arg(copy.messages);
    if (!m_shell.Ask(question))
        return;
    setBusy(QStringLiteral("バックアップを確かめて、今のデータをバックアップしています…"));
    Backup::RestoreInput in;
    in.chosen = copy;
    in.dataFolder = Tessaly::AppDirectory();
    in.backupFolder = options().folder;
    in.keepNewest = options().keepNewest;
    in.stop = m_stop.get();
    // Only the preparation runs on the pool. On success a restart is requested and the main window
    // closed through CloseWindow; AtClose then skips the automatic copy because RestartRequested
    // is true.
    run<Backup::RestoreResult>([in] { return Backup::PrepareRestore(in); },
                               [this, copy](const Backup::RestoreResult &r) {
                                   if (!r.ok) {
                                       m_shell.AddMessage(r.message);
                                       setIdle();
                                       m_shell.ShowError(kRestoreCaption, r.message);
                                       return;
                                   }
                                   m_shell.AddMessage(QStringLiteral("%1のバックアップに戻すため、Tessalyを起動し直します。"
                                                                     "今のデータは「%2」に残しました。")
                                                          .arg(whenText(copy.taken), shown(r.keptCurrent.folder)));
                                   setIdle();
                                   Backup::RequestRestart();
                                   // The backup window is accepted before the main window is
                                   // closed.
                                   if (m_window)
                                       m_window->accept();
                                   if (CloseWindow)
                                       CloseWindow();
                               });
}

// -----------------------------------------------------------------------------
// The settings file

void BackupController::ExportSettings()
{
    // Proposes a file in the documents folder whose name holds today's date as yyyyMMdd.
    const QString proposed = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                 .filePath(QStringLiteral("Tessaly設定_%1.json")
                                               .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    const QString path = QFileDialog::getSaveFileName(m_shell.DialogParent(), QStringLiteral("設定のエクスポート"), proposed,
                                                      QStringLiteral("Tessalyの設定 (*.json)"));
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty())
        ExportSettingsTo(path);
}

// Runs on the calling thread and does not check m_busy.
void BackupController::ExportSettingsTo(const QString &path)
{
    QString message;
    if (!SettingsTransfer::ExportTo(path, &message)) {
        m_shell.AddMessage(message);
        m_shell.ShowError(QStringLiteral("設定のエクスポート"), message);
        return;
    }
    // Read back as an import would: the file is whole and says what it holds.
    const SettingsTransfer::Loaded written = SettingsTransfer::Load(path);
    if (!written.ok) {
        m_shell.AddMessage(written.message);
        m_shell.ShowError(QStringLiteral("設定のエクスポート"), written.message);
        return;
    }
    m_shell.AddMessage(QStringLiteral("設定を「%1」に書き出しました（%2）。パスワードは含みません。")
                           .arg(shown(path), SettingsTransfer::Describe(written.counts)));
}

void BackupController::ImportSettings()
{
    const QString path = QFileDialog::getOpenFileName(
        m_shell.DialogParent(), kImportCaption,
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QStringLiteral("Tessalyの設定 (*.json);;すべてのファイル (*)"));
    if (!path.isEmpty())
        ImportSettingsFrom(path);
}

void BackupController::ImportSettingsFrom(const QString &path)
{
    if (m_busy || m_closing)
        return;
    if (JobRunning && JobRunning()) {
        m_shell.ShowError(kImportCaption, QStringLiteral("ダウンロードや投稿の実行中は設定を取り込めません。終わってからやり直してください。"));
        return;
    }
    // Loaded before the question, so a bad file fails without a backup and the question can show
    // what the file holds; the shared pointer lets the completion lambda keep the loaded data.
    const auto loaded = std::make_shared<SettingsTransfer::Loaded>(SettingsTransfer::Load(path));
    if (!loaded->ok) {
        m_shell.AddMessage(loaded->message);
        m_shell.ShowError(kImportCaption, loaded->message);
        return;
    }
    const QString question =
        QStringLiteral("「%1」の設定を取り込みます。\n%2\n\n"
                       "ナビテンプレート、評価テンプレート、個人情報（引用の見出しを含む）、アイコンの一覧は、"
                       "ファイルの内容に置き換わります。タブとログインIDは、ないものだけを加えます。"
                       "パスワードはファイルに含まれていません。\n\n"
                       "取り込む前に、今のデータをバックアップします。よろしいですか？")
            .arg(shown(path), SettingsTransfer::Describe(loaded->counts));
    if (!m_shell.Ask(question))
        return;
    setBusy(QStringLiteral("取り込む前に、今のデータをバックアップしています…"));
    const Backup::TakeInput in = takeInput(Backup::Kind::BeforeImport);
    // Import runs only after this backup succeeds, and on the controller's thread.
    run<Backup::TakeResult>([in] { return Backup::Take(in); },
                            [this, loaded, path](const Backup::TakeResult &kept) {
                                if (!kept.ok) {
                                    const QString message = QStringLiteral("今のデータをバックアップできなかったため、"
                                                                           "設定を取り込みませんでした。\n")
                                        + kept.message;
                                    m_shell.AddMessage(message);
                                    setIdle();
                                    m_shell.ShowError(kImportCaption, message);
                                    return;
                                }
                                const SettingsTransfer::Imported r =
                                    SettingsTransfer::Import(*loaded, Tessaly::AppDirectory());
                                setIdle();
                                if (!r.ok) {
                                    m_shell.AddMessage(r.message);
                                    m_shell.ShowError(kImportCaption, r.message);
                                    return;
                                }
                                // SettingsImported, when set, is called only after a successful
                                // import and before the messages.
                                if (SettingsImported)
                                    SettingsImported();
                                m_shell.AddMessage(QStringLiteral("設定を「%1」から取り込みました（%2）。取り込む前のデータは「%3」に残しています。")
                                                       .arg(shown(path), SettingsTransfer::Describe(loaded->counts),
                                                            shown(kept.copy.folder)));
                                if (!r.message.isEmpty())
                                    m_shell.AddMessage(r.message);
                                // The join puts each new login ID in its own 「」, with a hint that
                                // its password must be entered again.
                                if (!r.newLogins.isEmpty())
                                    m_shell.AddMessage(QStringLiteral("ログインID「%1」を加えました。パスワードはファイルに含まれないため、"
                                                                      "「ツール」→「設定」の「ログイン」で、IDとパスワードを入力して「登録」を押してください。")
                                                           .arg(r.newLogins.join(QStringLiteral("」「"))));
                            });
}
