#pragma once

// The won-auction list of one list tab: search panel, the list itself, the find
// and memo panels and, below them, the navi messages of the selected auction.
//
// The frame knows nothing of the main window. The window copies the settings it
// needs into the frame (setters below), hands it the shared menus and icons, and
// listens to its signals.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "storage/BidListQuery.h"
#include "storage/BidListRead.h"
#include "storage/Database.h"

class QTreeView;
class QLineEdit;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QRadioButton;
class QButtonGroup;
class QFrame;
class QSplitter;
class QTimer;
class QMenu;
class QStandardItemModel;
class QItemSelection;
class BidListModel;
class NaviListLook;
class NaviMessageListModel;
class BidListViewModel;

class TFrameBid : public QWidget
{
    Q_OBJECT
public:
    // Row operations chosen by OperationBidListDblClick / OperationBidListEnter.
    enum RowOperation { OpShowBrowser = 0, OpNaviDownloadSelect = 1 };
    // Navi list operations (OperationNaviListDblClick / OperationNaviListEnter).
    enum NaviOperation { NaviOpMarkOpened = 0, NaviOpOpenMessage = 1 };

    TFrameBid(QWidget *parent, const QString &tabId);
    ~TFrameBid() override;

    // ---- identity and context -------------------------------------------------
    QString tabId() const { return m_tabId; }
    void setLoginId(const QString &loginId);
    QString loginId() const { return m_loginId; }
    // Tag of the active page of the window (0 main list, -1 navi tab, else a tab
    // ID). Without a provider the frame counts as being on the active page.
    void setActivePageTagProvider(std::function<int()> provider);

    // ---- settings --------------------------------------------------------------
    // Reads section "Main" (widths, sorts, search texts and filters, panels,
    // FontSize), then lays the panels out. The "Setting" values the frame
    // works with are pushed in by the window through the setters below.
    void LoadFrameSettings();
    // Writes this frame's layout and search state to section "Main" (only the
    // main frame is saved by the window).
    void SaveFrameSettings() const;
    void setPriceWithSeparators(bool on);           // BidDPriceComma
    bool priceWithSeparators() const { return m_priceComma; }
    void setDblClickFlagChange(bool on) { m_dblClickFlgChange = on; }   // BidDblClickFlgChange
    void setRowOperations(int dblClick, int enter) { m_opDblClick = dblClick; m_opEnter = enter; }
    void setNaviOperations(int dblClick, int enter) { m_naviOpDblClick = dblClick; m_naviOpEnter = enter; }
    void setNaviMessageShowUnsealing(bool on) { m_naviShowUnsealing = on; }
    void setStripeColor(const QColor &c);           // BidBackColor
    void setListFont(const QFont &font, const QColor &color);
    void setNaviListFont(const QFont &font, const QColor &color);
    void setMemoFont(const QFont &font, const QColor &color);
    void setNaviFontSize(int pointSize);
    // The won-auction icon list and the map from stored icon path to its index.
    void setIcons(const QList<QIcon> &icons, const QHash<QString, int> &indexOfPath);
    void setNaviIcons(const QList<QIcon> &icons);
    // Pop-up menus owned by the window: the row menu, the icon-column menu, the
    // navi-list menu and the navi-memo menu. Null menus are not shown.
    void AttachSharedMenus(QMenu *bidList, QMenu *bidListIcon, QMenu *naviList, QMenu *naviMemo);

    // ---- list ------------------------------------------------------------------
    BidListQuery BuildListQuery(const QString &tabId, const QString &sellerText,
                                const QString &auctionIdText, const QString &titleText,
                                int first, int payment, int receipt, int evaluation, int end);
    // Fills the list from the query. In the background (the window's lists)
    // the rows are read on another thread and replace the list at once when
    // they are in (fillFinished follows); otherwise before the call returns.
    // A fill started meanwhile replaces the one under way.
    void FillList(const BidListQuery &query);
    void SetBackgroundFill(bool on) { m_backgroundFill = on; }
    // Adopts a read of `input` begun ahead (the start reads the list it will
    // most likely show while the window is built), with a stamp of the stored
    // data no later than the read's. The next fill takes those rows over,
    // with this frame's icons and order, when it asks for exactly that list
    // and nothing stored has changed since the stamp; until then they wait
    // (other fills leave them) or are dropped.
    void AdoptReadAhead(const BidListReadInput &input, const QFuture<BidListRead> &read, Db::ChangeStamp stamp);
    void DropReadAhead();
    bool HasReadAhead() const { return m_readAhead != nullptr; }
    bool ReadAheadDone() const;
    // Fills with this frame's tab, no text filters and every flag filter "両方"
    // (the first fill of a tab).
    void FillList();
    void RunSearch();
    void ClearList();
    // Adds rows to those shown (their icons from their stored paths; those
    // without end time queue for it) and sorts the list again.
    void AppendRows(QVector<BidListRow> rows);
    // Takes rows out of the list (the selection is dropped first, so the
    // price total follows); the rows come back in list order.
    QVector<BidListRow> TakeRows(const QList<int> &rows);
    void SetSearchPanelExpanded(bool expanded);
    bool searchPanelExpanded() const { return m_searchExpanded; }
    void SetSearchPanelAvailable(bool available);   // user tabs have none
    // The search button and row dragging are off while a job runs.
    void setSearchEnabled(bool enabled);
    void setRowDragEnabled(bool enabled);
    void ClearSearch();
    void ClearNaviPanel();
    void ShowAuctionNavi(const QString &auctionId, int row);
    // Reads the messages of the auction the navi panel shows once more
    // (they changed in the database).
    void RefreshNaviList();
    void RefreshTotals();
    // The price total of the selected rows counted anew (after their prices changed).
    void RecountSelectedPrices();
    void SetMemoPanelVisible(bool visible);
    void SetNaviPanelVisible(bool visible);
    bool memoPanelVisible() const { return m_memoVisible; }
    bool naviPanelVisible() const { return m_naviVisible; }
    void ToggleFindPanel();
    bool findPanelVisible() const { return m_findVisible; }
    // The next (previous) row whose chosen column holds the find text.
    void FindNext(bool forward);
    void RenameSellerInRows(const QString &sellerId, const QString &name);
    // Sorts by the sort column and direction; on column 0 the icon indexes
    // decide while Ctrl is held.
    void ResortList();
    void SortList(bool byIcon);

    bool isFilling() const { return m_filling; }
    int fillTotal() const { return m_fillTotal; }
    qint64 selectedPriceSum() const { return m_selectedPriceSum; }
    QString shownTabId() const { return m_shownTabId; }

    // Row access for the window and the other list operations.
    BidListModel *model() const;
    QTreeView *listView() const { return m_list; }
    QTreeView *naviListView() const { return m_naviList; }
    QPlainTextEdit *naviMemo() const { return m_memoNavi; }
    QList<int> selectedRows() const;     // ascending
    int currentRow() const;
    int pendingRow() const;               // -1 when none
    // Sets the end time (sub-item 6) of the first row showing this auction.
    bool SetEndTimeOfAuction(const QString &auctionId, const QString &endTime);

    // ---- missing end times (consumed by the window's end-time timer) ------------
    bool hasMissingEndTimes() const { return !m_missingEndTimes.isEmpty(); }
    QString frontMissingEndTime() const;
    void popMissingEndTime();
    void appendMissingEndTime(const QString &auctionId) { m_missingEndTimes.enqueue(auctionId); }
    void clearMissingEndTimes() { m_missingEndTimes.clear(); }
    const QQueue<QString> &missingEndTimes() const { return m_missingEndTimes; }

    // ---- search controls (read for the lazy fill of user tabs) -----------------
    QString searchSellerText() const;
    QString searchAuctionIdText() const;
    QString searchTitleText() const;
    int searchFlagFilter(int flagIndex) const;   // 0 済, 1 未, 2 両方
    void setSearchTexts(const QString &seller, const QString &auctionId, const QString &title);
    void setSearchFlagFilter(int flagIndex, int filter);

    // The sort comparison of the list: -1, 0 or 1 for rows a and b on `column`.
    int ListViewBidCompare(int rowA, int rowB) const;
    int sortColumn() const { return m_sortColumn; }
    bool sortDescending() const { return m_sortDescending; }
    void ListViewBidColumnClick(int column);
    int naviSortColumn() const { return m_naviSortColumn; }
    bool naviSortDescending() const { return m_naviSortDescending; }
    void ListViewBidNaviColumnClick(int column);

    void ButtonMemoWriteClick();
    QString memoText() const;
    void setMemoText(const QString &text);

    // The per-auction navi list (rows in display order).
    NaviMessageListModel *naviModel() const { return m_naviModel; }
    int naviRowCount() const;
    QList<int> selectedNaviRows() const;
    int naviRowIcon(int row) const;
    QString naviRowText(int row, int subItem) const;   // 0 writer .. 4 date
    QString naviAid() const;         // EditBidAid
    QString naviTitle() const;       // EditBidTitle
    QString naviSellerId() const;    // hidden seller ID edit
    QString naviSellerName() const;  // hidden seller name edit
    QString naviWriter() const;
    QString naviSubject() const;
    QString naviDate() const;
    QString naviMessageText() const;

signals:
    // Status bar panel text (1: row counts, 2: price total).
    void statusText(int panel, const QString &text);
    // One line for the window's message list.
    void message(const QString &text);
    // ProgressBar2 of the window while the list fills (maximum 0 = idle).
    void fillProgress(int position, int maximum);
    // A search is starting: the window stops its end-time timer.
    void searchStarting();
    // A search has filled the list: the window starts its end-time timer
    // (20 s) and disables ActionNaviReply, ActionNaviOpenMessage,
    // ActionNaviUnsealing and ActionNaviUnunsealing.
    void searchFinished();
    // The seller panel of the window (selection timer).
    void showSellerInfo(const QString &displayId, const QString &name);
    void clearSellerInfo();
    // The navi list changed (a message row selected, the list filled or
    // emptied): the window updates its navi actions for the list-tab context.
    void naviActionsUpdateRequested();
    // Row operations run by the window: browser, navi download of selected rows,
    // copy of one cell of the pending row.
    void rowOperationRequested(int operation);
    void copyRequested();
    // Double-click on a flag cell: set (true) or clear the flag on the selected rows.
    void flagToggleRequested(int flagIndex, bool set);
    // Navi list operations (mark opened / open message).
    void naviOperationRequested(int operation);
    // The close buttons of the memo and navi panels.
    void memoPanelCloseRequested();
    void naviPanelCloseRequested();
    // The navi panel was shown or hidden ("ナビ(&N)" menu of the window).
    void naviPanelVisibilityChanged(bool visible);
    // A fill has put its rows into the list.
    void fillFinished();
    // A drag of rows started (the tabs are the drop targets).
    void rowsDragStarted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Read-only strip edits show the start of their text (an edit narrower
    // than its text would otherwise show its end) and the whole text as a hint.
    static void ShowText(QLineEdit *edit, const QString &text);
    void buildUi();
    void buildSearchPanel();
    void buildFindPanel();
    void buildMemoPanel();
    void buildNaviPanel();
    void layoutBottomPanels();
    void updateSortIndicator();
    void sortNaviList();
    QString rowsStatusText() const;
    bool isActivePage() const;
    bool naviTabActive() const;

    void ListViewBidSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void ListViewBidCurrentChanged();
    void TimerListViewBidTimer();
    void ListViewBidDblClick(const QModelIndex &index);
    void ListViewBidContextPopup(const QPoint &pos);
    void ListViewBidNaviSelectItem();
    void ListViewBidNaviDblClick();

    QString m_tabId;
    QString m_loginId;
    std::function<int()> m_activePageTag;

    // settings copies
    bool m_priceComma = false;
    bool m_dblClickFlgChange = true;
    int m_opDblClick = 0;
    int m_opEnter = 1;
    int m_naviOpDblClick = 1;
    int m_naviOpEnter = 0;
    bool m_naviShowUnsealing = false;

    // frame state
    int m_sortColumn = 0;
    bool m_sortDescending = false;
    int m_naviSortColumn = 0;
    bool m_naviSortDescending = false;
    QString m_shownTabId;
    bool m_filling = false;
    quint64 m_fillGeneration = 0;
    bool m_backgroundFill = false;
    bool m_changedDuringFill = false;
    bool m_applyingFill = false;
    BidListQuery m_fillQuery;
    struct ReadAheadState;
    std::shared_ptr<ReadAheadState> m_readAhead;
    BidListReadInput fillInput(const BidListQuery &query) const;
    void finishFill(quint64 generation, const ReadAheadState *ahead, BidListRead read);
    void applyFill(quint64 generation, BidListRead read);
    int m_fillTotal = 0;
    qint64 m_selectedPriceSum = 0;
    QPersistentModelIndex m_pendingRow;
    QQueue<QString> m_missingEndTimes;
    bool m_searchExpanded = true;
    bool m_searchAvailable = true;
    bool m_memoVisible = true;
    bool m_naviVisible = true;
    bool m_findVisible = false;
    int m_naviPanelHeight = 130;
    int m_naviListWidth = 350;

    // widgets
    BidListViewModel *m_model = nullptr;
    QTreeView *m_list = nullptr;
    QFrame *m_panelSearch = nullptr;
    QWidget *m_searchControls = nullptr;
    QLabel *m_searchCollapsedCaption = nullptr;
    QToolButton *m_searchButton = nullptr;
    QToolButton *m_clearButton = nullptr;
    QLineEdit *m_editSearchName = nullptr;
    QLineEdit *m_editSearchId = nullptr;
    QLineEdit *m_editSearchTitle = nullptr;
    QButtonGroup *m_flagGroups[5] = {};
    QMenu *m_searchPanelMenu = nullptr;
    QHash<QString, int> m_iconIndexOfPath;

    QFrame *m_panelFind = nullptr;
    QLineEdit *m_editFind = nullptr;
    QComboBox *m_comboFind = nullptr;

    QFrame *m_panelMemo = nullptr;
    QLineEdit *m_editMemo = nullptr;

    QSplitter *m_splitter = nullptr;        // list above, navi panel below
    QWidget *m_listArea = nullptr;
    QFrame *m_panelNavi = nullptr;
    QSplitter *m_naviSplitter = nullptr;
    QLineEdit *m_editBidAid = nullptr;
    QLineEdit *m_editBidTitle = nullptr;
    QLineEdit *m_editSellerName = nullptr;  // hidden
    QLineEdit *m_editSellerId = nullptr;    // hidden
    QTreeView *m_naviList = nullptr;
    NaviMessageListModel *m_naviModel = nullptr;
    NaviListLook *m_naviLook = nullptr;
    QLineEdit *m_editNaviWriter = nullptr;
    QLineEdit *m_editNaviSubject = nullptr;
    QLineEdit *m_editNaviDate = nullptr;
    QPlainTextEdit *m_memoNavi = nullptr;

    QTimer *m_selectionTimer = nullptr;     // TimerListViewBid
    QPointer<QMenu> m_menuBidList;
    QPointer<QMenu> m_menuBidListIcon;
    QPointer<QMenu> m_menuNaviList;
    QPointer<QMenu> m_menuNaviMemo;
};
