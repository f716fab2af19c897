#pragma once
// The update download window: a fixed dialog without title-bar buttons that
// fetches the published update file into the data folder with a progress bar
// (UpdateDownload checks it), then closes. It reports whether a checked file
// is there; a failure is told in a message box first. It never runs the file.
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

class QLabel;
class QProgressBar;
class QPushButton;
class UpdateDownload;

class TFormVersionUpExeDownLoad : public QDialog
{
    Q_OBJECT
public:
    // Program: a newer program is published; Database: a newer database
    // layout (the program brings its database up to date itself, so this
    // fetches the same program update).
    enum class Mode { Program, Database };

    explicit TFormVersionUpExeDownLoad(QWidget *parent = nullptr);

    // Before showing: the mode, the file's address, its published SHA-256
    // (empty when none) and where to put it.
    void Prepare(Mode mode, const QUrl &url, const QByteArray &sha256, const QString &targetPath);
    // After closing: whether the checked file is at the target path.
    bool Downloaded() const { return m_downloaded; }
    UpdateDownload *Download() const { return m_download; }
    // The failure message while it is shown.
    QMessageBox *Message() const { return m_message; }

    QLabel *LabelExe = nullptr;
    QLabel *LabelMdb = nullptr;
    QProgressBar *ProgressBarExe = nullptr;
    QProgressBar *ProgressBarMdb = nullptr;
    QPushButton *ButtonCancel = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void begin();
    void finished(bool ok, const QString &message);

    UpdateDownload *m_download;
    Mode m_mode = Mode::Program;
    QUrl m_url;
    QByteArray m_sha256;
    QString m_target;
    QPointer<QMessageBox> m_message;
    bool m_started = false;
    bool m_downloaded = false;
};
