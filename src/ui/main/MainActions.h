/*
 * Holds every command and menu of the main window as public pointer fields, all null until the
 * private Create methods build them, so other parts read them directly: MainToolBars takes its
 * tool-bar commands, the font-size menu, the login menu and the flag actions from here, and
 * MainWidgets pops two of the pop-up menus. Availability is a separate switch kept in
 * m_unavailable. An action listed there stays off through Enable until MarkAvailable takes it off
 * the list. Font-size choices are reported through the naviFontSizeChosen signal.
 */
#pragma once
// The commands of the main window: every action with its caption, shortcut
// and hint, the main menu, and the pop-up menus the lists, trees, tabs, login
// button, tray and message list share. Built once on the window; what an
// action does is routed by the window to the part that owns it.
#include <QObject>
#include <QSet>
#include <QString>

class QAction;
class QActionGroup;
class QKeySequence;
class QMainWindow;
class QMenu;

class MainActions : public QObject
{
    Q_OBJECT
public:
    explicit MainActions(QMainWindow *window);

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
    QAction *ActionImportMdb = nullptr;   // "Tessaly.mdb から取り込む..."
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
    // MainToolBars reads entries 0 to 9 by index as five set/clear pairs (address, payment,
    // receipt, evaluation, end) for its flag buttons, so reordering this list changes which button
    // fires which command.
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
    // From here to MainMenuVersion these are single commands of the main menus, not submenus.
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

    // MainWidgets pops PopupMenuMemoNavi and PopupMenuListBoxMessage at the cursor, and
    // MainToolBars hangs PopupMenuLogin on its login button.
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
    QAction *PopupMenuTreeNaviNewFolder = nullptr;          // フォルダ新規作成(&N)
    QAction *PopupMenuNaviListAllUnsealing = nullptr;       // 全て開封する(&X)
    QAction *PopupMenuNaviListAllUnunsealing = nullptr;     // 全て未開封にする(&Z)
    QAction *PopupMenuMemoNaviCopy = nullptr;               // コピー(&C)
    QAction *PopupMenuMemoNaviAllSelect = nullptr;          // 全て選択(&A)
    QAction *PopupMenuMemoNaviName = nullptr;       // "氏名(&N)"
    QAction *PopupMenuMemoNaviMainMail = nullptr;   // "メール(&M)"

    QList<QAction *> FontSizeItems() const;

    // Whether an action's feature exists in this build; actions without one
    // stay disabled whatever the rules say.
    bool IsAvailable(QAction *action) const { return !m_unavailable.contains(action); }
    // Removing an action from m_unavailable does not switch it on; a later Enable call is still
    // needed.
    void MarkAvailable(QAction *action) { m_unavailable.remove(action); }
    // Enables an available action (an unavailable one stays off).
    void Enable(QAction *action, bool enabled);
    // Static, so it cannot consult m_unavailable: the menu itself can be switched on while some of
    // its actions stay off.
    static void EnableMenu(QMenu *menu, bool enabled);

signals:
    // One of the five font-size items was chosen.
    void naviFontSizeChosen(int size);

private:
    void CreateActions();
    void CreatePopupMenus();
    void CreateMenus();
    QAction *NewAction(const char *name, const QString &caption, const QKeySequence &shortcut,
                       bool available, bool checkable = false);

    QMainWindow *m_window;
    // Actions that Enable will never switch on; IsAvailable is simply the negation of membership
    // here.
    QSet<QAction *> m_unavailable;
    QActionGroup *m_fontSizeGroup = nullptr;
};
