#pragma once
// "Tessaly.mdb から取り込む": one old Jet database taken over, in steps.
//   reading    the file is read off the GUI thread, a progress bar, 中止;
//   preview    per login what would be added and what is there already,
//              the question whether the old passwords go to the keyring
//              (yes unless unticked), 取り込む / キャンセル;
//   merging    the rows are written off the GUI thread in one transaction,
//              a progress bar, 中止 (nothing stays written);
//   done       what was added and which logins' passwords are kept, or why
//              nothing was changed.
// The window emits imported() once rows were added.
#include <QDialog>

#include <atomic>
#include <memory>

#include "jobs/JetFile.h"
#include "jobs/MdbMerge.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
class QTreeWidget;

class TFormMdbImport : public QDialog
{
    Q_OBJECT
public:
    TFormMdbImport(const QString &file, const QString &databasePath, QWidget *parent = nullptr);
    ~TFormMdbImport() override;

    enum class Step { Reading, Preview, Merging, Done, Failed };
    Step CurrentStep() const { return m_step; }
    QString StatusText() const;
    QTreeWidget *PreviewList() const { return m_list; }
    QCheckBox *PasswordQuestion() const { return m_passwords; }
    QPushButton *ImportButton() const { return m_import; }
    QPushButton *StopButton() const { return m_stop; }
    const MdbMerge::Summary &Summary() const { return m_summary; }

public slots:
    void reject() override;

signals:
    void imported();
    // The step changed (tests wait on it).
    void stepChanged();

private:
    void startReading();
    void readFinished(std::shared_ptr<JetFile::ReadResult> read, std::shared_ptr<MdbMerge::Result> preview);
    void startMerging();
    void mergeFinished(std::shared_ptr<MdbMerge::Result> result);
    void setStep(Step step, const QString &text);
    void progress(qint64 done, qint64 total);
    void runInThread(std::function<void()> work);

    QString m_file;
    QString m_databasePath;
    Step m_step = Step::Reading;
    QLabel *m_text = nullptr;
    QProgressBar *m_bar = nullptr;
    QTreeWidget *m_list = nullptr;
    QLabel *m_shared = nullptr;
    QCheckBox *m_passwords = nullptr;
    QPushButton *m_import = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_close = nullptr;
    std::shared_ptr<std::atomic_bool> m_stopFlag = std::make_shared<std::atomic_bool>(false);
    std::shared_ptr<JetFile::ReadResult> m_read;
    MdbMerge::Summary m_summary;
    QThread *m_thread = nullptr;
};
