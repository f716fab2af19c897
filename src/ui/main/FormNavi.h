#pragma once
// The main window: tool bars, the tabbed won-auction lists, the navi tab, the
// message list and the status bar. It holds the current login, the job kind of
// the transfer jobs and everything the other windows call back into.
#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>

#include "storage/MainWindowSettings.h"

class QAbstractItemView;
class QAction;
class QActionGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QStatusBar;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;
class IniFile;

class TFrameBid;
class TEndTimeRefresher;
class LoginBrowser;
class BidDownloadController;

class TFormNavi : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFormNavi(QWidget *parent = nullptr);
    ~TFormNavi() override;

    // Page tags of PageControlMain.
    static constexpr int MainTabTag = 0;
    static constexpr int NaviTabTag = -1;

    // ---- window state -----------------------------------------------------------
    QString CurrentLoginId;
    QMap<QString, QString> RegisteredLogins;   // login ID -> password
    bool LoginInProgress = false;
    bool BatchLoginRunning = false;
    QMap<int, QWidget *> TabPages;             // tab ID -> page (main tab under 0)
    QMap<int, bool> TabListLoaded;
    QSet<QString> NaviFolderDone;
    int UnopenedCount = 0;
    bool NaviListFilling = false;
    int NaviListTotal = 0;
    QPointer<QWidget> HoveredControl;
    int StateBeforeMinimise = 0;               // 0 normal, 1 minimised, 2 maximised
    bool BalloonSupported = false;
    int LeftTreeKind = -1;
    QString MainLoginId;                       // the T_LoginId row marked Main
    QString MainLoginPassword;
    // The missing-keyring notice is given once per run.
    bool KeyringNoticeShown = false;
    MainWindowSettings SettingsCopy;   // the settings read at show
    bool DatabaseOpen = false;
    // The deferred start has run.
    bool IdleDone() const { return m_idleDone; }

    // ---- job protocol -------------------------------------------------------------
    // 0 idle, 1 won-list download, 2 navi download, 4 detail download,
    // 8 navi batch, 9 evaluation batch.
    int JobKind = 0;
    // Per-job counts of the navi download: auction ID -> (seller ID, count).
    QMap<QString, QPair<QString, int>> NaviNewCounts;
    QMap<QString, QPair<QString, int>> NaviNewReceivedCounts;
    bool BeginJob(int kind);
    void EndJob();
    void SetDownloadActionsEnabled(bool enabled);

    // ---- login --------------------------------------------------------------------
    bool Login(const QString &id, const QString &password);
    void RefreshLoginState();
    bool CheckLoginForJob();
    // The hidden login browser, created on first use.
    LoginBrowser *LoginBrowserInstance();
    bool HasLoginBrowser() const { return m_loginBrowser != nullptr; }

    // ---- shared operations ----------------------------------------------------------
    void AddMessage(const QString &text);
    void SetStatusText(int panel, const QString &text);
    QString StatusText(int panel) const;
    void SetOperationStatus(const QString &text) { SetStatusText(0, text); }
    TFrameBid *ActiveFrame() const;
    QAbstractItemView *ActiveMessageList() const;
    QPlainTextEdit *ActiveMessageMemo() const;
    int ActivePageTag() const;
    QList<TFrameBid *> Frames() const;   // every list tab's frame, ascending tab ID
    // A new list frame: the shared menus, the window's signals and the settings
    // copies. Called for the main frame and for every user tab's frame.
    void ConnectFrame(TFrameBid *frame);
    void ApplySettingsToFrame(TFrameBid *frame);
    void ApplyListColors();
    void ApplyFontSettings();
    void SetNaviFontSize(int size);
    int NaviFontSize() const;
    void UpdateNaviActions(const QString &folderId, int stateIndex);
    void ShowSellerInfo(const QString &displayId, const QString &name);
    void ClearSellerInfo();
    // The page row is disabled while the start-up batch switches accounts.
    void SetPageControlEnabled(bool enabled);
    BidDownloadController *DownloadController() const { return m_downloadController; }

    // ---- published handlers -----------------------------------------------------------
    void FormShow();
    void AppIdle();
    void FormCloseQuery();
    void FormClose();
    void PageControlMainChange();
    void StatusBarClick();
    void TimerSetReadBidDataFlgTimer();
    void TimerEndDateTimeTimer();
    void TasktrayIcon();
    void PopupMenuTrayRestoreClick();
    void PopupMenuTrayAppExitClick();
    void MainMenuViewShowBidTabClick();
    void MainMenuViewShowNaviTabClick();
    void ListBoxMessageDblClick();
    void PopupMenuListBoxMessageDeleteClick();
    void ActionShowDisplayInfoExecute();
    void ActionShowMemoWriteExecute();
    void ActionShowBidNaviPanelExecute();
    void ToolButtonPanelDisplayCloseClick();
    void SpeedButtonLeftTemplateTreeClick(int kind);
    void PanelLeftButtonClick();
    void ToolButtonLeftTreeCloseClick();
    void ToolButtonLoginClick();
    void ToolButtonLoginWebClick();
    void ComboBoxLoginIdChange(const QString &text);
    void executePopupMenuLogin(const QString &loginId);
    void TrayLoginClick(const QString &loginId);
    // The mouse wheel rule of the window (delta as Qt reports it: positive away
    // from the user). Always handled.
    void FormMouseWheel(int delta, bool ctrl);
    // A minimise command arrived while the window was in `previousState`.
    void SystemCommandMinimise(int previousState);

    // ---- controls ------------------------------------------------------------------
    QToolBar *ToolBarMain = nullptr;
    QToolBar *ToolBarNavi = nullptr;
    QToolBar *PanelLogin = nullptr;
    QToolBar *ToolBarFlg = nullptr;
    QList<QToolBar *> CoolBarBands;            // in band ID order
    QComboBox *ComboBoxLoginId = nullptr;
    QLineEdit *EditLoginPassword = nullptr;
    QToolButton *ToolButtonLogin = nullptr;
    QToolButton *ToolButtonLoginWeb = nullptr;
    QToolButton *ToolButtonNaviFontSize = nullptr;
    QFrame *PanelDisplayInfo = nullptr;
    QToolButton *ToolButtonPanelDisplayClose = nullptr;
    QWidget *PanelLeftButton = nullptr;
    QToolButton *SpeedButtonLeftNaviTemplate = nullptr;
    QToolButton *SpeedButtonLeftEvaluationTemplate = nullptr;
    QToolButton *SpeedButtonLeftPrint = nullptr;
    QWidget *PanelLeftTemplateTree = nullptr;
    QLabel *PanelLeftTreeTop = nullptr;
    QTreeWidget *TreeViewLeftTemplateTree = nullptr;
    QSplitter *SplitterLeftTemplateTree = nullptr;
    QWidget *PanelMain = nullptr;
    QTabWidget *PageControlMain = nullptr;
    QWidget *TabSheetBid = nullptr;
    QWidget *TabSheetNavi = nullptr;
    TFrameBid *FrameBidMain = nullptr;
    QTreeWidget *TreeViewNavi = nullptr;
    QTreeWidget *ListViewNavi = nullptr;
    QPlainTextEdit *MemoNavi = nullptr;
    QSplitter *SplitterNaviLeft = nullptr;
    QSplitter *SplitterNaviRight = nullptr;
    QSplitter *SplitterMessage = nullptr;
    QWidget *PanelAdvertisement = nullptr;
    QWidget *PanelMessage = nullptr;
    QListWidget *ListBoxMessage = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *StatusPanels[6] = {};
    QProgressBar *ProgressBar = nullptr;
    QProgressBar *ProgressBar2 = nullptr;
    QSystemTrayIcon *TrayIcon = nullptr;

    TEndTimeRefresher *EndTimeRefresher = nullptr;
    QTimer *TimerEndDateTime = nullptr;   // the refresher's timer
    QTimer *TimerTaskTrayLoginShow = nullptr;
    QTimer *TimerListViewNavi = nullptr;
    QTimer *TimerSetReadBidDataFlg = nullptr;
    int TimerSetReadBidDataFlgTag = 0;

    // ---- actions -------------------------------------------------------------------
    QAction *ActionAllSelect = nullptr;
    QAction *ActionSameSelect = nullptr;
    QAction *ActionBidDownloadNow = nullptr;
    QAction *ActionBidDownload = nullptr;
    QAction *ActionBidDetailedDownload = nullptr;
    QAction *ActionBidPromptDecisionDownload = nullptr;
    QAction *ActionNaviDownloadSelect = nullptr;
    QAction *ActionNaviDownloadShow = nullptr;
    QAction *ActionShowDisplayInfo = nullptr;
    QAction *ActionShowMemoWrite = nullptr;
    QAction *ActionShowBidNaviPanel = nullptr;
    QAction *ActionShowSelectAuctionIdNaviList = nullptr;
    QAction *ActionShowSelectDisplayIdAuctionList = nullptr;
    QAction *ActionShowSetting = nullptr;
    QAction *ActionShowIconRegist = nullptr;
    QAction *ActionShowNaviTemplate = nullptr;
    QAction *ActionShowEvaluationTemplate = nullptr;
    QAction *ActionNaviMake = nullptr;
    QAction *ActionEvaluationMake = nullptr;
    QAction *ActionFindListView = nullptr;
    QAction *ActionFindListViewNext = nullptr;
    QAction *ActionFindListViewPrevious = nullptr;
    QAction *ActionMailerStart = nullptr;
    QAction *ActionShowBrowser = nullptr;
    QAction *ActionContactBlank = nullptr;
    QAction *ActionContactNavi = nullptr;
    QAction *ActionContactMail = nullptr;
    QAction *ActionCsvExportBidList = nullptr;
    QAction *ActionCsvExportNaviList = nullptr;
    QAction *ActionEvaluationFlgBlank = nullptr;
    QAction *ActionEvaluationFlgNecessary = nullptr;
    QAction *ActionEvaluationFlgUnnecessary = nullptr;
    QAction *ActionDeleteNavi = nullptr;
    QAction *ActionShowDeleteBidList = nullptr;
    QAction *ActionTabRead = nullptr;
    QAction *ActionTabAdd = nullptr;
    QAction *ActionTabDelete = nullptr;
    QAction *ActionTabReName = nullptr;
    QAction *ActionFindNavi = nullptr;
    QAction *ActionNaviReply = nullptr;
    QAction *ActionNaviOpenMessage = nullptr;
    QAction *ActionNaviUnsealing = nullptr;
    QAction *ActionNaviUnunsealing = nullptr;
    QAction *ActionGetDisplayInfo = nullptr;
    QAction *ActionFlgFirstCheck = nullptr;
    QAction *ActionFlgFirstCheckRemove = nullptr;
    QAction *ActionFlgPaymentCheck = nullptr;
    QAction *ActionFlgPaymentCheckRemove = nullptr;
    QAction *ActionFlgReceiptCheck = nullptr;
    QAction *ActionFlgReceiptCheckRemove = nullptr;
    QAction *ActionFlgEvaluationCheck = nullptr;
    QAction *ActionFlgEvaluationCheckRemove = nullptr;
    QAction *ActionFlgEndCheck = nullptr;
    QAction *ActionFlgEndCheckRemove = nullptr;
    QAction *ActionFlgAllCheck = nullptr;
    QAction *ActionFlgAllCheckRemove = nullptr;
    QList<QAction *> FlagActions;              // the twelve, in menu order
    QAction *ActionCopyAuctionId = nullptr;
    QAction *ActionCopyTitle = nullptr;
    QAction *ActionCopyDisplayId = nullptr;
    QAction *ActionCopyDisplayName = nullptr;
    QAction *ActionCopyPrice = nullptr;
    QAction *ActionCopyMemo = nullptr;
    QAction *ActionCopyBidList = nullptr;
    QAction *ActionTreeNaviDeleteFolder = nullptr;
    QAction *ActionTreeNaviReNameFolder = nullptr;

    // ---- menus -------------------------------------------------------------------
    QMenu *MainMenuFile = nullptr;
    QMenu *MainMenuEdit = nullptr;
    QMenu *MainMenuView = nullptr;
    QMenu *MainMenuTool = nullptr;
    QMenu *MainMenuData = nullptr;
    QMenu *MainMenuNavi = nullptr;
    QMenu *MainMenuFlg = nullptr;
    QMenu *MainMenuContact = nullptr;
    QMenu *MainMenuEvaluationFlg = nullptr;
    QMenu *MainMenuHelp = nullptr;
    QMenu *MainMenuExport = nullptr;
    QMenu *MainMenuTabMoveData = nullptr;
    QMenu *MainMenuEditCopyIndividual = nullptr;
    QMenu *MainMenuToolMailerSend = nullptr;
    QMenu *MainMenuNaviFontSize = nullptr;
    QAction *MainMenuExit = nullptr;
    QAction *MainMenuEndDateYear = nullptr;
    QAction *MainMenuEndDateClear = nullptr;
    QAction *MainMenuViewShowBidTab = nullptr;
    QAction *MainMenuViewShowNaviTab = nullptr;
    QAction *MainMenuDataDownloadQuit = nullptr;
    QAction *MainMenuNaviFontSizeBiggest = nullptr;
    QAction *MainMenuNaviFontSizeBig = nullptr;
    QAction *MainMenuNaviFontSizeMiddle = nullptr;
    QAction *MainMenuNaviFontSizeSmall = nullptr;
    QAction *MainMenuNaviFontSizeMinimum = nullptr;
    QAction *MainMenuFlgUpdateConfirm = nullptr;
    QAction *MainMenuContactConfirm = nullptr;
    QAction *MainMenuEvaluationFlgConfirm = nullptr;
    QAction *MainMenuVersion = nullptr;

    QMenu *PopupMenuBidList = nullptr;
    QMenu *PopupMenuBidListTabMoveData = nullptr;
    QMenu *PopupMenuBidListMailerSend = nullptr;
    QMenu *PopupMenuBidList_Icon = nullptr;
    QMenu *PopupMenuBidListIcon = nullptr;
    QMenu *PopupMenuNaviList = nullptr;
    QMenu *PopupMenuMemoNavi = nullptr;
    QMenu *PopupMenuTreeNavi = nullptr;
    QMenu *PopupMenuPageControlMain = nullptr;
    QMenu *PopupMenuLogin = nullptr;
    QMenu *PopupMenuTray = nullptr;
    QMenu *PopupMenuListBoxMessage = nullptr;
    QAction *PopupMenuTrayRestore = nullptr;
    QAction *PopupMenuTrayAppExit = nullptr;
    QAction *PopupMenuListBoxMessageDelete = nullptr;

    // Whether an action's feature exists in this build; actions without one stay
    // disabled whatever the context asks.
    bool IsActionAvailable(QAction *action) const { return !m_unavailable.contains(action); }

signals:
    // The window has closed and written its state: the application ends.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreatePopupMenus();
    void CreateToolBars();
    void CreateCentralArea();
    void CreateStatusBar();
    void CreateTimers();
    QAction *NewAction(const char *name, const QString &caption, const QKeySequence &shortcut,
                       bool available, bool checkable = false);
    void EnableAction(QAction *action, bool enabled);
    void SetMenuEnabled(QMenu *menu, bool enabled);
    void ApplyCoolBarLayout();
    void SaveCoolBarLayout(IniFile &ini) const;
    void WriteMainKeys();
    void ReadLoginIds();
    void RebuildTrayMenu();
    void ScrollHovered(int lines);
    QWidget *PageOfTag(int tag) const;

    QSet<QAction *> m_unavailable;
    QActionGroup *m_fontSizeGroup = nullptr;
    int m_trayFixedItems = 3;
    bool m_shown = false;
    bool m_idleDone = false;
    bool m_closing = false;
    bool m_closedWritten = false;
    bool m_sideBarWasVisible = false;
    QLabel *m_labelSellerId = nullptr;
    QLabel *m_labelSellerName = nullptr;
    LoginBrowser *m_loginBrowser = nullptr;
    BidDownloadController *m_downloadController = nullptr;
};
