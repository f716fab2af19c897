#pragma once
// The main window, as a shell: it builds its commands, bars and widgets,
// creates the parts that own the behaviour (login, jobs, downloads, the
// start-up batch, the tray, the side bar), routes each command to its part,
// and gives the parts the narrow ShellPort (message list, status bar, job
// progress, questions). Its own work is the lifecycle (show, deferred start,
// close), the switch between list tabs and the navi tab, and applying the
// settings to the lists.
#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

#include "storage/BidListRead.h"
#include "storage/LoginIdTable.h"
#include "storage/MainWindowSettings.h"
#include "ui/main/ShellPort.h"

class QAbstractItemView;
class QPlainTextEdit;
class QTimer;
class BackupController;
class BidDownloadController;
class DesktopNotifier;
class DetailDownloadController;
class ListCommandsController;
class PostBatches;
class PostController;
class RefreshScheduler;
struct NaviMessageWindowData;
class ListTabController;
class ListWindowsController;
class RowIconController;
class SellerController;
class WorkflowController;
class JobHome;
class LoginController;
class MainActions;
class MainToolBars;
class MainWidgets;
class NaviDownloadController;
class NaviPanelController;
class Session;
class SideBarController;
class StartupBatch;
class TEndTimeRefresher;
class TFrameBid;
class TFormSetting;
class TFormMdbImport;
class TrayController;
class UpdateOffer;
class WheelRule;

class TFormNavi : public QMainWindow, public ShellPort
{
    Q_OBJECT
public:
    explicit TFormNavi(QWidget *parent = nullptr);
    ~TFormNavi() override;

    // Page tags of PageControlMain.
    static constexpr int MainTabTag = 0;
    static constexpr int NaviTabTag = -1;

    // ---- the parts -----------------------------------------------------------------
    MainActions &Actions() const { return *m_actions; }
    MainToolBars &Bars() const { return *m_bars; }
    MainWidgets &Widgets() const { return *m_widgets; }
    Session &SessionState() const { return *m_session; }
    LoginController &Logins() const { return *m_login; }
    JobHome &Jobs() const { return *m_jobs; }
    BidDownloadController &Downloads() const { return *m_downloads; }
    NaviDownloadController &NaviDownloads() const { return *m_naviDownloads; }
    NaviPanelController &NaviPanel() const { return *m_naviPanel; }
    DetailDownloadController &Details() const { return *m_details; }
    WorkflowController &Workflow() const { return *m_workflow; }
    SellerController &Seller() const { return *m_seller; }
    ListTabController &Tabs() const { return *m_tabs; }
    StartupBatch &Batch() const { return *m_batch; }
    TrayController &Tray() const { return *m_tray; }
    SideBarController &SideBar() const { return *m_sideBar; }
    WheelRule &Wheel() const { return *m_wheel; }
    TEndTimeRefresher &EndTimes() const { return *m_endTimes; }
    UpdateOffer &Updates() const { return *m_updates; }
    ListCommandsController &ListCommands() const { return *m_listCommands; }
    ListWindowsController &ListWindows() const { return *m_listWindows; }
    RowIconController &RowIcons() const { return *m_rowIcons; }
    // The one posting path, and the batches from the template side bar.
    PostController &Posts() const { return *m_posts; }
    PostBatches &Batches() const { return *m_postBatches; }
    BackupController &Backups() const { return *m_backups; }
    // The background refresh and the desktop notices it gives.
    RefreshScheduler &Refresh() const { return *m_refresh; }
    DesktopNotifier &Notifier() const { return *m_notifier; }
    // Shows the window in front, from the tray or minimised.
    void BringToFront();
    // Opens the reply window for a message (reply) or its auction (a new
    // post); `from`, a message window, gives it its place.
    void OpenReplyWindow(const NaviMessageWindowData &data, bool reply, QWidget *from = nullptr);
    // "評価投稿(&I)...": the evaluation window of the first selected row.
    void OpenEvaluationWindow();
    // The settings dialog while it is open.
    TFormSetting *SettingDialog() const;
    const MainWindowSettings &Settings() const { return m_settings; }
    bool DatabaseOpen() const { return m_databaseOpen; }
    // The deferred start has run (its site work may still be under way).
    bool IdleDone() const { return m_idleDone; }
    // The start's site work (batch, automatic login, who is logged in) is done.
    bool StartupDone() const { return m_startupDone; }

    // ---- ShellPort ---------------------------------------------------------------------
    void AddMessage(const QString &text) override;
    void SetStatusText(int panel, const QString &text) override;
    QString StatusText(int panel) const override;
    void SetJobProgress(int value, int maximum) override;
    int JobProgressValue() const override;
    int JobProgressMaximum() const override;
    bool Ask(const QString &question) override;
    void ShowError(const QString &caption, const QString &text) override;
    QWidget *DialogParent() override { return this; }

    // ---- operations other windows call -------------------------------------------------------
    TFrameBid *ActiveFrame() const;
    QList<TFrameBid *> Frames() const;   // every list tab's frame, main list first
    int ActivePageTag() const;
    QAbstractItemView *ActiveMessageList() const;
    QPlainTextEdit *ActiveMessageMemo() const;
    void ApplyListColors();
    void ApplyFontSettings();
    void SetNaviFontSize(int size);
    int NaviFontSize() const;
    void ShowSellerInfo(const QString &displayId, const QString &name);
    void ClearSellerInfo();
    void UpdateNaviActions(const QString &folderId, int stateIndex);
    // Enables every command by the one rule (job, login, active page).
    void ApplyActionRules();
    // The navi (0) or evaluation (1) template editor, modal.
    void OpenTemplateEditor(int kind);
    // After the settings dialog's OK: the options, label lists, colours and
    // fonts are read again and applied to the lists; the current list is
    // refreshed (every list when the price format changed).
    void ApplySettings();
    // The import of an old Tessaly.mdb: its window on `file`, the lists and
    // logins read again once rows were added. Null while a job runs.
    TFormMdbImport *OpenMdbImport(const QString &file);
    // The registered logins of the login bar, its menu and the session, with
    // their passwords.
    void SetRegisteredLogins(const QVector<LoginIdTable::RegisteredLogin> &logins,
                             const QMap<QString, QString> &passwords);

    // ---- handlers ----------------------------------------------------------------------
    void FormShow();
    void AppIdle();
    void PageControlMainChange();
    void StatusBarClick();
    void ListBoxMessageDblClick();
    void ActionShowDisplayInfoExecute();
    void ActionShowMemoWriteExecute();
    void ActionShowBidNaviPanelExecute();
    void ToolButtonLoginClick();
    void ComboBoxLoginIdChange(const QString &text);
    void executePopupMenuLogin(const QString &loginId);
    void ActionShowSettingExecute();

signals:
    // The window has closed and written its state: the application ends.
    void closed();
    // The start's site work is done.
    void startupFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void CreateParts();
    void RouteCommands();
    void ConnectFrame(TFrameBid *frame);
    void ApplySettingsToFrame(TFrameBid *frame);
    void ApplyFontsToFrame(TFrameBid *frame);
    // A user tab's new frame: login, settings, look and signals.
    void SetUpTabFrame(TFrameBid *frame);
    // The deal parts: detail download, workflow commands, seller panel,
    // list tabs (FormNaviDeals.cpp).
    void CreateDealParts();
    void RouteDealCommands();
    // The list parts: find, copy, export, the windows on the selection and
    // the row icons (FormNaviLists.cpp).
    void CreateListParts();
    void RouteListCommands();
    void ShowListParts();
    // The posting parts: navi posts, the reply window, evaluations
    // (FormNaviPosting.cpp).
    void CreatePostingParts();
    void RoutePostingCommands();
    void ReadLoginIds();
    void AccountChanged(const QString &loginId);
    void CheckDatabaseFile();
    static constexpr int kWholeFileCheckDelayMs = 20000;
    std::shared_ptr<std::atomic_bool> m_checkStop = std::make_shared<std::atomic_bool>(false);
    void FormCloseQuery();
    void FormClose();
    void WriteMainKeys();

    MainWindowSettings m_settings;
    MainActions *m_actions = nullptr;
    MainToolBars *m_bars = nullptr;
    MainWidgets *m_widgets = nullptr;
    Session *m_session = nullptr;
    LoginController *m_login = nullptr;
    JobHome *m_jobs = nullptr;
    BidDownloadController *m_downloads = nullptr;
    NaviDownloadController *m_naviDownloads = nullptr;
    NaviPanelController *m_naviPanel = nullptr;
    DetailDownloadController *m_details = nullptr;
    WorkflowController *m_workflow = nullptr;
    SellerController *m_seller = nullptr;
    ListTabController *m_tabs = nullptr;
    StartupBatch *m_batch = nullptr;
    TrayController *m_tray = nullptr;
    SideBarController *m_sideBar = nullptr;
    WheelRule *m_wheel = nullptr;
    TEndTimeRefresher *m_endTimes = nullptr;
    UpdateOffer *m_updates = nullptr;
    ListCommandsController *m_listCommands = nullptr;
    ListWindowsController *m_listWindows = nullptr;
    RowIconController *m_rowIcons = nullptr;
    PostController *m_posts = nullptr;
    PostBatches *m_postBatches = nullptr;
    BackupController *m_backups = nullptr;
    DesktopNotifier *m_notifier = nullptr;
    RefreshScheduler *m_refresh = nullptr;
    QPointer<TFormSetting> m_settingDialog;
    QTimer *m_tabLoadedTimer = nullptr;   // TimerSetReadBidDataFlg
    int m_tabLoadedTag = 0;

    QMap<int, QWidget *> m_tabPages;      // tab ID -> page (main tab under 0)
    QMap<int, bool> m_tabListLoaded;
    bool m_databaseOpen = false;
    // The start's read of the list it will most likely show (until the
    // main list's frame adopts it).
    BidListReadInput m_startupList;
    QFuture<BidListRead> m_startupRead;
    bool m_shown = false;
    bool m_idleDone = false;
    bool m_startupDone = false;
    bool m_closing = false;
    bool m_closedWritten = false;
};
