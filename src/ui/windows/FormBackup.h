#pragma once
// The window "バックアップと復元": the copies of the data (date, kind, size,
// deals and messages), the buttons to take one now and to go back to the
// chosen one, and where the copies live and how many are kept. It only shows
// and asks; the work is done by its owner (BackupController), which answers
// through SetCopies, SetBusy and SetOptions.
#include <QDialog>
#include <QVector>

#include "storage/Backup.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

class TFormBackup : public QDialog
{
    Q_OBJECT
public:
    explicit TFormBackup(QWidget *parent = nullptr);

    // The copies, newest first; the first one is selected.
    void SetCopies(const QVector<Backup::Copy> &copies);
    void SetOptions(const Backup::Options &options);
    // While a copy or a restore runs: the text says what, and the buttons
    // that would start another wait.
    void SetBusy(const QString &text);
    void SetIdle(const QString &text = QString());
    // The chosen copy (false when none is chosen).
    bool ChosenCopy(Backup::Copy *copy) const;
    // The folder chosen for the copies (what "変更" does after its dialog).
    void ChooseFolder(const QString &folder);

    QTreeWidget *ListViewBackup = nullptr;
    QPushButton *ButtonBackupNow = nullptr;
    QPushButton *ButtonRestore = nullptr;
    QPushButton *ButtonClose = nullptr;
    QPushButton *ButtonFolderChange = nullptr;
    QPushButton *ButtonFolderOpen = nullptr;
    QLineEdit *EditFolder = nullptr;
    QSpinBox *SpinKeep = nullptr;
    QCheckBox *CheckBoxAutomatic = nullptr;
    QLabel *LabelStatus = nullptr;

signals:
    void backupRequested();
    void restoreRequested(const Backup::Copy &copy);
    // The folder, the number kept or the automatic switch changed.
    void optionsChanged(const Backup::Options &options);

private:
    void emitOptions();
    void updateButtons();

    QVector<Backup::Copy> m_copies;
    bool m_busy = false;
    bool m_settingOptions = false;
};
