/*
 * A tab frame that shows one account's bid rows in a sortable list, with a collapsible search
 * panel, a find bar, a memo editor and a navi message panel for the chosen auction. Rows arrive
 * through FillList, which reads them either in this thread or on a worker. It can reuse a read
 * started earlier, and it drops stale results by checking a generation counter and a
 * changed-during-fill flag. Each selection change keeps a running price sum up to date. After a 50
 * ms single-shot timer, the navi messages and seller of the chosen row are loaded. Most user
 * actions are not carried out here but emitted as signals (row and navi operations, flag toggles,
 * copy, status text) for the main window to handle.
 */
#include "ui/main/FrameBid.h"

#include "storage/Database.h"

#include "ui/main/BidListViewModel.h"
#include "ui/main/NaviListLook.h"
#include "ui/main/BidTreeView.h"
#include "ui/main/GridLineDelegate.h"
#include "ui/main/NaviMessageHead.h"
#include "ui/main/SearchEditsBox.h"
#include "ui/main/SearchScrollArea.h"

#include "core/BidListModel.h"
#include "core/Constants.h"
#include "core/ListSearch.h"
#include "core/TextUtils.h"
#include "storage/BidListRead.h"
#include "storage/BidWorkflowTable.h"
#include "storage/IniFile.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

const QString kMain = QString::fromLatin1(Tessaly::SectionMain);
const QString kSetting = QString::fromLatin1(Tessaly::SectionSetting);

// Fixed heights applied by SetSearchPanelExpanded: the full search controls when expanded, and a
// thin clickable strip when collapsed.
const int kSearchPanelExpanded = 71;
const int kSearchPanelCollapsed = 9;

// Text with no digit at all gives 0 without consulting numericKey. A negative key is kept only
// when the trimmed text really begins with '-'; otherwise it counts as 0, so it cannot lower a
// price sum.
qint64 priceValue(const QString &text)
{
    const QString digits = DigitsOnly(text);
    if (digits.isEmpty())
        return 0;
    const qint64 v = BidListModel::numericKey(text);
    return v < 0 && !text.trimmed().startsWith(QLatin1Char('-')) ? 0 : v;
}


} // namespace


// ---------------------------------------------------------------------------

TFrameBid::TFrameBid(QWidget *parent, const QString &tabId)
    : QWidget(parent), m_tabId(tabId), m_shownTabId(tabId)
{
    // buildUi runs first because later members attach to the widgets it makes. The single-shot
    // timer is restarted on each selection change, so only the last change within 50 ms loads navi
    // messages and seller info.
    buildUi();
    m_selectionTimer = new QTimer(this);
    m_selectionTimer->setSingleShot(true);
    m_selectionTimer->setInterval(50);
    connect(m_selectionTimer, &QTimer::timeout, this, &TFrameBid::TimerListViewBidTimer);
}

TFrameBid::~TFrameBid() = default;

// The cursor goes back to 0 so the start of a long text stays visible, and the tooltip shows the
// whole text.
void TFrameBid::ShowText(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    edit->setCursorPosition(0);
    edit->setToolTip(text);
}

BidListModel *TFrameBid::model() const { return m_model; }

void TFrameBid::setLoginId(const QString &loginId) { m_loginId = loginId; }

void TFrameBid::setActivePageTagProvider(std::function<int()> provider)
{
    m_activePageTag = std::move(provider);
}

// With no provider set, every frame counts as the active page. Otherwise the tag is compared as a
// string with m_shownTabId, which BuildListQuery changes (RunSearch sets it to "0").
bool TFrameBid::isActivePage() const
{
    if (!m_activePageTag)
        return true;
    return QString::number(m_activePageTag()) == m_shownTabId;
}

bool TFrameBid::naviTabActive() const
{
    // Returns false when no provider is set. A tag of -1 counts as the navi tab.
    return m_activePageTag && m_activePageTag() == -1;
}

// ---- list ----------------------------------------------------------------------

BidListQuery TFrameBid::BuildListQuery(const QString &tabId, const QString &sellerText,
                                       const QString &auctionIdText, const QString &titleText,
                                       int first, int payment, int receipt, int evaluation, int end)
{
    // Side effect: records the tab id whose rows will show, so isActivePage compares against the
    // query's tab rather than the frame's own.
    m_shownTabId = tabId;
    return ::BuildListQuery(m_loginId, tabId, sellerText, auctionIdText, titleText, first, payment,
                            receipt, evaluation, end);
}

void TFrameBid::FillList()
{
    // The default fill uses the frame's own tab, empty search texts and filter 2 for all five
    // flags, the same value that ClearSearch sets and searchFlagFilter falls back to.
    FillList(BuildListQuery(m_tabId, QString(), QString(), QString(), 2, 2, 2, 2, 2));
}

// A read started before FillList asked for it: the input it was started with, the database change
// stamp at that moment, and the future that delivers its rows.
struct TFrameBid::ReadAheadState
{
    BidListReadInput input;
    Db::ChangeStamp stamp;
    QFuture<BidListRead> read;
};

BidListReadInput TFrameBid::fillInput(const BidListQuery &query) const
{
    // Bundles the query with the icon map, sort column, direction and price-separator setting in
    // force now; a read's result depends on all of them.
    return BidListReadInput{query, m_iconIndexOfPath, m_sortColumn, m_sortDescending, m_priceComma};
}

// Any earlier read ahead is dropped first. The new one is kept only when background fill is on,
// the stamp is valid and the query has SQL; otherwise the next FillList reads afresh.
void TFrameBid::AdoptReadAhead(const BidListReadInput &input, const QFuture<BidListRead> &read, Db::ChangeStamp stamp)
{
    DropReadAhead();
    if (!m_backgroundFill || !stamp.valid() || input.query.sql.isEmpty())
        return;
    m_readAhead.reset(new ReadAheadState{input, stamp, read});
}

bool TFrameBid::ReadAheadDone() const
{
    return m_readAhead && m_readAhead->read.isFinished();
}

void TFrameBid::DropReadAhead()
{
    // A read under way ends on its own; its rows are dropped with the future.
    m_readAhead.reset();
}

// Each call takes a new generation number. applyFill and finishFill compare against it and drop
// the results of any older fill still under way.
void TFrameBid::FillList(const BidListQuery &query)
{
    // A fill under way is dropped for this one: after a change of account or
    // a new search only the new rows may show.
    const quint64 generation = ++m_fillGeneration;
    m_fillQuery = query;
    m_filling = true;
    m_changedDuringFill = false;
    // Progress is reported only while the navi tab is not active; applyFill follows the same rule
    // for the end signal.
    if (!naviTabActive())
        emit fillProgress(0, 1);

    const BidListReadInput input = fillInput(query);
    // Without background fill the rows are read and applied in this thread. The generation is
    // still current, so applyFill keeps them unless the list was changed in the meantime.
    if (!m_backgroundFill) {
        applyFill(generation, ReadBidList([&] { return LoadBidRows(query, input.priceWithSeparators); }, input));
        return;
    }
    // The window answers while the rows are read; the model changes once. A
    // read ahead of these very rows serves once, when nothing was stored
    // since it began and it did not fail.
    std::shared_ptr<ReadAheadState> ahead;
    // A read ahead of other rows stays in place. One of these very rows is cleared whether or not
    // it is taken, so it can serve at most one fill.
    if (m_readAhead && m_readAhead->input.sameRows(input)) {
        if (m_readAhead->stamp == Db::MainChangeStamp())
            ahead = std::move(m_readAhead);
        m_readAhead.reset();
    }
    // Rows read ahead and already in show at once (no paint of the emptied
    // list comes between).
    if (ahead && ahead->read.isFinished()) {
        finishFill(generation, ahead.get(), ahead->read.takeResult());
        return;
    }
    // The watcher is parented to the frame and deletes itself once finished. The lambda's copy of
    // the shared pointer keeps the read-ahead state alive until then.
    auto *watcher = new QFutureWatcher<BidListRead>(this);
    connect(watcher, &QFutureWatcher<BidListRead>::finished, this, [this, watcher, generation, ahead] {
        watcher->deleteLater();
        // Taken out of the future, not copied: a read ahead's future lives on
        // (the program's end may still stop it), and rows shared with it
        // would be copied whole at the first change of the list.
        finishFill(generation, ahead.get(), watcher->future().takeResult());
    });
    // Waits either on the read ahead's future or on a fresh read started now.
    watcher->setFuture(ahead ? ahead->read : StartBidListRead(input));
}

// A failed read ahead leads to FillList again, which reads the ordinary way because m_readAhead
// was already cleared. That happens only when this is still the newest fill. For a read ahead that
// succeeded, ArrangeBidList receives both the input the rows were read with and the input the
// current settings give.
void TFrameBid::finishFill(quint64 generation, const ReadAheadState *ahead, BidListRead read)
{
    if (ahead && !read.error.isEmpty()) {
        // The read ahead failed (a file of an older layout, say): read the
        // ordinary way.
        if (generation == m_fillGeneration)
            FillList(m_fillQuery);
        return;
    }
    if (ahead)
        ArrangeBidList(read, ahead->input, fillInput(m_fillQuery));
    applyFill(generation, std::move(read));
}

// The checks run in order: a superseded fill is dropped, a fill overtaken by a change rereads, and
// only then is the fill marked done and its result applied.
void TFrameBid::applyFill(quint64 generation, BidListRead read)
{
    if (generation != m_fillGeneration)
        return;   // a newer fill has taken over
    if (m_changedDuringFill) {
        // The list was changed while it was read (a download stored new
        // rows): what was read is older than what is stored; read again.
        FillList(m_fillQuery);
        return;
    }
    m_filling = false;
    if (!naviTabActive())
        emit fillProgress(0, 0);
    // On error the message is emitted and the model keeps its previous rows; m_filling is already
    // false.
    if (!read.error.isEmpty()) {
        emit message(QStringLiteral("落札データを読み込めませんでした：") + read.error);
        return;
    }
    // m_applyingFill is true only for the duration of replaceRows. The rows the model gives back
    // are handed to ReleaseBidRows.
    m_applyingFill = true;
    ReleaseBidRows(m_model->replaceRows(std::move(read.rows)));
    m_applyingFill = false;
    // The rows are laid out at once: the scroll bar a long list needs is then
    // in place before the list is painted, instead of making it paint twice.
    if (m_list->isVisible())
        m_list->doItemsLayout();
    // The queue of auctions lacking an end time is replaced by the one from this read. The price
    // sum is reset because the old selection's rows are gone.
    m_missingEndTimes = std::move(read.missingEndTimes);
    m_selectedPriceSum = 0;
    updateSortIndicator();
    if (isActivePage())
        emit statusText(1, rowsStatusText());
    emit fillFinished();
}

// Clears pending state, the list and the navi panel before filling. The query uses tab id "0", so
// m_shownTabId becomes "0". With background fill, searchFinished is emitted before the rows
// arrive.
void TFrameBid::RunSearch()
{
    emit searchStarting();
    m_missingEndTimes.clear();
    m_pendingRow = QPersistentModelIndex();
    emit clearSellerInfo();
    ClearList();
    ClearNaviPanel();
    const BidListQuery q = BuildListQuery(QStringLiteral("0"), searchSellerText(), searchAuctionIdText(),
                                          searchTitleText(), searchFlagFilter(0), searchFlagFilter(1),
                                          searchFlagFilter(2), searchFlagFilter(3), searchFlagFilter(4));
    FillList(q);
    emit searchFinished();
}

void TFrameBid::ClearList()
{
    // The timer is stopped and the pending row cleared, so a row chosen before the clear is not
    // loaded afterwards.
    m_selectionTimer->stop();
    m_pendingRow = QPersistentModelIndex();
    ReleaseBidRows(m_model->replaceRows({}));
    m_selectedPriceSum = 0;
    if (isActivePage())
        RefreshTotals();
}

// Icons are resolved from the path map, with -1 when a path is unknown. Rows with an empty end
// time are queued by auction id, and the list is resorted so new rows fall into place.
void TFrameBid::AppendRows(QVector<BidListRow> rows)
{
    if (rows.isEmpty())
        return;
    for (BidListRow &r : rows) {
        r.icon = m_iconIndexOfPath.value(r.iconPath, -1);
        if (r.sub[BidColumn::EndTime].isEmpty())
            m_missingEndTimes.enqueue(r.sub[BidColumn::Aid]);
    }
    m_model->appendRows(rows);
    ResortList();
    if (isActivePage())
        emit statusText(1, rowsStatusText());
}

QVector<BidListRow> TFrameBid::TakeRows(const QList<int> &rows)
{
    m_selectionTimer->stop();
    // The selection is cleared while the rows still exist: ListViewBidSelectionChanged then
    // subtracts their prices by reading their texts, which would no longer be there after
    // takeRows.
    m_list->selectionModel()->clearSelection();
    m_pendingRow = QPersistentModelIndex();
    return m_model->takeRows(rows);
}

void TFrameBid::SetSearchPanelExpanded(bool expanded)
{
    m_searchExpanded = expanded;
    m_searchControls->setVisible(expanded);
    m_searchCollapsedCaption->setVisible(!expanded);
    if (expanded) {
        m_panelSearch->setFrameStyle(QFrame::Panel | QFrame::Raised);
        m_panelSearch->setFixedHeight(kSearchPanelExpanded);
    } else {
        m_panelSearch->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_panelSearch->setFixedHeight(kSearchPanelCollapsed);
    }
    // The panel's window colour is set to the frame's button colour; eventFilter restores the same
    // colour on Leave.
    QPalette pal = m_panelSearch->palette();
    pal.setColor(QPalette::Window, palette().color(QPalette::Button));
    m_panelSearch->setPalette(pal);
    m_panelSearch->setCursor(expanded ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void TFrameBid::SetSearchPanelAvailable(bool available)
{
    m_searchAvailable = available;
    m_panelSearch->setVisible(available);
}

void TFrameBid::setSearchEnabled(bool enabled) { m_searchButton->setEnabled(enabled); }

void TFrameBid::setRowDragEnabled(bool enabled) { m_list->setDragEnabled(enabled); }

void TFrameBid::ClearSearch()
{
    m_editSearchName->clear();
    m_editSearchId->clear();
    m_editSearchTitle->clear();
    for (int g = 0; g < 5; ++g)
        setSearchFlagFilter(g, 2);
}

QString TFrameBid::searchSellerText() const { return m_editSearchName->text(); }
QString TFrameBid::searchAuctionIdText() const { return m_editSearchId->text(); }
QString TFrameBid::searchTitleText() const { return m_editSearchTitle->text(); }

// Returns 2 for an index outside 0..4 or a group with no checked button.
int TFrameBid::searchFlagFilter(int flagIndex) const
{
    if (flagIndex < 0 || flagIndex >= 5)
        return 2;
    const int id = m_flagGroups[flagIndex]->checkedId();
    return id < 0 ? 2 : id;
}

void TFrameBid::setSearchTexts(const QString &seller, const QString &auctionId, const QString &title)
{
    m_editSearchName->setText(seller);
    m_editSearchId->setText(auctionId);
    m_editSearchTitle->setText(title);
}

// Indexes outside 0..4 are ignored, and filters outside 0..2 become 2. button(filter) is then
// looked up by id in that group.
void TFrameBid::setSearchFlagFilter(int flagIndex, int filter)
{
    if (flagIndex < 0 || flagIndex >= 5)
        return;
    if (filter < 0 || filter > 2)
        filter = 2;
    m_flagGroups[flagIndex]->button(filter)->setChecked(true);
}

void TFrameBid::ClearNaviPanel()
{
    for (QLineEdit *e : {m_editBidAid, m_editBidTitle, m_editSellerName, m_editSellerId, m_editNaviWriter,
                         m_editNaviSubject, m_editNaviDate})
        ShowText(e, QString());
    m_memoNavi->clear();
    m_naviModel->clear();
    emit naviActionsUpdateRequested();
}

void TFrameBid::ShowAuctionNavi(const QString &auctionId, int row)
{
    // The same non-empty auction is not reloaded, so moving within one auction's rows keeps the
    // navi panel as it is. An empty id always goes on.
    if (m_editBidAid->text() == auctionId && !auctionId.isEmpty())
        return;
    ShowText(m_editBidAid, auctionId);
    ShowText(m_editBidTitle, m_model->text(row, BidColumn::ModelColumn(BidColumn::Title)));
    m_editSellerName->setText(m_model->text(row, BidColumn::ModelColumn(BidColumn::Name)));
    m_editSellerId->setText(m_model->text(row, BidColumn::ModelColumn(BidColumn::DisplayId)));
    for (QLineEdit *e : {m_editNaviWriter, m_editNaviSubject, m_editNaviDate})
        ShowText(e, QString());
    m_memoNavi->clear();
    RefreshNaviList();
}

// An exception from loadAuction empties the navi list and emits a message. The list is then
// sorted, and the first row, taken through m_naviLook, becomes current without being selected
// (NoUpdate).
void TFrameBid::RefreshNaviList()
{
    const QString auctionId = m_editBidAid->text();
    try {
        if (auctionId.isEmpty())
            m_naviModel->clear();
        else
            m_naviModel->loadAuction(m_loginId, auctionId);
    } catch (const std::exception &e) {
        m_naviModel->clear();
        emit message(QStringLiteral("ナビデータを読み込めませんでした：") + QString::fromUtf8(e.what()));
    }
    sortNaviList();
    if (m_naviModel->rowCount() > 0)
        m_naviList->selectionModel()->setCurrentIndex(m_naviLook->index(0, 0), QItemSelectionModel::NoUpdate);
    emit naviActionsUpdateRequested();
}

// Total rows and selected rows, for example "120件(3件)" for 120 rows with 3 selected.
QString TFrameBid::rowsStatusText() const
{
    const int selected = int(selectedRows().size());
    return QStringLiteral("%1件(%2件)").arg(m_model->rowCount()).arg(selected);
}

// Field 2 gets the price sum, with thousands separators when m_priceComma is set; a negative sum
// leaves it empty. Field 1 gets the row counts.
void TFrameBid::RefreshTotals()
{
    if (m_selectedPriceSum < 0) {
        emit statusText(2, QString());
    } else {
        const QString sum = QString::number(m_selectedPriceSum);
        emit statusText(2, QStringLiteral("合計価格：") + (m_priceComma ? WithThousandsSeparators(sum) : sum));
    }
    emit statusText(1, rowsStatusText());
}

// A full recount from the selected rows, as opposed to the step-by-step upkeep in
// ListViewBidSelectionChanged.
void TFrameBid::RecountSelectedPrices()
{
    qint64 sum = 0;
    for (int row : selectedRows())
        sum += priceValue(m_model->text(row, BidColumn::ModelColumn(BidColumn::Price)));
    m_selectedPriceSum = sum;
    if (isActivePage())
        RefreshTotals();
}

void TFrameBid::SetMemoPanelVisible(bool visible)
{
    m_memoVisible = visible;
    m_panelMemo->setVisible(visible);
}

void TFrameBid::SetNaviPanelVisible(bool visible)
{
    // The navi height is remembered only when a visible panel is hidden and its splitter pane is
    // larger than 0, so a collapsed pane does not overwrite a good height.
    if (!visible && m_naviVisible) {
        const QList<int> sizes = m_splitter->sizes();
        if (sizes.size() > 1 && sizes.at(1) > 0)
            m_naviPanelHeight = sizes.at(1);
    }
    m_naviVisible = visible;
    m_panelNavi->setVisible(visible);
    layoutBottomPanels();
    emit naviPanelVisibilityChanged(visible);
    // On showing, the navi panel loads the current row only if that row is also selected.
    if (visible) {
        const int row = currentRow();
        if (row >= 0 && m_list->selectionModel()->isRowSelected(row, QModelIndex()))
            ShowAuctionNavi(m_model->text(row, BidColumn::ModelColumn(BidColumn::Aid)), row);
    }
}

void TFrameBid::layoutBottomPanels()
{
    // The list area grows; the navi panel keeps its height.
    if (m_naviVisible) {
        // Example: a splitter 500 tall with a remembered 150 gives {350,150}. A splitter only 200
        // tall is treated as 250, giving {100,150}. The same rule keeps the navi list width in the
        // lower splitter.
        const int total = std::max(m_splitter->height(), m_naviPanelHeight + 100);
        m_splitter->setSizes({total - m_naviPanelHeight, m_naviPanelHeight});
        const int width = std::max(m_naviSplitter->width(), m_naviListWidth + 100);
        m_naviSplitter->setSizes({m_naviListWidth, width - m_naviListWidth});
    }
}

void TFrameBid::ToggleFindPanel()
{
    // When the find bar is open and focused, the call hides it. Otherwise it opens the bar if
    // needed and selects the search text, so a call with the bar open elsewhere only refocuses it.
    if (m_findVisible && (m_editFind->hasFocus() || m_comboFind->hasFocus())) {
        m_findVisible = false;
        m_panelFind->setVisible(false);
        return;
    }
    if (!m_findVisible) {
        m_findVisible = true;
        m_panelFind->setVisible(true);
    }
    m_editFind->setFocus();
    m_editFind->selectAll();
}

void TFrameBid::FindNext(bool forward)
{
    const QString text = m_editFind->text();
    if (text.isEmpty())
        return;
    // The search starts after (or before) the lowest selected row, or from -1 when nothing is
    // selected, in the column chosen in the combo. A hit becomes the only selected row and is
    // scrolled into view.
    const QList<int> sel = selectedRows();
    const int current = sel.isEmpty() ? -1 : sel.first();
    const int column = m_comboFind->currentIndex();
    const int hit = forward ? FindNextInColumn(m_model, current, column, text)
                            : FindPreviousInColumn(m_model, current, column, text);
    if (hit < 0)
        return;
    QItemSelectionModel *sm = m_list->selectionModel();
    sm->clearSelection();
    const QModelIndex idx = m_model->index(hit, 0);
    sm->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(idx);
}

// Checks every row, so each row of that seller gets the new name.
void TFrameBid::RenameSellerInRows(const QString &sellerId, const QString &name)
{
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->row(r).sub[BidColumn::DisplayId] == sellerId)
            m_model->setSubItem(r, BidColumn::Name, name);
}

void TFrameBid::ResortList()
{
    // Holding Ctrl while sorting picks icon order, but SortList applies it only to column 0.
    SortList(QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
}

void TFrameBid::SortList(bool byIcon)
{
    m_model->sortRows(m_sortColumn, m_sortDescending, byIcon && m_sortColumn == 0);
    updateSortIndicator();
}

void TFrameBid::updateSortIndicator()
{
    m_list->header()->setSortIndicator(m_sortColumn, m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_naviList->header()->setSortIndicator(m_naviSortColumn,
                                           m_naviSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

int TFrameBid::ListViewBidCompare(int rowA, int rowB) const
{
    // Descending order is produced by swapping the two rows, not by negating the result.
    const bool byIcon = m_sortColumn == 0
        && QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    return m_sortDescending ? m_model->compareRows(rowB, rowA, m_sortColumn, byIcon)
                            : m_model->compareRows(rowA, rowB, m_sortColumn, byIcon);
}

void TFrameBid::ListViewBidColumnClick(int column)
{
    if (column < 0 || column >= BidListModel::ColumnCount)
        return;
    // Clicking the sorted column flips the direction, and a new column keeps the current
    // direction. Example: ascending on 3, clicking 3 gives descending on 3, then clicking 5 gives
    // descending on 5.
    if (column == m_sortColumn)
        m_sortDescending = !m_sortDescending;
    m_sortColumn = column;
    ResortList();
    const int row = currentRow();
    if (row >= 0)
        m_list->scrollTo(m_model->index(row, 0));
}

void TFrameBid::sortNaviList()
{
    m_naviModel->sort(m_naviSortColumn, m_naviSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    updateSortIndicator();
}

void TFrameBid::ListViewBidNaviColumnClick(int column)
{
    // The navi list accepts columns 0 to 5 only.
    if (column < 0 || column >= 6)
        return;
    if (column == m_naviSortColumn)
        m_naviSortDescending = !m_naviSortDescending;
    m_naviSortColumn = column;
    sortNaviList();
    const QModelIndex cur = m_naviList->currentIndex();
    if (cur.isValid())
        m_naviList->scrollTo(cur);
}

QList<int> TFrameBid::selectedRows() const
{
    QList<int> rows;
    const QModelIndexList sel = m_list->selectionModel()->selectedRows(0);
    rows.reserve(sel.size());
    for (const QModelIndex &i : sel)
        rows.append(i.row());
    // Sorted ascending, so callers can take first() as the topmost selected row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TFrameBid::currentRow() const
{
    const QModelIndex cur = m_list->currentIndex();
    return cur.isValid() ? cur.row() : -1;
}

// The persistent index follows its row through sorting and becomes invalid when the row is
// removed; that case gives -1.
int TFrameBid::pendingRow() const { return m_pendingRow.isValid() ? m_pendingRow.row() : -1; }

bool TFrameBid::SetEndTimeOfAuction(const QString &auctionId, const QString &endTime)
{
    // Only the first row with that auction id is set. The result is false when no row has it.
    const int row = m_model->findRow(BidColumn::Aid, auctionId);
    if (row < 0)
        return false;
    m_model->setSubItem(row, BidColumn::EndTime, endTime);
    return true;
}

// These two methods let a caller work through the queue of auction ids lacking an end time, one at
// a time. Both are no-ops, or give an empty string, when the queue is empty.
QString TFrameBid::frontMissingEndTime() const
{
    return m_missingEndTimes.isEmpty() ? QString() : m_missingEndTimes.head();
}

void TFrameBid::popMissingEndTime()
{
    if (!m_missingEndTimes.isEmpty())
        m_missingEndTimes.dequeue();
}

// ---- selection -------------------------------------------------------------------

void TFrameBid::ListViewBidSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // Keep the price sum in step with the selection, one row at a time.
    auto addRows = [this](const QItemSelection &s, int sign) {
        for (const QItemSelectionRange &range : s) {
            // A row selection spans all columns, so only ranges starting at column 0 are counted.
            // Example: rows priced 1000 and 500 add 1500, and deselecting the first then subtracts
            // 1000.
            if (range.left() != 0)
                continue;   // each row counts once, through its first column
            for (int r = range.top(); r <= range.bottom(); ++r)
                m_selectedPriceSum += sign * priceValue(m_model->text(r, BidColumn::ModelColumn(BidColumn::Price)));
        }
    };
    addRows(deselected, -1);
    addRows(selected, +1);
    RefreshTotals();

    // ListViewBidChange: the messages and the seller of the newly selected row
    // are loaded 50 ms after the last change.
    m_selectionTimer->stop();
    QItemSelectionModel *sm = m_list->selectionModel();
    if (!sm->hasSelection())
        return;
    // The loaded row is the current row if it is selected, else the bottom of the last newly
    // selected range.
    int row = -1;
    const QModelIndex cur = m_list->currentIndex();
    if (cur.isValid() && sm->isRowSelected(cur.row(), QModelIndex()))
        row = cur.row();
    else if (!selected.isEmpty())
        row = selected.last().bottom();
    if (row < 0)
        return;
    // The timer starts only when the row's auction differs from the one the navi panel shows, so
    // rows of the same auction do not reload it.
    if (m_model->text(row, BidColumn::ModelColumn(BidColumn::Aid)) != m_editBidAid->text()) {
        m_pendingRow = QPersistentModelIndex(m_model->index(row, 0));
        m_selectionTimer->start();
    }
}

void TFrameBid::ListViewBidCurrentChanged()
{
    QItemSelectionModel *sm = m_list->selectionModel();
    const QModelIndex cur = m_list->currentIndex();
    // Catches a move of the current row within an unchanged selection, which selectionChanged does
    // not report.
    if (!cur.isValid() || !sm->isRowSelected(cur.row(), QModelIndex()))
        return;
    if (m_model->text(cur.row(), BidColumn::ModelColumn(BidColumn::Aid)) != m_editBidAid->text()) {
        m_selectionTimer->stop();
        m_pendingRow = QPersistentModelIndex(m_model->index(cur.row(), 0));
        m_selectionTimer->start();
    }
}

void TFrameBid::TimerListViewBidTimer()
{
    // If the pending row was removed, its persistent index is invalid and nothing loads. Navi
    // messages load only while that panel is visible, but seller info is always requested.
    if (!m_pendingRow.isValid())
        return;
    const int row = m_pendingRow.row();
    if (m_naviVisible)
        ShowAuctionNavi(m_model->text(row, BidColumn::ModelColumn(BidColumn::Aid)), row);
    emit showSellerInfo(m_model->text(row, BidColumn::ModelColumn(BidColumn::DisplayId)), m_model->text(row, BidColumn::ModelColumn(BidColumn::Name)));
}

void TFrameBid::ListViewBidDblClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Model columns are one ahead of sub-item numbers, so column 1 is sub-item 0. A double click
    // on a flag column with flag change on sends the flag's offset and whether the cell was empty,
    // instead of the row operation.
    const int sub = index.column() - 1;
    const bool hasSelection = m_list->selectionModel()->hasSelection();
    if (m_dblClickFlgChange && hasSelection && sub >= BidColumn::FirstFlg && sub <= BidColumn::EndFlg) {
        const bool empty = m_model->text(index.row(), index.column()).isEmpty();
        emit flagToggleRequested(sub - BidColumn::FirstFlg, empty);
        return;
    }
    if (m_opDblClick == OpShowBrowser || m_opDblClick == OpNaviDownloadSelect)
        emit rowOperationRequested(m_opDblClick);
}

void TFrameBid::ListViewBidContextPopup(const QPoint &pos)
{
    const QPoint global = m_list->viewport()->mapToGlobal(pos);
    // Column 0 opens the icon menu, offset by (10, 5) from the click. Every other column opens the
    // list menu; a menu that is not set is skipped.
    const int column = m_list->header()->logicalIndexAt(pos.x());
    if (column == 0) {
        if (m_menuBidListIcon)
            m_menuBidListIcon->popup(global + QPoint(10, 5));
    } else if (m_menuBidList) {
        m_menuBidList->popup(global);
    }
}

void TFrameBid::ListViewBidNaviSelectItem()
{
    const QModelIndexList sel = m_naviList->selectionModel()->selectedRows(0);
    if (sel.isEmpty())
        return;
    // The shown message is the current row if it is selected, else the last selected row. An
    // unopened message asks to be marked opened only when m_naviShowUnsealing is set.
    QModelIndex idx = m_naviList->currentIndex();
    if (!idx.isValid() || !m_naviList->selectionModel()->isRowSelected(idx.row(), QModelIndex()))
        idx = sel.last();
    const NaviMessageRow &r = m_naviModel->message(idx.row());
    ShowText(m_editNaviWriter, r.writeId);
    ShowText(m_editNaviSubject, r.subject);
    ShowText(m_editNaviDate, r.writeDate);
    m_memoNavi->setPlainText(r.message);
    if (m_naviShowUnsealing && r.unopened())
        emit naviOperationRequested(NaviOpMarkOpened);
    emit naviActionsUpdateRequested();
}

void TFrameBid::ListViewBidNaviDblClick()
{
    if (m_naviOpDblClick == NaviOpMarkOpened || m_naviOpDblClick == NaviOpOpenMessage)
        emit naviOperationRequested(m_naviOpDblClick);
}

// ---- memo ------------------------------------------------------------------------

void TFrameBid::ButtonMemoWriteClick()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // Rows are sent by auction id.
    QStringList aids;
    for (int row : rows)
        aids << m_model->text(row, BidColumn::ModelColumn(BidColumn::Aid));
    // One transaction for all rows; the list shows it only once it is stored.
    const BidRowsChange change = BidWorkflowTable(m_loginId).WriteMemo(aids, m_editMemo->text());
    if (!change.result.ok) {
        emit message(QStringLiteral("メモを保存できませんでした：") + change.result.message);
        return;
    }
    // The model is updated from what the store reports as changed, not from the edit's text.
    m_model->setSubItems(change.auctionIds, change.subItems, change.value);
}

QString TFrameBid::memoText() const { return m_editMemo->text(); }
void TFrameBid::setMemoText(const QString &text) { m_editMemo->setText(text); }

// ---- navi list access -----------------------------------------------------------

int TFrameBid::naviRowCount() const { return m_naviModel->rowCount(); }

QList<int> TFrameBid::selectedNaviRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : m_naviList->selectionModel()->selectedRows(0))
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TFrameBid::naviRowIcon(int row) const
{
    // Returns -1 for a row out of range instead of asking the model.
    return row >= 0 && row < m_naviModel->rowCount() ? m_naviModel->iconIndex(row) : -1;
}

QString TFrameBid::naviRowText(int row, int subItem) const
{
    // Sub-items 0 to 4 map to model columns 1 to 5; anything else, or a bad row, gives an empty
    // string.
    if (row < 0 || row >= m_naviModel->rowCount() || subItem < 0 || subItem >= 5)
        return QString();
    return m_naviModel->index(row, subItem + 1).data().toString();
}

QString TFrameBid::naviAid() const { return m_editBidAid->text(); }
QString TFrameBid::naviTitle() const { return m_editBidTitle->text(); }
QString TFrameBid::naviSellerId() const { return m_editSellerId->text(); }
QString TFrameBid::naviSellerName() const { return m_editSellerName->text(); }
QString TFrameBid::naviWriter() const { return m_editNaviWriter->text(); }
QString TFrameBid::naviSubject() const { return m_editNaviSubject->text(); }
QString TFrameBid::naviDate() const { return m_editNaviDate->text(); }
QString TFrameBid::naviMessageText() const { return m_memoNavi->toPlainText(); }

// ---- events ----------------------------------------------------------------------

bool TFrameBid::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();

    // Only a collapsed search panel reacts to hover and single clicks: a grey highlight on Enter,
    // the button colour on Leave, and a left release that expands it and is consumed.
    if (watched == m_panelSearch && !m_searchExpanded) {
        QPalette pal = m_panelSearch->palette();
        switch (type) {
        case QEvent::Enter:
            pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
            m_panelSearch->setPalette(pal);
            break;
        case QEvent::Leave:
            pal.setColor(QPalette::Window, palette().color(QPalette::Button));
            m_panelSearch->setPalette(pal);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                SetSearchPanelExpanded(true);
                return true;
            }
            break;
        default:
            break;
        }
    }
    // A double click on the panel is always consumed, and it runs a search only while the search
    // button is enabled.
    if (watched == m_panelSearch && type == QEvent::MouseButtonDblClick) {
        // The first click of the pair has already opened a collapsed panel.
        if (m_searchButton->isEnabled())
            RunSearch();
        return true;
    }

    // Ctrl with a left release selects all text in any filtered line edit, instead of placing the
    // cursor.
    if (type == QEvent::MouseButtonRelease) {
        if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::LeftButton && (me->modifiers() & Qt::ControlModifier)) {
                edit->selectAll();
                return true;
            }
        }
    }

    if (type == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        if (watched == m_list) {
            // Enter is consumed even when the set operation is neither of the two handled ones, so
            // it never reaches the list's default handling.
            if (enter) {
                if (m_opEnter == OpShowBrowser || m_opEnter == OpNaviDownloadSelect)
                    emit rowOperationRequested(m_opEnter);
                return true;
            }
            // Ctrl+C is handed to the window as copyRequested instead of the view's own copy.
            if ((ke->modifiers() & Qt::ControlModifier) && ke->key() == Qt::Key_C) {
                emit copyRequested();
                return true;
            }
        } else if (watched == m_naviList) {
            if (enter) {
                if (m_naviOpEnter == NaviOpMarkOpened || m_naviOpEnter == NaviOpOpenMessage)
                    emit naviOperationRequested(m_naviOpEnter);
                return true;
            }
        } else if (watched == m_editFind || watched == m_comboFind) {
            if (enter) {
                // Enter searches forward and Shift+Enter backward. Escape hides the find bar
                // without changing the selection.
                FindNext(!(ke->modifiers() & Qt::ShiftModifier));
                return true;
            }
            if (ke->key() == Qt::Key_Escape) {
                m_findVisible = false;
                m_panelFind->setVisible(false);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
