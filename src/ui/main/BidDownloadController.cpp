#include "ui/main/BidDownloadController.h"

#include "core/BidListModel.h"
#include "core/Constants.h"
#include "core/TextUtils.h"
#include "jobs/BidMerge.h"
#include "jobs/ThreadBidDownload.h"
#include "site/Endpoints.h"
#include "site/PasswordStore.h"
#include "storage/LoginIdTable.h"
#include "storage/IniFile.h"
#include "storage/Settings.h"
#include "ui/main/FormNavi.h"
#include "ui/main/FrameBid.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QProgressBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

namespace {

const int JobBidList = 1;

void turnEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString settingSection()
{
    return QString::fromLatin1(Tessaly::SectionSetting);
}

} // namespace

BidDownloadController::BidDownloadController(TFormNavi *navi) : QObject(navi), m_navi(navi)
{
    Ask = [this](const QString &question) {
        return QMessageBox::question(m_navi, QStringLiteral("確認"), question,
                                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
            == QMessageBox::Ok;
    };
}

BidDownloadController::~BidDownloadController()
{
    // Workers still alive (the running one and any stopped one that has not
    // ended yet) are told to end; a call one of them is waiting on is dropped
    // (which lets it go on), then each is awaited.
    const QList<ThreadBidDownload *> workers = findChildren<ThreadBidDownload *>();
    for (ThreadBidDownload *w : workers)
        w->Abandon();
    QCoreApplication::removePostedEvents(this);
    for (ThreadBidDownload *w : workers) {
        w->wait();
        delete w;
    }
}

// ---------------------------------------------------------------------------
// Starting
// ---------------------------------------------------------------------------

void BidDownloadController::DownloadAll()
{
    if (m_navi->SettingsCopy.ConfirmationBidDownload
        && !Ask(QStringLiteral("落札データをダウンロードしますか？")))
        return;
    if (m_worker || !m_navi->BeginJob(JobBidList))
        return;
    start(QString(), QStringLiteral("落札情報ダウンロード開始…"));
}

void BidDownloadController::DownloadNew(bool byUser)
{
    if (byUser && m_navi->SettingsCopy.ConfirmationBidDownload
        && !Ask(QStringLiteral("新規落札データをダウンロードしますか？")))
        return;
    if (m_worker || !m_navi->BeginJob(JobBidList))
        return;
    // The newest stored auction of this login is where the scan stops.
    QString stopAid;
    try {
        stopAid = BidMerge::NewestStoredAuctionId(m_navi->CurrentLoginId);
    } catch (const std::exception &e) {
        // The job cannot start; the commands become available again.
        m_navi->EndJob();
        m_navi->JobKind = 0;
        m_navi->MainMenuDataDownloadQuit->setEnabled(false);
        QMessageBox::critical(m_navi, QString::fromLatin1(Tessaly::ApplicationTitle), QString::fromUtf8(e.what()));
        emit jobEnded();
        return;
    }
    start(stopAid, QStringLiteral("新規落札情報ダウンロード開始…"));
    QApplication::processEvents();
}

void BidDownloadController::start(const QString &stopAid, const QString &startMessage)
{
    m_jobLoginId = m_navi->CurrentLoginId;
    m_finishPending = false;
    auto *worker = new ThreadBidDownload(this);
    worker->StopAid = stopAid;
    worker->ClosedUserHost = Endpoints::ClosedUserUrl();
    worker->GuiContext = this;
    worker->OnProgressStart = [this](int total) { progressStart(total); };
    worker->OnProgressStep = [this] { progressStep(); };
    worker->OnFinished = [this](ThreadBidDownload *w) { finished(w); };
    m_worker = worker;
    worker->start();
    m_navi->AddMessage(startMessage);
}

void BidDownloadController::progressStart(int total)
{
    m_navi->ProgressBar->setRange(0, qMax(0, total));
    m_navi->ProgressBar->setValue(0);
}

void BidDownloadController::progressStep()
{
    if (m_navi->ProgressBar->value() < m_navi->ProgressBar->maximum())
        m_navi->ProgressBar->setValue(m_navi->ProgressBar->value() + 1);
}

// ---------------------------------------------------------------------------
// Stopping
// ---------------------------------------------------------------------------

void BidDownloadController::Stop()
{
    if (m_asking)
        return;
    m_navi->MainMenuDataDownloadQuit->setEnabled(false);
    const int job = m_navi->JobKind;
    QString question;
    ThreadBidDownload *paused = nullptr;
    if (job == JobBidList && m_worker) {
        paused = m_worker;
        paused->Pause();
        question = QStringLiteral("落札データダウンロードを中止しますか？");
    } else if (job == 2) {
        question = QStringLiteral("取引ナビダウンロードを中止しますか？");
    } else if (job == 4) {
        question = QStringLiteral("落札詳細データダウンロードを中止しますか？");
    }

    m_asking = true;
    const bool ok = Ask(question);
    m_asking = false;

    if (!ok) {
        if (paused && m_worker == paused)
            paused->Resume();
        m_navi->MainMenuDataDownloadQuit->setEnabled(true);
        if (m_finishPending && m_worker) {
            // The worker ended while the question was open.
            m_finishPending = false;
            finished(m_worker);
        }
        return;
    }
    if (job == JobBidList) {
        // Nothing the worker collected is stored.
        releaseWorker();
        m_navi->AddMessage(QStringLiteral("落札者情報ダウンロードを中止しました"));
    }
    m_navi->EndJob();
    m_navi->JobKind = 0;
    emit jobEnded();
}

void BidDownloadController::StopForClose()
{
    if (!m_worker)
        return;
    releaseWorker();
    if (m_navi->JobKind == JobBidList)
        m_navi->JobKind = 0;
    emit jobEnded();
}

void BidDownloadController::releaseWorker()
{
    if (!m_worker)
        return;
    ThreadBidDownload *w = m_worker;
    m_worker = nullptr;
    m_finishPending = false;
    w->Abandon();
    if (w->isFinished())
        w->deleteLater();
    else
        connect(w, &QThread::finished, w, &QObject::deleteLater);
}

// ---------------------------------------------------------------------------
// Completion
// ---------------------------------------------------------------------------

void BidDownloadController::finished(ThreadBidDownload *worker)
{
    if (worker != m_worker)
        return;
    if (m_asking) {
        // The stop question is open: its answer decides.
        m_finishPending = true;
        return;
    }
    m_navi->MainMenuDataDownloadQuit->setEnabled(false);

    int newRows = 0;
    bool mergeFailed = false;
    QString mergeError;
    if (worker->Status == DownloadStatus::Completed)
        merge(worker, &newRows, &mergeFailed, &mergeError);

    m_navi->EndJob();
    m_navi->ProgressBar->setValue(m_navi->ProgressBar->maximum());

    if (mergeFailed) {
        m_navi->AddMessage(QStringLiteral("落札データダウンロードに失敗しました"));
        m_navi->AddMessage(mergeError);
    } else {
        switch (worker->Status) {
        case DownloadStatus::Completed:
            if (newRows > 0)
                m_navi->AddMessage(QStringLiteral("落札データダウンロード終了(新着：%1件)").arg(newRows));
            else
                m_navi->AddMessage(QStringLiteral("落札データダウンロード終了"));
            break;
        case DownloadStatus::Failed:
            m_navi->AddMessage(QStringLiteral("落札データダウンロードに失敗しました"));
            m_navi->AddMessage(worker->ErrorMessage);
            break;
        case DownloadStatus::Stopped:
            m_navi->AddMessage(QStringLiteral("落札データダウンロードを中止しました"));
            break;
        case DownloadStatus::NoData:
            m_navi->AddMessage(QStringLiteral("ダウンロードするデータがありません"));
            break;
        default:
            break;
        }
    }

    m_navi->JobKind = 0;
    TFrameBid *main = m_navi->FrameBidMain;
    m_navi->SetStatusText(1, QStringLiteral("%1件(%2件)")
                                 .arg(main->model()->rowCount())
                                 .arg(main->selectedRows().size()));

    // The worker has ended (or is about to); it is no longer needed.
    m_worker = nullptr;
    if (worker->isFinished())
        worker->deleteLater();
    else
        connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    emit jobEnded();
}

void BidDownloadController::merge(ThreadBidDownload *worker, int *newRows, bool *mergeFailed,
                                  QString *mergeError)
{
    const QList<CollectedBid> rows = BidMerge::RowsOf(*worker);
    const bool newOnly = !worker->StopAid.isEmpty();
    const QList<TFrameBid *> frames = m_navi->Frames();
    TFrameBid *main = m_navi->FrameBidMain;

    QSet<QString> shown;
    for (TFrameBid *f : frames) {
        BidListModel *m = f->model();
        for (int r = 0; r < m->rowCount(); ++r)
            shown.insert(m->row(r).sub[TFrameBid::SubAid]);
    }
    const BidMergeResult result = newOnly ? BidMerge::MergeNewOnly(m_jobLoginId, rows, shown)
                                          : BidMerge::MergeFull(m_jobLoginId, rows, shown);
    if (!result.Ok) {
        *mergeFailed = true;
        *mergeError = result.ErrorText;
        return;
    }

    if (newOnly && result.Shift > 0) {
        // Every list moves down; rows at -1 keep their caption.
        for (TFrameBid *f : frames) {
            BidListModel *m = f->model();
            for (int r = 0; r < m->rowCount(); ++r) {
                const QString caption = m->row(r).caption;
                if (caption != QLatin1String("-1"))
                    m->setCaption(r, QString::number(caption.toInt() + result.Shift));
            }
        }
    }
    for (auto it = result.NewIndex.constBegin(); it != result.NewIndex.constEnd(); ++it) {
        for (TFrameBid *f : frames) {
            const int r = f->model()->findRow(TFrameBid::SubAid, it.key());
            if (r >= 0)
                f->model()->setCaption(r, QString::number(it.value()));
        }
    }
    if (!newOnly) {
        // Auctions the site no longer lists leave the main list (other tabs keep them).
        BidListModel *m = main->model();
        for (int r = m->rowCount() - 1; r >= 0 && !result.Vanished.isEmpty(); --r) {
            if (result.Vanished.contains(m->row(r).sub[TFrameBid::SubAid]))
                m->removeRowAt(r);
        }
    }

    QVector<BidListRow> added;
    added.reserve(result.Inserted.size());
    const bool separators = main->priceWithSeparators();
    for (const MergedBid &b : result.Inserted) {
        BidListRow row;
        row.caption = QString::number(b.Index);
        row.sub[TFrameBid::SubAid] = b.Aid;
        row.sub[TFrameBid::SubTitle] = b.Title;
        row.sub[TFrameBid::SubDisplayId] = b.DisplayId;
        row.sub[TFrameBid::SubName] = b.Name;
        row.sub[TFrameBid::SubPrice] = separators ? WithThousandsSeparators(b.Price) : b.Price;
        row.sub[TFrameBid::SubEndTime] = b.EndDateTime;
        row.sub[TFrameBid::SubUrl] = b.Url;
        added.append(row);
    }
    main->model()->appendRows(added.cbegin(), added.cend());
    *newRows = result.Inserted.size();
    main->ResortList();
    main->RefreshTotals();
}

// ---------------------------------------------------------------------------
// Start-up batch
// ---------------------------------------------------------------------------

void BidDownloadController::waitForJobEnd()
{
    if (!m_worker)
        return;
    QEventLoop loop;
    connect(this, &BidDownloadController::jobEnded, &loop, &QEventLoop::quit);
    if (m_worker)
        loop.exec();
}

void BidDownloadController::registerDemoAccounts()
{
    // Only the demo run (scripts/demo.sh) names accounts this way.
    if (qEnvironmentVariableIntValue("TESSALY_DEMO") != 1)
        return;
    const QStringList ids = qEnvironmentVariable("TESSALY_DEMO_ACCOUNTS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int k = 0; k < ids.size(); ++k) {
        const QString id = ids.at(k).trimmed();
        bool ok = false;
        const QString password = PasswordStore::Read(id, &ok);
        if (ok)
            PasswordStore::Write(id, password);   // into the keyring where one answers
        if (!m_navi->RegisteredLogins.contains(id)) {
            const bool main = k == 0 && m_navi->MainLoginId.isEmpty();
            LoginIdTable::Register(id, main);
            m_navi->ComboBoxLoginId->addItem(id);
            if (main) {
                m_navi->MainLoginId = id;
                m_navi->MainLoginPassword = password;
            }
        }
        if (ok) {
            m_navi->RegisteredLogins.insert(id, password);
            if (m_navi->MainLoginId == id)
                m_navi->MainLoginPassword = password;
        }
    }
}

void BidDownloadController::RunStartupBatch()
{
    registerDemoAccounts();
    IniFile ini;
    const QString section = settingSection();
    if (ini.ReadBool(section, QStringLiteral("LoginRegistBidDownloadNow"), false)
        && ini.ReadInteger(section, QStringLiteral("LoginRegistBidDownloadNowLimit"), 1) != 0) {
        m_navi->BatchLoginRunning = true;
        if (Settings::StartupDownloadCounterAllows(ini)) {
            m_navi->AddMessage(QStringLiteral("登録ログインID新規落札データダウンロード開始…"));
            m_navi->PageControlMain->setEnabled(false);
            // RegisteredLogins is ordered by login ID.
            const QMap<QString, QString> logins = m_navi->RegisteredLogins;
            for (auto it = logins.constBegin(); it != logins.constEnd(); ++it) {
                const QString &id = it.key();
                if (m_navi->Login(id, it.value())) {
                    m_navi->RefreshLoginState();
                    m_navi->AddMessage(id + QStringLiteral("でログインしました"));
                    for (int k = 0; k < 100; ++k)
                        turnEventLoop(10);
                    DownloadNew(false);
                    waitForJobEnd();
                    QApplication::processEvents();
                } else {
                    m_navi->AddMessage(id + QStringLiteral("ログインに失敗しました"));
                }
                m_navi->FrameBidMain->ClearList();
            }
            m_navi->PageControlMain->setEnabled(true);
            m_navi->AddMessage(QStringLiteral("登録ログインID新規落札データダウンロード終了"));
            m_navi->CurrentLoginId.clear();
        }
        m_navi->BatchLoginRunning = false;
    }

    if (ini.ReadBool(section, QStringLiteral("LoginAutoLogin"), false) && !m_navi->MainLoginId.isEmpty())
        m_navi->Login(m_navi->MainLoginId, m_navi->MainLoginPassword);
}
