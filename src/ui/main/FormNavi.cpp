#include "ui/main/FormNavi.h"

#include "core/Constants.h"
#include "core/TextUtils.h"
#include "storage/Database.h"
#include "storage/LoginIdTable.h"
#include "storage/IniFile.h"
#include "ui/WindowPlacement.h"
#include "ui/main/FrameBid.h"
#include "ui/windows/FormVersion.h"

#include "site/Endpoints.h"
#include "site/HtmlYahoo.h"
#include "site/LoginBrowser.h"
#include "site/PasswordStore.h"
#include "ui/main/EndTimeRefresher.h"
#include "ui/windows/FormBrowser.h"
#include "ui/windows/FormTaskTrayLoginMessage.h"
#include "ui/main/BidDownloadController.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSplitter>
#include <QSqlQuery>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <exception>

namespace {

const QString kMain = QString::fromLatin1(Tessaly::SectionMain);
const QString kSetting = QString::fromLatin1(Tessaly::SectionSetting);

// Sub-items of a won-auction row as the list model addresses them (model
// column = sub-item + 1).
constexpr int kColAid = 0 + 1;
constexpr int kColDisplayId = 2 + 1;
constexpr int kColName = 3 + 1;

const char *const kBandIds[] = {"0", "1", "2", "3"};

// Tool-bar pictures: a rounded square with one character.
QIcon GlyphIcon(const QString &glyph, const QColor &colour)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0.5, 0.5, 19, 19), 4, 4);
    p.fillPath(path, colour);
    QFont f = p.font();
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, glyph);
    p.end();
    return QIcon(pm);
}

// Windows colour values are 0x00BBGGRR.
QColor ColorFromWin(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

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

int WindowStateValue(Qt::WindowStates s)
{
    if (s & Qt::WindowMinimized)
        return 1;
    if (s & Qt::WindowMaximized)
        return 2;
    return 0;
}

// A status bar panel: its width is what it asks for, but it gives way when the
// window is narrower than all panels together.
class StatusPanel : public QLabel
{
public:
    StatusPanel(int width, bool keepText, QWidget *parent) : QLabel(parent), m_width(width), m_keepText(keepText) {}
    QSize sizeHint() const override
    {
        const QSize text = QLabel::sizeHint();
        return {m_keepText ? std::max(m_width, text.width()) : m_width, text.height()};
    }
    QSize minimumSizeHint() const override
    {
        const QSize text = QLabel::minimumSizeHint();
        return {m_keepText ? text.width() : 0, text.height()};
    }

private:
    int m_width;
    bool m_keepText;
};

// Keeps the window responsive during a wait: `count` rounds of pending events
// with `pauseMs` pauses.
void ProcessMessagesFor(int count, int pauseMs)
{
    for (int i = 0; i < count; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, pauseMs);
        QThread::msleep(pauseMs);
    }
}

} // namespace

// -----------------------------------------------------------------------------
// Construction
// -----------------------------------------------------------------------------

TFormNavi::TFormNavi(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormNavi"));
    setWindowTitle(QString::fromLatin1(Tessaly::ApplicationTitle));
    const QIcon appIcon(QStringLiteral(":/icons/tessaly.png"));
    if (!appIcon.isNull())
        setWindowIcon(appIcon);

    CreateActions();
    CreatePopupMenus();
    CreateMenus();
    CreateToolBars();
    CreateCentralArea();
    CreateStatusBar();
    CreateTimers();

    TrayIcon = new QSystemTrayIcon(this);
    const QIcon trayIcon(QStringLiteral(":/icons/tray.png"));
    TrayIcon->setIcon(trayIcon.isNull() ? windowIcon() : trayIcon);
    TrayIcon->setToolTip(QString::fromLatin1(Tessaly::ApplicationTitle));
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            PopupMenuTrayRestoreClick();
        } else if (reason == QSystemTrayIcon::Context) {
            raise();
            activateWindow();
            PopupMenuTray->popup(QCursor::pos());
        }
    });

    m_downloadController = new BidDownloadController(this);
}

TFormNavi::~TFormNavi()
{
    // FormDestroy: the connection goes with the window, after the lists that
    // read through it.
    if (DatabaseOpen) {
        FrameBidMain = nullptr;
        delete takeCentralWidget();
        Db::CloseMainDatabase();
        DatabaseOpen = false;
    }
}

QAction *TFormNavi::NewAction(const char *name, const QString &caption, const QKeySequence &shortcut,
                              bool available, bool checkable)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    a->setCheckable(checkable);
    if (!available) {
        m_unavailable.insert(a);
        a->setEnabled(false);
    }
    addAction(a);   // shortcuts work while the window is active
    return a;
}

void TFormNavi::EnableAction(QAction *action, bool enabled)
{
    if (action)
        action->setEnabled(enabled && !m_unavailable.contains(action));
}

void TFormNavi::SetMenuEnabled(QMenu *menu, bool enabled)
{
    if (menu)
        menu->menuAction()->setEnabled(enabled);
}

void TFormNavi::CreateActions()
{
    using K = QKeySequence;
    ActionAllSelect = NewAction("ActionAllSelect", QStringLiteral("全て選択(&A)"), K(Qt::CTRL | Qt::Key_A), false);
    ActionSameSelect = NewAction("ActionSameSelect", QStringLiteral("同一出品者行選択(&S)"), K(Qt::CTRL | Qt::SHIFT | Qt::Key_A), false);
    ActionBidDownloadNow = NewAction("ActionBidDownloadNow", QStringLiteral("新規落札データダウンロード(&L)"), K(Qt::CTRL | Qt::Key_L), true);
    ActionBidDownload = NewAction("ActionBidDownload", QStringLiteral("落札データダウンロード(&D)"), K(Qt::CTRL | Qt::Key_D), true);
    ActionBidDetailedDownload = NewAction("ActionBidDetailedDownload", QStringLiteral("落札詳細データダウンロード(&J)"), K(Qt::CTRL | Qt::Key_J), false);
    ActionBidPromptDecisionDownload = NewAction("ActionBidPromptDecisionDownload", QStringLiteral("即決落札データダウンロード(&P)"), K(), false);
    ActionNaviDownloadSelect = NewAction("ActionNaviDownloadSelect", QStringLiteral("選択行ナビデータダウンロード(&N)"), K(Qt::CTRL | Qt::Key_N), false);
    ActionNaviDownloadShow = NewAction("ActionNaviDownloadShow", QStringLiteral("表示行ナビデータダウンロード(&M)"), K(Qt::CTRL | Qt::SHIFT | Qt::Key_N), false);
    ActionShowDisplayInfo = NewAction("ActionShowDisplayInfo", QStringLiteral("出品者情報入力パネル(&D)"), K(Qt::Key_F4), true, true);
    ActionShowMemoWrite = NewAction("ActionShowMemoWrite", QStringLiteral("メモ書きパネル(&M)"), K(Qt::Key_F5), true, true);
    ActionShowBidNaviPanel = NewAction("ActionShowBidNaviPanel", QStringLiteral("ナビパネル(&P)"), K(Qt::Key_F6), true, true);
    ActionShowSelectAuctionIdNaviList = NewAction("ActionShowSelectAuctionIdNaviList", QStringLiteral("選択商品メッセージ一覧表示(&A)..."), K(), false);
    ActionShowSelectDisplayIdAuctionList = NewAction("ActionShowSelectDisplayIdAuctionList", QStringLiteral("選択出品者取引一覧表示(&T)..."), K(Qt::CTRL | Qt::Key_U), false);
    ActionShowSetting = NewAction("ActionShowSetting", QStringLiteral("設定(&S)..."), K(), false);
    ActionShowIconRegist = NewAction("ActionShowIconRegist", QStringLiteral("アイコン登録(&Y)..."), K(), false);
    ActionShowNaviTemplate = NewAction("ActionShowNaviTemplate", QStringLiteral("ナビテンプレート作成(&T)..."), K(), false);
    ActionShowEvaluationTemplate = NewAction("ActionShowEvaluationTemplate", QStringLiteral("評価テンプレート作成(&E)..."), K(), false);
    ActionNaviMake = NewAction("ActionNaviMake", QStringLiteral("ナビ投稿(&U)..."), K(Qt::CTRL | Qt::Key_M), false);
    ActionEvaluationMake = NewAction("ActionEvaluationMake", QStringLiteral("評価投稿(&I)..."), K(Qt::CTRL | Qt::Key_I), false);
    ActionFindListView = NewAction("ActionFindListView", QStringLiteral("検索(&F)..."), K(Qt::CTRL | Qt::Key_F), true);
    ActionFindListViewNext = NewAction("ActionFindListViewNext", QStringLiteral("次候補(&N)"), K(Qt::Key_F3), false);
    ActionFindListViewPrevious = NewAction("ActionFindListViewPrevious", QStringLiteral("前候補(&P)"), K(Qt::SHIFT | Qt::Key_F3), false);
    ActionMailerStart = NewAction("ActionMailerStart", QStringLiteral("メーラー起動(&B)"), K(Qt::CTRL | Qt::SHIFT | Qt::Key_M), false);
    ActionShowBrowser = NewAction("ActionShowBrowser", QStringLiteral("ブラウザで表示(&B)..."), K(), false);
    ActionContactBlank = NewAction("ActionContactBlank", QStringLiteral("空白(&B)"), K(), false);
    ActionContactNavi = NewAction("ActionContactNavi", QStringLiteral("ナビ連絡(&N)"), K(), false);
    ActionContactMail = NewAction("ActionContactMail", QStringLiteral("メール連絡(&M)"), K(), false);
    ActionCsvExportBidList = NewAction("ActionCsvExportBidList", QStringLiteral("落札データエクスポート(&B)..."), K(), false);
    ActionCsvExportNaviList = NewAction("ActionCsvExportNaviList", QStringLiteral("ナビデータエクスポート(&N)..."), K(), false);
    ActionEvaluationFlgBlank = NewAction("ActionEvaluationFlgBlank", QStringLiteral("空白(&B)"), K(), false);
    ActionEvaluationFlgNecessary = NewAction("ActionEvaluationFlgNecessary", QStringLiteral("必要(&N)"), K(), false);
    ActionEvaluationFlgUnnecessary = NewAction("ActionEvaluationFlgUnnecessary", QStringLiteral("不要(&U)"), K(), false);
    ActionDeleteNavi = NewAction("ActionDeleteNavi", QStringLiteral("ナビ削除"), K(), false);
    ActionShowDeleteBidList = NewAction("ActionShowDeleteBidList", QStringLiteral("削除済み落札リスト表示(&Z)..."), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), false);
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
    FlagActions = {ActionFlgFirstCheck, ActionFlgFirstCheckRemove, ActionFlgPaymentCheck,
                   ActionFlgPaymentCheckRemove, ActionFlgReceiptCheck, ActionFlgReceiptCheckRemove,
                   ActionFlgEvaluationCheck, ActionFlgEvaluationCheckRemove, ActionFlgEndCheck,
                   ActionFlgEndCheckRemove, ActionFlgAllCheck, ActionFlgAllCheckRemove};

    ActionCopyAuctionId = NewAction("ActionCopyAuctionId", QStringLiteral("商品ID(&A)"), K(Qt::CTRL | Qt::Key_1), false);
    ActionCopyTitle = NewAction("ActionCopyTitle", QStringLiteral("商品名(&T)"), K(Qt::CTRL | Qt::Key_2), false);
    ActionCopyDisplayId = NewAction("ActionCopyDisplayId", QStringLiteral("出品者ID(&B)"), K(Qt::CTRL | Qt::Key_3), false);
    ActionCopyDisplayName = NewAction("ActionCopyDisplayName", QStringLiteral("出品者氏名(&N)"), K(Qt::CTRL | Qt::Key_4), false);
    ActionCopyPrice = NewAction("ActionCopyPrice", QStringLiteral("現在価格(&P)"), K(Qt::CTRL | Qt::Key_5), false);
    ActionCopyMemo = NewAction("ActionCopyMemo", QStringLiteral("メモ(&M)"), K(Qt::CTRL | Qt::Key_6), false);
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

    connect(ActionShowDisplayInfo, &QAction::triggered, this, [this]() { ActionShowDisplayInfoExecute(); });
    connect(ActionShowMemoWrite, &QAction::triggered, this, [this]() { ActionShowMemoWriteExecute(); });
    connect(ActionShowBidNaviPanel, &QAction::triggered, this, [this]() { ActionShowBidNaviPanelExecute(); });
    connect(ActionFindListView, &QAction::triggered, this, [this]() {
        if (TFrameBid *f = ActiveFrame())
            f->ToggleFindPanel();
    });
    connect(ActionBidDownloadNow, &QAction::triggered, this, [this]() {
        if (m_downloadController)
            m_downloadController->DownloadNew();
    });
    connect(ActionBidDownload, &QAction::triggered, this, [this]() {
        if (m_downloadController)
            m_downloadController->DownloadAll();
    });
}

void TFormNavi::CreatePopupMenus()
{
    auto addCopyMenu = [this](QMenu *parent) {
        QMenu *m = parent->addMenu(QStringLiteral("個別コピー(&J)"));
        m->addActions({ActionCopyAuctionId, ActionCopyTitle, ActionCopyDisplayId,
                       ActionCopyDisplayName, ActionCopyPrice, ActionCopyMemo});
        return m;
    };
    auto addFlagActions = [this](QMenu *m) {
        for (int i = 0; i < FlagActions.size(); ++i) {
            m->addAction(FlagActions[i]);
            if (i % 2 == 1 && i + 1 < FlagActions.size())
                m->addSeparator();
        }
    };

    // Icon menus: filled from the icon registry.
    PopupMenuBidListIcon = new QMenu(this);
    PopupMenuBidListIcon->setObjectName(QStringLiteral("PopupMenuBidListIcon"));

    PopupMenuBidList = new QMenu(this);
    PopupMenuBidList->setObjectName(QStringLiteral("PopupMenuBidList"));
    PopupMenuBidList->addAction(ActionNaviDownloadSelect);
    PopupMenuBidList->addSeparator()->setVisible(false);
    PopupMenuBidList->addAction(ActionNaviMake);
    PopupMenuBidListMailerSend = PopupMenuBidList->addMenu(QStringLiteral("メーラーに送る(&M)"));
    PopupMenuBidListMailerSend->setObjectName(QStringLiteral("PopupMenuBidListMailerSend"));
    PopupMenuBidListMailerSend->menuAction()->setEnabled(false);
    PopupMenuBidList->addSeparator();
    PopupMenuBidList->addAction(ActionEvaluationMake);
    PopupMenuBidList->addSeparator();
    PopupMenuBidList_Icon = PopupMenuBidList->addMenu(QStringLiteral("アイコン(&Q)"));
    PopupMenuBidList_Icon->setObjectName(QStringLiteral("PopupMenuBidList_Icon"));
    PopupMenuBidList_Icon->menuAction()->setEnabled(false);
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
    PopupMenuBidListTabMoveData = PopupMenuBidList->addMenu(QStringLiteral("タブ移動(&T)"));
    PopupMenuBidListTabMoveData->setObjectName(QStringLiteral("PopupMenuBidListTabMoveData"));
    PopupMenuBidList->addSeparator();
    PopupMenuBidList->addActions({ActionShowSelectDisplayIdAuctionList, ActionShowBrowser});
    PopupMenuBidList->addSeparator();
    PopupMenuBidList->addAction(ActionDeleteNavi);

    PopupMenuNaviList = new QMenu(this);
    PopupMenuNaviList->setObjectName(QStringLiteral("PopupMenuNaviList"));
    PopupMenuNaviList->addActions({ActionNaviReply, ActionNaviOpenMessage});
    PopupMenuNaviList->addSeparator();
    PopupMenuNaviList->addActions({ActionNaviUnsealing, ActionNaviUnunsealing});

    PopupMenuMemoNavi = new QMenu(this);
    PopupMenuMemoNavi->setObjectName(QStringLiteral("PopupMenuMemoNavi"));
    PopupMenuMemoNavi->addAction(ActionNaviReply);

    PopupMenuTreeNavi = new QMenu(this);
    PopupMenuTreeNavi->setObjectName(QStringLiteral("PopupMenuTreeNavi"));
    PopupMenuTreeNavi->addActions({ActionTreeNaviReNameFolder, ActionTreeNaviDeleteFolder});

    PopupMenuPageControlMain = new QMenu(this);
    PopupMenuPageControlMain->setObjectName(QStringLiteral("PopupMenuPageControlMain"));
    PopupMenuPageControlMain->addActions({ActionTabAdd, ActionTabReName, ActionTabDelete});

    PopupMenuLogin = new QMenu(this);
    PopupMenuLogin->setObjectName(QStringLiteral("PopupMenuLogin"));

    PopupMenuTray = new QMenu(this);
    PopupMenuTray->setObjectName(QStringLiteral("PopupMenuTray"));
    PopupMenuTrayRestore = PopupMenuTray->addAction(QStringLiteral("元に戻す(&R)"));
    PopupMenuTray->addSeparator();
    PopupMenuTrayAppExit = PopupMenuTray->addAction(QStringLiteral("アプリケーション終了(&X)"));
    m_trayFixedItems = PopupMenuTray->actions().size();
    connect(PopupMenuTrayRestore, &QAction::triggered, this, [this]() { PopupMenuTrayRestoreClick(); });
    connect(PopupMenuTrayAppExit, &QAction::triggered, this, [this]() { PopupMenuTrayAppExitClick(); });

    PopupMenuListBoxMessage = new QMenu(this);
    PopupMenuListBoxMessage->setObjectName(QStringLiteral("PopupMenuListBoxMessage"));
    PopupMenuListBoxMessageDelete = PopupMenuListBoxMessage->addAction(QStringLiteral("メッセージ消去(&D)"));
    connect(PopupMenuListBoxMessageDelete, &QAction::triggered, this, [this]() { PopupMenuListBoxMessageDeleteClick(); });
}

void TFormNavi::CreateMenus()
{
    QMenuBar *bar = menuBar();
    auto addFlagActions = [this](QMenu *m) {
        for (int i = 0; i < FlagActions.size(); ++i) {
            m->addAction(FlagActions[i]);
            if (i % 2 == 1)
                m->addSeparator();
        }
    };

    MainMenuFile = bar->addMenu(QStringLiteral("ファイル(&F)"));
    MainMenuExport = MainMenuFile->addMenu(QStringLiteral("エクスポート(&E)"));
    MainMenuExport->addActions({ActionCsvExportBidList, ActionCsvExportNaviList});
    MainMenuFile->addSeparator();
    MainMenuFile->addActions({ActionTabAdd, ActionTabReName, ActionTabDelete});
    MainMenuTabMoveData = MainMenuFile->addMenu(QStringLiteral("タブ移動(&T)"));
    MainMenuTabMoveData->setObjectName(QStringLiteral("MainMenuTabMoveData"));
    MainMenuFile->addSeparator();
    MainMenuExit = MainMenuFile->addAction(QStringLiteral("アプリケーションの終了(&X)"));
    connect(MainMenuExit, &QAction::triggered, this, &QWidget::close);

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
    m_unavailable << MainMenuEndDateYear << MainMenuEndDateClear;
    MainMenuEndDateYear->setEnabled(false);
    MainMenuEndDateClear->setEnabled(false);

    MainMenuView = bar->addMenu(QStringLiteral("表示(&V)"));
    MainMenuViewShowBidTab = MainMenuView->addAction(QStringLiteral("前のタブ(&B)"));
    MainMenuViewShowBidTab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    MainMenuViewShowNaviTab = MainMenuView->addAction(QStringLiteral("次のタブ(&N)"));
    MainMenuViewShowNaviTab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    addAction(MainMenuViewShowBidTab);
    addAction(MainMenuViewShowNaviTab);
    connect(MainMenuViewShowBidTab, &QAction::triggered, this, [this]() { MainMenuViewShowBidTabClick(); });
    connect(MainMenuViewShowNaviTab, &QAction::triggered, this, [this]() { MainMenuViewShowNaviTabClick(); });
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
    MainMenuDataDownloadQuit->setShortcut(QKeySequence(Qt::Key_Escape));
    MainMenuDataDownloadQuit->setEnabled(false);
    addAction(MainMenuDataDownloadQuit);
    connect(MainMenuDataDownloadQuit, &QAction::triggered, this, [this]() {
        if (m_downloadController)
            m_downloadController->Stop();
    });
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
    m_fontSizeGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    auto sizeItem = [this](const QString &caption, int size) {
        QAction *a = MainMenuNaviFontSize->addAction(caption);
        a->setCheckable(true);
        a->setData(size);
        m_fontSizeGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, size]() { SetNaviFontSize(size); });
        return a;
    };
    MainMenuNaviFontSizeBiggest = sizeItem(QStringLiteral("最大(&G)"), 16);
    MainMenuNaviFontSizeBig = sizeItem(QStringLiteral("大(&L)"), 14);
    MainMenuNaviFontSizeMiddle = sizeItem(QStringLiteral("中(&M)"), 12);
    MainMenuNaviFontSizeSmall = sizeItem(QStringLiteral("小(&S)"), 10);
    MainMenuNaviFontSizeMinimum = sizeItem(QStringLiteral("最小(&A)"), 8);

    MainMenuFlg = bar->addMenu(QStringLiteral("フラグ(&M)"));
    addFlagActions(MainMenuFlg);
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
    MainMenuVersion = MainMenuHelp->addAction(QStringLiteral("バージョン情報(&V)..."));
    connect(MainMenuVersion, &QAction::triggered, this, [this]() {
        TFormVersion dialog(this);
        dialog.exec();
    });
}

void TFormNavi::CreateToolBars()
{
    auto makeBar = [this](const char *name, const QString &title) {
        auto *bar = new QToolBar(title, this);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setMovable(true);
        bar->setIconSize(QSize(20, 20));
        addToolBar(Qt::TopToolBarArea, bar);
        CoolBarBands << bar;
        return bar;
    };

    ToolBarMain = makeBar("ToolBarMain", QStringLiteral("メイン"));
    struct Button { QAction *action; const char *glyph; const char *colour; };
    const Button mainButtons[] = {
        {ActionBidDownloadNow, "新", "#2b6cb0"}, {ActionBidDownload, "落", "#2b6cb0"},
        {ActionBidDetailedDownload, "詳", "#2b6cb0"}, {ActionNaviDownloadSelect, "選", "#0f766e"},
        {ActionNaviDownloadShow, "表", "#0f766e"}, {ActionFindListView, "検", "#4b5563"},
        {ActionShowDisplayInfo, "出", "#7c3aed"}, {ActionShowMemoWrite, "メ", "#7c3aed"},
        {ActionShowBidNaviPanel, "ナ", "#7c3aed"}, {ActionShowSelectDisplayIdAuctionList, "取", "#b45309"},
        {ActionShowSelectAuctionIdNaviList, "商", "#b45309"}, {ActionShowSetting, "設", "#4b5563"},
        {ActionShowIconRegist, "ア", "#4b5563"}, {ActionShowNaviTemplate, "テ", "#15803d"},
        {ActionShowEvaluationTemplate, "評", "#15803d"}, {ActionNaviMake, "投", "#be123c"},
        {ActionEvaluationMake, "価", "#be123c"}, {ActionTabAdd, "＋", "#4b5563"},
        {ActionTabReName, "名", "#4b5563"}, {ActionTabDelete, "－", "#4b5563"},
    };
    int n = 0;
    for (const Button &b : mainButtons) {
        b.action->setIcon(GlyphIcon(QString::fromUtf8(b.glyph), QColor(QString::fromLatin1(b.colour))));
        ToolBarMain->addAction(b.action);
        ++n;
        // Groups: downloads, find, panels, lists, windows, posting, tabs.
        if (n == 5 || n == 6 || n == 9 || n == 11 || n == 15 || n == 17)
            ToolBarMain->addSeparator();
    }
    // The icons belong to the tool bar; menus show captions only.
    for (const Button &b : mainButtons)
        b.action->setIconVisibleInMenu(false);

    ToolBarNavi = makeBar("ToolBarNavi", QStringLiteral("ナビ"));
    ToolBarNavi->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBarNavi->addActions({ActionNaviReply, ActionNaviOpenMessage, ActionNaviUnsealing, ActionNaviUnunsealing});
    ToolButtonNaviFontSize = new QToolButton(ToolBarNavi);
    ToolButtonNaviFontSize->setObjectName(QStringLiteral("ToolButtonNaviFontSize"));
    ToolButtonNaviFontSize->setText(QStringLiteral("文字のサイズ(&F)"));
    ToolButtonNaviFontSize->setToolTip(QStringLiteral("文字のサイズ"));
    ToolButtonNaviFontSize->setMenu(MainMenuNaviFontSize);
    ToolButtonNaviFontSize->setPopupMode(QToolButton::InstantPopup);
    ToolBarNavi->addWidget(ToolButtonNaviFontSize);

    PanelLogin = makeBar("PanelLogin", QStringLiteral("ログイン"));
    ComboBoxLoginId = new QComboBox(PanelLogin);
    ComboBoxLoginId->setObjectName(QStringLiteral("ComboBoxLoginId"));
    ComboBoxLoginId->setEditable(true);
    ComboBoxLoginId->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxLoginId->setMaxVisibleItems(25);
    ComboBoxLoginId->setToolTip(QStringLiteral("ログインID"));
    ComboBoxLoginId->setMinimumWidth(130);
    ComboBoxLoginId->setAttribute(Qt::WA_InputMethodEnabled, false);
    EditLoginPassword = new QLineEdit(PanelLogin);
    EditLoginPassword->setObjectName(QStringLiteral("EditLoginPassword"));
    EditLoginPassword->setEchoMode(QLineEdit::Password);
    EditLoginPassword->setToolTip(QStringLiteral("ログインパスワード"));
    EditLoginPassword->setMaximumWidth(110);
    ToolButtonLogin = new QToolButton(PanelLogin);
    ToolButtonLogin->setObjectName(QStringLiteral("ToolButtonLogin"));
    ToolButtonLogin->setText(QStringLiteral("ログイン"));
    ToolButtonLogin->setToolTip(QStringLiteral("ログイン"));
    ToolButtonLogin->setMenu(PopupMenuLogin);
    ToolButtonLogin->setPopupMode(QToolButton::MenuButtonPopup);
    ToolButtonLoginWeb = new QToolButton(PanelLogin);
    ToolButtonLoginWeb->setObjectName(QStringLiteral("ToolButtonLoginWeb"));
    ToolButtonLoginWeb->setText(QStringLiteral("Web"));
    ToolButtonLoginWeb->setToolTip(QStringLiteral("ブラウザでログイン"));
    PanelLogin->addWidget(ComboBoxLoginId);
    PanelLogin->addWidget(EditLoginPassword);
    PanelLogin->addWidget(ToolButtonLogin);
    PanelLogin->addWidget(ToolButtonLoginWeb);
    connect(ToolButtonLogin, &QToolButton::clicked, this, [this]() { ToolButtonLoginClick(); });
    connect(ToolButtonLoginWeb, &QToolButton::clicked, this, [this]() { ToolButtonLoginWebClick(); });
    connect(ComboBoxLoginId, &QComboBox::editTextChanged, this, [this](const QString &t) { ComboBoxLoginIdChange(t); });
    connect(EditLoginPassword, &QLineEdit::returnPressed, this, [this]() { ToolButtonLoginClick(); });
    if (QLineEdit *edit = ComboBoxLoginId->lineEdit())
        connect(edit, &QLineEdit::returnPressed, this, [this]() { ToolButtonLoginClick(); });

    ToolBarFlg = makeBar("ToolBarFlg", QStringLiteral("フラグ"));
    const char *const flagCaptions[] = {"　住所済 ", "住所未", "支払済", "支払未", "受取済",
                                        "受取未", "評価済", "評価未", "終了済", "終了未"};
    const char *const flagHints[] = {"住所連絡フラグを済みにする", "住所連絡フラグを未にする",
                                     "支払いフラグを済みにする", "支払いフラグを未にする",
                                     "受取りフラグを済みにする", "受取りフラグを未にする",
                                     "評価フラグを済みにする", "評価フラグを未にする",
                                     "終了フラグを済みにする", "終了フラグを未にする"};
    for (int i = 0; i < 10; ++i) {
        QAction *action = FlagActions[i];
        auto *button = new QToolButton(ToolBarFlg);
        button->setObjectName(QStringLiteral("ToolButtonFlg%1").arg(i));
        button->setText(QString::fromUtf8(flagCaptions[i]));
        button->setToolTip(QString::fromUtf8(flagHints[i]));
        button->setFixedSize(55, 20);
        button->setEnabled(action->isEnabled());
        connect(action, &QAction::changed, button, [button, action]() { button->setEnabled(action->isEnabled()); });
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        ToolBarFlg->addWidget(button);
    }
}

void TFormNavi::CreateCentralArea()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("CentralArea"));
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Seller information panel (its fields come with the seller-data feature).
    PanelDisplayInfo = new QFrame(central);
    PanelDisplayInfo->setObjectName(QStringLiteral("PanelDisplayInfo"));
    PanelDisplayInfo->setFrameShape(QFrame::StyledPanel);
    PanelDisplayInfo->setFixedHeight(30);
    {
        auto *row = new QHBoxLayout(PanelDisplayInfo);
        row->setContentsMargins(4, 2, 2, 2);
        auto *idCaption = new QLabel(QStringLiteral("出品者ID："), PanelDisplayInfo);
        m_labelSellerId = new QLabel(PanelDisplayInfo);
        m_labelSellerId->setObjectName(QStringLiteral("LabelDisplayId"));
        m_labelSellerId->setMinimumWidth(120);
        auto *nameCaption = new QLabel(QStringLiteral("氏名："), PanelDisplayInfo);
        m_labelSellerName = new QLabel(PanelDisplayInfo);
        m_labelSellerName->setObjectName(QStringLiteral("LabelDisplayName"));
        ToolButtonPanelDisplayClose = new QToolButton(PanelDisplayInfo);
        ToolButtonPanelDisplayClose->setObjectName(QStringLiteral("ToolButtonPanelDisplayClose"));
        ToolButtonPanelDisplayClose->setText(QStringLiteral("×"));
        ToolButtonPanelDisplayClose->setAutoRaise(true);
        ToolButtonPanelDisplayClose->setToolTip(QStringLiteral("出品者情報入力パネルを閉じる"));
        connect(ToolButtonPanelDisplayClose, &QToolButton::clicked, this, [this]() { ToolButtonPanelDisplayCloseClick(); });
        row->addWidget(idCaption);
        row->addWidget(m_labelSellerId);
        row->addWidget(nameCaption);
        row->addWidget(m_labelSellerName, 1);
        row->addWidget(ToolButtonPanelDisplayClose);
    }
    outer->addWidget(PanelDisplayInfo);

    SplitterMessage = new QSplitter(Qt::Vertical, central);
    SplitterMessage->setObjectName(QStringLiteral("SplitterMessage"));
    SplitterMessage->setChildrenCollapsible(false);
    outer->addWidget(SplitterMessage, 1);

    auto *upper = new QWidget(SplitterMessage);
    upper->setObjectName(QStringLiteral("PanelUpper"));
    auto *upperRow = new QHBoxLayout(upper);
    upperRow->setContentsMargins(0, 0, 0, 0);
    upperRow->setSpacing(0);

    // Template side bar: the button strip, the tree panel and its splitter.
    PanelLeftButton = new QWidget(upper);
    PanelLeftButton->setObjectName(QStringLiteral("PanelLeftButton"));
    PanelLeftButton->setFixedWidth(26);
    PanelLeftButton->installEventFilter(this);
    {
        auto *col = new QVBoxLayout(PanelLeftButton);
        col->setContentsMargins(1, 1, 1, 1);
        auto makeSpeed = [this](const char *name, const QString &text, const QString &hint, int tag) {
            auto *b = new QToolButton(PanelLeftButton);
            b->setObjectName(QString::fromLatin1(name));
            b->setText(text);
            b->setToolTip(hint);
            b->setCheckable(true);
            b->setAutoExclusive(false);
            b->setProperty("tag", tag);
            b->setFixedWidth(24);
            connect(b, &QToolButton::clicked, this, [this, tag]() { SpeedButtonLeftTemplateTreeClick(tag); });
            return b;
        };
        SpeedButtonLeftNaviTemplate = makeSpeed("SpeedButtonLeftNaviTemplate", QStringLiteral("ナ\nビ"), QStringLiteral("取引ナビテンプレート"), 0);
        SpeedButtonLeftEvaluationTemplate = makeSpeed("SpeedButtonLeftEvaluationTemplate", QStringLiteral("評\n価"), QStringLiteral("評価テンプレート"), 1);
        SpeedButtonLeftPrint = makeSpeed("SpeedButtonLeftPrint", QStringLiteral("印\n刷"), QStringLiteral("印刷"), 2);
        SpeedButtonLeftPrint->hide();
        col->addWidget(SpeedButtonLeftNaviTemplate);
        col->addWidget(SpeedButtonLeftEvaluationTemplate);
        col->addWidget(SpeedButtonLeftPrint);
        col->addStretch(1);
    }
    upperRow->addWidget(PanelLeftButton);

    SplitterLeftTemplateTree = new QSplitter(Qt::Horizontal, upper);
    SplitterLeftTemplateTree->setObjectName(QStringLiteral("SplitterLeftTemplateTree"));
    upperRow->addWidget(SplitterLeftTemplateTree, 1);

    PanelLeftTemplateTree = new QWidget(SplitterLeftTemplateTree);
    PanelLeftTemplateTree->setObjectName(QStringLiteral("PanelLeftTemplateTree"));
    {
        auto *col = new QVBoxLayout(PanelLeftTemplateTree);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        auto *top = new QWidget(PanelLeftTemplateTree);
        auto *topRow = new QHBoxLayout(top);
        topRow->setContentsMargins(2, 0, 0, 0);
        PanelLeftTreeTop = new QLabel(top);
        PanelLeftTreeTop->setObjectName(QStringLiteral("PanelLeftTreeTop"));
        auto *close = new QToolButton(top);
        close->setObjectName(QStringLiteral("ToolButtonLeftTreeClose"));
        close->setText(QStringLiteral("×"));
        close->setAutoRaise(true);
        close->setToolTip(QStringLiteral("テンプレートツリーを閉じる"));
        connect(close, &QToolButton::clicked, this, [this]() { ToolButtonLeftTreeCloseClick(); });
        topRow->addWidget(PanelLeftTreeTop, 1);
        topRow->addWidget(close);
        TreeViewLeftTemplateTree = new QTreeWidget(PanelLeftTemplateTree);
        TreeViewLeftTemplateTree->setObjectName(QStringLiteral("TreeViewLeftTemplateTree"));
        TreeViewLeftTemplateTree->setHeaderHidden(true);
        connect(TreeViewLeftTemplateTree, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem *item, int) {
            // Folders open and close; templates are posted by the batch posting feature.
            if (item && item->childCount() > 0)
                item->setExpanded(!item->isExpanded());
        });
        col->addWidget(top);
        col->addWidget(TreeViewLeftTemplateTree, 1);
    }
    PanelLeftTemplateTree->setMinimumWidth(60);
    PanelLeftTemplateTree->resize(185, PanelLeftTemplateTree->height());

    PanelMain = new QWidget(SplitterLeftTemplateTree);
    PanelMain->setObjectName(QStringLiteral("PanelMain"));
    {
        auto *col = new QVBoxLayout(PanelMain);
        col->setContentsMargins(0, 0, 0, 0);
        PageControlMain = new QTabWidget(PanelMain);
        PageControlMain->setObjectName(QStringLiteral("PageControlMain"));
        PageControlMain->setStyleSheet(QStringLiteral("QTabBar::tab { height: 24px; }"));
        PageControlMain->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(PageControlMain->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
            PopupMenuPageControlMain->popup(PageControlMain->tabBar()->mapToGlobal(pos));
        });
        col->addWidget(PageControlMain);
    }
    SplitterLeftTemplateTree->addWidget(PanelLeftTemplateTree);
    SplitterLeftTemplateTree->addWidget(PanelMain);
    SplitterLeftTemplateTree->setStretchFactor(1, 1);
    SplitterLeftTemplateTree->setCollapsible(1, false);

    // The side bar starts hidden.
    PanelLeftButton->hide();
    PanelLeftTemplateTree->hide();

    // Main list tab.
    TabSheetBid = new QWidget;
    TabSheetBid->setObjectName(QStringLiteral("TabSheetBid"));
    TabSheetBid->setProperty("tag", MainTabTag);
    {
        auto *col = new QVBoxLayout(TabSheetBid);
        col->setContentsMargins(0, 0, 0, 0);
        FrameBidMain = new TFrameBid(TabSheetBid, QStringLiteral("0"));
        FrameBidMain->setObjectName(QStringLiteral("FrameBidMain"));
        // The window may be narrower than the frame's panels; they are clipped then.
        FrameBidMain->setMinimumSize(200, 150);
        col->addWidget(FrameBidMain);
    }
    PageControlMain->addTab(TabSheetBid, QStringLiteral("　　　落札　　　"));
    TabPages.insert(MainTabTag, TabSheetBid);
    ConnectFrame(FrameBidMain);

    // Navi tab: folder tree, message list and message text.
    TabSheetNavi = new QWidget;
    TabSheetNavi->setObjectName(QStringLiteral("TabSheetNavi"));
    TabSheetNavi->setProperty("tag", NaviTabTag);
    {
        auto *col = new QVBoxLayout(TabSheetNavi);
        col->setContentsMargins(0, 0, 0, 0);
        SplitterNaviLeft = new QSplitter(Qt::Horizontal, TabSheetNavi);
        SplitterNaviLeft->setObjectName(QStringLiteral("SplitterNaviLeft"));
        TreeViewNavi = new QTreeWidget(SplitterNaviLeft);
        TreeViewNavi->setObjectName(QStringLiteral("TreeViewNavi"));
        TreeViewNavi->setHeaderHidden(true);
        TreeViewNavi->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(TreeViewNavi, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
            PopupMenuTreeNavi->popup(TreeViewNavi->viewport()->mapToGlobal(pos));
        });
        SplitterNaviRight = new QSplitter(Qt::Vertical, SplitterNaviLeft);
        SplitterNaviRight->setObjectName(QStringLiteral("SplitterNaviRight"));
        ListViewNavi = new QTreeWidget(SplitterNaviRight);
        ListViewNavi->setObjectName(QStringLiteral("ListViewNavi"));
        ListViewNavi->setRootIsDecorated(false);
        ListViewNavi->setSelectionMode(QAbstractItemView::ExtendedSelection);
        ListViewNavi->setHeaderLabels({QString(), QStringLiteral("商品ID"), QStringLiteral("商品名"),
                                       QStringLiteral("投稿者"), QStringLiteral("氏名"), QStringLiteral("No"),
                                       QStringLiteral("件名"), QStringLiteral("メッセージ"), QStringLiteral("投稿日時")});
        ListViewNavi->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(ListViewNavi, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
            PopupMenuNaviList->popup(ListViewNavi->viewport()->mapToGlobal(pos));
        });
        MemoNavi = new QPlainTextEdit(SplitterNaviRight);
        MemoNavi->setObjectName(QStringLiteral("MemoNavi"));
        MemoNavi->setReadOnly(true);
        MemoNavi->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(MemoNavi, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
            PopupMenuMemoNavi->popup(MemoNavi->viewport()->mapToGlobal(pos));
        });
        SplitterNaviLeft->addWidget(TreeViewNavi);
        SplitterNaviLeft->addWidget(SplitterNaviRight);
        SplitterNaviLeft->setStretchFactor(1, 1);
        SplitterNaviRight->addWidget(ListViewNavi);
        SplitterNaviRight->addWidget(MemoNavi);
        SplitterNaviRight->setStretchFactor(1, 1);
        col->addWidget(SplitterNaviLeft);
    }
    PageControlMain->addTab(TabSheetNavi, QStringLiteral("　　取引ナビ　　"));

    // Hidden advertisement strip and the message panel.
    PanelAdvertisement = new QWidget(central);
    PanelAdvertisement->setObjectName(QStringLiteral("PanelAdvertisement"));
    PanelAdvertisement->setFixedHeight(35);
    PanelAdvertisement->hide();

    PanelMessage = new QWidget(SplitterMessage);
    PanelMessage->setObjectName(QStringLiteral("PanelMessage"));
    PanelMessage->setMinimumHeight(70);
    {
        auto *row = new QHBoxLayout(PanelMessage);
        row->setContentsMargins(0, 0, 0, 0);
        ListBoxMessage = new QListWidget(PanelMessage);
        ListBoxMessage->setObjectName(QStringLiteral("ListBoxMessage"));
        ListBoxMessage->setSelectionMode(QAbstractItemView::SingleSelection);
        ListBoxMessage->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QPalette pal = ListBoxMessage->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Window));
        ListBoxMessage->setPalette(pal);
        ListBoxMessage->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(ListBoxMessage, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
            PopupMenuListBoxMessage->popup(ListBoxMessage->viewport()->mapToGlobal(pos));
        });
        connect(ListBoxMessage, &QListWidget::itemDoubleClicked, this, [this]() { ListBoxMessageDblClick(); });
        row->addWidget(ListBoxMessage);
    }
    SplitterMessage->addWidget(upper);
    SplitterMessage->addWidget(PanelMessage);
    SplitterMessage->setStretchFactor(0, 1);
    SplitterMessage->setStretchFactor(1, 0);
    outer->addWidget(PanelAdvertisement);

    setCentralWidget(central);

    // Hover tracking for the wheel rule.
    for (QWidget *w : std::initializer_list<QWidget *>{ListBoxMessage, TreeViewNavi, ListViewNavi, MemoNavi}) {
        w->installEventFilter(this);
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
            area->viewport()->installEventFilter(this);
    }

    connect(PageControlMain, &QTabWidget::currentChanged, this, [this]() {
        if (m_shown && !m_closing)
            PageControlMainChange();
    });
}

void TFormNavi::CreateStatusBar()
{
    StatusBar = statusBar();
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(true);
    const int widths[6] = {320, 180, 150, 100, 50, 50};
    for (int i = 0; i < 6; ++i) {
        // The login panel always shows its whole text; the others give way.
        auto *panel = new StatusPanel(widths[i], i == 5, StatusBar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setSizePolicy(i == 5 ? QSizePolicy::Preferred : QSizePolicy::Maximum, QSizePolicy::Preferred);
        if (i == 3 || i == 4)
            panel->setFrameShape(QFrame::NoFrame);
        else
            panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        StatusPanels[i] = panel;
        StatusBar->addWidget(panel, i == 5 ? 1 : 0);
    }
    StatusBar->installEventFilter(this);

    auto hostBar = [](QLabel *panel, const char *name) {
        auto *bar = new QProgressBar(panel);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setTextVisible(false);
        bar->setRange(0, 0);
        bar->setMaximum(0);
        bar->setMinimum(0);
        auto *layout = new QHBoxLayout(panel);
        layout->setContentsMargins(2, 2, 0, 2);
        layout->addWidget(bar);
        return bar;
    };
    ProgressBar = hostBar(StatusPanels[3], "ProgressBar");
    ProgressBar2 = hostBar(StatusPanels[4], "ProgressBar2");
    // An idle bar shows empty, not busy.
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
    ProgressBar2->setRange(0, 1);
    ProgressBar2->setValue(0);
}

void TFormNavi::CreateTimers()
{
    auto make = [this](const char *name) {
        auto *t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        return t;
    };
    EndTimeRefresher = new TEndTimeRefresher(this);
    EndTimeRefresher->setFramesProvider([this]() { return Frames(); });
    EndTimeRefresher->setJobRunning([this]() { return JobKind != 0; });
    connect(EndTimeRefresher, &TEndTimeRefresher::downloadActionsEnabled, this,
            [this](bool enabled) { SetDownloadActionsEnabled(enabled && JobKind == 0); });
    TimerEndDateTime = EndTimeRefresher->timer();
    TimerEndDateTime->setObjectName(QStringLiteral("TimerEndDateTime"));
    TimerTaskTrayLoginShow = make("TimerTaskTrayLoginShow");
    connect(TimerTaskTrayLoginShow, &QTimer::timeout, this, [this]() {
        TimerTaskTrayLoginShow->stop();
        // An empty notice replaces the shown one.
        if (TrayIcon)
            TrayIcon->showMessage(QString(), QString(), QSystemTrayIcon::NoIcon, 1);
    });
    TimerListViewNavi = make("TimerListViewNavi");
    TimerSetReadBidDataFlg = make("TimerSetReadBidDataFlg");
    connect(TimerSetReadBidDataFlg, &QTimer::timeout, this, [this]() { TimerSetReadBidDataFlgTimer(); });
}

void TFormNavi::ApplySettingsToFrame(TFrameBid *frame)
{
    frame->setPriceWithSeparators(SettingsCopy.BidDPriceComma);
    frame->setDblClickFlagChange(SettingsCopy.BidDblClickFlgChange);
    frame->setRowOperations(SettingsCopy.OperationBidListDblClick, SettingsCopy.OperationBidListEnter);
    frame->setNaviOperations(SettingsCopy.OperationNaviListDblClick, SettingsCopy.OperationNaviListEnter);
    frame->setNaviMessageShowUnsealing(SettingsCopy.NaviMessageShowUnsealing);
}

void TFormNavi::ConnectFrame(TFrameBid *frame)
{
    frame->setActivePageTagProvider([this]() { return ActivePageTag(); });
    frame->AttachSharedMenus(PopupMenuBidList, PopupMenuBidListIcon, PopupMenuNaviList, PopupMenuMemoNavi);
    connect(frame, &TFrameBid::statusText, this, [this, frame](int panel, const QString &text) {
        if (frame == ActiveFrame())
            SetStatusText(panel, text);
    });
    connect(frame, &TFrameBid::message, this, &TFormNavi::AddMessage);
    connect(frame, &TFrameBid::fillProgress, this, [this, frame](int position, int maximum) {
        if (frame != ActiveFrame())
            return;
        ProgressBar2->setRange(0, std::max(1, maximum));
        ProgressBar2->setValue(maximum > 0 ? std::min(position, maximum) : 0);
    });
    connect(frame, &TFrameBid::searchStarting, this, [this]() {
        EndTimeRefresher->stop();
        for (QAction *a : {ActionNaviReply, ActionNaviOpenMessage, ActionNaviUnsealing, ActionNaviUnunsealing})
            a->setEnabled(false);
    });
    connect(frame, &TFrameBid::searchFinished, this, [this]() { EndTimeRefresher->start(); });
    connect(frame, &TFrameBid::showSellerInfo, this, &TFormNavi::ShowSellerInfo);
    connect(frame, &TFrameBid::clearSellerInfo, this, &TFormNavi::ClearSellerInfo);
    connect(frame, &TFrameBid::naviActionsUpdateRequested, this, [this]() { UpdateNaviActions(QString(), -1); });
    connect(frame, &TFrameBid::memoPanelCloseRequested, this, [this]() {
        ActionShowMemoWrite->setChecked(false);
        ActionShowMemoWriteExecute();
    });
    connect(frame, &TFrameBid::naviPanelCloseRequested, this, [this]() {
        ActionShowBidNaviPanel->setChecked(false);
        ActionShowBidNaviPanelExecute();
    });
    connect(frame, &TFrameBid::naviPanelVisibilityChanged, this, [this, frame](bool visible) {
        if (frame == ActiveFrame())
            ActionShowBidNaviPanel->setChecked(visible);
    });
}

// -----------------------------------------------------------------------------
// Shared operations
// -----------------------------------------------------------------------------

void TFormNavi::AddMessage(const QString &text)
{
    ListBoxMessage->addItem(text);
    ListBoxMessage->scrollToBottom();
}

void TFormNavi::SetStatusText(int panel, const QString &text)
{
    if (panel >= 0 && panel < 6)
        StatusPanels[panel]->setText(text);
}

QString TFormNavi::StatusText(int panel) const
{
    return panel >= 0 && panel < 6 ? StatusPanels[panel]->text() : QString();
}

int TFormNavi::ActivePageTag() const
{
    QWidget *page = PageControlMain ? PageControlMain->currentWidget() : nullptr;
    return page ? page->property("tag").toInt() : MainTabTag;
}

QWidget *TFormNavi::PageOfTag(int tag) const
{
    for (int i = 0; i < PageControlMain->count(); ++i) {
        QWidget *page = PageControlMain->widget(i);
        if (page->property("tag").toInt() == tag)
            return page;
    }
    return nullptr;
}

TFrameBid *TFormNavi::ActiveFrame() const
{
    QWidget *page = PageControlMain ? PageControlMain->currentWidget() : nullptr;
    if (!page || page->property("tag").toInt() == NaviTabTag)
        return nullptr;
    return page->findChild<TFrameBid *>();
}

QList<TFrameBid *> TFormNavi::Frames() const
{
    QList<TFrameBid *> frames;
    for (auto it = TabPages.cbegin(); it != TabPages.cend(); ++it) {
        if (TFrameBid *f = it.value()->findChild<TFrameBid *>())
            frames << f;
    }
    return frames;
}

QAbstractItemView *TFormNavi::ActiveMessageList() const
{
    if (ActivePageTag() == NaviTabTag)
        return ListViewNavi;
    TFrameBid *f = ActiveFrame();
    return f ? f->naviListView() : nullptr;
}

QPlainTextEdit *TFormNavi::ActiveMessageMemo() const
{
    if (ActivePageTag() == NaviTabTag)
        return MemoNavi;
    TFrameBid *f = ActiveFrame();
    return f ? f->naviMemo() : nullptr;
}

void TFormNavi::ApplyListColors()
{
    IniFile ini;
    const bool prInsert = ini.ReadBool(kSetting, QStringLiteral("PrInsert"), true);
    QString colourText = QStringLiteral("16772829");
    if (prInsert)
        colourText = ini.ReadString(kSetting, QStringLiteral("BidBackColor"), colourText);
    bool ok = false;
    int value = colourText.trimmed().toInt(&ok);
    if (!ok)
        value = 16772829;
    for (TFrameBid *f : Frames())
        f->setStripeColor(ColorFromWin(value));
    if (!prInsert) {
        m_sideBarWasVisible = PanelLeftTemplateTree->isVisible();
        PanelLeftButton->hide();
        PanelLeftTemplateTree->hide();
    }
}

void TFormNavi::ApplyFontSettings()
{
    const int memoSize = NaviFontSize();
    const QFont bidFont = FontFromRecord(SettingsCopy.ListViewBidFont, SettingsCopy.ListViewBidFont.size);
    const QFont naviFont = FontFromRecord(SettingsCopy.ListViewNaviFont, SettingsCopy.ListViewNaviFont.size);
    const QFont memoFont = FontFromRecord(SettingsCopy.MemoNaviFont, memoSize);
    for (TFrameBid *f : Frames()) {
        f->setListFont(bidFont, ColorFromWin(SettingsCopy.ListViewBidFont.color));
        f->setNaviListFont(naviFont, ColorFromWin(SettingsCopy.ListViewNaviFont.color));
        f->setMemoFont(memoFont, ColorFromWin(SettingsCopy.MemoNaviFont.color));
    }
    ListViewNavi->setFont(naviFont);
    QPalette pal = ListViewNavi->palette();
    pal.setColor(QPalette::Text, ColorFromWin(SettingsCopy.ListViewNaviFont.color));
    ListViewNavi->setPalette(pal);
    MemoNavi->setFont(memoFont);
    pal = MemoNavi->palette();
    pal.setColor(QPalette::Text, ColorFromWin(SettingsCopy.MemoNaviFont.color));
    MemoNavi->setPalette(pal);
}

int TFormNavi::NaviFontSize() const
{
    return MemoNavi->font().pointSize();
}

void TFormNavi::SetNaviFontSize(int size)
{
    if (size <= 0)
        return;
    QFont f = MemoNavi->font();
    f.setPointSize(size);
    MemoNavi->setFont(f);
    for (TFrameBid *frame : Frames())
        frame->setNaviFontSize(size);
    for (QAction *a : m_fontSizeGroup->actions())
        a->setChecked(a->data().toInt() == size);
}

void TFormNavi::UpdateNaviActions(const QString &folderId, int stateIndex)
{
    // The navi actions follow the folder and the message selection; with the
    // navi features absent they stay as they are.
    Q_UNUSED(folderId);
    Q_UNUSED(stateIndex);
    for (QAction *a : {ActionNaviReply, ActionNaviOpenMessage, ActionNaviUnsealing, ActionNaviUnunsealing})
        EnableAction(a, a->isEnabled());
}

void TFormNavi::ShowSellerInfo(const QString &displayId, const QString &name)
{
    m_labelSellerId->setText(displayId);
    m_labelSellerName->setText(name);
}

void TFormNavi::ClearSellerInfo()
{
    m_labelSellerId->clear();
    m_labelSellerName->clear();
}

// -----------------------------------------------------------------------------
// Start-up
// -----------------------------------------------------------------------------

void TFormNavi::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QMainWindow::showEvent(event);
}

void TFormNavi::FormShow()
{
    // Balloon notices from the tray.
    BalloonSupported = QSystemTrayIcon::supportsMessages();

    SetStatusText(2, QStringLiteral("合計価格：0"));
    SetStatusText(5, QStringLiteral("ログインしていません"));
    ListViewNavi->setCurrentItem(nullptr);
    PageControlMain->setCurrentIndex(0);

    IniFile ini;
    // The main frame's own settings.
    FrameBidMain->LoadFrameSettings();

    SettingsCopy.ReadKeywordLists(ini);
    SettingsCopy.ReadSettingKeys(ini, BalloonSupported);
    ApplySettingsToFrame(FrameBidMain);

    RestoreWindowPlacement(ini, this, kMain, Settings::PlacementDefaults(), true);
    StateBeforeMinimise = 0;

    MainMenuFlgUpdateConfirm->setChecked(ini.ReadBool(kMain, QStringLiteral("FlgConfirm"), false));
    MainMenuContactConfirm->setChecked(ini.ReadBool(kMain, QStringLiteral("ContactConfirm"), false));
    MainMenuEvaluationFlgConfirm->setChecked(ini.ReadBool(kMain, QStringLiteral("EvaluationFlgConfirm"), false));
    for (int c = 0; c < ListViewNavi->columnCount(); ++c)
        ListViewNavi->setColumnWidth(c, ini.ReadInteger(kMain, QStringLiteral("ListViewNaviColWidth%1").arg(c), 120));
    ApplyCoolBarLayout();
    const bool displayInfo = ini.ReadBool(kMain, QStringLiteral("DisplayInfoPanel"), true);
    ActionShowDisplayInfo->setChecked(displayInfo);
    PanelDisplayInfo->setVisible(displayInfo);
    ActionShowMemoWrite->setChecked(FrameBidMain->memoPanelVisible());
    ActionShowBidNaviPanel->setChecked(FrameBidMain->naviPanelVisible());

    // Bottom layout: the message panel is at least 70 pixels high.
    const int messageHeight = std::max(70, ini.ReadInteger(kMain, QStringLiteral("MessageHeight"), 70));
    {
        const int total = std::max(SplitterMessage->height(), messageHeight + 100);
        SplitterMessage->setSizes({total - messageHeight, messageHeight});
    }
    const int naviLeftWidth = ini.ReadInteger(kMain, QStringLiteral("NaviLeftWidth"), 200);
    SplitterNaviLeft->setSizes({naviLeftWidth, std::max(100, width() - naviLeftWidth)});
    const int naviLeft = ini.ReadInteger(kMain, QStringLiteral("NaviLeft"), 300);
    SplitterNaviRight->setSizes({naviLeft, std::max(100, height() - naviLeft)});
    {
        const int sortColumn = ini.ReadInteger(kMain, QStringLiteral("SortColumnNavi"), 0);
        const int sortType = ini.ReadInteger(kMain, QStringLiteral("SortTypeNavi"), 0);
        ListViewNavi->setSortingEnabled(false);
        ListViewNavi->header()->setSortIndicator(sortColumn, sortType == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    }

    // The database.
    QString error;
    DatabaseOpen = Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error);
    if (!DatabaseOpen) {
        auto *box = new QMessageBox(QMessageBox::Critical, QString::fromLatin1(Tessaly::ApplicationTitle),
                                    error.isEmpty() ? QStringLiteral("データベースを開けませんでした。") : error,
                                    QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("DatabaseErrorBox"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        connect(box, &QDialog::finished, this, [this]() { close(); });
        box->open();
        return;
    }

    ComboBoxLoginId->setEditText(ini.ReadString(kMain, QStringLiteral("LoginId"), QString()));
    SetNaviFontSize(ini.ReadInteger(kMain, QStringLiteral("FontSize"), 12));

    // The deferred start runs at the first idle moment.
    QTimer::singleShot(0, this, [this]() { AppIdle(); });
    LeftTreeKind = -1;
}

void TFormNavi::ReadLoginIds()
{
    int n = 0;
    for (const LoginIdTable::RegisteredLogin &login : LoginIdTable::ReadAll()) {
        const QString &id = login.loginId;
        const QString password = PasswordStore::Read(id);
        ComboBoxLoginId->addItem(id);
        RegisteredLogins.insert(id, password);
        if (login.main) {
            MainLoginId = id;
            MainLoginPassword = password;
        }
        QAction *item = PopupMenuLogin->addAction(id + QStringLiteral("&(") + QString::number(n) + QStringLiteral(")"));
        item->setData(id);
        connect(item, &QAction::triggered, this, [this, id]() { executePopupMenuLogin(id); });
        ++n;
    }
    // Without a keyring the stored passwords cannot be read; say so once and
    // keep what the user types for this run only.
    if (n > 0 && !KeyringNoticeShown && !PasswordStore::Available()) {
        KeyringNoticeShown = true;
        AddMessage(QStringLiteral("パスワードを保管するキーリングに接続できません。"
                                  "入力したパスワードはこの実行中だけ保持します。"));
    }
}

void TFormNavi::AppIdle()
{
    if (m_idleDone || !DatabaseOpen || m_closing)
        return;
    m_idleDone = true;
    // Keep the text the user had in the box while the list is filled.
    const QString typedId = ComboBoxLoginId->currentText();
    try {
        ApplyListColors();
        ReadLoginIds();
        ComboBoxLoginId->setEditText(typedId);
        if (m_downloadController)
            m_downloadController->RunStartupBatch();
        RefreshLoginState();
    } catch (const std::exception &e) {
        QMessageBox::critical(this, QString::fromLatin1(Tessaly::ApplicationTitle), QString::fromUtf8(e.what()));
    }
    ApplyFontSettings();
    PageControlMainChange();
}

// -----------------------------------------------------------------------------
// Context switch
// -----------------------------------------------------------------------------

void TFormNavi::PageControlMainChange()
{
    setUpdatesEnabled(false);
    PageControlMain->setFocus();
    const int tag = ActivePageTag();
    const bool userTab = tag != MainTabTag && tag != NaviTabTag;
    EnableAction(ActionTabDelete, userTab);
    EnableAction(ActionTabReName, userTab);

    if (tag == NaviTabTag) {
        ProgressBar2->setRange(0, std::max(1, NaviListFilling ? NaviListTotal : 0));
        if (!NaviListFilling)
            ProgressBar2->setValue(0);
        for (QAction *a : FlagActions)
            EnableAction(a, false);
        SetMenuEnabled(MainMenuFlg, false);
        SetMenuEnabled(MainMenuContact, false);
        SetMenuEnabled(MainMenuEvaluationFlg, false);
        EnableAction(ActionEvaluationMake, false);
        if (!CurrentLoginId.isEmpty()) {
            QTreeWidgetItem *folder = TreeViewNavi->currentItem();
            UpdateNaviActions(folder ? folder->data(0, Qt::UserRole).toString() : QString(),
                              folder ? folder->data(0, Qt::UserRole + 1).toInt() : -1);
        }
        QTreeWidgetItem *row = ListViewNavi->currentItem();
        if (row && !ListViewNavi->selectedItems().isEmpty())
            ShowSellerInfo(row->text(3), row->text(4));
        else
            ClearSellerInfo();
        EnableAction(ActionCsvExportBidList, false);
        if (!LoginInProgress) {
            EnableAction(ActionNaviDownloadSelect, false);
            EnableAction(ActionNaviDownloadShow, false);
            EnableAction(ActionBidDetailedDownload, false);
        }
        SetStatusText(1, QStringLiteral("件数：") + QString::number(ListViewNavi->topLevelItemCount())
                             + QStringLiteral("（未開封：") + QString::number(UnopenedCount) + QStringLiteral("）"));
        TreeViewNavi->viewport()->update();
        SetMenuEnabled(MainMenuTabMoveData, false);
        EnableAction(ActionShowMemoWrite, false);
        EnableAction(ActionShowBidNaviPanel, false);
    } else if (TFrameBid *frame = ActiveFrame()) {
        if (frame->isFilling()) {
            ProgressBar2->setRange(0, std::max(1, frame->fillTotal()));
            ProgressBar2->setValue(0);
        } else {
            ProgressBar2->setRange(0, 1);
            ProgressBar2->setValue(0);
        }
        for (QAction *a : FlagActions)
            EnableAction(a, true);
        SetMenuEnabled(MainMenuFlg, true);
        SetMenuEnabled(MainMenuContact, true);
        SetMenuEnabled(MainMenuEvaluationFlg, true);
        EnableAction(ActionEvaluationMake, true);
        UpdateNaviActions(QString(), -1);

        QTreeView *list = frame->listView();
        const QModelIndex current = list->currentIndex();
        if (list->selectionModel() && list->selectionModel()->hasSelection() && current.isValid()) {
            const QAbstractItemModel *m = list->model();
            ShowSellerInfo(m->index(current.row(), kColDisplayId).data().toString(),
                           m->index(current.row(), kColName).data().toString());
        } else {
            ClearSellerInfo();
            frame->ClearNaviPanel();
        }
        EnableAction(ActionCsvExportBidList, true);
        if (!LoginInProgress && JobKind == 0) {
            EnableAction(ActionNaviDownloadSelect, true);
            EnableAction(ActionNaviDownloadShow, true);
            EnableAction(ActionBidDetailedDownload, tag == MainTabTag);
        }
        SetMenuEnabled(MainMenuTabMoveData, JobKind == 0);
        for (QMenu *menu : {MainMenuTabMoveData, PopupMenuBidListTabMoveData}) {
            for (QAction *item : menu->actions())
                item->setEnabled(item->data().toString() != QString::number(tag));
        }
        frame->RefreshTotals();
        EnableAction(ActionShowMemoWrite, true);
        EnableAction(ActionShowBidNaviPanel, true);
        ActionShowMemoWrite->setChecked(frame->memoPanelVisible());
        ActionShowBidNaviPanel->setChecked(frame->naviPanelVisible());

        // A tab's list is filled on its first activation only.
        if (!TabListLoaded.value(tag, false)) {
            TabListLoaded[tag] = true;
            setUpdatesEnabled(true);
            if (DatabaseOpen)
                frame->FillList();
            TabListLoaded[tag] = false;
            setUpdatesEnabled(false);
            while (TimerSetReadBidDataFlg->isActive())
                ProcessMessagesFor(1, 10);
            TimerSetReadBidDataFlgTag = tag;
            TimerSetReadBidDataFlg->start(50);
        }
    }
    setUpdatesEnabled(true);
}

void TFormNavi::TimerSetReadBidDataFlgTimer()
{
    TimerSetReadBidDataFlg->stop();
    TabListLoaded[TimerSetReadBidDataFlgTag] = true;
}

void TFormNavi::MainMenuViewShowBidTabClick()
{
    const int i = PageControlMain->currentIndex();
    if (i > 0)
        PageControlMain->setCurrentIndex(i - 1);
}

void TFormNavi::MainMenuViewShowNaviTabClick()
{
    const int i = PageControlMain->currentIndex();
    if (i + 1 < PageControlMain->count())
        PageControlMain->setCurrentIndex(i + 1);
}

// -----------------------------------------------------------------------------
// Status bar, panels and side bar
// -----------------------------------------------------------------------------

void TFormNavi::StatusBarClick()
{
    if (ActivePageTag() == NaviTabTag)
        return;
    QAction *target = nullptr;
    switch (SettingsCopy.OperationStatusBarClick) {
    case 0: target = ActionShowDisplayInfo; break;
    case 1: target = ActionShowMemoWrite; break;
    case 2: target = ActionShowBidNaviPanel; break;
    default: return;
    }
    if (!target->isEnabled())
        return;
    target->setChecked(!target->isChecked());
    if (target == ActionShowDisplayInfo)
        ActionShowDisplayInfoExecute();
    else if (target == ActionShowMemoWrite)
        ActionShowMemoWriteExecute();
    else
        ActionShowBidNaviPanelExecute();
}

void TFormNavi::ActionShowDisplayInfoExecute()
{
    PanelDisplayInfo->setVisible(ActionShowDisplayInfo->isChecked());
}

void TFormNavi::ActionShowMemoWriteExecute()
{
    if (TFrameBid *f = ActiveFrame())
        f->SetMemoPanelVisible(ActionShowMemoWrite->isChecked());
}

void TFormNavi::ActionShowBidNaviPanelExecute()
{
    if (TFrameBid *f = ActiveFrame())
        f->SetNaviPanelVisible(ActionShowBidNaviPanel->isChecked());
    UpdateNaviActions(QString(), -1);
}

void TFormNavi::ToolButtonPanelDisplayCloseClick()
{
    ActionShowDisplayInfo->setChecked(false);
    ActionShowDisplayInfoExecute();
}

void TFormNavi::SpeedButtonLeftTemplateTreeClick(int kind)
{
    QToolButton *buttons[] = {SpeedButtonLeftNaviTemplate, SpeedButtonLeftEvaluationTemplate, SpeedButtonLeftPrint};
    if (kind == LeftTreeKind) {
        const bool show = !PanelLeftTemplateTree->isVisible();
        PanelLeftTemplateTree->setVisible(show);
    } else {
        PanelLeftTemplateTree->setVisible(true);
        LeftTreeKind = kind;
        TreeViewLeftTemplateTree->clear();
        if (kind == 1 && DatabaseOpen) {
            QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT SaveName FROM T_EvaluationTemplate"));
            Db::Exec(q);
            while (q.next())
                new QTreeWidgetItem(TreeViewLeftTemplateTree, {q.value(0).toString()});
        }
        TreeViewLeftTemplateTree->scrollToTop();
        static const char *const captions[] = {"　取引ナビ", "　評価", "　印刷"};
        PanelLeftTreeTop->setText(QString::fromUtf8(captions[std::clamp(kind, 0, 2)]));
    }
    for (int i = 0; i < 3; ++i)
        buttons[i]->setChecked(i == LeftTreeKind && PanelLeftTemplateTree->isVisible());
}

void TFormNavi::PanelLeftButtonClick()
{
    if (LeftTreeKind >= 0 && LeftTreeKind <= 1)
        SpeedButtonLeftTemplateTreeClick(LeftTreeKind);
}

void TFormNavi::ToolButtonLeftTreeCloseClick()
{
    PanelLeftTemplateTree->hide();
    SpeedButtonLeftNaviTemplate->setChecked(false);
    SpeedButtonLeftEvaluationTemplate->setChecked(false);
}

// -----------------------------------------------------------------------------
// Message list
// -----------------------------------------------------------------------------

void TFormNavi::ListBoxMessageDblClick()
{
    if (ActivePageTag() == NaviTabTag)
        return;
    QListWidgetItem *item = ListBoxMessage->currentItem();
    if (!item)
        return;
    const QString line = item->text();
    const QString colon = QStringLiteral("：");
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
    for (int r = 0; r < m->rowCount(); ++r) {
        const QModelIndex idx = m->index(r, kColAid);
        if (idx.data().toString() != auctionId)
            continue;
        list->selectionModel()->select(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
        list->scrollTo(idx);
        list->setFocus();
        return;
    }
}

void TFormNavi::PopupMenuListBoxMessageDeleteClick()
{
    ListBoxMessage->clear();
}

// -----------------------------------------------------------------------------
// Mouse wheel
// -----------------------------------------------------------------------------

void TFormNavi::ScrollHovered(int lines)
{
    auto *area = qobject_cast<QAbstractScrollArea *>(HoveredControl.data());
    if (!area)
        return;
    QScrollBar *bar = area->verticalScrollBar();
    bar->setValue(bar->value() + lines * bar->singleStep());
}

void TFormNavi::FormMouseWheel(int delta, bool ctrl)
{
    if (!HoveredControl)
        return;
    const bool towardsUser = delta <= 0;
    if (ctrl) {
        if (HoveredControl == ActiveMessageMemo()) {
            const int size = NaviFontSize();
            const int next = MainSettings::NextNaviFontSize(size, towardsUser);
            // A size the menu does not offer is left alone until one is chosen.
            if (next != size && m_fontSizeGroup->checkedAction())
                SetNaviFontSize(next);
        }
        return;
    }
    ScrollHovered(towardsUser ? 3 : -3);
}

// -----------------------------------------------------------------------------
// Tray
// -----------------------------------------------------------------------------

void TFormNavi::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        auto *e = static_cast<QWindowStateChangeEvent *>(event);
        if ((windowState() & Qt::WindowMinimized) && !(e->oldState() & Qt::WindowMinimized))
            SystemCommandMinimise(WindowStateValue(e->oldState()));
    }
    QMainWindow::changeEvent(event);
}

void TFormNavi::SystemCommandMinimise(int previousState)
{
    StateBeforeMinimise = previousState;
    SetRememberedWindowState(this, previousState);
    if (!SettingsCopy.TaskTray)
        return;
    // Hiding inside the state change confuses some window managers: do it next.
    QTimer::singleShot(0, this, [this]() {
        hide();
        TasktrayIcon();
    });
}

void TFormNavi::RebuildTrayMenu()
{
    QList<QAction *> items = PopupMenuTray->actions();
    const int extra = items.size() - m_trayFixedItems;
    for (int i = 0; i < extra; ++i) {
        PopupMenuTray->removeAction(items[i]);
        items[i]->deleteLater();
    }
    QAction *first = PopupMenuTray->actions().value(0);
    const int count = ComboBoxLoginId->count();
    for (int n = 0; n < count; ++n) {
        const QString id = ComboBoxLoginId->itemText(n);
        auto *item = new QAction(id + QStringLiteral("(&") + QString::number(n) + QStringLiteral(")"), PopupMenuTray);
        item->setData(id);
        connect(item, &QAction::triggered, this, [this, id]() { TrayLoginClick(id); });
        PopupMenuTray->insertAction(first, item);
    }
    if (count > 0)
        PopupMenuTray->insertSeparator(first);
}

void TFormNavi::TasktrayIcon()
{
    RebuildTrayMenu();
    TrayIcon->show();
}

void TFormNavi::PopupMenuTrayRestoreClick()
{
    TrayIcon->hide();
    if (StateBeforeMinimise == 2)
        showMaximized();
    else
        showNormal();
    raise();
    activateWindow();
}

void TFormNavi::PopupMenuTrayAppExitClick()
{
    TrayIcon->hide();
    close();
}

void TFormNavi::TrayLoginClick(const QString &loginId)
{
    TimerTaskTrayLoginShow->stop();
    const QString password = RegisteredLogins.value(loginId);
    const QIcon normal = TrayIcon->icon();
    const QIcon busy(QStringLiteral(":/icons/tray-login.png"));
    if (!busy.isNull())
        TrayIcon->setIcon(busy);
    const bool ok = Login(loginId, password);
    const QString text = ok ? QStringLiteral("ログインしました") : QStringLiteral("ログインに失敗しました");
    TrayIcon->setIcon(normal);
    if (BalloonSupported && SettingsCopy.LoginTaskTrayShowBalloon) {
        TrayIcon->showMessage(loginId, text, ok ? QSystemTrayIcon::Information : QSystemTrayIcon::Critical,
                              SettingsCopy.LoginTaskTrayShowMessageTime);
        TimerTaskTrayLoginShow->start(SettingsCopy.LoginTaskTrayShowMessageTime);
    } else {
        TFormTaskTrayLoginMessage::ShowResult(loginId, ok, SettingsCopy.LoginTaskTrayShowMessageTime);
    }
    RefreshLoginState();
}

// -----------------------------------------------------------------------------
// Event filter: status bar clicks, hover tracking, wheel
// -----------------------------------------------------------------------------

bool TFormNavi::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonRelease && watched == StatusBar) {
        // Clicks on the panels and on the progress bars come here too: none of
        // them takes mouse clicks for itself.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            StatusBarClick();
    } else if (type == QEvent::MouseButtonRelease && watched == PanelLeftButton) {
        PanelLeftButtonClick();
    } else if (type == QEvent::Enter || type == QEvent::Leave || type == QEvent::Wheel) {
        QWidget *control = nullptr;
        for (QWidget *w : std::initializer_list<QWidget *>{ListBoxMessage, TreeViewNavi, ListViewNavi, MemoNavi}) {
            auto *area = qobject_cast<QAbstractScrollArea *>(w);
            if (watched == w || (area && watched == area->viewport()))
                control = w;
        }
        if (control) {
            if (type == QEvent::Enter) {
                HoveredControl = control;
            } else if (type == QEvent::Leave) {
                if (watched == control && HoveredControl == control)
                    HoveredControl = nullptr;
            } else {
                auto *wheel = static_cast<QWheelEvent *>(event);
                HoveredControl = control;
                const int delta = wheel->angleDelta().y();
                if (delta != 0)
                    FormMouseWheel(delta, wheel->modifiers() & Qt::ControlModifier);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// -----------------------------------------------------------------------------
// Cool-bar bands
// -----------------------------------------------------------------------------

void TFormNavi::ApplyCoolBarLayout()
{
    IniFile ini;
    struct Band { int id; int index; bool brk; };
    QList<Band> bands;
    for (int id = 0; id < CoolBarBands.size(); ++id) {
        const QString suffix = QString::fromLatin1(kBandIds[id]);
        bands.append({id, ini.ReadInteger(kMain, QStringLiteral("CoolBarIndex") + suffix, 0),
                      ini.ReadBool(kMain, QStringLiteral("CoolBarBreak") + suffix, false)});
    }
    std::stable_sort(bands.begin(), bands.end(), [](const Band &a, const Band &b) { return a.index < b.index; });
    for (QToolBar *bar : CoolBarBands)
        removeToolBar(bar);
    bool first = true;
    for (const Band &b : bands) {
        QToolBar *bar = CoolBarBands[b.id];
        if (b.brk && !first)
            addToolBarBreak(Qt::TopToolBarArea);
        first = false;
        addToolBar(Qt::TopToolBarArea, bar);
        bar->show();
    }
}

void TFormNavi::SaveCoolBarLayout(IniFile &ini) const
{
    QList<int> order;
    for (int id = 0; id < CoolBarBands.size(); ++id)
        order << id;
    auto pos = [this](int id) {
        QToolBar *bar = CoolBarBands[id];
        return qMakePair(bar->y(), bar->x());
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return pos(a) < pos(b); });
    int previousRow = -1;
    for (int index = 0; index < order.size(); ++index) {
        const int id = order[index];
        QToolBar *bar = CoolBarBands[id];
        const QString suffix = QString::fromLatin1(kBandIds[id]);
        const bool newRow = index > 0 && (toolBarBreak(bar) || bar->y() != previousRow);
        previousRow = bar->y();
        ini.WriteInteger(kMain, QStringLiteral("CoolBarIndex") + suffix, index);
        ini.WriteBool(kMain, QStringLiteral("CoolBarBreak") + suffix, newRow);
        ini.WriteInteger(kMain, QStringLiteral("CoolBarWidth") + suffix, bar->width());
    }
}

// -----------------------------------------------------------------------------
// Login and jobs
// -----------------------------------------------------------------------------

LoginBrowser *TFormNavi::LoginBrowserInstance()
{
    if (!m_loginBrowser)
        m_loginBrowser = new LoginBrowser(this);
    return m_loginBrowser;
}

void TFormNavi::SetDownloadActionsEnabled(bool enabled)
{
    for (QAction *a : {ActionBidDownloadNow, ActionBidDownload, ActionBidDetailedDownload,
                       ActionNaviDownloadSelect, ActionNaviDownloadShow})
        EnableAction(a, enabled);
}

bool TFormNavi::Login(const QString &id, const QString &password)
{
    if (id.isEmpty() || password.isEmpty())
        return false;
    LoginInProgress = true;
    ToolButtonLogin->setEnabled(false);
    const bool webWasEnabled = ToolButtonLoginWeb->isEnabled();
    ToolButtonLoginWeb->setEnabled(false);
    SetDownloadActionsEnabled(false);
    QApplication::processEvents();
    SetStatusText(0, QStringLiteral("ログイン処理中…"));

    bool result = false;
    try {
        htmlYahoo site;
        site.Logout();
        LoginBrowser *browser = LoginBrowserInstance();
        browser->SetSilent(true);
        browser->NavigateAndWait(QUrl(Endpoints::LoginPageUrl()));
        browser->FillAndSubmit(id, password);
        result = site.IsLoggedIn();
        SetStatusText(0, result ? id + QStringLiteral("でログインしました") : QStringLiteral("ログインに失敗しました"));
    } catch (const std::exception &e) {
        QMessageBox::critical(this, QString::fromLatin1(Tessaly::ApplicationTitle), QString::fromUtf8(e.what()));
        QMessageBox::critical(this, QStringLiteral("ログインエラー"), QStringLiteral("ログインに処理中にエラーが発生しました。"));
        result = false;
    }

    if (m_loginBrowser)
        m_loginBrowser->SetSilent(false);
    ToolButtonLogin->setEnabled(JobKind == 0);
    ToolButtonLoginWeb->setEnabled(webWasEnabled);
    SetDownloadActionsEnabled(JobKind == 0);
    LoginInProgress = false;
    return result;
}

void TFormNavi::RefreshLoginState()
{
    const QString old = CurrentLoginId;
    htmlYahoo site;
    CurrentLoginId = site.CurrentUserId();
    if (CurrentLoginId.isEmpty())
        SetStatusText(5, QStringLiteral("ログインしていません"));
    else
        SetStatusText(5, QStringLiteral("ログインID：") + CurrentLoginId);

    if (CurrentLoginId.isEmpty() || CurrentLoginId == old || BatchLoginRunning)
        return;
    // Another account: its folders, tabs and lists replace the old ones.
    TreeViewNavi->clear();
    for (TFrameBid *f : Frames()) {
        f->clearMissingEndTimes();
        f->setLoginId(CurrentLoginId);
    }
    TabListLoaded.clear();
    if (DatabaseOpen)
        FrameBidMain->RunSearch();
    TabListLoaded[MainTabTag] = true;
    ClearSellerInfo();
    PageControlMainChange();
    FrameBidMain->ClearNaviPanel();
}

bool TFormNavi::CheckLoginForJob()
{
    RefreshLoginState();
    if (CurrentLoginId.isEmpty()) {
        AddMessage(QStringLiteral("ログインしていません。処理を中止します。"));
        return false;
    }
    htmlYahoo site;
    if (site.NeedsPasswordReconfirm()) {
        AddMessage(site.ConfirmUserId + QStringLiteral("：再パスワード要求がありました。処理を中止します。"));
        return false;
    }
    return true;
}

bool TFormNavi::BeginJob(int kind)
{
    if (!CheckLoginForJob())
        return false;
    JobKind = kind;
    SetDownloadActionsEnabled(false);
    ToolButtonLogin->setEnabled(false);
    MainMenuDataDownloadQuit->setEnabled(true);
    for (TFrameBid *f : Frames()) {
        if (auto *search = f->findChild<QWidget *>(QStringLiteral("ToolButtonBidSearchSearch")))
            search->setEnabled(false);
        f->listView()->setDragEnabled(false);
    }
    SetMenuEnabled(MainMenuTabMoveData, false);
    SetMenuEnabled(PopupMenuBidListTabMoveData, false);
    NaviNewCounts.clear();
    NaviNewReceivedCounts.clear();
    return true;
}

void TFormNavi::EndJob()
{
    SetDownloadActionsEnabled(true);
    ToolButtonLogin->setEnabled(true);
    for (TFrameBid *f : Frames()) {
        if (auto *search = f->findChild<QWidget *>(QStringLiteral("ToolButtonBidSearchSearch")))
            search->setEnabled(true);
        f->listView()->setDragEnabled(true);
    }
    SetMenuEnabled(MainMenuTabMoveData, ActivePageTag() != NaviTabTag);
    SetMenuEnabled(PopupMenuBidListTabMoveData, true);
}

void TFormNavi::ToolButtonLoginClick()
{
    if (LoginInProgress || !ToolButtonLogin->isEnabled())
        return;
    const QString id = ComboBoxLoginId->currentText();
    const QString password = EditLoginPassword->text();
    const bool ok = Login(id, password);
    // A registered login whose password the keyring could not give keeps the
    // typed one until the program ends.
    auto it = RegisteredLogins.find(id);
    if (ok && it != RegisteredLogins.end() && it.value().isEmpty() && !PasswordStore::Available()) {
        it.value() = password;
        PasswordStore::Write(id, password);
        if (id == MainLoginId)
            MainLoginPassword = password;
    }
    RefreshLoginState();
}

void TFormNavi::ComboBoxLoginIdChange(const QString &text)
{
    auto it = RegisteredLogins.constFind(text);
    if (it != RegisteredLogins.constEnd())
        EditLoginPassword->setText(it.value());
}

void TFormNavi::executePopupMenuLogin(const QString &loginId)
{
    Login(loginId, RegisteredLogins.value(loginId));
    RefreshLoginState();
}

void TFormNavi::TimerEndDateTimeTimer()
{
    EndTimeRefresher->TimerEndDateTimeTimer();
}

void TFormNavi::ToolButtonLoginWebClick()
{
    TFormBrowser::OpenLogin(this, Endpoints::LoginFormUrl());
    htmlYahoo site;
    SetStatusText(0, site.IsLoggedIn() ? QStringLiteral("ログインしました") : QStringLiteral("ログインに失敗しました"));
    RefreshLoginState();
}

// -----------------------------------------------------------------------------
// Closing
// -----------------------------------------------------------------------------

void TFormNavi::closeEvent(QCloseEvent *event)
{
    FormCloseQuery();
    if (!m_closedWritten)
        FormClose();
    event->accept();
    QMainWindow::closeEvent(event);
    emit closed();
}

void TFormNavi::FormCloseQuery()
{
    m_closing = true;
    EndTimeRefresher->stop();
    // A running download is asked to stop; closing is always allowed.
    if (m_downloadController)
        m_downloadController->StopForClose();
}

void TFormNavi::FormClose()
{
    m_closedWritten = true;
    if (TrayIcon)
        TrayIcon->hide();
    // A run that could not open its database leaves everything as it was.
    if (!DatabaseOpen)
        return;
    WriteMainKeys();
}

void TFormNavi::WriteMainKeys()
{
    IniFile ini;
    SaveWindowPlacement(ini, this, kMain, Settings::PlacementMode::RememberedState);
    ini.WriteInteger(kMain, QStringLiteral("SideBarWidth"), PanelLeftTemplateTree->width());
    ini.WriteBool(kMain, QStringLiteral("SideBarVisible"), PanelLeftTemplateTree->isVisible());
    ini.WriteBool(kMain, QStringLiteral("FlgConfirm"), MainMenuFlgUpdateConfirm->isChecked());
    ini.WriteBool(kMain, QStringLiteral("ContactConfirm"), MainMenuContactConfirm->isChecked());
    ini.WriteBool(kMain, QStringLiteral("EvaluationFlgConfirm"), MainMenuEvaluationFlgConfirm->isChecked());
    ini.WriteInteger(kMain, QStringLiteral("MessageHeight"), ListBoxMessage->height());
    ini.WriteInteger(kMain, QStringLiteral("NaviLeftWidth"), TreeViewNavi->width());
    ini.WriteInteger(kMain, QStringLiteral("NaviLeft"), ListViewNavi->height());
    ini.WriteBool(kMain, QStringLiteral("DisplayInfoPanel"), ActionShowDisplayInfo->isChecked());
    // The main frame's layout, search and sort state.
    FrameBidMain->SaveFrameSettings();
    ini.WriteBool(kMain, QStringLiteral("BidNaviPanel"), FrameBidMain->naviPanelVisible());
    for (int c = 0; c < ListViewNavi->columnCount(); ++c)
        ini.WriteInteger(kMain, QStringLiteral("ListViewNaviColWidth%1").arg(c), ListViewNavi->columnWidth(c));
    SaveCoolBarLayout(ini);
    const QHeaderView *header = ListViewNavi->header();
    ini.WriteInteger(kMain, QStringLiteral("SortColumnNavi"), header->sortIndicatorSection());
    ini.WriteInteger(kMain, QStringLiteral("SortTypeNavi"), header->sortIndicatorOrder() == Qt::AscendingOrder ? 0 : 1);
    ini.WriteString(kMain, QStringLiteral("LoginId"), ComboBoxLoginId->currentText());
    ini.WriteInteger(kMain, QStringLiteral("FontSize"), NaviFontSize());
}

void TFormNavi::SetPageControlEnabled(bool enabled)
{
    PageControlMain->setEnabled(enabled);
}
