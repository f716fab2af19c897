/*
 * Runs one update download inside a fixed dialog. Prepare stores the mode, address, SHA-256 and
 * target, and the first show starts UpdateDownload shortly afterwards. Its progress signal moves
 * the bar of the current mode, and its finished signal closes the dialog. Success sets Downloaded
 * and accepts; a failure with a message shows a critical box and rejects once that box closes; a
 * failure without a message rejects at once. While the transfer runs, Escape and the cancel button
 * only ask it to cancel, and the dialog then closes through finished.
 */
#include "ui/windows/FormVersionUpExeDownLoad.h"

#include "site/UpdateDownload.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TFormVersionUpExeDownLoad::TFormVersionUpExeDownLoad(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_download(new UpdateDownload(this))
{
    setObjectName(QStringLiteral("FormVersionUpExeDownLoad"));
    setWindowTitle(QStringLiteral("バージョンアップファイルダウンロード"));
    LabelExe = new QLabel(QStringLiteral("実行ファイル更新プログラムダウンロード状況"), this);
    LabelMdb = new QLabel(QStringLiteral("データベース更新プログラムダウンロード状況"), this);
    ProgressBarExe = new QProgressBar(this);
    ProgressBarExe->setObjectName(QStringLiteral("ProgressBarExe"));
    ProgressBarMdb = new QProgressBar(this);
    ProgressBarMdb->setObjectName(QStringLiteral("ProgressBarMdb"));
    // A range of 0..1 marks a bar whose real size is not yet known; the progress handler replaces
    // it once a total arrives.
    for (QProgressBar *bar : {ProgressBarExe, ProgressBarMdb}) {
        bar->setRange(0, 1);
        bar->setValue(0);
        bar->setMinimumWidth(360);
    }
    ButtonCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormVersionUpExeDownLoad::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelExe);
    layout->addWidget(ProgressBarExe);
    layout->addSpacing(6);
    layout->addWidget(LabelMdb);
    layout->addWidget(ProgressBarMdb);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The range is set once, on the first report with a known total: 5,000,000 bytes gives
    // 0..4882, and 2,048,000 received shows 2000. With an unknown total the bar stays 0..1 and the
    // value is clamped to 1; a total under 1024 bytes also keeps 0..1.
    connect(m_download, &UpdateDownload::progress, this, [this](qint64 received, qint64 total) {
        QProgressBar *bar = m_mode == Mode::Database ? ProgressBarMdb : ProgressBarExe;
        // Kilobytes keep large files within the bar's range.
        const int done = int(received / 1024);
        if (total > 0 && bar->maximum() <= 1)
            bar->setRange(0, std::max(1, int(total / 1024)));
        bar->setValue(std::min(done, bar->maximum()));
    });
    connect(m_download, &UpdateDownload::finished, this, &TFormVersionUpExeDownLoad::finished);
}

// Only stores the values; begin reads them, so this must come before the first show.
void TFormVersionUpExeDownLoad::Prepare(Mode mode, const QUrl &url, const QByteArray &sha256, const QString &targetPath)
{
    m_mode = mode;
    m_url = url;
    m_sha256 = sha256;
    m_target = targetPath;
}

void TFormVersionUpExeDownLoad::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the desktop.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // m_started lets only the first show start the transfer; the start runs from the event loop
    // 200 ms later, after this showEvent has returned.
    if (!m_started) {
        m_started = true;
        QTimer::singleShot(200, this, &TFormVersionUpExeDownLoad::begin);
    }
}

void TFormVersionUpExeDownLoad::begin()
{
    m_download->Start(m_url, m_sha256, m_target);
}

// The dialog stays open while cancelling; disabling the button stops a second cancel, and the
// close comes later through finished.
void TFormVersionUpExeDownLoad::reject()
{
    // Escape or the cancel button: the transfer stops and leaves nothing.
    if (m_download->Running()) {
        ButtonCancel->setEnabled(false);
        m_download->Cancel();
        return;
    }
    QDialog::reject();
}

// The cancel button is disabled in every outcome, since nothing is left to cancel.
void TFormVersionUpExeDownLoad::finished(bool ok, const QString &message)
{
    ButtonCancel->setEnabled(false);
    if (ok) {
        m_downloaded = true;
        QProgressBar *bar = m_mode == Mode::Database ? ProgressBarMdb : ProgressBarExe;
        bar->setValue(bar->maximum());
        QTimer::singleShot(200, this, &QDialog::accept);
        return;
    }
    if (message.isEmpty()) {
        // Calls the base reject so the override's Running check is skipped.
        QDialog::reject();
        return;
    }
    // The box deletes itself on close, and m_message is a QPointer, so Message() returns null once
    // it is gone; open() does not block, and the dialog rejects 200 ms after the box is closed.
    auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("アップデート失敗"), message, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("UpdateFailedBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_message = box;
    connect(box, &QDialog::finished, this, [this] { QTimer::singleShot(200, this, [this] { QDialog::reject(); }); });
    box->open();
}
