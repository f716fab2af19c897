/*
 * Builds the main window's actions, pop-up menus and menu-bar menus, in that order, because the
 * menus place actions made in the first step. NewAction makes each action and adds it to the
 * window so its shortcut works with no menu open. Actions made as not available go into
 * m_unavailable, and Enable keeps everything in that set disabled whatever the caller asks. One
 * action object can appear in several menus, so enabling or checking it changes it in every place
 * it is shown. The font-size items form a group in which at most one is checked, and each emits
 * naviFontSizeChosen with its size.
 */
#include "ui/main/MainActions.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

MainActions::MainActions(QMainWindow *window) : QObject(window), m_window(window)
{
    // CreatePopupMenus and CreateMenus need the actions and FlagActions made by CreateActions, so
    // this order must stay.
    CreateActions();
    CreatePopupMenus();
    CreateMenus();
}

QList<QAction *> MainActions::FontSizeItems() const
{
    // The group is made in CreateMenus, so this only works after the constructor has finished.
    return m_fontSizeGroup->actions();
}

QAction *MainActions::NewAction(const char *name, const QString &caption, const QKeySequence &shortcut,
                              bool available, bool checkable)
{
    // The window is the parent, so the action lives as long as the window.
    auto *a = new QAction(caption, m_window);
    a->setObjectName(QString::fromLatin1(name));
    // An empty key sequence leaves the action without a shortcut.
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    a->setCheckable(checkable);
    // An action made not available is disabled now, and Enable will never enable it.
    if (!available) {
        m_unavailable.insert(a);
        a->setEnabled(false);
    }
    m_window->addAction(a);   // shortcuts work while the window is active
    return a;
}

void MainActions::Enable(QAction *action, bool enabled)
{
    // Null actions are ignored. Example: Enable(ActionAllSelect, true) leaves it disabled, because
    // it was made with available false; ActionBidDownload, made available, follows the request.
    if (action)
        action->setEnabled(enabled && !m_unavailable.contains(action));
}

void MainActions::EnableMenu(QMenu *menu, bool enabled)
{
    // This enables or disables the menu's entry in its parent menu, not the items inside it.
    if (menu)
        menu->menuAction()->setEnabled(enabled);
}

void MainActions::CreateActions()
{
    using K = QKeySequence;
    // The two flags after the shortcut are available and checkable; most actions here are made not
    // available, so Enable keeps them off.
    ActionAllSelect = NewAction("ActionAllSelect", QStringLiteral("全て選択(&A)"), K(Qt::CTRL | Qt::Key_A), false);
    ActionSameSelect = NewAction("ActionSameSelect", QStringLiteral("同一出品者行選択(&S)"), K(Qt::CTRL | Qt::SHIFT | Qt::Key_A), false);
    // The two download commands are available and use Ctrl+L and Ctrl+D.
    ActionBidDownloadNow = NewAction("ActionBidDownloadNow", QStringLiteral("新規落札データダウンロード(&L)"), K(Qt::CTRL | Qt::Key_L), true);
    ActionBidDownload = NewAction("ActionBidDownload", QStringLiteral("落札データダウンロード(&D)"), K(Qt::CTRL | Qt::Key_D), true);
    ActionBidDetailedDownload = NewAction("ActionBidDetailedDownload", QStringLiteral("落札詳細データダウンロード(&J)"), K(Qt::CTRL | Qt::Key_J), false);
    ActionBidPromptDecisionDownload = NewAction("ActionBidPromptDecisionDownload", QStringLiteral("即決落札データダウンロード(&P)"), K(), false);
    ActionNaviDownloadSelect = NewAction("ActionNaviDownloadSelect", QStringLiteral("選択行ナビデータダウンロード(&N)"), K(Qt::CTRL | Qt::Key_N), false);
    ActionNaviDownloadShow = NewAction("ActionNaviDownloadShow", QStringLiteral("表示行ナビデータダウンロード(&M)"), K(Qt::CTRL | Qt::SHIFT | Qt::Key_N), false);
    // The three panel toggles are available and checkable, with F4 to F6 as shortcuts; a check
    // here shows in the View menu too.
    ActionShowDisplayInfo = NewAction("ActionShowDisplayInfo", QStringLiteral("出品者情報入力パネル(&D)"), K(Qt::Key_F4), true, true);
    ActionShowMemoWrite = NewAction("ActionShowMemoWrite", QStringLiteral("メモ書きパネル(&M)"), K(Qt::Key_F5), true, true);
    ActionShowBidNaviPanel = NewAction("ActionShowBidNaviPanel", QStringLiteral("ナビパネル(&P)"), K(Qt::Key_F6), true, true);
    ActionShowSelectAuctionIdNaviList = NewAction("ActionShowSelectAuctionIdNaviList", QStringLiteral("選択商品メッセージ一覧表示(&A)..."), K(), false);
    ActionShowSelectDisplayIdAuctionList = NewAction("ActionShowSelectDisplayIdAuctionList", QStringLiteral("選択出品者取引一覧表示(&T)..."), K(Qt::CTRL | Qt::Key_U), false);
    ActionShowSetting = NewAction("ActionShowSetting", QStringLiteral("設定(&S)..."), K(), false);
    ActionShowIconRegist = NewAction("ActionShowIconRegist", QStringLiteral("アイコン登録(&Y)..."), K(), false);
    // The two template editors, the list search and the import are the other available actions;
    // the remaining ones are made not available.
    ActionShowNaviTemplate = NewAction("ActionShowNaviTemplate", QStringLiteral("ナビテンプレート作成(&T)..."), K(), true);
    ActionShowEvaluationTemplate = NewAction("ActionShowEvaluationTemplate", QStringLiteral("評価テンプレート作成(&E)..."), K(), true);
    ActionNaviMake = NewAction("ActionNaviMake", QStringLiteral("ナビ投稿(&U)..."), K(Qt::CTRL | Qt::Key_M), false);
    ActionEvaluationMake = NewAction("ActionEvaluationMake", QStringLiteral("評価投稿(&I)..."), K(Qt::CTRL | Qt::Key_I), false);
    ActionFindListView = NewAction("ActionFindListView", QStringLiteral("検索(&F)..."), K(Qt::CTRL | Qt::Key_F), true);
    // F3 and Shift+F3 are the next and previous search hits; both actions are made not available.
    ActionFindListViewNext = NewAction("ActionFindListViewNext", QStringLiteral("次候補(&N)"), K(Qt::Key_F3), false);
    ActionFindListViewPrevious = NewAction("ActionFindListViewPrevious", QStringLiteral("前候補(&P)"), K(Qt::SHIFT | Qt::Key_F3), false);
    ActionMailerStart = NewAction("ActionMailerStart", QStringLiteral("メーラー起動(&B)"), K(Qt::CTRL | Qt::SHIFT | Qt::Key_M), false);
    ActionShowBrowser = NewAction("ActionShowBrowser", QStringLiteral("ブラウザで表示(&B)..."), K(), false);
    ActionContactBlank = NewAction("ActionContactBlank", QStringLiteral("空白(&B)"), K(), false);
    ActionContactNavi = NewAction("ActionContactNavi", QStringLiteral("ナビ連絡(&N)"), K(), false);
    ActionContactMail = NewAction("ActionContactMail", QStringLiteral("メール連絡(&M)"), K(), false);
    ActionImportMdb = NewAction("ActionImportMdb", QStringLiteral("Tessaly.mdb から取り込む(&I)..."), K(), true);
    ActionCsvExportBidList = NewAction("ActionCsvExportBidList", QStringLiteral("落札データエクスポート(&B)..."), K(), false);
    ActionCsvExportNaviList = NewAction("ActionCsvExportNaviList", QStringLiteral("ナビデータエクスポート(&N)..."), K(), false);
    ActionEvaluationFlgBlank = NewAction("ActionEvaluationFlgBlank", QStringLiteral("空白(&B)"), K(), false);
    ActionEvaluationFlgNecessary = NewAction("ActionEvaluationFlgNecessary", QStringLiteral("必要(&N)"), K(), false);
    ActionEvaluationFlgUnnecessary = NewAction("ActionEvaluationFlgUnnecessary", QStringLiteral("不要(&U)"), K(), false);
    ActionDeleteNavi = NewAction("ActionDeleteNavi", QStringLiteral("ナビ削除"), K(), false);
    ActionShowDeleteBidList = NewAction("ActionShowDeleteBidList", QStringLiteral("削除済み落札リスト表示(&Z)..."), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), false);
    // The tab actions are shared by the File menu and the page-control pop-up.
    ActionTabRead = NewAction("ActionTabRead", QStringLiteral("タブ読み込み"), K(), false);
    ActionTabAdd = NewAction("ActionTabAdd", QStringLiteral("新規タブ作成(&A)"), K(), false);
    ActionTabDelete = NewAction("ActionTabDelete", QStringLiteral("タブ削除(&D)"), K(), false);
    ActionTabReName = NewAction("ActionTabReName", QStringLiteral("タブ名変更(&N)"), K(), false);
    ActionFindNavi = NewAction("ActionFindNavi", QStringLiteral("ナビ検索(&O)..."), K(Qt::CTRL | Qt::SHIFT | Qt::Key_F), false);
    ActionNaviReply = NewAction("ActionNaviReply", QStringLiteral("返信(&R)..."), K(Qt::CTRL | Qt::Key_R), false);
    ActionNaviOpenMessage = NewAction("ActionNaviOpenMessage", QStringLiteral("開く(&S)..."), K(Qt::CTRL | Qt::Key_O), false);
    ActionNaviUnsealing = NewAction("ActionNaviUnsealing", QStringLiteral("開封する(&O)"), K(Qt::CTRL | Qt::Key_B), false);
    ActionNaviUnunsealing = NewAction("ActionNaviUnunsealing", QStringLiteral("未開封にする(&C)"), K(Qt::CTRL | Qt::SHIFT | Qt::Key_B), false);
    ActionGetDisplayInfo = NewAction("ActionGetDisplayInfo", QStringLiteral("出品者情報取得(&I)"), K(), false);

    // The flag actions come in pairs, each "set" followed by its "clear"; both menu builders rely
    // on this order when they place separators.
    ActionFlgFirstCheck = NewAction("ActionFlgFirstCheck", QStringLiteral("住所連絡を済にする(&O)"), K(), false);
    ActionFlgFirstCheckRemove = NewAction("ActionFlgFirstCheckRemove", QStringLiteral("住所連絡を未にする(&P)"), K(), false);
    ActionFlgPaymentCheck = NewAction("ActionFlgPaymentCheck", QStringLiteral("支払いを済にする(&Q)"), K(), false);
    ActionFlgPaymentCheckRemove = NewAction("ActionFlgPaymentCheckRemove", QStringLiteral("支払いを未にする(&R)"), K(), false);
    ActionFlgReceiptCheck = NewAction("ActionFlgReceiptCheck", QStringLiteral("受取りを済にする(&S)"), K(), false);
    ActionFlgReceiptCheckRemove = NewAction("ActionFlgReceiptCheckRemove", QStringLiteral("受取りを未にする(&T)"), K(), false);
    ActionFlgEvaluationCheck = NewAction("ActionFlgEvaluationCheck", QStringLiteral("評価を済にする(&U)"), K(), false);
    ActionFlgEvaluationCheckRemove = NewAction("ActionFlgEvaluationCheckRemove", QStringLiteral("評価を未にする(&V)"), K(), false);
    ActionFlgEndCheck = NewAction("ActionFlgEndCheck", QStringLiteral("終了を済にする(&W)"), K(), false);
    ActionFlgEndCheckRemove = NewAction("ActionFlgEndCheckRemove", QStringLiteral("終了を未にする(&X)"), K(), false);
    ActionFlgAllCheck = NewAction("ActionFlgAllCheck", QStringLiteral("全てを済にする(&Y)"), K(), false);
    ActionFlgAllCheckRemove = NewAction("ActionFlgAllCheckRemove", QStringLiteral("全てを未にする(&Z)"), K(), false);
    // The order of this list decides the menu layout: a separator follows each odd index, so each
    // set/clear pair stays together.
    FlagActions = {ActionFlgFirstCheck, ActionFlgFirstCheckRemove, ActionFlgPaymentCheck,
                   ActionFlgPaymentCheckRemove, ActionFlgReceiptCheck, ActionFlgReceiptCheckRemove,
                   ActionFlgEvaluationCheck, ActionFlgEvaluationCheckRemove, ActionFlgEndCheck,
                   ActionFlgEndCheckRemove, ActionFlgAllCheck, ActionFlgAllCheckRemove};

    // Ctrl+1 to Ctrl+6 copy single fields; the same six actions fill the copy submenus of the list
    // pop-up and of the Edit menu.
    ActionCopyAuctionId = NewAction("ActionCopyAuctionId", QStringLiteral("商品ID(&A)"), K(Qt::CTRL | Qt::Key_1), false);
    ActionCopyTitle = NewAction("ActionCopyTitle", QStringLiteral("商品名(&T)"), K(Qt::CTRL | Qt::Key_2), false);
    ActionCopyDisplayId = NewAction("ActionCopyDisplayId", QStringLiteral("出品者ID(&B)"), K(Qt::CTRL | Qt::Key_3), false);
    ActionCopyDisplayName = NewAction("ActionCopyDisplayName", QStringLiteral("出品者氏名(&N)"), K(Qt::CTRL | Qt::Key_4), false);
    ActionCopyPrice = NewAction("ActionCopyPrice", QStringLiteral("現在価格(&P)"), K(Qt::CTRL | Qt::Key_5), false);
    ActionCopyMemo = NewAction("ActionCopyMemo", QStringLiteral("メモ(&M)"), K(Qt::CTRL | Qt::Key_6), false);
    // Ctrl+C copies the selected rows; it appears both in the list pop-up and in the Edit menu.
    ActionCopyBidList = NewAction("ActionCopyBidList", QStringLiteral("コピー"), K(Qt::CTRL | Qt::Key_C), false);
    ActionTreeNaviDeleteFolder = NewAction("ActionTreeNaviDeleteFolder", QStringLiteral("フォルダ削除(&D)"), K(), false);
    ActionTreeNaviReNameFolder = NewAction("ActionTreeNaviReNameFolder", QStringLiteral("フォルダ名変更(&R)"), K(), false);

    // Hints shown on the tool bars.
    ActionBidDownloadNow->setToolTip(QStringLiteral("新規落札データダウンロード"));
    ActionBidDownload->setToolTip(QStringLiteral("落札データダウンロード"));
    ActionBidDetailedDownload->setToolTip(QStringLiteral("落札詳細データダウンロード"));
    ActionNaviDownloadSelect->setToolTip(QStringLiteral("選択行ナビデータダウンロード"));
    ActionNaviDownloadShow->setToolTip(QStringLiteral("表示行ナビダウンロード"));
    ActionFindListView->setToolTip(QStringLiteral("検索"));
    ActionShowDisplayInfo->setToolTip(QStringLiteral("出品者情報パネル表示／非表示"));
    ActionShowMemoWrite->setToolTip(QStringLiteral("メモ書きパネル表示／非表示"));
    ActionShowBidNaviPanel->setToolTip(QStringLiteral("ナビパネル表示／非表示"));
    ActionShowSelectDisplayIdAuctionList->setToolTip(QStringLiteral("選択出品者取引一覧表示"));
    ActionShowSelectAuctionIdNaviList->setToolTip(QStringLiteral("選択商品メッセージ一覧表示"));
    ActionShowSetting->setToolTip(QStringLiteral("設定"));
    ActionShowIconRegist->setToolTip(QStringLiteral("アイコン登録"));
    ActionShowNaviTemplate->setToolTip(QStringLiteral("ナビテンプレート作成"));
    ActionShowEvaluationTemplate->setToolTip(QStringLiteral("評価テンプレート作成"));
    ActionNaviMake->setToolTip(QStringLiteral("ナビ投稿"));
    ActionEvaluationMake->setToolTip(QStringLiteral("評価投稿"));
    ActionTabAdd->setToolTip(QStringLiteral("新規タブ作成"));
    ActionTabReName->setToolTip(QStringLiteral("タブ名変更"));
    ActionTabDelete->setToolTip(QStringLiteral("タブ削除"));
    ActionNaviReply->setToolTip(QStringLiteral("返信"));
    ActionNaviOpenMessage->setToolTip(QStringLiteral("開く"));
    ActionNaviUnsealing->setToolTip(QStringLiteral("開封"));
    ActionNaviUnunsealing->setToolTip(QStringLiteral("未開封"));

}

void MainActions::CreatePopupMenus()
{
    // Only the list pop-up uses this helper; the Edit menu builds its own copy submenu from the
    // same actions.
    auto addCopyMenu = [this](QMenu *parent) {
        QMenu *m = parent->addMenu(QStringLiteral("個別コピー(&J)"));
        m->addActions({ActionCopyAuctionId, ActionCopyTitle, ActionCopyDisplayId,
                       ActionCopyDisplayName, ActionCopyPrice, ActionCopyMemo});
        return m;
    };
    // With twelve actions, separators go after indices 1, 3, 5, 7 and 9, but not after the last
    // one, since nothing follows in the submenu.
    auto addFlagActions = [this](QMenu *m) {
        for (int i = 0; i < FlagActions.size(); ++i) {
            m->addAction(FlagActions[i]);
            if (i % 2 == 1 && i + 1 < FlagActions.size())
                m->addSeparator();
        }
    };

    // Icon menus: filled from the icon registry.
    PopupMenuBidListIcon = new QMenu(m_window);
    // The icon menu starts empty; nothing in this file fills it.
    PopupMenuBidListIcon->setObjectName(QStringLiteral("PopupMenuBidListIcon"));

    PopupMenuBidList = new QMenu(m_window);
    PopupMenuBidList->setObjectName(QStringLiteral("PopupMenuBidList"));
    PopupMenuBidList->addAction(ActionNaviDownloadSelect);
    PopupMenuBidList->addSeparator()->setVisible(false);
    PopupMenuBidList->addAction(ActionNaviMake);
    // The mailer submenu and the icon submenu start disabled through their menu entries;
    // EnableMenu can turn them on because they are not in m_unavailable.
    PopupMenuBidListMailerSend = PopupMenuBidList->addMenu(QStringLiteral("メーラーに送る(&M)"));
    PopupMenuBidListMailerSend->setObjectName(QStringLiteral("PopupMenuBidListMailerSend"));
    PopupMenuBidListMailerSend->menuAction()->setEnabled(false);
    PopupMenuBidList->addSeparator();
    PopupMenuBidList->addAction(ActionEvaluationMake);
    PopupMenuBidList->addSeparator();
    PopupMenuBidList_Icon = PopupMenuBidList->addMenu(QStringLiteral("アイコン(&Q)"));
    PopupMenuBidList_Icon->setObjectName(QStringLiteral("PopupMenuBidList_Icon"));
    PopupMenuBidList_Icon->menuAction()->setEnabled(false);
    // The flag submenu shows the shared flag actions, grouped in their set/clear pairs.
    QMenu *flags = PopupMenuBidList->addMenu(QStringLiteral("フラグ(&F)"));
    addFlagActions(flags);
    QMenu *contact = PopupMenuBidList->addMenu(QStringLiteral("連絡方法(&G)"));
    contact->addActions({ActionContactBlank, ActionContactNavi, ActionContactMail});
    QMenu *evaluation = PopupMenuBidList->addMenu(QStringLiteral("要評価(&K)"));
    evaluation->addActions({ActionEvaluationFlgBlank, ActionEvaluationFlgNecessary, ActionEvaluationFlgUnnecessary});
    PopupMenuBidList->addSeparator();
    PopupMenuBidList->addAction(ActionCopyBidList);
    addCopyMenu(PopupMenuBidList);
    PopupMenuBidList->addSeparator();
    PopupMenuBidList->addActions({ActionAllSelect, ActionSameSelect});
    PopupMenuBidList->addSeparator();
    // The tab-move submenu is left empty here.
    PopupMenuBidListTabMoveData = PopupMenuBidList->addMenu(QStringLiteral("タブ移動(&T)"));
    PopupMenuBidListTabMoveData->setObjectName(QStringLiteral("PopupMenuBidListTabMoveData"));
    PopupMenuBidList->addSeparator();
    // The seller-auctions command and the browser command are the same actions as in the navi
    // pop-up and the View and Data menus.
    PopupMenuBidList->addActions({ActionShowSelectDisplayIdAuctionList, ActionShowBrowser});
    PopupMenuBidList->addSeparator();
    PopupMenuBidList->addAction(ActionDeleteNavi);

    PopupMenuNaviList = new QMenu(m_window);
    PopupMenuNaviList->setObjectName(QStringLiteral("PopupMenuNaviList"));
    PopupMenuNaviList->addActions({ActionNaviReply, ActionNaviOpenMessage});
    PopupMenuNaviList->addSeparator();
    PopupMenuNaviList->addActions({ActionNaviUnsealing, ActionNaviUnunsealing});
    // insertAction puts ActionNaviMake before ActionNaviOpenMessage, so the menu reads reply,
    // post, open.
    PopupMenuNaviList->insertAction(ActionNaviOpenMessage, ActionNaviMake);
    PopupMenuNaviList->addSeparator();
    // These items are plain menu actions, not made through NewAction: they are not in
    // m_unavailable, are not added to the window, and have no shortcut.
    PopupMenuNaviListAllUnsealing = PopupMenuNaviList->addAction(QStringLiteral("全て開封する(&X)"));
    PopupMenuNaviListAllUnunsealing = PopupMenuNaviList->addAction(QStringLiteral("全て未開封にする(&Z)"));
    PopupMenuNaviList->addSeparator();
    PopupMenuNaviList->addAction(ActionGetDisplayInfo);
    PopupMenuNaviList->addSeparator();
    PopupMenuNaviList->addActions({ActionShowSelectDisplayIdAuctionList, ActionShowSelectAuctionIdNaviList,
                                   ActionShowBrowser});

    PopupMenuMemoNavi = new QMenu(m_window);
    PopupMenuMemoNavi->setObjectName(QStringLiteral("PopupMenuMemoNavi"));
    PopupMenuMemoNavi->addAction(ActionNaviReply);
    PopupMenuMemoNaviCopy = PopupMenuMemoNavi->addAction(QStringLiteral("コピー(&C)"));
    PopupMenuMemoNaviAllSelect = PopupMenuMemoNavi->addAction(QStringLiteral("全て選択(&A)"));
    PopupMenuMemoNavi->addSeparator();
    PopupMenuMemoNavi->addAction(ActionGetDisplayInfo);
    // The name and mail items get object names, so other code can find them by name.
    PopupMenuMemoNaviName = PopupMenuMemoNavi->addAction(QStringLiteral("氏名(&N)"));
    PopupMenuMemoNaviName->setObjectName(QStringLiteral("PopupMenuMemoNaviName"));
    PopupMenuMemoNaviMainMail = PopupMenuMemoNavi->addAction(QStringLiteral("メール(&M)"));
    PopupMenuMemoNaviMainMail->setObjectName(QStringLiteral("PopupMenuMemoNaviMainMail"));

    PopupMenuTreeNavi = new QMenu(m_window);
    PopupMenuTreeNavi->setObjectName(QStringLiteral("PopupMenuTreeNavi"));
    // New-folder is a plain item, while delete and rename are shared actions made not available.
    PopupMenuTreeNaviNewFolder = PopupMenuTreeNavi->addAction(QStringLiteral("フォルダ新規作成(&N)"));
    PopupMenuTreeNavi->addActions({ActionTreeNaviDeleteFolder, ActionTreeNaviReNameFolder});

    PopupMenuPageControlMain = new QMenu(m_window);
    PopupMenuPageControlMain->setObjectName(QStringLiteral("PopupMenuPageControlMain"));
    // The page-control pop-up uses the same three tab actions as the File menu.
    PopupMenuPageControlMain->addActions({ActionTabAdd, ActionTabReName, ActionTabDelete});

    PopupMenuLogin = new QMenu(m_window);
    // The login pop-up starts empty; nothing here adds items to it.
    PopupMenuLogin->setObjectName(QStringLiteral("PopupMenuLogin"));

    PopupMenuTray = new QMenu(m_window);
    PopupMenuTray->setObjectName(QStringLiteral("PopupMenuTray"));
    // The two tray items are plain actions with no shortcut.
    PopupMenuTrayRestore = PopupMenuTray->addAction(QStringLiteral("元に戻す(&R)"));
    PopupMenuTray->addSeparator();
    PopupMenuTrayAppExit = PopupMenuTray->addAction(QStringLiteral("アプリケーション終了(&X)"));

    PopupMenuListBoxMessage = new QMenu(m_window);
    PopupMenuListBoxMessage->setObjectName(QStringLiteral("PopupMenuListBoxMessage"));
    // The message-list pop-up holds one plain delete item.
    PopupMenuListBoxMessageDelete = PopupMenuListBoxMessage->addAction(QStringLiteral("メッセージ消去(&D)"));
}

void MainActions::CreateMenus()
{
    // menuBar makes the window's menu bar if it has none yet.
    QMenuBar *bar = m_window->menuBar();
    auto addFlagActions = [this](QMenu *m) {
        for (int i = 0; i < FlagActions.size(); ++i) {
            m->addAction(FlagActions[i]);
            // Unlike the pop-up version, this also adds a separator after the last pair, since the
            // confirm item follows in the Flag menu.
            if (i % 2 == 1)
                m->addSeparator();
        }
    };

    MainMenuFile = bar->addMenu(QStringLiteral("ファイル(&F)"));
    MainMenuExport = MainMenuFile->addMenu(QStringLiteral("エクスポート(&E)"));
    MainMenuExport->addActions({ActionCsvExportBidList, ActionCsvExportNaviList});
    MainMenuFile->addAction(ActionImportMdb);
    MainMenuFile->addSeparator();
    MainMenuFile->addActions({ActionTabAdd, ActionTabReName, ActionTabDelete});
    MainMenuTabMoveData = MainMenuFile->addMenu(QStringLiteral("タブ移動(&T)"));
    MainMenuTabMoveData->setObjectName(QStringLiteral("MainMenuTabMoveData"));
    MainMenuFile->addSeparator();
    MainMenuExit = MainMenuFile->addAction(QStringLiteral("アプリケーションの終了(&X)"));
    // The exit item closes the main window; it is not made through NewAction.
    connect(MainMenuExit, &QAction::triggered, m_window, &QWidget::close);

    MainMenuEdit = bar->addMenu(QStringLiteral("編集(&E)"));
    MainMenuEdit->addAction(ActionCopyBidList);
    MainMenuEditCopyIndividual = MainMenuEdit->addMenu(QStringLiteral("個別コピー(&J)"));
    MainMenuEditCopyIndividual->addActions({ActionCopyAuctionId, ActionCopyTitle, ActionCopyDisplayId,
                                            ActionCopyDisplayName, ActionCopyPrice, ActionCopyMemo});
    MainMenuEdit->addActions({ActionAllSelect, ActionSameSelect});
    MainMenuEdit->addSeparator();
    MainMenuEdit->addActions({ActionFindListView, ActionFindListViewNext, ActionFindListViewPrevious});
    MainMenuEdit->addSeparator();
    MainMenuEdit->addAction(ActionFindNavi);
    MainMenuEdit->addSeparator();
    MainMenuEndDateYear = MainMenuEdit->addAction(QStringLiteral("終了日時年数変更(&Y)"));
    MainMenuEndDateClear = MainMenuEdit->addAction(QStringLiteral("終了日時クリア(&Z)"));
    // These two are not made through NewAction, so they are added to m_unavailable and disabled by
    // hand, following the same rule.
    m_unavailable << MainMenuEndDateYear << MainMenuEndDateClear;
    MainMenuEndDateYear->setEnabled(false);
    MainMenuEndDateClear->setEnabled(false);

    MainMenuView = bar->addMenu(QStringLiteral("表示(&V)"));
    MainMenuViewShowBidTab = MainMenuView->addAction(QStringLiteral("前のタブ(&B)"));
    // The previous-tab and next-tab items use Ctrl+PageUp and Ctrl+PageDown and are added to the
    // window below, so the keys work while the menu is closed.
    MainMenuViewShowBidTab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    MainMenuViewShowNaviTab = MainMenuView->addAction(QStringLiteral("次のタブ(&N)"));
    MainMenuViewShowNaviTab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    m_window->addAction(MainMenuViewShowBidTab);
    m_window->addAction(MainMenuViewShowNaviTab);
    MainMenuView->addSeparator();
    MainMenuView->addActions({ActionShowDisplayInfo, ActionShowMemoWrite, ActionShowBidNaviPanel});
    MainMenuView->addSeparator();
    MainMenuView->addActions({ActionShowSelectDisplayIdAuctionList, ActionShowSelectAuctionIdNaviList});
    MainMenuView->addSeparator();
    MainMenuView->addAction(ActionShowDeleteBidList);

    MainMenuTool = bar->addMenu(QStringLiteral("ツール(&T)"));
    MainMenuTool->addActions({ActionShowSetting, ActionShowIconRegist});
    MainMenuTool->addSeparator();
    MainMenuTool->addActions({ActionShowNaviTemplate, ActionShowEvaluationTemplate});
    MainMenuTool->addSeparator();
    MainMenuToolMailerSend = MainMenuTool->addMenu(QStringLiteral("メーラーに送る(&M)"));
    MainMenuToolMailerSend->setObjectName(QStringLiteral("MainMenuToolMailerSend"));
    MainMenuToolMailerSend->menuAction()->setEnabled(false);
    MainMenuTool->addAction(ActionMailerStart);

    MainMenuData = bar->addMenu(QStringLiteral("データ(&D)"));
    MainMenuData->addActions({ActionBidDownloadNow, ActionBidDownload, ActionNaviDownloadSelect, ActionNaviDownloadShow});
    MainMenuData->addSeparator();
    MainMenuData->addActions({ActionBidDetailedDownload, ActionBidPromptDecisionDownload});
    MainMenuData->addSeparator();
    MainMenuDataDownloadQuit = MainMenuData->addAction(QStringLiteral("ダウンロード中止(&Q)"));
    MainMenuDataDownloadQuit->setObjectName(QStringLiteral("MainMenuDataDownloadQuit"));
    // Escape stops a download. The item starts disabled but is not in m_unavailable, so Enable can
    // turn it on, and adding it to the window makes Escape work anywhere in the window.
    MainMenuDataDownloadQuit->setShortcut(QKeySequence(Qt::Key_Escape));
    MainMenuDataDownloadQuit->setEnabled(false);
    m_window->addAction(MainMenuDataDownloadQuit);
    MainMenuData->addSeparator();
    MainMenuData->addActions({ActionNaviMake, ActionEvaluationMake});
    MainMenuData->addSeparator();
    MainMenuData->addAction(ActionShowBrowser);

    MainMenuNavi = bar->addMenu(QStringLiteral("ナビ(&N)"));
    MainMenuNavi->addActions({ActionNaviReply, ActionNaviOpenMessage});
    MainMenuNavi->addSeparator();
    MainMenuNavi->addActions({ActionNaviUnsealing, ActionNaviUnunsealing});
    MainMenuNavi->addSeparator();
    MainMenuNaviFontSize = MainMenuNavi->addMenu(QStringLiteral("文字のサイズ(&F)"));
    MainMenuNaviFontSize->setObjectName(QStringLiteral("MainMenuNaviFontSize"));
    m_fontSizeGroup = new QActionGroup(this);
    // ExclusiveOptional lets at most one size be checked, and also lets the checked size be
    // unchecked.
    m_fontSizeGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // Each item keeps its size in its data and emits it when triggered; for example, the middle
    // item emits 12.
    auto sizeItem = [this](const QString &caption, int size) {
        QAction *a = MainMenuNaviFontSize->addAction(caption);
        a->setCheckable(true);
        a->setData(size);
        m_fontSizeGroup->addAction(a);
        // The size is captured by value and the checked argument is ignored, so triggering the
        // checked item also emits its size, even though it then unchecks.
        connect(a, &QAction::triggered, this, [this, size]() { emit naviFontSizeChosen(size); });
        return a;
    };
    // The sizes run 16, 14, 12, 10 and 8 from largest to smallest; 12 is also the size the list
    // windows use when no font size is set.
    MainMenuNaviFontSizeBiggest = sizeItem(QStringLiteral("最大(&G)"), 16);
    MainMenuNaviFontSizeBig = sizeItem(QStringLiteral("大(&L)"), 14);
    MainMenuNaviFontSizeMiddle = sizeItem(QStringLiteral("中(&M)"), 12);
    MainMenuNaviFontSizeSmall = sizeItem(QStringLiteral("小(&S)"), 10);
    MainMenuNaviFontSizeMinimum = sizeItem(QStringLiteral("最小(&A)"), 8);

    MainMenuFlg = bar->addMenu(QStringLiteral("フラグ(&M)"));
    addFlagActions(MainMenuFlg);
    // The confirm toggle is checkable, but nothing is connected to it here; the contact and
    // evaluation menus have the same kind of toggle.
    MainMenuFlgUpdateConfirm = MainMenuFlg->addAction(QStringLiteral("変更前に確認メッセージを表示する(&C)"));
    MainMenuFlgUpdateConfirm->setCheckable(true);

    MainMenuContact = bar->addMenu(QStringLiteral("連絡方法(&C)"));
    MainMenuContact->addActions({ActionContactBlank, ActionContactNavi, ActionContactMail});
    MainMenuContact->addSeparator();
    MainMenuContactConfirm = MainMenuContact->addAction(QStringLiteral("変更前に確認メッセージを表示(&C)"));
    MainMenuContactConfirm->setCheckable(true);

    MainMenuEvaluationFlg = bar->addMenu(QStringLiteral("要評価(&K)"));
    MainMenuEvaluationFlg->addActions({ActionEvaluationFlgBlank, ActionEvaluationFlgNecessary, ActionEvaluationFlgUnnecessary});
    MainMenuEvaluationFlg->addSeparator();
    MainMenuEvaluationFlgConfirm = MainMenuEvaluationFlg->addAction(QStringLiteral("変更前に確認メッセージを表示(&C)"));
    MainMenuEvaluationFlgConfirm->setCheckable(true);

    MainMenuHelp = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
    // The version item is not connected here.
    MainMenuVersion = MainMenuHelp->addAction(QStringLiteral("バージョン情報(&V)..."));
}

