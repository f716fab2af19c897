/*
 * Runs the import dialog as a chain of steps, each set through setStep. The constructor builds
 * every widget and starts reading at once. startReading runs JetFile::Read and then
 * MdbMerge::Preview on a worker thread, and readFinished fills the preview list. startMerging runs
 * MdbMerge::Merge on a second worker, and mergeFinished saves the passwords and shows the outcome.
 * Workers report progress and results only through queued invokeMethod calls guarded by a
 * QPointer, so every result is handled on the GUI thread and dropped once the dialog is gone; one
 * shared atomic stop flag is read by both workers and set by 中止, reject and the destructor.
 */
#include "ui/windows/FormMdbImport.h"

#include "jobs/MdbImport.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Formats one count pair for a preview cell: added 3 and present 5 give "追加 3 / 既存 5".
QString cell(const MdbMerge::Counts &c)
{
    return QStringLiteral("追加 %1 / 既存 %2").arg(c.added).arg(c.present);
}

} // namespace

TFormMdbImport::TFormMdbImport(const QString &file, const QString &databasePath, QWidget *parent)
    : QDialog(parent), m_file(file), m_databasePath(databasePath)
{
    setWindowTitle(QStringLiteral("Tessaly.mdb から取り込む"));
    setObjectName(QStringLiteral("FormMdbImport"));
    auto *layout = new QVBoxLayout(this);
    auto *fileLabel = new QLabel(QStringLiteral("取り込むファイル：%1").arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())), this);
    fileLabel->setWordWrap(true);
    layout->addWidget(fileLabel);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_text);
    m_bar = new QProgressBar(this);
    layout->addWidget(m_bar);

    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("ログインID"), QStringLiteral("落札データ"), QStringLiteral("メッセージ"),
                             QStringLiteral("フォルダ"), QStringLiteral("タブ")});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_list, 1);
    m_shared = new QLabel(this);
    m_shared->setWordWrap(true);
    layout->addWidget(m_shared);
    m_passwords = new QCheckBox(this);
    m_passwords->setChecked(true);
    layout->addWidget(m_passwords);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_import = new QPushButton(QStringLiteral("取り込む"), this);
    m_cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    m_stop = new QPushButton(QStringLiteral("中止"), this);
    m_close = new QPushButton(QStringLiteral("閉じる"), this);
    for (QPushButton *b : {m_import, m_cancel, m_stop, m_close})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(m_import, &QPushButton::clicked, this, &TFormMdbImport::startMerging);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only sets the shared flag; the worker notices it and reports back as stopped. Disabling the
    // button keeps a second click or reject from repeating this.
    connect(m_stop, &QPushButton::clicked, this, [this] {
        m_stopFlag->store(true);
        m_stop->setEnabled(false);
        m_text->setText(QStringLiteral("中止しています…"));
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    resize(720, 420);
    // Reading starts from the constructor, so the worker is already running before the dialog is
    // shown.
    startReading();
}

// Sets the stop flag so a running Read or Merge can end early, then blocks until the worker thread
// has finished.
TFormMdbImport::~TFormMdbImport()
{
    if (m_thread) {
        m_stopFlag->store(true);
        m_thread->wait();
    }
}

QString TFormMdbImport::StatusText() const
{
    return m_text->text();
}

void TFormMdbImport::reject()
{
    // While the file is read or the rows written, closing means stopping.
    if (m_step == Step::Reading || m_step == Step::Merging) {
        // When the stop is already requested (button disabled), Escape and the close box do
        // nothing more; the dialog waits for the worker to report.
        if (m_stop->isEnabled())
            m_stop->click();
        return;
    }
    QDialog::reject();
}

// Every widget's visibility is derived from the step alone, so each transition goes through here;
// stepChanged is emitted last, after the widgets match the step.
void TFormMdbImport::setStep(Step step, const QString &text)
{
    m_step = step;
    m_text->setText(text);
    const bool working = step == Step::Reading || step == Step::Merging;
    m_bar->setVisible(working);
    m_stop->setVisible(working);
    m_stop->setEnabled(working);
    m_list->setVisible(step == Step::Preview || step == Step::Done);
    m_shared->setVisible(step == Step::Preview || step == Step::Done);
    // The password question appears only in Preview, and only when the old file holds at least one
    // password.
    m_passwords->setVisible(step == Step::Preview && m_summary.passwords > 0);
    m_import->setVisible(step == Step::Preview);
    m_cancel->setVisible(step == Step::Preview);
    m_close->setVisible(step == Step::Done || step == Step::Failed);
    if (step == Step::Preview) {
        // With nothing to add, 取り込む stays visible but disabled, leaving キャンセル as the way out.
        m_import->setEnabled(m_summary.rowsToAdd > 0);
        m_import->setDefault(true);
        m_import->setFocus();
    }
    if (step == Step::Done || step == Step::Failed) {
        m_close->setDefault(true);
        m_close->setFocus();
    }
    emit stepChanged();
}

void TFormMdbImport::progress(qint64 done, qint64 total)
{
    // Rows in the thousands: the bar keeps to int.
    const int scale = total > 1000000 ? 1000 : 1;
    // Example: total 5,000,000 and done 2,500,000 scale by 1000 to range 0..5000 and value 2500. A
    // zero total counts as 1, so the range is never 0..0.
    m_bar->setRange(0, int(qMax<qint64>(total, 1) / scale));
    m_bar->setValue(int(done / scale));
}

void TFormMdbImport::runInThread(std::function<void()> work)
{
    // When the thread finishes, the thread object is deleted later and m_thread is cleared, so the
    // destructor never waits on a deleted object.
    m_thread = QThread::create(std::move(work));
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    connect(m_thread, &QThread::finished, this, [this] { m_thread = nullptr; });
    m_thread->start();
}

void TFormMdbImport::startReading()
{
    setStep(Step::Reading, QStringLiteral("ファイルを読んでいます…"));
    // The lambda gets copies of the paths and the flag plus a QPointer, so the worker never reads
    // the dialog's members.
    const QString file = m_file, database = m_databasePath;
    auto stop = m_stopFlag;
    QPointer<TFormMdbImport> self(this);
    runInThread([file, database, stop, self] {
        // Each progress callback is posted to the GUI thread; the QPointer check drops it once the
        // dialog has been deleted.
        auto read = std::make_shared<JetFile::ReadResult>(JetFile::Read(file, stop.get(), [self](qint64 done, qint64 total) {
            QMetaObject::invokeMethod(self, [self, done, total] {
                if (self)
                    self->progress(done, total);
            }, Qt::QueuedConnection);
        }));
        auto preview = std::make_shared<MdbMerge::Result>();
        // The preview is skipped when reading failed or was stopped; the default Result then goes
        // to readFinished, which checks the read first.
        if (read->ok && !stop->load())
            *preview = MdbMerge::Preview(read->contents, database);
        QMetaObject::invokeMethod(self, [self, read, preview] {
            if (self)
                self->readFinished(read, preview);
        }, Qt::QueuedConnection);
    });
}

void TFormMdbImport::readFinished(std::shared_ptr<JetFile::ReadResult> read, std::shared_ptr<MdbMerge::Result> preview)
{
    // Stop is checked before the error cases, so a stop that comes after a successful read still
    // ends as stopped instead of showing the preview.
    if (read->stopped || m_stopFlag->load()) {
        setStep(Step::Failed, QStringLiteral("読み込みを中止しました。何も取り込んでいません。"));
        return;
    }
    if (!read->ok) {
        setStep(Step::Failed, read->message);
        return;
    }
    if (!preview->ok) {
        setStep(Step::Failed, preview->message);
        return;
    }
    // The read contents are kept for startMerging, which merges them without reading the file
    // again.
    m_read = read;
    m_summary = preview->summary;
    m_list->clear();
    for (const MdbMerge::LoginCounts &l : m_summary.logins) {
        auto *item = new QTreeWidgetItem(m_list, {l.loginId + (l.newLogin ? QStringLiteral("（新規）") : QString()),
                                                  cell(l.deals), cell(l.messages), cell(l.folders), cell(l.tabs)});
        item->setData(0, Qt::UserRole, l.loginId);
    }
    const QStringList lines = MdbImport::SummaryLines(m_summary);
    // Drops as many leading lines as there are logins, because the list above already shows those
    // per login; the rest goes to the label below it.
    m_shared->setText(lines.mid(m_summary.logins.size()).join(QLatin1Char('\n')));
    m_passwords->setText(QStringLiteral("古いファイルに保存されているパスワード（%1 件のログインID）をキーリングに登録する")
                             .arg(m_summary.passwords));
    setStep(Step::Preview, m_summary.rowsToAdd > 0
                               ? QStringLiteral("次の内容を取り込みます。すでにあるデータはそのまま残します。")
                               : QStringLiteral("追加するデータはありません（すべて取り込み済みです）。"));
}

void TFormMdbImport::startMerging()
{
    // Ignores a click outside Preview or when no read contents are held.
    if (m_step != Step::Preview || !m_read)
        return;
    // Clears the bar so the merge does not start from the reading's last value.
    m_bar->setValue(0);
    setStep(Step::Merging, QStringLiteral("取り込んでいます…"));
    auto read = m_read;
    const QString database = m_databasePath;
    auto stop = m_stopFlag;
    QPointer<TFormMdbImport> self(this);
    runInThread([read, database, stop, self] {
        auto result = std::make_shared<MdbMerge::Result>(MdbMerge::Merge(read->contents, database, stop.get(),
                                                                          [self](qint64 done, qint64 total) {
            QMetaObject::invokeMethod(self, [self, done, total] {
                if (self)
                    self->progress(done, total);
            }, Qt::QueuedConnection);
        }));
        QMetaObject::invokeMethod(self, [self, result] {
            if (self)
                self->mergeFinished(result);
        }, Qt::QueuedConnection);
    });
}

void TFormMdbImport::mergeFinished(std::shared_ptr<MdbMerge::Result> result)
{
    m_read.reset();   // the old rows (and their passwords) are no longer needed
    if (result->stopped) {
        setStep(Step::Failed, QStringLiteral("中止しました。データベースは取り込む前のままです。"));
        return;
    }
    if (!result->ok) {
        setStep(Step::Failed, result->message);
        return;
    }
    // Passwords go to the keyring only after a successful merge, and only when the box is ticked;
    // the lists filled by SavePasswords are handed to DoneText.
    const bool offered = m_passwords->isChecked();
    QStringList refused;
    const QStringList registered = offered ? MdbImport::SavePasswords(result->passwords, &refused) : QStringList();
    // The passwords are dropped from the result right after they were offered to the keyring.
    result->passwords.clear();
    m_summary = result->summary;
    setStep(Step::Done, MdbImport::DoneText(m_summary, registered, refused, offered));
    // imported is emitted only when the merged summary reports rows to add; a merge with nothing
    // new stays silent.
    if (m_summary.rowsToAdd > 0)
        emit imported();
}
