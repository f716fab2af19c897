#pragma once
// The navi tab and the navi messages of the list tabs: the folder tree of the
// logged-in account with its unopened counts, the messages of the selected
// folder, the message below them, opening and un-opening (on the navi tab
// and in a list tab's navi panel, each change shown in the other lists and in
// the won lists' navi counts), filing messages by dragging them onto a
// folder, deleting an auction's messages, and the navi message window.
//
// Folder creation, renaming and deletion live in NaviFolderCommands.
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include "storage/NaviMessageTable.h"
#include "ui/main/ActionRules.h"

class MainActions;
class MainWidgets;
class NaviFolderCommands;
class NaviFolderTreeModel;
class NaviListLook;
class NaviMessageListModel;
class QTimer;
class Session;
class ShellPort;
class TFormNaviMessage;
class TFrameBid;
class QWidget;
struct MainWindowSettings;
struct NaviMessageWindowData;

class NaviPanelController : public QObject
{
    Q_OBJECT
public:
    NaviPanelController(ShellPort &shell, Session &session, MainWidgets &widgets, MainActions &actions,
                        const MainWindowSettings &settings, QObject *parent = nullptr);
    ~NaviPanelController() override;

    // ---- what the window tells the panel -------------------------------------------
    std::function<int()> ActivePageTag;
    std::function<TFrameBid *()> ActiveFrame;
    std::function<QList<TFrameBid *>()> Frames;
    std::function<void(const QString &id, const QString &name)> ShowSellerInfo;
    std::function<void()> ClearSellerInfo;
    // The enabled commands may have changed (the window applies its rules).
    std::function<void()> ActionsChanged;
    // The navi font size of the main window's message text.
    std::function<int()> NaviFontSize;
    // The OK/Cancel question; the shell's unless replaced (tests).
    std::function<bool(const QString &question)> Ask;
    // A Yes/No question whose default is No (before something that cannot
    // be undone); a message box unless replaced (tests).
    std::function<bool(const QString &question)> AskDefaultNo;

    NaviFolderTreeModel *folders() const { return m_folders; }
    NaviMessageListModel *messages() const { return m_messages; }
    NaviListLook *look() const { return m_look; }
    NaviFolderCommands &folderCommands() const { return *m_folderCommands; }
    // The message windows open now.
    QList<TFormNaviMessage *> messageWindows() const;
    // The navi tab's list is sorted by this column and direction (the
    // header shows them; a click on the sort column turns the direction).
    void SortNaviList(int column, bool descending);

    // ---- the navi tab -----------------------------------------------------------------
    // The navi tab became the active page: the tree is built when it is empty.
    void NaviTabShown();
    // The account may have changed: another account's tree and list go.
    void LoginChanged();
    void BuildFolderTree();
    void FillNaviList(const QModelIndex &folder);
    void ClearNaviPreview();
    // The folder's messages once more, keeping the selected ones selected.
    void RefillNaviList();

    // ---- commands ---------------------------------------------------------------------
    // "開封する(&O)" / "未開封にする(&C)" on the active page, after the
    // confirmation when it is asked for.
    void ActionNaviUnsealingExecute(bool opened);
    // Opens (un-opens) the selected messages of the active page.
    void SetOpenedInContext(bool opened);
    // "全て開封する(&X)" / "全て未開封にする(&Z)": every message of the active
    // list tab's navi panel.
    void SetAllOpenedInPanel(bool opened);
    // "開く(&S)...": marks the message opened and shows it in a window.
    void ActionNaviOpenMessageExecute();
    // The message an answer goes to: the current (or first selected) message
    // of the active page's navi list, as the message window shows it. False
    // when none is selected.
    bool MessageForAnswer(NaviMessageWindowData *out) const;
    // Opens the reply window (set by the window): from a message window's
    // "返信(&R)" (reply true) and "ナビ投稿(&U)" (reply false).
    std::function<void(const NaviMessageWindowData &data, bool reply, QWidget *from)> OpenReply;
    // Files the selected messages of the navi tab in `folder`.
    void MoveMessagesToFolder(const QModelIndex &folder);
    // "ナビ削除": every message of the auction the active list tab's navi
    // panel shows, once the user said yes (the deal is taken before asking).
    void ActionDeleteNaviExecute();
    // A download stored messages of these auctions: the lists and counts follow.
    void MessagesStored(const QStringList &auctionIds);

    // ---- window wiring ----------------------------------------------------------------
    void ConnectFrame(TFrameBid *frame);
    // The navi part of the action rules' context.
    void FillRuleContext(ActionRules::Context &c) const;
    // The selected folder on the navi tab (invalid when none).
    QModelIndex currentFolder() const;

private:
    bool naviTabActive() const;
    QList<int> selectedListRows() const;
    void showPreview();
    void listOperation(int operation);
    void panelOperation(TFrameBid *frame, int operation);
    // A change of opened state stored through `source`: the same messages in
    // the other lists, the won lists' counts, the folder counts.
    void afterOpenedChange(NaviMessageListModel *source, const QVector<NaviMessageKey> &keys,
                           const OpenedChange &change, bool opened);
    void refreshAuctionCounts(const QStringList &auctionIds);
    void updateStatus();
    // The folder's rows are in: sorted, counted in the status bar.
    void naviListFilled();
    void openMessageWindow(const NaviMessageRow &row, int icon, const QString &sellerId, const QString &sellerName);

    ShellPort &m_shell;
    Session &m_session;
    MainWidgets &m_widgets;
    MainActions &m_actions;
    const MainWindowSettings &m_settings;
    NaviFolderTreeModel *m_folders = nullptr;
    NaviMessageListModel *m_messages = nullptr;
    NaviListLook *m_look = nullptr;
    NaviFolderCommands *m_folderCommands = nullptr;
    QTimer *m_previewTimer = nullptr;       // TimerListViewNavi
    QPersistentModelIndex m_currentRow;     // the message the preview shows
    int m_sortColumn = 0;
    bool m_sortDescending = false;
    // A refill under way: the messages to select again once its rows are in.
    struct Refill
    {
        QVector<NaviMessageKey> selected;
        NaviMessageKey current;
    };
    std::optional<Refill> m_refill;
    QSet<QString> m_defaultsChecked;        // logins whose default folders were looked for
    QList<QPointer<TFormNaviMessage>> m_windows;
};
