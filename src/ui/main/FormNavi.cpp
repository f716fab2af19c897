/*
 * Implements the main window. It builds the controllers that do the site work (login, jobs,
 * downloads, start-up batch, background refresh, notices, navi panel, end times) and wires menu
 * actions and frame signals to them. It also serves as the ShellPort they report back through, for
 * messages, status panels, progress and questions. Start-up runs in stages: construction begins
 * reading the likely first list, the first show reads the settings and opens the database, and
 * AppIdle then runs the batch, the login check and the refresh. Changes in session, job or
 * end-time state recompute the enabled actions through ApplyActionRules. Closing drops running
 * work before the window state is written.
 */
#include "ui/main/FormNavi.h"

#include "core/BidColumns.h"
#include "core/Constants.h"
#include "core/StoredColor.h"
#include "site/CookieStore.h"
#include "site/PasswordStore.h"
#include "storage/Database.h"
#include "storage/IniFile.h"
#include "storage/LoginIdTable.h"
#include "storage/NaviMessageListModel.h"
#include "storage/Settings.h"
#include "ui/ListUtils.h"
#include "ui/WindowPlacement.h"
#include "ui/main/ActionRules.h"
#include "ui/main/BackupController.h"
#include "ui/main/BidDownloadController.h"
#include "ui/main/DesktopNotifier.h"
#include "ui/main/EndTimeRefresher.h"
#include "ui/main/FrameBid.h"
#include "ui/main/JobHome.h"
#include "ui/main/ListCommandsController.h"
#include "ui/main/ListWindowsController.h"
#include "ui/main/ListTabController.h"
#include "ui/main/LoginController.h"
#include "ui/main/MainActions.h"
#include "ui/main/MainToolBars.h"
#include "ui/main/MainWidgets.h"
#include "ui/main/NaviDownloadController.h"
#include "ui/main/NaviFolderCommands.h"
#include "ui/main/NaviFolderTreeView.h"
#include "ui/main/NaviListLook.h"
#include "ui/main/NaviPanelController.h"
#include "ui/main/RefreshScheduler.h"
#include "ui/main/SellerController.h"
#include "ui/main/Session.h"
#include "ui/main/SideBarController.h"
#include "ui/main/StartupBatch.h"
#include "ui/main/TrayController.h"
#include "ui/main/UpdateOffer.h"
#include "ui/main/WheelRule.h"
#include "ui/main/WorkflowController.h"
#include "ui/windows/FormEvaluationTemplate.h"
#include "ui/windows/FormMdbImport.h"
#include "ui/windows/FormNaviTemplate.h"
#include "ui/windows/FormSetting.h"
#include "ui/windows/FormVersion.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QFileDialog>
#include <QComboBox>
#include <QFrame>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <exception>

namespace {

// Section of the settings file that holds the main window's keys.
const QString kMain = QString::fromLatin1(Tessaly::SectionMain);

// A size of 0 or below keeps the face's default point size instead of setting one.
QFont FontFromRecord(const FontRecord &r, int size)
{
    QFont f(r.face);
    if (size > 0)
        f.setPointSize(size);
    f.setBold(r.bold);
    f.setItalic(r.italic);
    f.setUnderline(r.underline);
    f.setStrikeOut(r.strikeOut);
    return f;
}

// Maps a window state to the stored number. Minimised (1) wins over maximised (2), and both win
// over normal (0).
int WindowStateValue(Qt::WindowStates s)
{
    if (s & Qt::WindowMinimized)
        return 1;
    if (s & Qt::WindowMaximized)
        return 2;
    return 0;
}

// The size of a first start: a comfortable part of the screen (the stored
// placement decides every later start).
Settings::PlacementDefaults FirstStartPlacement()
{
    // Without a primary screen the defaults are returned unchanged.
    Settings::PlacementDefaults d;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return d;
    const QRect area = screen->availableGeometry();
    // Width is 80% of the available area but at least 1024, and never wider than the area. A
    // 1920-pixel area gives 1536, a 1200-pixel one gives 1024, and a 900-pixel one gives 900.
    // Height works the same way with 700, and the window is then centred in the area.
    const int width = std::min(area.width(), std::max(1024, area.width() * 8 / 10));
    const int height = std::min(area.height(), std::max(700, area.height() * 8 / 10));
    d.bounds.width = width;
    d.bounds.height = height;
    d.bounds.left = area.left() + (area.width() - width) / 2;
    d.bounds.top = area.top() + (area.height() - height) / 2;
    return d;
}

} // namespace

// -----------------------------------------------------------------------------
// Construction
// -----------------------------------------------------------------------------

TFormNavi::TFormNavi(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormNavi"));
    // The list the start will most likely show is read while the window is
    // built (it shows once the site has named the account).
    if (!TakeStartupListRead(&m_startupList, &m_startupRead)) {
        // When no read was started earlier, it begins now on the database file and is taken at
        // once.
        BeginStartupListRead(Tessaly::DatabaseFilePath());
        TakeStartupListRead(&m_startupList, &m_startupRead);
    }
    setWindowTitle(QString::fromLatin1(Tessaly::ApplicationTitle));
    // The window's icon is the application's (set once at start).

    m_actions = new MainActions(this);
    // Actions come first, because the toolbars and widgets are built on them. The parts follow,
    // then the routes between them, and a first rule pass sets which actions are enabled.
    m_bars = new MainToolBars(this, *m_actions);
    m_widgets = new MainWidgets(this, *m_actions);
    CreateParts();
    RouteCommands();
    ApplyActionRules();
}

TFormNavi::~TFormNavi()
{
    // The parts stop first (a worker still running is dropped), then the
    // lists that read through the connection, then the connection itself.
    m_batch->Cancel();
    m_refresh->Cancel();
    m_login->Cancel();
    m_jobs->ShutDown();
    // The central widget holds the frames whose lists read through the main connection, so it is
    // deleted before the database closes. A run that never opened the database skips both steps.
    if (m_databaseOpen) {
        delete takeCentralWidget();
        Db::CloseMainDatabase();
        m_databaseOpen = false;
    }
}

void TFormNavi::CreateParts()
{
    // Order matters: each part takes references to parts made before it, and lambdas reach parts
    // that exist only later.
    m_session = new Session(this);
    m_login = new LoginController(*this, *m_session, this);
    m_jobs = new JobHome(*this, *m_session, *m_login, this);
    // The login controller needs the job state, but JobHome is built after it, so that link is set
    // here.
    m_login->SetJobRunning([this] { return m_jobs->Busy(); });
    // Controllers get the frames through a lambda, so each call sees the frames that exist at that
    // moment.
    m_downloads = new BidDownloadController(*this, *m_jobs, m_settings, [this] { return Frames(); }, this);
    m_batch = new StartupBatch(*this, *m_session, *m_login, *m_jobs, *m_downloads, this);
    // The batch clears the main list through this callback rather than through the frame itself.
    m_batch->ClearMainList = [this] { m_widgets->FrameBidMain->ClearList(); };
    m_tray = new TrayController(this, m_actions->PopupMenuTray, m_bars->ComboBoxLoginId, *m_login, *m_session,
                                m_settings);
    m_sideBar = new SideBarController(*m_widgets, this);

    // Copies of the data and the settings file (ファイル menu, close).
    m_backups = new BackupController(*this, m_actions->MainMenuFile, m_actions->MainMenuExit, this);
    // A background refresh turn counts: it downloads between its jobs too.
    m_backups->JobRunning = [this] { return m_jobs->Busy() || m_session->BackgroundTurnRunning(); };
    m_backups->DatabaseOpen = [this] { return m_databaseOpen; };
    m_backups->CloseWindow = [this] { close(); };
    // After a settings import the window reapplies the settings, reloads the side bar and the
    // login list, and rebuilds the current account's lists if an account is logged in.
    m_backups->SettingsImported = [this] {
        ApplySettings();
        m_sideBar->Reload();
        SetRegisteredLogins(LoginIdTable::ReadAll(), m_session->RegisteredLogins);
        if (!m_session->CurrentLoginId().isEmpty())
            AccountChanged(m_session->CurrentLoginId());
    };

    // The wheel rule watches the message list, navi tree, navi list and memo. It reads and sets
    // the navi font size through these callbacks, and SizeChosen is true while any font-size menu
    // item is checked.
    m_wheel = new WheelRule(this);
    for (QWidget *w : std::initializer_list<QWidget *>{m_widgets->ListBoxMessage, m_widgets->TreeViewNavi,
                                                       m_widgets->ListViewNavi, m_widgets->MemoNavi})
        m_wheel->Watch(w);
    m_wheel->ActiveMemo = [this] { return static_cast<QWidget *>(ActiveMessageMemo()); };
    m_wheel->FontSize = [this] { return NaviFontSize(); };
    m_wheel->SizeChosen = [this] {
        for (QAction *a : m_actions->FontSizeItems())
            if (a->isChecked())
                return true;
        return false;
    };
    m_wheel->SetFontSize = [this](int size) { SetNaviFontSize(size); };

    // The end-time refresher looks at every frame and does nothing while a job runs.
    m_endTimes = new TEndTimeRefresher(this);
    m_endTimes->timer()->setObjectName(QStringLiteral("TimerEndDateTime"));
    m_endTimes->setFramesProvider([this] { return Frames(); });
    m_endTimes->setJobRunning([this] { return m_jobs->Busy(); });

    // Single-shot timer that marks a tab's list as loaded 50 ms after its fill began; see
    // PageControlMainChange.
    m_tabLoadedTimer = new QTimer(this);
    m_tabLoadedTimer->setObjectName(QStringLiteral("TimerSetReadBidDataFlg"));
    m_tabLoadedTimer->setSingleShot(true);
    // The timeout marks whichever tag was last stored in m_tabLoadedTag.
    connect(m_tabLoadedTimer, &QTimer::timeout, this, [this] { m_tabListLoaded[m_tabLoadedTag] = true; });

    m_naviDownloads = new NaviDownloadController(*this, *m_jobs, m_settings, [this] { return Frames(); },
                                                 [this] { return ActiveFrame(); }, this);
    // Where no notification service answers, the notice becomes a tray message.
    m_notifier = new DesktopNotifier(this);
    m_notifier->Fallback = [this](const QString &title, const QString &text) { m_tray->ShowNotice(title, text); };
    m_refresh = new RefreshScheduler(*this, *m_session, *m_login, *m_jobs, *m_downloads, *m_naviDownloads,
                                     *m_notifier, m_settings, this);
    m_naviPanel = new NaviPanelController(*this, *m_session, *m_widgets, *m_actions, m_settings, this);
    // The navi panel reaches the window's page, frames, seller panel and rules through callbacks.
    m_naviPanel->ActivePageTag = [this] { return ActivePageTag(); };
    m_naviPanel->ActiveFrame = [this] { return ActiveFrame(); };
    m_naviPanel->Frames = [this] { return Frames(); };
    m_naviPanel->ShowSellerInfo = [this](const QString &id, const QString &name) { ShowSellerInfo(id, name); };
    m_naviPanel->ClearSellerInfo = [this] { ClearSellerInfo(); };
    m_naviPanel->ActionsChanged = [this] { ApplyActionRules(); };
    m_naviPanel->NaviFontSize = [this] { return NaviFontSize(); };
    for (QAction *built : {m_actions->ActionNaviDownloadSelect, m_actions->ActionNaviDownloadShow,
                           m_actions->ActionNaviOpenMessage, m_actions->ActionNaviUnsealing,
                           m_actions->ActionNaviUnunsealing, m_actions->ActionDeleteNavi,
                           m_actions->ActionTreeNaviDeleteFolder, m_actions->ActionTreeNaviReNameFolder})
        m_actions->MarkAvailable(built);

    // Frames() walks m_tabPages, so the main frame is found through this entry.
    m_tabPages.insert(MainTabTag, m_widgets->TabSheetBid);
    ConnectFrame(m_widgets->FrameBidMain);
    CreateDealParts();
    CreateListParts();
    CreatePostingParts();
    m_updates = new UpdateOffer(*this, this);
}

void TFormNavi::RouteCommands()
{
    MainActions &a = *m_actions;
    MainWidgets &w = *m_widgets;

    // Import of an Access file. An empty name, from a cancelled dialog, does nothing.
    connect(a.ActionImportMdb, &QAction::triggered, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Tessaly.mdb から取り込む"), QString(),
                                                          QStringLiteral("Accessデータベース (*.mdb);;すべてのファイル (*)"));
        if (!file.isEmpty())
            OpenMdbImport(file);
    });

    // Every input of the action rules.
    connect(m_session, &Session::changed, this, &TFormNavi::ApplyActionRules);
    connect(m_jobs, &JobHome::changed, this, &TFormNavi::ApplyActionRules);
    connect(m_endTimes, &TEndTimeRefresher::busyChanged, this, &TFormNavi::ApplyActionRules);
    // An account change reported by the login controller replaces the lists; see AccountChanged.
    connect(m_login, &LoginController::accountChanged, this, &TFormNavi::AccountChanged);

    connect(a.ActionBidDownloadNow, &QAction::triggered, this, [this] { m_downloads->DownloadNew(); });
    connect(a.ActionBidDownload, &QAction::triggered, this, [this] { m_downloads->DownloadAll(); });
    connect(a.ActionNaviDownloadSelect, &QAction::triggered, m_naviDownloads, &NaviDownloadController::DownloadSelected);
    connect(a.ActionNaviDownloadShow, &QAction::triggered, m_naviDownloads, &NaviDownloadController::DownloadShown);
    // Messages stored by a navi download are passed on to the navi panel.
    connect(m_naviDownloads, &NaviDownloadController::naviChanged, m_naviPanel, &NaviPanelController::MessagesStored);
    connect(m_session, &Session::changed, m_naviPanel, &NaviPanelController::LoginChanged);
    NaviPanelController *navi = m_naviPanel;
    connect(a.ActionNaviUnsealing, &QAction::triggered, navi, [navi] { navi->ActionNaviUnsealingExecute(true); });
    connect(a.ActionNaviUnunsealing, &QAction::triggered, navi, [navi] { navi->ActionNaviUnsealingExecute(false); });
    connect(a.PopupMenuNaviListAllUnsealing, &QAction::triggered, navi, [navi] { navi->SetAllOpenedInPanel(true); });
    connect(a.PopupMenuNaviListAllUnunsealing, &QAction::triggered, navi, [navi] { navi->SetAllOpenedInPanel(false); });
    connect(a.ActionNaviOpenMessage, &QAction::triggered, navi, &NaviPanelController::ActionNaviOpenMessageExecute);
    connect(a.ActionDeleteNavi, &QAction::triggered, navi, &NaviPanelController::ActionDeleteNaviExecute);
    NaviFolderCommands &folders = navi->folderCommands();
    connect(a.PopupMenuTreeNaviNewFolder, &QAction::triggered, &folders, &NaviFolderCommands::NewFolder);
    connect(a.ActionTreeNaviReNameFolder, &QAction::triggered, &folders, &NaviFolderCommands::RenameFolder);
    connect(a.ActionTreeNaviDeleteFolder, &QAction::triggered, &folders, &NaviFolderCommands::DeleteFolder);
    connect(a.PopupMenuMemoNaviCopy, &QAction::triggered, this, [this] {
        if (QPlainTextEdit *memo = ActiveMessageMemo())
            CopyMemoSelection(memo, m_settings.NaviCopyNumberCommaHalf, m_settings.NaviCopyNumberCommaDelete);
    });
    connect(a.PopupMenuMemoNaviAllSelect, &QAction::triggered, this, [this] {
        if (QPlainTextEdit *memo = ActiveMessageMemo())
            memo->selectAll();
    });
    // The single stop item stops a running background refresh first, and stops the job only when
    // no refresh runs.
    connect(a.MainMenuDataDownloadQuit, &QAction::triggered, this, [this] {
        if (m_refresh->Running())
            m_refresh->Stop();
        else
            m_jobs->Stop();
    });
    // The tray can ask for an immediate refresh, and a click on a tray notice counts as a click on
    // a fallback notice.
    connect(m_tray, &TrayController::refreshNowRequested, m_refresh, &RefreshScheduler::RefreshNow);
    connect(m_tray, &TrayController::noticeClicked, m_notifier, &DesktopNotifier::FallbackClicked);
    connect(m_jobs, &JobHome::ended, m_tray, &TrayController::RecountUnopened);
    // A chosen notice brings the window forward. It then opens the navi list of its auction when
    // it names one, or the navi tab when it asks for that.
    connect(m_notifier, &DesktopNotifier::activated, this, [this](const NoticeTarget &target) {
        BringToFront();
        if (!target.aid.isEmpty())
            m_listWindows->ShowAuctionNaviListOf(target.aid, target.title, target.loginId);
        else if (target.naviTab)
            m_widgets->PageControlMain->setCurrentWidget(m_widgets->TabSheetNavi);
    });
    connect(a.ActionShowDisplayInfo, &QAction::triggered, this, &TFormNavi::ActionShowDisplayInfoExecute);
    connect(a.ActionShowMemoWrite, &QAction::triggered, this, &TFormNavi::ActionShowMemoWriteExecute);
    connect(a.ActionShowBidNaviPanel, &QAction::triggered, this, &TFormNavi::ActionShowBidNaviPanelExecute);
    // These two view items move one tab left or right, and do nothing at either end.
    connect(a.MainMenuViewShowBidTab, &QAction::triggered, this, [this] {
        const int i = m_widgets->PageControlMain->currentIndex();
        if (i > 0)
            m_widgets->PageControlMain->setCurrentIndex(i - 1);
    });
    connect(a.MainMenuViewShowNaviTab, &QAction::triggered, this, [this] {
        const int i = m_widgets->PageControlMain->currentIndex();
        if (i + 1 < m_widgets->PageControlMain->count())
            m_widgets->PageControlMain->setCurrentIndex(i + 1);
    });
    connect(&a, &MainActions::naviFontSizeChosen, this, &TFormNavi::SetNaviFontSize);
    connect(a.MainMenuVersion, &QAction::triggered, this, [this] {
        TFormVersion dialog(this);
        dialog.exec();
    });
    // 0 opens the navi template editor; any other number opens the evaluation template editor.
    connect(a.ActionShowNaviTemplate, &QAction::triggered, this, [this] { OpenTemplateEditor(0); });
    connect(a.ActionShowEvaluationTemplate, &QAction::triggered, this, [this] { OpenTemplateEditor(1); });
    a.MarkAvailable(a.ActionShowSetting);
    connect(a.ActionShowSetting, &QAction::triggered, this, &TFormNavi::ActionShowSettingExecute);
    connect(a.PopupMenuTrayRestore, &QAction::triggered, m_tray, &TrayController::Restore);
    connect(a.PopupMenuTrayAppExit, &QAction::triggered, m_tray, &TrayController::Exit);
    // The message list's delete item clears the whole list.
    connect(a.PopupMenuListBoxMessageDelete, &QAction::triggered, w.ListBoxMessage, &QListWidget::clear);

    connect(m_bars, &MainToolBars::loginRequested, this, &TFormNavi::ToolButtonLoginClick);
    // The web login button starts a login by hand, with the window as parent.
    connect(m_bars->ToolButtonLoginWeb, &QToolButton::clicked, this, [this] { m_login->LoginByHand(this); });
    connect(m_bars->ComboBoxLoginId, &QComboBox::editTextChanged, this, &TFormNavi::ComboBoxLoginIdChange);

    connect(&w, &MainWidgets::sellerPanelCloseClicked, this, [this] {
        m_actions->ActionShowDisplayInfo->setChecked(false);
        ActionShowDisplayInfoExecute();
    });
    connect(&w, &MainWidgets::templateTreeButtonClicked, m_sideBar, &SideBarController::SpeedButtonClick);
    connect(&w, &MainWidgets::templateTreeCloseClicked, m_sideBar, &SideBarController::CloseClick);
    connect(&w, &MainWidgets::leftButtonPanelClicked, m_sideBar, &SideBarController::PanelButtonClick);
    connect(&w, &MainWidgets::messageDoubleClicked, this, &TFormNavi::ListBoxMessageDblClick);
    connect(&w, &MainWidgets::statusBarClicked, this, &TFormNavi::StatusBarClick);
    // Tab switches before the first show or during close are ignored. FormShow sets the first tab
    // itself.
    connect(w.PageControlMain, &QTabWidget::currentChanged, this, [this] {
        if (m_shown && !m_closing)
            PageControlMainChange();
    });
    RouteDealCommands();
    RouteListCommands();
    RoutePostingCommands();
}

void TFormNavi::OpenTemplateEditor(int kind)
{
    TemplateEditorWindow *editor = nullptr;
    if (kind == 0)
        editor = new TFormNaviTemplate(this);
    else
        editor = new TFormEvaluationTemplate(this);
    // The editor deletes itself on close, blocks the whole application while open, and takes the
    // navi memo's font.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowModality(Qt::ApplicationModal);
    editor->SetMainNaviFont(m_widgets->MemoNavi->font());
    // What the editor changed shows in the side bar at once.
    connect(editor, &TemplateEditorWindow::TemplatesChanged, m_sideBar, &SideBarController::Reload);
    editor->show();
}

void TFormNavi::ApplySettingsToFrame(TFrameBid *frame)
{
    // Pushes the settings each frame keeps for itself. It is used for the main frame at show and
    // for every frame after a settings change.
    frame->setPriceWithSeparators(m_settings.BidDPriceComma);
    frame->setDblClickFlagChange(m_settings.BidDblClickFlgChange);
    frame->setRowOperations(m_settings.OperationBidListDblClick, m_settings.OperationBidListEnter);
    frame->setNaviOperations(m_settings.OperationNaviListDblClick, m_settings.OperationNaviListEnter);
    frame->setNaviMessageShowUnsealing(m_settings.NaviMessageShowUnsealing);
}

void TFormNavi::ConnectFrame(TFrameBid *frame)
{
    MainActions &a = *m_actions;
    // The window's lists are read in the background: a long list never
    // freezes the window.
    frame->SetBackgroundFill(true);
    // Each frame asks the window for the active page tag whenever it needs it.
    frame->setActivePageTagProvider([this] { return ActivePageTag(); });
    frame->AttachSharedMenus(a.PopupMenuBidList, a.PopupMenuBidListIcon, a.PopupMenuNaviList, a.PopupMenuMemoNavi);
    // Status text and fill progress from a frame that is not on screen are dropped, so only the
    // active tab drives the status bar and the second progress bar.
    connect(frame, &TFrameBid::statusText, this, [this, frame](int panel, const QString &text) {
        if (frame == ActiveFrame())
            SetStatusText(panel, text);
    });
    connect(frame, &TFrameBid::message, this, &TFormNavi::AddMessage);
    connect(frame, &TFrameBid::fillProgress, this, [this, frame](int position, int maximum) {
        if (frame != ActiveFrame())
            return;
        // An empty fill gives a range of 0 to 1 at 0. A position past the maximum is clamped, so
        // 120 of 100 shows full.
        m_widgets->ProgressBar2->setRange(0, std::max(1, maximum));
        m_widgets->ProgressBar2->setValue(maximum > 0 ? std::min(position, maximum) : 0);
    });
    // A search stops the end-time timer and disables the message actions of the navi list. The
    // timer starts again when the search finishes.
    connect(frame, &TFrameBid::searchStarting, this, [this] {
        m_endTimes->stop();
        MainActions &a = *m_actions;
        for (QAction *n : {a.ActionNaviReply, a.ActionNaviOpenMessage, a.ActionNaviUnsealing, a.ActionNaviUnunsealing})
            n->setEnabled(false);
    });
    connect(frame, &TFrameBid::searchFinished, this, [this] { m_endTimes->start(); });
    connect(frame, &TFrameBid::showSellerInfo, this, &TFormNavi::ShowSellerInfo);
    connect(frame, &TFrameBid::clearSellerInfo, this, &TFormNavi::ClearSellerInfo);
    connect(frame, &TFrameBid::naviActionsUpdateRequested, this, [this] { UpdateNaviActions(QString(), -1); });
    m_naviPanel->ConnectFrame(frame);
    // The navi download runs only while its action is enabled, so a double click cannot start it
    // when the rules forbid it.
    connect(frame, &TFrameBid::rowOperationRequested, this, [this](int operation) {
        if (operation == TFrameBid::OpNaviDownloadSelect && m_actions->ActionNaviDownloadSelect->isEnabled())
            m_naviDownloads->DownloadSelected();
        else if (operation == TFrameBid::OpShowBrowser)
            m_listWindows->ShowBrowser();
    });
    connect(frame, &TFrameBid::copyRequested, this, [this] { m_listCommands->CopyPendingCell(); });
    // A flag-cell toggle goes to the workflow part together with the frame it came from.
    connect(frame, &TFrameBid::flagToggleRequested, this,
            [this, frame](int flagIndex, bool set) { m_workflow->ToggleFlagCell(frame, flagIndex, set); });
    connect(frame, &TFrameBid::memoPanelCloseRequested, this, [this] {
        m_actions->ActionShowMemoWrite->setChecked(false);
        ActionShowMemoWriteExecute();
    });
    connect(frame, &TFrameBid::naviPanelCloseRequested, this, [this] {
        m_actions->ActionShowBidNaviPanel->setChecked(false);
        ActionShowBidNaviPanelExecute();
    });
    // The panel's check mark follows only the frame on screen.
    connect(frame, &TFrameBid::naviPanelVisibilityChanged, this, [this, frame](bool visible) {
        if (frame == ActiveFrame())
            m_actions->ActionShowBidNaviPanel->setChecked(visible);
    });
}

// -----------------------------------------------------------------------------
// ShellPort
// -----------------------------------------------------------------------------

void TFormNavi::AddMessage(const QString &text)
{
    // New messages go to the end and the list scrolls to them.
    m_widgets->ListBoxMessage->addItem(text);
    m_widgets->ListBoxMessage->scrollToBottom();
}

void TFormNavi::SetStatusText(int panel, const QString &text)
{
    // There are six status panels. Other indexes are ignored here, and StatusText returns an empty
    // text for them.
    if (panel >= 0 && panel < 6)
        m_widgets->StatusPanels[panel]->setText(text);
}

QString TFormNavi::StatusText(int panel) const
{
    return panel >= 0 && panel < 6 ? m_widgets->StatusPanels[panel]->text() : QString();
}

void TFormNavi::SetJobProgress(int value, int maximum)
{
    // A maximum of 0 would show a busy bar: an empty job shows an empty bar.
    m_widgets->ProgressBar->setRange(0, std::max(1, maximum));
    m_widgets->ProgressBar->setValue(value);
}

int TFormNavi::JobProgressValue() const
{
    return m_widgets->ProgressBar->value();
}

int TFormNavi::JobProgressMaximum() const
{
    return m_widgets->ProgressBar->maximum();
}

bool TFormNavi::Ask(const QString &question)
{
    // OK is the default button. Anything but OK, including closing the box, counts as no.
    return QMessageBox::question(this, QStringLiteral("確認"), question, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Ok)
        == QMessageBox::Ok;
}

void TFormNavi::ShowError(const QString &caption, const QString &text)
{
    QMessageBox::critical(this, caption, text);
}

// -----------------------------------------------------------------------------
// Shared operations
// -----------------------------------------------------------------------------

int TFormNavi::ActivePageTag() const
{
    QWidget *page = m_widgets->PageControlMain->currentWidget();
    // Each page carries its tag in a "tag" property. With no current page the main tab is assumed.
    return page ? page->property("tag").toInt() : MainTabTag;
}

TFrameBid *TFormNavi::ActiveFrame() const
{
    QWidget *page = m_widgets->PageControlMain->currentWidget();
    // The navi tab has no frame. On any other page the active frame is the page's TFrameBid child
    // found by findChild.
    if (!page || page->property("tag").toInt() == NaviTabTag)
        return nullptr;
    return page->findChild<TFrameBid *>();
}

QList<TFrameBid *> TFormNavi::Frames() const
{
    QList<TFrameBid *> frames;
    // One frame per registered tab page, in m_tabPages' iteration order. A page without a frame is
    // skipped.
    for (auto it = m_tabPages.cbegin(); it != m_tabPages.cend(); ++it) {
        if (TFrameBid *f = it.value()->findChild<TFrameBid *>())
            frames << f;
    }
    return frames;
}

QAbstractItemView *TFormNavi::ActiveMessageList() const
{
    // The navi tab uses its own list and memo. Other tabs use those of the active frame, or
    // nothing when there is no frame.
    if (ActivePageTag() == NaviTabTag)
        return m_widgets->ListViewNavi;
    TFrameBid *f = ActiveFrame();
    return f ? f->naviListView() : nullptr;
}

QPlainTextEdit *TFormNavi::ActiveMessageMemo() const
{
    if (ActivePageTag() == NaviTabTag)
        return m_widgets->MemoNavi;
    TFrameBid *f = ActiveFrame();
    return f ? f->naviMemo() : nullptr;
}

void TFormNavi::ApplyListColors()
{
    IniFile ini;
    // The stripe colour and the side bar's availability are read from the settings file on every
    // call. The side-bar key defaults to true.
    const QColor stripe = ColorFromStored(Settings::StripeColorValue(ini));
    for (TFrameBid *f : Frames())
        f->setStripeColor(stripe);
    m_sideBar->SetAvailable(ini.ReadBool(QString::fromLatin1(Tessaly::SectionSetting), QStringLiteral("PrInsert"), true));
}

void TFormNavi::ApplyFontSettings()
{
    // The navi list font uses its stored size. The memo font uses the current navi font size, so a
    // size chosen by wheel or menu survives a reapply.
    const QFont naviFont = FontFromRecord(m_settings.ListViewNaviFont, m_settings.ListViewNaviFont.size);
    const QFont memoFont = FontFromRecord(m_settings.MemoNaviFont, NaviFontSize());
    for (TFrameBid *f : Frames())
        ApplyFontsToFrame(f);
    m_widgets->ListViewNavi->setFont(naviFont);
    m_naviPanel->look()->setListFont(naviFont, ColorFromStored(m_settings.ListViewNaviFont.color));
    QPlainTextEdit *memo = m_widgets->MemoNavi;
    memo->setFont(memoFont);
    QPalette pal = memo->palette();
    pal.setColor(QPalette::Text, ColorFromStored(m_settings.MemoNaviFont.color));
    memo->setPalette(pal);
}

void TFormNavi::ApplyFontsToFrame(TFrameBid *frame)
{
    frame->setListFont(FontFromRecord(m_settings.ListViewBidFont, m_settings.ListViewBidFont.size),
                       ColorFromStored(m_settings.ListViewBidFont.color));
    frame->setNaviListFont(FontFromRecord(m_settings.ListViewNaviFont, m_settings.ListViewNaviFont.size),
                           ColorFromStored(m_settings.ListViewNaviFont.color));
    frame->setMemoFont(FontFromRecord(m_settings.MemoNaviFont, NaviFontSize()),
                       ColorFromStored(m_settings.MemoNaviFont.color));
}

// The navi font size is read back from the main memo's point size.
int TFormNavi::NaviFontSize() const
{
    return m_widgets->MemoNavi->font().pointSize();
}

void TFormNavi::SetNaviFontSize(int size)
{
    // Sizes of 0 or below are ignored. A valid size goes to the main memo and to every frame's
    // navi parts, and only the size menu item whose data matches stays checked.
    if (size <= 0)
        return;
    QFont f = m_widgets->MemoNavi->font();
    f.setPointSize(size);
    m_widgets->MemoNavi->setFont(f);
    for (TFrameBid *frame : Frames())
        frame->setNaviFontSize(size);
    for (QAction *a : m_actions->FontSizeItems())
        a->setChecked(a->data().toInt() == size);
}

void TFormNavi::UpdateNaviActions(const QString &folderId, int stateIndex)
{
    // The navi actions follow the folder and the message selection: the
    // rules read both from the navi panel.
    Q_UNUSED(folderId);
    Q_UNUSED(stateIndex);
    ApplyActionRules();
}

void TFormNavi::ShowSellerInfo(const QString &displayId, const QString &name)
{
    m_seller->ShowSellerInfo(displayId, name);
}

void TFormNavi::ClearSellerInfo()
{
    m_seller->ClearSellerInfo();
}

void TFormNavi::ApplyActionRules()
{
    // Gathers the rule inputs: job kind, an open stop question, login, batch, refresh, a pending
    // end-time question, the page and the database. The navi panel adds its own state, and Compute
    // turns all of it into the enabled states used below.
    ActionRules::Context c;
    c.jobKind = int(m_jobs->Kind());
    c.stopQuestionOpen = m_jobs->StopQuestionOpen();
    c.loginInProgress = m_session->LoginInProgress();
    c.batchRunning = m_session->BatchLoginRunning();
    c.refreshRunning = m_session->BackgroundTurnRunning();
    c.endTimeBusy = m_endTimes->Busy();
    c.pageTag = ActivePageTag();
    c.databaseOpen = m_databaseOpen;
    if (m_naviPanel)
        m_naviPanel->FillRuleContext(c);
    const ActionRules::States s = ActionRules::Compute(c);

    MainActions &a = *m_actions;
    a.Enable(a.ActionBidDownloadNow, s.downloadNew);
    a.Enable(a.ActionBidDownload, s.downloadAll);
    a.Enable(a.ActionBidDetailedDownload, s.detailDownload);
    a.Enable(a.ActionNaviDownloadSelect, s.naviDownload);
    a.Enable(a.ActionNaviDownloadShow, s.naviDownload);
    a.MainMenuDataDownloadQuit->setEnabled(s.stopJob);

    m_bars->ToolButtonLogin->setEnabled(s.login);
    m_bars->ToolButtonLoginWeb->setEnabled(s.login);
    for (QAction *item : a.PopupMenuLogin->actions())
        item->setEnabled(s.login);

    // Search and row dragging are set on every frame, not just the active one.
    for (TFrameBid *f : Frames()) {
        f->setSearchEnabled(s.search);
        f->setRowDragEnabled(s.rowDrag);
    }
    MainActions::EnableMenu(a.MainMenuTabMoveData, s.tabMove);
    MainActions::EnableMenu(a.PopupMenuBidListTabMoveData, s.tabMove);

    for (QAction *flag : a.FlagActions)
        a.Enable(flag, s.listCommands);
    MainActions::EnableMenu(a.MainMenuFlg, s.listCommands);
    MainActions::EnableMenu(a.MainMenuContact, s.listCommands);
    MainActions::EnableMenu(a.MainMenuEvaluationFlg, s.listCommands);
    for (QAction *list : {a.ActionEvaluationMake, a.ActionCsvExportBidList, a.ActionShowMemoWrite,
                          a.ActionShowBidNaviPanel})
        a.Enable(list, s.listCommands);
    a.Enable(a.ActionTabDelete, s.tabEdit);
    a.Enable(a.ActionTabReName, s.tabEdit);
    a.Enable(a.ActionBidPromptDecisionDownload, s.promptDownload);
    for (QAction *mark : {a.ActionContactBlank, a.ActionContactNavi, a.ActionContactMail, a.ActionEvaluationFlgBlank,
                          a.ActionEvaluationFlgNecessary, a.ActionEvaluationFlgUnnecessary})
        a.Enable(mark, s.listCommands);
    // These four depend only on whether the database is open.
    for (QAction *any : {a.ActionTabAdd, a.ActionTabRead, a.ActionMailerStart, a.ActionGetDisplayInfo})
        a.Enable(any, m_databaseOpen);
    a.Enable(a.ActionShowSetting, s.settings);
    for (QAction *view : {a.ActionFindListViewNext, a.ActionFindListViewPrevious, a.ActionAllSelect,
                          a.ActionCsvExportNaviList, a.ActionShowBrowser, a.ActionShowSelectAuctionIdNaviList,
                          a.ActionShowSelectDisplayIdAuctionList, a.ActionShowDeleteBidList, a.ActionFindNavi,
                          a.ActionShowIconRegist})
        a.Enable(view, s.listViews);
    for (QAction *rows : {a.ActionSameSelect, a.ActionCopyBidList, a.ActionCopyAuctionId, a.ActionCopyTitle,
                          a.ActionCopyDisplayId, a.ActionCopyDisplayName, a.ActionCopyPrice, a.ActionCopyMemo,
                          a.MainMenuEndDateYear, a.MainMenuEndDateClear})
        a.Enable(rows, s.listCommands);
    // With pages off the whole tab bar is disabled, so no other tab can be chosen.
    m_widgets->PageControlMain->tabBar()->setEnabled(s.pages);

    MainActions::EnableMenu(a.MainMenuNavi, s.naviMenu);
    a.Enable(a.ActionNaviOpenMessage, s.naviOpenMessage);
    a.Enable(a.ActionNaviUnsealing, s.naviUnseal);
    a.Enable(a.ActionNaviUnunsealing, s.naviUnseal);
    a.Enable(a.ActionNaviReply, s.naviReceivedCommands);
    a.Enable(a.ActionNaviMake, s.naviMake);
    a.Enable(a.ActionDeleteNavi, s.naviDelete);
    // The mark-all items apply to the frames' navi lists only, so they are off on the navi tab.
    a.Enable(a.PopupMenuNaviListAllUnsealing, s.naviMenu && c.pageTag != NaviTabTag);
    a.Enable(a.PopupMenuNaviListAllUnunsealing, s.naviMenu && c.pageTag != NaviTabTag);
    a.Enable(a.PopupMenuTreeNaviNewFolder, s.folderNew);
    a.Enable(a.ActionTreeNaviReNameFolder, s.folderEdit);
    a.Enable(a.ActionTreeNaviDeleteFolder, s.folderEdit);
}

// -----------------------------------------------------------------------------
// Start-up
// -----------------------------------------------------------------------------

void TFormNavi::showEvent(QShowEvent *event)
{
    // FormShow runs on the first show only. Later shows, such as the one in BringToFront, skip it.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QMainWindow::showEvent(event);
}

void TFormNavi::FormShow()
{
    MainWidgets &w = *m_widgets;
    MainActions &a = *m_actions;
    // Whether the platform can show tray messages is recorded first, because ReadSettingKeys takes
    // it as input.
    m_tray->BalloonSupported = QSystemTrayIcon::supportsMessages();

    SetStatusText(2, QStringLiteral("合計価格：0"));
    SetStatusText(5, QStringLiteral("ログインしていません"));
    w.PageControlMain->setCurrentIndex(0);

    IniFile ini;
    w.FrameBidMain->LoadFrameSettings();
    m_settings.ReadKeywordLists(ini);
    m_settings.ReadSettingKeys(ini, m_tray->BalloonSupported);
    ApplySettingsToFrame(w.FrameBidMain);
    ShowListParts();

    // A stored Width means an earlier run saved the placement. Only a start without it uses the
    // screen-based size.
    const bool placed = ini.ValueExists(kMain, QStringLiteral("Width"));
    RestoreWindowPlacement(ini, this, kMain, placed ? Settings::PlacementDefaults() : FirstStartPlacement(), true);
    m_tray->StateBeforeMinimise = 0;

    a.MainMenuFlgUpdateConfirm->setChecked(ini.ReadBool(kMain, QStringLiteral("FlgConfirm"), false));
    a.MainMenuContactConfirm->setChecked(ini.ReadBool(kMain, QStringLiteral("ContactConfirm"), false));
    a.MainMenuEvaluationFlgConfirm->setChecked(ini.ReadBool(kMain, QStringLiteral("EvaluationFlgConfirm"), false));
    // Each navi list column gets its stored width, or 120 pixels when none is stored.
    for (int c = 0; c < w.ListViewNavi->header()->count(); ++c)
        w.ListViewNavi->setColumnWidth(c, ini.ReadInteger(kMain, QStringLiteral("ListViewNaviColWidth%1").arg(c), 120));
    m_bars->ApplyCoolBarLayout();
    // The seller info panel is shown unless the settings say otherwise.
    const bool displayInfo = ini.ReadBool(kMain, QStringLiteral("DisplayInfoPanel"), true);
    a.ActionShowDisplayInfo->setChecked(displayInfo);
    w.PanelDisplayInfo->setVisible(displayInfo);
    // These check marks take the main frame's panel state, which LoadFrameSettings set above.
    a.ActionShowMemoWrite->setChecked(w.FrameBidMain->memoPanelVisible());
    a.ActionShowBidNaviPanel->setChecked(w.FrameBidMain->naviPanelVisible());

    // Bottom layout: the message panel is at least 70 pixels high.
    const int messageHeight = std::max(70, ini.ReadInteger(kMain, QStringLiteral("MessageHeight"), 70));
    // The splitter gets at least the message height plus 100. With a stored 70 and a 150-pixel
    // splitter, total becomes 170 and the sizes 100 and 70.
    const int total = std::max(w.SplitterMessage->height(), messageHeight + 100);
    w.SplitterMessage->setSizes({total - messageHeight, messageHeight});
    const int naviLeftWidth = ini.ReadInteger(kMain, QStringLiteral("NaviLeftWidth"), 200);
    // The other pane never drops below 100 pixels: a 200-pixel tree in a 250-pixel window leaves
    // 100, not 50.
    w.SplitterNaviLeft->setSizes({naviLeftWidth, std::max(100, width() - naviLeftWidth)});
    const int naviLeft = ini.ReadInteger(kMain, QStringLiteral("NaviLeft"), 300);
    w.SplitterNaviRight->setSizes({naviLeft, std::max(100, height() - naviLeft)});
    const int sortColumn = ini.ReadInteger(kMain, QStringLiteral("SortColumnNavi"), 0);
    const int sortType = ini.ReadInteger(kMain, QStringLiteral("SortTypeNavi"), 0);
    m_naviPanel->SortNaviList(sortColumn, sortType != 0);

    // The database.
    QString error;
    // The database opens only after the layout. The rules run before the result is checked, so a
    // failed open leaves the database-bound actions off.
    m_databaseOpen = Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error);
    m_sideBar->DatabaseOpen = m_databaseOpen;
    ApplyActionRules();
    if (!m_databaseOpen) {
        // A failed open shows a non-blocking error box, and closing that box closes the window.
        // The rest of the start, including the queued AppIdle, is never reached.
        auto *box = new QMessageBox(QMessageBox::Critical, QString::fromLatin1(Tessaly::ApplicationTitle),
                                    error.isEmpty() ? QStringLiteral("データベースを開けませんでした。") : error,
                                    QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("DatabaseErrorBox"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        connect(box, &QDialog::finished, this, [this] { close(); });
        box->open();
        return;
    }

    // The login ID of the last run, or an empty text when none is stored.
    m_bars->ComboBoxLoginId->setEditText(ini.ReadString(kMain, QStringLiteral("LoginId"), QString()));
    // The stored navi font size, or 12 when none is stored.
    SetNaviFontSize(ini.ReadInteger(kMain, QStringLiteral("FontSize"), 12));
    // The list of the account last used, read while the window was built, is
    // shown only if the site names that account. Nothing wrote to the file
    // between that read and this stamp: the main connection opened just now,
    // a file that needed an upgrade was not read, the demonstration's data
    // was written before the read, and no other instance runs.
    w.FrameBidMain->AdoptReadAhead(m_startupList, m_startupRead, Db::MainChangeStamp());
    // The future is released once the frame has taken its result.
    m_startupRead = QFuture<BidListRead>();

    // Is a newer version published? The answer comes while the start goes on.
    m_updates->Start();

    // The deferred start runs at the first idle moment.
    QTimer::singleShot(0, this, [this] { AppIdle(); });
    m_sideBar->LeftTreeKind = -1;
}

TFormMdbImport *TFormNavi::OpenMdbImport(const QString &file)
{
    // The import is refused while a job runs or without an open database, and returns null in that
    // case.
    if (m_jobs->Busy() || !m_databaseOpen) {
        ShowError(QStringLiteral("取り込み"), QStringLiteral("ダウンロードや送信が終わってから取り込んでください。"));
        return nullptr;
    }
    auto *dialog = new TFormMdbImport(file, Tessaly::DatabaseFilePath(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // After the import the login list is reread and the current account's lists are rebuilt.
    connect(dialog, &TFormMdbImport::imported, this, [this] {
        ReadLoginIds();
        AccountChanged(m_session->CurrentLoginId());
        AddMessage(QStringLiteral("Tessaly.mdb からの取り込みが終わりました。"));
    });
    dialog->show();
    return dialog;
}

void TFormNavi::ReadLoginIds()
{
    const QVector<LoginIdTable::RegisteredLogin> logins = LoginIdTable::ReadAll();
    QMap<QString, QString> passwords;
    // Each registered login's password is read from the password store, one login at a time.
    for (const LoginIdTable::RegisteredLogin &login : logins)
        passwords.insert(login.loginId, PasswordStore::Read(login.loginId));
    SetRegisteredLogins(logins, passwords);
    // Without a keyring the stored passwords cannot be read; say so once and
    // keep what the user types for this run only.
    if (!logins.isEmpty() && !PasswordStore::Available() && !PasswordStore::RunOnly())
        AddMessage(QStringLiteral("パスワードを保管するキーリングに接続できません。"
                                  "入力したパスワードはこの実行中だけ保持します。"));
}

void TFormNavi::SetRegisteredLogins(const QVector<LoginIdTable::RegisteredLogin> &logins,
                                    const QMap<QString, QString> &passwords)
{
    QComboBox *box = m_bars->ComboBoxLoginId;
    // What the user has in the login bar stays.
    const QString typedId = box->currentText();
    const QString typedPassword = m_bars->EditLoginPassword->text();
    // The box, the login menu, and the session's login map and main login are rebuilt from
    // scratch. If several logins are marked main, the last one wins.
    box->clear();
    m_actions->PopupMenuLogin->clear();
    m_session->RegisteredLogins.clear();
    m_session->MainLoginId.clear();
    int n = 0;
    for (const LoginIdTable::RegisteredLogin &login : logins) {
        const QString &id = login.loginId;
        box->addItem(id);
        m_session->RegisteredLogins.insert(id, passwords.value(id));
        if (login.main)
            m_session->MainLoginId = id;
        // Menu items are numbered from 0 in table order, and each carries its ID as data and
        // tooltip.
        QAction *item = m_actions->PopupMenuLogin->addAction(id + QStringLiteral("&(") + QString::number(n) + QStringLiteral(")"));
        item->setData(id);
        item->setToolTip(id);
        connect(item, &QAction::triggered, this, [this, id] { executePopupMenuLogin(id); });
        ++n;
    }
    box->setEditText(typedId);
    // The typed password is put back only for an ID that is not registered. A registered ID's
    // password is filled in by ComboBoxLoginIdChange.
    if (!m_session->RegisteredLogins.contains(typedId))
        m_bars->EditLoginPassword->setText(typedPassword);
    ApplyActionRules();
}

void TFormNavi::AppIdle()
{
    // AppIdle runs once, and not at all without a database or while closing.
    if (m_idleDone || !m_databaseOpen || m_closing)
        return;
    m_idleDone = true;
    // A session the browser kept from the last run counts from the start.
    CookieStore::loadPersistedCookies();
    // Keep the text the user had in the box while the list is filled.
    const QString typedId = m_bars->ComboBoxLoginId->currentText();
    // A failure while reading colours or logins is shown, but the start goes on.
    try {
        ApplyListColors();
        ReadLoginIds();
    } catch (const std::exception &e) {
        ShowError(QString::fromLatin1(Tessaly::ApplicationTitle), QString::fromUtf8(e.what()));
    }
    // Rebuilding the box replaced its text, so the text kept before the fill is put back.
    m_bars->ComboBoxLoginId->setEditText(typedId);
    m_backups->Started();
    m_seller->BuildMailerMenus({m_actions->MainMenuToolMailerSend, m_actions->PopupMenuBidListMailerSend});
    ApplyFontSettings();
    PageControlMainChange();
    // The site work of the start: batch download and automatic login, then
    // the question who is logged in. The window answers meanwhile.
    m_batch->Run([this] {
        // After the batch the login state is checked, and only then does the start count as done.
        // The read-ahead is dropped, unopened messages are recounted, the refresh schedule starts
        // and the whole-file check is queued.
        m_login->RefreshLoginState([this] {
            m_startupDone = true;
            m_widgets->FrameBidMain->DropReadAhead();
            m_tray->RecountUnopened();
            m_refresh->Start();
            emit startupFinished();
            CheckDatabaseFile();
        });
    });
}

// -----------------------------------------------------------------------------
// Settings
// -----------------------------------------------------------------------------

TFormSetting *TFormNavi::SettingDialog() const
{
    return m_settingDialog;
}

void TFormNavi::ActionShowSettingExecute()
{
    // One settings dialog at a time: a second request brings the open one forward.
    if (m_settingDialog) {
        m_settingDialog->raise();
        m_settingDialog->activateWindow();
        return;
    }
    TFormSetting::Context context;
    context.balloonSupported = m_tray->BalloonSupported;
    context.balloonSwitch = m_settings.LoginTaskTrayShowBalloon;
    context.knownPasswords = m_session->RegisteredLogins;
    context.keyringAnswers = PasswordStore::Available();
    auto *dialog = new TFormSetting(context, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // On save the settings are reapplied. The login list is rebuilt with the dialog's passwords
    // only when logins changed, and each line of the save note becomes a message.
    connect(dialog, &TFormSetting::saved, this, [this, dialog] {
        ApplySettings();
        if (dialog->LoginsChanged())
            SetRegisteredLogins(LoginIdTable::ReadAll(), dialog->Passwords());
        for (const QString &line : dialog->SaveNote().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            AddMessage(line);
    });
    connect(dialog, &TFormSetting::notSaved, this, [this](const QString &message) {
        AddMessage(QStringLiteral("設定を保存できませんでした。"));
        for (const QString &line : message.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            AddMessage(line);
    });
    m_settingDialog = dialog;
    dialog->open();
}

void TFormNavi::ApplySettings()
{
    // The old price-separator setting is kept so the code below can tell whether price formats
    // changed.
    const bool priceComma = m_settings.BidDPriceComma;
    IniFile ini;
    m_settings.ReadKeywordLists(ini);
    m_settings.ReadSettingKeys(ini, m_tray->BalloonSupported);
    m_refresh->ApplySettings();
    for (TFrameBid *f : Frames())
        ApplySettingsToFrame(f);
    ShowListParts();
    ApplyListColors();
    ApplyFontSettings();

    // The lists show the new formats. A running job refreshes them itself.
    if (!m_databaseOpen || m_jobs->Busy())
        return;
    const int tag = ActivePageTag();
    // A change of separators marks every tab unloaded except the main one. The main list is
    // searched again now when it is off screen; when it is on screen, the block below does that.
    if (priceComma != m_settings.BidDPriceComma) {
        // Every list formats its prices anew at its next activation.
        m_tabListLoaded.clear();
        m_tabListLoaded[MainTabTag] = true;
        if (tag != MainTabTag)
            m_widgets->FrameBidMain->RunSearch();
    }
    // The active list then refreshes: the main tab by a new search, any other tab by a refill,
    // after which it counts as loaded.
    if (tag == NaviTabTag)
        return;
    if (TFrameBid *frame = ActiveFrame()) {
        if (tag == MainTabTag)
            frame->RunSearch();
        else
            frame->FillList();
        m_tabListLoaded[tag] = true;
    }
}

void TFormNavi::CheckDatabaseFile()
{
    // The whole file is read for damage a while after the start, on another
    // thread, so it does not compete with the first fill of the lists (at
    // open only a file the last run left unclosed is read whole). A close
    // meanwhile stops it.
    QTimer::singleShot(kWholeFileCheckDelayMs, this, [this] {
        if (m_closing)
            return;
        // The watcher belongs to the window and deletes itself after delivering its result. An
        // empty result, or a close in the meantime, shows nothing.
        auto *watcher = new QFutureWatcher<QString>(this);
        connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher] {
            watcher->deleteLater();
            const QString problem = watcher->result();
            if (problem.isEmpty() || m_closing)
                return;
            AddMessage(problem);
            ShowError(QString::fromLatin1(Tessaly::ApplicationTitle), problem);
        });
        // The worker uses its captured copy of m_checkStop, which FormCloseQuery sets. An
        // exception's text becomes the problem shown.
        watcher->setFuture(QtConcurrent::run([stop = m_checkStop] {
            try {
                return Db::CheckWholeFile(stop.get());
            } catch (const std::exception &e) {
                return QString::fromUtf8(e.what());
            }
        }));
    });
}

// -----------------------------------------------------------------------------
// Login bar
// -----------------------------------------------------------------------------

void TFormNavi::ToolButtonLoginClick()
{
    const QString id = m_bars->ComboBoxLoginId->currentText();
    const QString password = m_bars->EditLoginPassword->text();
    // After the attempt the login state is refreshed, whether the login succeeded or not.
    m_login->Login(id, password, [this, id, password](bool ok) {
        // A registered login whose password the keyring could not give keeps
        // the typed one until the program ends.
        auto it = m_session->RegisteredLogins.find(id);
        // The typed password is kept in the session and handed to the password store only after a
        // successful login of a registered ID that had no stored password while no keyring
        // answers.
        if (ok && it != m_session->RegisteredLogins.end() && it.value().isEmpty() && !PasswordStore::Available()) {
            it.value() = password;
            PasswordStore::Write(id, password);
        }
        m_login->RefreshLoginState();
    });
}

void TFormNavi::ComboBoxLoginIdChange(const QString &text)
{
    // Choosing a registered ID fills in its password. An unknown ID leaves the field as typed.
    auto it = m_session->RegisteredLogins.constFind(text);
    if (it != m_session->RegisteredLogins.constEnd())
        m_bars->EditLoginPassword->setText(it.value());
}

// When Login returns false, no attempt started, so the login state is refreshed at once.
void TFormNavi::executePopupMenuLogin(const QString &loginId)
{
    // An ID without a stored password only refreshes the login state.
    if (!m_login->Login(loginId, m_session->RegisteredLogins.value(loginId), [this](bool) { m_login->RefreshLoginState(); }))
        m_login->RefreshLoginState();
}

void TFormNavi::AccountChanged(const QString &loginId)
{
    // Another account: its lists replace the old ones (a fill under way for
    // the old account is dropped by the new one).
    m_naviPanel->LoginChanged();
    // Each frame's end-time queue is emptied before it takes the new login, so the refresher does
    // not ask about the old account's auctions.
    for (TFrameBid *f : Frames()) {
        f->clearMissingEndTimes();
        f->setLoginId(loginId);
    }
    // Every tab counts as unloaded except the main one, which is searched now. The tab list is
    // reread for the new account.
    m_tabListLoaded.clear();
    m_tabListLoaded[MainTabTag] = true;
    m_tabs->ReadTabs();
    ClearSellerInfo();
    if (m_databaseOpen)
        m_widgets->FrameBidMain->RunSearch();
    PageControlMainChange();
    m_widgets->FrameBidMain->ClearNaviPanel();
}

// -----------------------------------------------------------------------------
// Context switch
// -----------------------------------------------------------------------------

void TFormNavi::PageControlMainChange()
{
    // Nothing is painted while the switch runs: the window paints what it
    // changed once, at the next turn of the event loop. (Turning painting off
    // and on around it would repaint the whole window instead.)
    MainWidgets &w = *m_widgets;
    MainActions &a = *m_actions;
    w.PageControlMain->setFocus();
    const int tag = ActivePageTag();
    ApplyActionRules();

    // The navi tab resets the second bar and lets the navi panel refresh. A list tab shows its
    // fill progress, its current row's seller, its totals and the tabs its rows can move to.
    if (tag == NaviTabTag) {
        w.ProgressBar2->setRange(0, 1);
        w.ProgressBar2->setValue(0);
        m_naviPanel->NaviTabShown();
    } else if (TFrameBid *frame = ActiveFrame()) {
        w.ProgressBar2->setRange(0, std::max(1, frame->isFilling() ? frame->fillTotal() : 1));
        w.ProgressBar2->setValue(0);
        UpdateNaviActions(QString(), -1);

        QTreeView *list = frame->listView();
        const QModelIndex current = list->currentIndex();
        if (list->selectionModel() && list->selectionModel()->hasSelection() && current.isValid()) {
            const QAbstractItemModel *m = list->model();
            ShowSellerInfo(m->index(current.row(), BidColumn::ModelColumn(BidColumn::DisplayId)).data().toString(),
                           m->index(current.row(), BidColumn::ModelColumn(BidColumn::Name)).data().toString());
        } else {
            ClearSellerInfo();
            frame->ClearNaviPanel();
        }
        for (QMenu *menu : {a.MainMenuTabMoveData, a.PopupMenuBidListTabMoveData}) {
            // A tab-move item whose data equals this tab's tag is disabled, so a list cannot be
            // moved to the tab it is already in.
            for (QAction *item : menu->actions())
                item->setEnabled(item->data().toString() != QString::number(tag));
        }
        frame->RefreshTotals();
        a.ActionShowMemoWrite->setChecked(frame->memoPanelVisible());
        a.ActionShowBidNaviPanel->setChecked(frame->naviPanelVisible());

        // A tab's list is filled on its first activation only; it counts as
        // loaded a moment later (a second activation meanwhile fills again).
        if (!m_tabListLoaded.value(tag, false)) {
            // A timer still pending for another tab is cut short and that tab is marked loaded
            // now, so only one tag waits at a time.
            if (m_tabLoadedTimer->isActive()) {
                m_tabLoadedTimer->stop();
                m_tabListLoaded[m_tabLoadedTag] = true;
            }
            // Without a database the tab is still marked loaded after 50 ms, but without a fill.
            if (m_databaseOpen)
                frame->FillList();
            m_tabLoadedTag = tag;
            m_tabLoadedTimer->start(50);
        }
    }
}

// -----------------------------------------------------------------------------
// Status bar, panels and message list
// -----------------------------------------------------------------------------

void TFormNavi::StatusBarClick()
{
    if (ActivePageTag() == NaviTabTag)
        return;
    MainActions &a = *m_actions;
    QAction *target = nullptr;
    // The setting picks which panel a click toggles: 0 seller info, 1 memo, 2 navi panel. Any
    // other value, or a disabled action, does nothing.
    switch (m_settings.OperationStatusBarClick) {
    case 0: target = a.ActionShowDisplayInfo; break;
    case 1: target = a.ActionShowMemoWrite; break;
    case 2: target = a.ActionShowBidNaviPanel; break;
    default: return;
    }
    if (!target->isEnabled())
        return;
    target->setChecked(!target->isChecked());
    if (target == a.ActionShowDisplayInfo)
        ActionShowDisplayInfoExecute();
    else if (target == a.ActionShowMemoWrite)
        ActionShowMemoWriteExecute();
    else
        ActionShowBidNaviPanelExecute();
}

void TFormNavi::ActionShowDisplayInfoExecute()
{
    m_widgets->PanelDisplayInfo->setVisible(m_actions->ActionShowDisplayInfo->isChecked());
}

void TFormNavi::ActionShowMemoWriteExecute()
{
    if (TFrameBid *f = ActiveFrame())
        f->SetMemoPanelVisible(m_actions->ActionShowMemoWrite->isChecked());
}

void TFormNavi::ActionShowBidNaviPanelExecute()
{
    if (TFrameBid *f = ActiveFrame())
        f->SetNaviPanelVisible(m_actions->ActionShowBidNaviPanel->isChecked());
    // The navi actions depend on the panel's visibility, so the rules run again.
    UpdateNaviActions(QString(), -1);
}

void TFormNavi::ListBoxMessageDblClick()
{
    if (ActivePageTag() == NaviTabTag)
        return;
    QListWidgetItem *item = m_widgets->ListBoxMessage->currentItem();
    if (!item)
        return;
    const QString line = item->text();
    const QString colon = QStringLiteral("：");
    // Only lines with a full-width colon and one of three message marks lead to a row. The text
    // before the first colon is the auction ID, so a line beginning "123" and then the colon looks
    // for auction 123.
    if (!line.contains(colon))
        return;
    if (!line.contains(QStringLiteral("新着")) && !line.contains(QStringLiteral("評価をしました"))
        && !line.contains(QStringLiteral("ナビNo重複")))
        return;
    const QString auctionId = line.left(line.indexOf(colon));
    TFrameBid *frame = ActiveFrame();
    if (!frame)
        return;
    QTreeView *list = frame->listView();
    const QAbstractItemModel *m = list->model();
    const int aidColumn = BidColumn::ModelColumn(BidColumn::Aid);
    // Linear search over the model. The first matching row is selected, made current, scrolled to
    // and focused.
    for (int r = 0; r < m->rowCount(); ++r) {
        const QModelIndex idx = m->index(r, aidColumn);
        if (idx.data().toString() != auctionId)
            continue;
        list->selectionModel()->select(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
        list->scrollTo(idx);
        list->setFocus();
        return;
    }
}

// -----------------------------------------------------------------------------
// Window state and closing
// -----------------------------------------------------------------------------

void TFormNavi::BringToFront()
{
    // A hidden window comes back through the tray's restore, and a minimised one loses the
    // minimised flag. In every case it is then shown, raised and activated.
    if (isHidden())
        m_tray->Restore();
    else if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void TFormNavi::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        auto *e = static_cast<QWindowStateChangeEvent *>(event);
        // Only the change into minimised counts. The state before it, 0 for normal or 2 for
        // maximised, is remembered for the restore and passed to the tray.
        if ((windowState() & Qt::WindowMinimized) && !(e->oldState() & Qt::WindowMinimized)) {
            const int previous = WindowStateValue(e->oldState());
            SetRememberedWindowState(this, previous);
            m_tray->Minimised(previous);
        }
    }
    QMainWindow::changeEvent(event);
}

void TFormNavi::closeEvent(QCloseEvent *event)
{
    // While the settings dialog is saving, the close is refused. It is retried, queued, once the
    // dialog has finished.
    if (m_settingDialog && m_settingDialog->Saving()) {
        // The settings being saved are either all written or not at all:
        // the close waits for that outcome (every keyring step ends within
        // its deadline).
        event->ignore();
        connect(m_settingDialog, &QDialog::finished, this, &QWidget::close, Qt::QueuedConnection);
        m_settingDialog->reject();
        return;
    }
    FormCloseQuery();
    // FormClose writes the state at most once, even if closeEvent comes again.
    if (!m_closedWritten)
        FormClose();
    event->accept();
    QMainWindow::closeEvent(event);
    emit closed();
}

void TFormNavi::FormCloseQuery()
{
    // m_closing blocks tab-switch handling, AppIdle and the file-check result. The shared stop
    // flag tells a running whole-file check to end.
    m_closing = true;
    m_checkStop->store(true);
    m_endTimes->stop();
    // Whatever runs is dropped at once: the start-up batch, a background
    // refresh, a login, a job (nothing of it is stored). Closing is always
    // allowed.
    m_batch->Cancel();
    m_refresh->Cancel();
    m_login->Cancel();
    m_jobs->ShutDown();
}

void TFormNavi::FormClose()
{
    m_closedWritten = true;
    m_tray->Hide();
    // A run that could not open its database leaves everything as it was.
    if (!m_databaseOpen)
        return;
    WriteMainKeys();
    // The copy of the day, with the window state just written; the window is
    // gone from the screen while it is taken.
    hide();
    m_backups->AtClose();
}

void TFormNavi::WriteMainKeys()
{
    MainWidgets &w = *m_widgets;
    MainActions &a = *m_actions;
    // One replacement of setting.ini for the whole window state.
    IniFile::Batch batch;
    IniFile ini;
    SaveWindowPlacement(ini, this, kMain, Settings::PlacementMode::RememberedState);
    ini.WriteInteger(kMain, QStringLiteral("SideBarWidth"), w.PanelLeftTemplateTree->width());
    ini.WriteBool(kMain, QStringLiteral("SideBarVisible"), w.PanelLeftTemplateTree->isVisible());
    ini.WriteBool(kMain, QStringLiteral("FlgConfirm"), a.MainMenuFlgUpdateConfirm->isChecked());
    ini.WriteBool(kMain, QStringLiteral("ContactConfirm"), a.MainMenuContactConfirm->isChecked());
    ini.WriteBool(kMain, QStringLiteral("EvaluationFlgConfirm"), a.MainMenuEvaluationFlgConfirm->isChecked());
    ini.WriteInteger(kMain, QStringLiteral("MessageHeight"), w.ListBoxMessage->height());
    ini.WriteInteger(kMain, QStringLiteral("NaviLeftWidth"), w.TreeViewNavi->width());
    ini.WriteInteger(kMain, QStringLiteral("NaviLeft"), w.ListViewNavi->height());
    ini.WriteBool(kMain, QStringLiteral("DisplayInfoPanel"), a.ActionShowDisplayInfo->isChecked());
    // The main frame's layout, search and sort state.
    w.FrameBidMain->SaveFrameSettings();
    ini.WriteBool(kMain, QStringLiteral("BidNaviPanel"), w.FrameBidMain->naviPanelVisible());
    for (int c = 0; c < w.ListViewNavi->header()->count(); ++c)
        ini.WriteInteger(kMain, QStringLiteral("ListViewNaviColWidth%1").arg(c), w.ListViewNavi->columnWidth(c));
    m_bars->SaveCoolBarLayout(ini);
    const QHeaderView *header = w.ListViewNavi->header();
    ini.WriteInteger(kMain, QStringLiteral("SortColumnNavi"), header->sortIndicatorSection());
    // Ascending is stored as 0 and descending as 1. FormShow reads it back as sortType != 0.
    ini.WriteInteger(kMain, QStringLiteral("SortTypeNavi"), header->sortIndicatorOrder() == Qt::AscendingOrder ? 0 : 1);
    ini.WriteString(kMain, QStringLiteral("LoginId"), m_bars->ComboBoxLoginId->currentText());
    ini.WriteInteger(kMain, QStringLiteral("FontSize"), NaviFontSize());
    QString error;
    // A failed commit is only logged as a warning, and the close goes on.
    if (!batch.Commit(&error))
        qWarning("%s", qPrintable(error));
}
