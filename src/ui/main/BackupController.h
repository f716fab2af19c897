#pragma once
// Copies of the data and the user's settings file, for the main window: the
// ファイル menu's "今すぐバックアップ", "バックアップと復元..." (the window
// TFormBackup), "設定のエクスポート..." and "設定のインポート..."; the copy
// when the program closes (once a day, within a deadline); at the start, the
// lines the last run left for the message list and, a while later, the check
// of the copy it wrote at close.
//
// The copies and checks run one at a time on a thread of their own; the
// window only waits at close, and there only as long as the deadline allows.
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

#include "storage/Backup.h"
#include "ui/windows/FormBackup.h"

class QAction;
class QMenu;
class ShellPort;


class BackupController : public QObject
{
    Q_OBJECT
public:
    // The four commands go into `fileMenu` before `before`.
    BackupController(ShellPort &shell, QMenu *fileMenu, QAction *before, QObject *parent = nullptr);
    ~BackupController() override;

    // Filled in by the window.
    std::function<bool()> JobRunning;      // a download or posting job runs
    std::function<bool()> DatabaseOpen;
    std::function<void()> CloseWindow;     // ends the run (a restore continues at the next start)
    std::function<void()> SettingsImported;

    QAction *ActionBackupNow = nullptr;
    QAction *ActionBackupRestore = nullptr;
    QAction *ActionSettingsExport = nullptr;
    QAction *ActionSettingsImport = nullptr;

    // The deferred start: the lines the last run left, and the check of the
    // copy it wrote at close, `settleDelayMs` later.
    void Started(int settleDelayMs = 30000);
    // Closing: whatever runs is stopped, then the copy of the day is written
    // (when one is due) within its deadline; a failure is told at the next
    // start.
    void AtClose();

    void BackupNow();
    void OpenWindow();
    void Restore(const Backup::Copy &copy);
    void ExportSettings();
    void ImportSettings();
    // What the two commands do once the file is chosen.
    void ExportSettingsTo(const QString &path);
    void ImportSettingsFrom(const QString &path);

    bool Busy() const { return m_busy; }
    TFormBackup *Window() const { return m_window; }

signals:
    // A copy, check, restore preparation or import finished (tests wait on it).
    void finished();

private:
    Backup::Options options() const;
    Backup::TakeInput takeInput(Backup::Kind kind) const;
    void setBusy(const QString &text);
    void setIdle(const QString &text = QString());
    void refreshWindow();
    void settlePending();
    // Runs `work` on the controller's thread and `done` with its result on
    // the GUI thread.
    template <typename Result>
    void run(std::function<Result()> work, std::function<void(const Result &)> done);

    ShellPort &m_shell;
    QThreadPool m_pool;
    std::shared_ptr<std::atomic_bool> m_stop = std::make_shared<std::atomic_bool>(false);
    QPointer<TFormBackup> m_window;
    bool m_busy = false;
    bool m_closing = false;
};
