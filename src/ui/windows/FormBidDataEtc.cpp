/*
 * A separate window over the bid rows of one login, limited by a ViewerRows choice and a seller
 * id. Below a splitter it shows the navi messages of the current row's auction. Moving the current
 * bid row restarts a 50 ms single-shot timer. When it fires, ShowRow fills the seller fields,
 * caching each seller's mail in m_sellers. When the auction id differs from m_shownAid, ShowRow
 * also reloads m_naviModel, sorts it and selects its first message, which ShowNaviRow displays.
 * The first show restores splitter sizes, column widths, sort keys and memo font from the ini
 * section and queues Load; closeEvent writes the same keys back.
 */
#include "ui/windows/FormBidDataEtc.h"

#include "core/BidColumns.h"
#include "core/Constants.h"
#include "core/ListSearch.h"
#include "storage/Database.h"
#include "storage/IniFile.h"
#include "storage/NaviMessageListModel.h"
#include "storage/TableDisplayMaster.h"
#include "ui/WindowPlacement.h"
#include "ui/main/BidListViewModel.h"
#include "ui/main/NaviListLook.h"
#include "ui/windows/NaviHitsPane.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString kSection = QString::fromLatin1(Tessaly::SectionBidDataEtc);

} // namespace

TFormBidDataEtc::TFormBidDataEtc(const QString &loginId, ViewerRows rows, const QString &sellerId,
                                 const QString &caption, const MainWindowSettings &settings, int mainFontSize,
                                 QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_loginId(loginId), m_rows(rows), m_sellerId(sellerId),
      m_settings(settings), m_mainFontSize(mainFontSize)
{
    setObjectName(QStringLiteral("FormBidDataEtc"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The title reads "caption(loginId)".
    setWindowTitle(QStringLiteral("%1(%2)").arg(caption, loginId));
    buildUi();
}

BidListModel *TFormBidDataEtc::model() const
{
    return m_model;
}

void TFormBidDataEtc::buildUi()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);

    // Seller panel.
    auto *seller = new QHBoxLayout;
    auto *sellerForm = new QFormLayout;
    EditSellerId = NaviHitsPane::AddReadOnlyField(sellerForm, QStringLiteral("ID："));
    auto *sellerForm2 = new QFormLayout;
    EditSellerName = NaviHitsPane::AddReadOnlyField(sellerForm2, QStringLiteral("氏名："));
    auto *sellerForm3 = new QFormLayout;
    EditSellerMail = NaviHitsPane::AddReadOnlyField(sellerForm3, QStringLiteral("メール："));
    seller->addLayout(sellerForm);
    seller->addLayout(sellerForm2);
    seller->addLayout(sellerForm3, 1);
    layout->addLayout(seller);

    // The top pane holds the bid list and the find bar; the bottom pane holds the navi panel.
    // showEvent sizes both from stored values.
    m_splitter = new QSplitter(Qt::Vertical, central);
    auto *upper = new QWidget(m_splitter);
    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    m_model = new BidListViewModel(this);
    m_model->setFont(RecordFont(m_settings.ListViewBidFont, m_settings.ListViewBidFont.size));
    m_model->textColor = StoredColor(m_settings.ListViewBidFont.color);
    ListViewBid = NaviHitsPane::NewReportList(upper, "ListViewBid");
    ListViewBid->setModel(m_model);
    upperLayout->addWidget(ListViewBid, 1);

    // Find bar, hidden until asked for.
    PanelFind = new QFrame(upper);
    auto *find = new QHBoxLayout(PanelFind);
    find->setContentsMargins(2, 2, 2, 2);
    find->addWidget(new QLabel(QStringLiteral("検索："), PanelFind));
    EditFind = new QLineEdit(PanelFind);
    find->addWidget(EditFind, 1);
    ComboBoxFind = new QComboBox(PanelFind);
    ComboBoxFind->addItems({QStringLiteral("商品ID"), QStringLiteral("商品名"), QStringLiteral("出品者"),
                            QStringLiteral("氏名")});
    ComboBoxFind->setCurrentIndex(0);
    find->addWidget(ComboBoxFind);
    auto *next = new QPushButton(QStringLiteral("次候補 "), PanelFind);
    auto *previous = new QPushButton(QStringLiteral("前候補"), PanelFind);
    auto *closeFind = new QToolButton(PanelFind);
    closeFind->setText(QStringLiteral("×"));
    closeFind->setToolTip(QStringLiteral("閉じる"));
    find->addWidget(next);
    find->addWidget(previous);
    find->addWidget(closeFind);
    // The find bar appears through ActionFind (Ctrl+F), and its × button hides it again.
    PanelFind->hide();
    upperLayout->addWidget(PanelFind);
    connect(next, &QPushButton::clicked, this, [this] { FindNext(true); });
    connect(previous, &QPushButton::clicked, this, [this] { FindNext(false); });
    connect(closeFind, &QToolButton::clicked, PanelFind, &QWidget::hide);
    // The event filter turns Enter in these two widgets into a search and switches the input
    // method per field.
    EditFind->installEventFilter(this);
    ComboBoxFind->installEventFilter(this);

    // Navi panel: the auction, its messages, the chosen message.
    auto *navi = new QWidget(m_splitter);
    auto *naviLayout = new QVBoxLayout(navi);
    naviLayout->setContentsMargins(0, 0, 0, 0);
    auto *auction = new QHBoxLayout;
    EditBidAid = new QLineEdit(navi);
    EditBidAid->setReadOnly(true);
    EditBidAid->setMaximumWidth(140);
    EditBidTitle = new QLineEdit(navi);
    EditBidTitle->setReadOnly(true);
    auction->addWidget(EditBidAid);
    auction->addWidget(EditBidTitle, 1);
    naviLayout->addLayout(auction);
    m_naviSplitter = new QSplitter(Qt::Horizontal, navi);
    // ListViewNavi shows m_naviLook, but ShowNaviRow passes the view's row number straight to
    // m_naviModel. The look's rows must therefore line up one to one with the model's.
    m_naviModel = new NaviMessageListModel(NaviMessageListModel::AuctionLayout, this);
    m_naviLook = new NaviListLook(m_naviModel, this);
    m_naviLook->setSentBackground(true);
    m_naviLook->setListFont(RecordFont(m_settings.ListViewNaviFont, m_settings.ListViewNaviFont.size),
                            StoredColor(m_settings.ListViewNaviFont.color));
    ListViewNavi = NaviHitsPane::NewReportList(m_naviSplitter, "ListViewNavi");
    ListViewNavi->setModel(m_naviLook);
    auto *message = new QWidget(m_naviSplitter);
    auto *messageLayout = new QVBoxLayout(message);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    auto *details = new QFormLayout;
    EditNaviWriter = NaviHitsPane::AddReadOnlyField(details, QStringLiteral("投稿者："));
    EditNaviSubject = NaviHitsPane::AddReadOnlyField(details, QStringLiteral("件名："));
    EditNaviDate = NaviHitsPane::AddReadOnlyField(details, QStringLiteral("投稿日時："));
    messageLayout->addLayout(details);
    MemoNavi = new QPlainTextEdit(message);
    MemoNavi->setReadOnly(true);
    ApplyMemoFont(MemoNavi, m_settings.MemoNaviFont);
    messageLayout->addWidget(MemoNavi, 1);
    naviLayout->addWidget(m_naviSplitter, 1);
    layout->addWidget(m_splitter, 1);
    setCentralWidget(central);

    StatusCount = new QLabel(this);
    StatusCount->setMinimumWidth(140);
    statusBar()->addWidget(StatusCount);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setMaximumWidth(160);
    ProgressBar->setTextVisible(false);
    statusBar()->addWidget(ProgressBar);

    QMenu *file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    QMenu *exportMenu = file->addMenu(QStringLiteral("エクスポート(&E)"));
    ActionExport = exportMenu->addAction(QStringLiteral("落札データエクスポート(&B)"));
    connect(ActionExport, &QAction::triggered, this, &TFormBidDataEtc::Export);
    file->addSeparator();
    QAction *close = file->addAction(QStringLiteral("閉じる(&C)"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QAction::triggered, this, &QWidget::close);
    QMenu *edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    QAction *copy = edit->addAction(QStringLiteral("コピー(&C)"));
    copy->setShortcut(QKeySequence::Copy);
    // Copy acts on the message text only, applying the two number-comma settings.
    connect(copy, &QAction::triggered, this, [this] {
        CopyMemoSelection(MemoNavi, m_settings.NaviCopyNumberCommaHalf, m_settings.NaviCopyNumberCommaDelete);
    });
    QAction *all = edit->addAction(QStringLiteral("全て選択(&A)"));
    all->setShortcut(QKeySequence::SelectAll);
    // Select All goes to the message text or the navi list when either has focus, and to the bid
    // list otherwise.
    connect(all, &QAction::triggered, this, [this] {
        if (MemoNavi->hasFocus())
            MemoNavi->selectAll();
        else if (ListViewNavi->hasFocus())
            ListViewNavi->selectAll();
        else
            ListViewBid->selectAll();
    });
    edit->addSeparator();
    ActionFind = edit->addAction(QStringLiteral("検索(&F)"));
    ActionFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    ActionFindNext = edit->addAction(QStringLiteral("次候補(&N)"));
    ActionFindNext->setShortcut(QKeySequence(Qt::Key_F3));
    ActionFindPrevious = edit->addAction(QStringLiteral("前候補(&P)"));
    ActionFindPrevious->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    connect(ActionFind, &QAction::triggered, this, [this] {
        PanelFind->show();
        EditFind->setFocus();
        EditFind->selectAll();
    });
    connect(ActionFindNext, &QAction::triggered, this, [this] { FindNext(true); });
    connect(ActionFindPrevious, &QAction::triggered, this, [this] { FindNext(false); });
    QMenu *view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    ActionReload = view->addAction(QStringLiteral("データ更新"));
    connect(ActionReload, &QAction::triggered, this, &TFormBidDataEtc::Load);

    // Every row change restarts this timer. Holding an arrow key through many rows therefore loads
    // only the row where the cursor rests for 50 ms.
    m_rowTimer = new QTimer(this);
    m_rowTimer->setSingleShot(true);
    m_rowTimer->setInterval(50);
    connect(m_rowTimer, &QTimer::timeout, this, [this] {
        const QModelIndex current = ListViewBid->currentIndex();
        if (current.isValid())
            ShowRow(current.row());
    });
    connect(ListViewBid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // A move to another row of the same auction does not start the timer, because its
                // messages are already shown.
                if (current.isValid() && m_model->row(current.row()).sub[BidColumn::Aid] != m_shownAid)
                    m_rowTimer->start();
            });
    connect(ListViewNavi->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { ShowNaviRow(current.isValid() ? current.row() : -1); });
    connect(ListViewBid->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Clicking the sorted column flips its direction. A different column keeps the current
        // direction: descending by column 2, then a click on column 5, gives descending by column
        // 5.
        if (column == m_sortColumn)
            m_sortDescending = !m_sortDescending;
        else
            m_sortColumn = column;
        SortList();
    });
    connect(ListViewNavi->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column == m_naviSortColumn)
            m_naviSortDescending = !m_naviSortDescending;
        else
            m_naviSortColumn = column;
        m_naviModel->sort(m_naviSortColumn, m_naviSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
}

void TFormBidDataEtc::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    IniFile ini;
    // With nothing stored, the window opens at 100,100 with size 900×600 in normal state.
    RestoreWindowPlacement(ini, this, kSection, {{100, 100, 900, 600}, Settings::StateNormal});
    const int naviHeight = ini.ReadInteger(kSection, QStringLiteral("NaviPanelHeight"), 130);
    // The top pane gets what remains and never less than 100. For example, a 500-pixel splitter
    // with naviHeight 130 gives {370,130}, while a 200-pixel one gives {100,130}.
    m_splitter->setSizes({std::max(100, m_splitter->height() - naviHeight), naviHeight});
    const int naviWidth = ini.ReadInteger(kSection, QStringLiteral("NaviPanelList"), 350);
    m_naviSplitter->setSizes({naviWidth, std::max(100, m_naviSplitter->width() - naviWidth)});
    for (int c = 0; c < m_model->columnCount(); ++c)
        ListViewBid->setColumnWidth(c, ini.ReadInteger(kSection, QStringLiteral("ListViewBidColWidth%1").arg(c), 120));
    for (int c = 0; c < m_naviLook->columnCount(); ++c)
        ListViewNavi->setColumnWidth(c,
                                     ini.ReadInteger(kSection, QStringLiteral("ListViewNaviColWidth%1").arg(c), 120));
    // The bid sort keys take effect in Load through SortList. The navi sort keys take effect in
    // ShowRow.
    m_sortColumn = ini.ReadInteger(kSection, QStringLiteral("SortColumnBid"), 0);
    m_sortDescending = ini.ReadInteger(kSection, QStringLiteral("SortTypeBid"), 0) == 1;
    m_naviSortColumn = ini.ReadInteger(kSection, QStringLiteral("SortColumnNavi"), 0);
    m_naviSortDescending = ini.ReadInteger(kSection, QStringLiteral("SortTypeNavi"), 0) == 1;
    QFont memoFont = MemoNavi->font();
    // With individual preservation on, the memo uses this window's stored size (default 9);
    // otherwise it follows the main window's font size.
    memoFont.setPointSize(m_settings.NaviFontSizeIndividualPreservation
                              ? ini.ReadInteger(kSection, QStringLiteral("NaviMessageFontSize"), 9)
                              : m_mainFontSize);
    MemoNavi->setFont(memoFont);
    // The window shows before its rows are read.
    QTimer::singleShot(0, this, &TFormBidDataEtc::Load);
}

void TFormBidDataEtc::Load()
{
    // The model is cleared first, so a database error leaves an empty list with the error in the
    // status bar and a count of 0.
    m_model->clear();
    QVector<BidListRow> rows;
    try {
        rows = LoadBidRows(BuildViewerQuery(m_loginId, m_rows, m_sellerId), m_settings.BidDPriceComma);
    } catch (const Db::DatabaseError &e) {
        statusBar()->showMessage(QString::fromUtf8(e.what()));
    }
    m_model->appendRows(rows);
    SortList();
    StatusCount->setText(QStringLiteral("件数：%1").arg(m_model->rowCount()));
    // Range 0..1 at value 0 leaves the progress bar empty after each load.
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
}

void TFormBidDataEtc::SortList()
{
    m_model->sortRows(m_sortColumn, m_sortDescending);
    // Sorting happens in the model and not in the view, so the header indicator is set here to
    // match.
    ListViewBid->header()->setSortIndicator(m_sortColumn, m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // After reordering, the list scrolls so the current row stays in view.
    if (ListViewBid->currentIndex().isValid())
        ListViewBid->scrollTo(ListViewBid->currentIndex());
}

void TFormBidDataEtc::ShowRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const BidListRow &r = m_model->row(row);
    const QString sellerId = r.sub[BidColumn::DisplayId];
    EditSellerId->setText(sellerId);
    EditSellerName->setText(r.sub[BidColumn::Name]);
    // Each seller id is read from TableDisplayMaster at most once per window. On a database error
    // an empty pair is cached, so the read is not repeated and the mail field stays blank. The
    // name field comes from the row itself.
    if (!m_sellers.contains(sellerId)) {
        try {
            const SellerInfo info = TableDisplayMaster::Read(sellerId);
            m_sellers.insert(sellerId, {info.name, info.mail});
        } catch (const Db::DatabaseError &) {
            m_sellers.insert(sellerId, {});
        }
    }
    EditSellerMail->setText(m_sellers.value(sellerId).second);

    const QString aid = r.sub[BidColumn::Aid];
    // For the same auction, only the seller fields are refreshed; the message list is kept.
    if (aid == m_shownAid)
        return;
    m_shownAid = aid;
    EditBidAid->setText(aid);
    EditBidTitle->setText(r.sub[BidColumn::Title]);
    // The detail fields are blanked before loading, so they stay empty if the load fails or finds
    // nothing.
    ShowNaviRow(-1);
    try {
        m_naviModel->loadAuction(m_loginId, aid);
    } catch (const Db::DatabaseError &e) {
        m_naviModel->clear();
        statusBar()->showMessage(QString::fromUtf8(e.what()));
    }
    m_naviModel->sort(m_naviSortColumn, m_naviSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Setting the current index fires currentChanged, which calls ShowNaviRow(0).
    if (m_naviModel->rowCount() > 0)
        ListViewNavi->setCurrentIndex(m_naviLook->index(0, 0));
}

void TFormBidDataEtc::ShowNaviRow(int row)
{
    // An out-of-range row, including -1, clears every detail field.
    if (row < 0 || row >= m_naviModel->rowCount()) {
        for (QLineEdit *e : {EditNaviWriter, EditNaviSubject, EditNaviDate})
            e->clear();
        MemoNavi->clear();
        return;
    }
    const NaviMessageRow &m = m_naviModel->message(row);
    EditNaviWriter->setText(m.writeId);
    EditNaviSubject->setText(m.subject);
    EditNaviDate->setText(m.writeDate);
    MemoNavi->setPlainText(m.message);
}

void TFormBidDataEtc::FindNext(bool forward)
{
    const QString text = EditFind->text();
    if (text.isEmpty())
        return;
    const QModelIndexList selected = ListViewBid->selectionModel()->selectedRows();
    // The search starts from the topmost selected row, or from -1 when nothing is selected. For
    // example, with rows 7 and 3 selected, current is 3.
    int current = -1;
    for (const QModelIndex &i : selected)
        current = current < 0 ? i.row() : std::min(current, i.row());
    // The combo's index is passed as the column argument, so its item order must match what
    // FindNextInColumn and FindPreviousInColumn expect.
    const int column = ComboBoxFind->currentIndex();
    const int hit = forward ? FindNextInColumn(m_model, current, column, text)
                            : FindPreviousInColumn(m_model, current, column, text);
    if (hit < 0)
        return;
    const QModelIndex index = m_model->index(hit, 0);
    // Moving the current row this way also fires currentChanged, so the found row's seller and
    // messages load after the timer.
    ListViewBid->selectionModel()->setCurrentIndex(index,
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ListViewBid->scrollTo(index);
}

void TFormBidDataEtc::Export()
{
    const ExportResult result = ExportListCsv(ListViewBid, true, QStringLiteral("落札データ"), Prompts);
    // On success the export message replaces the count text in StatusCount.
    if (result.ok) {
        StatusCount->setText(result.message);
        return;
    }
    QMessageBox::critical(this, QStringLiteral("ファイル保存エラー"), result.message);
    StatusCount->setText(QStringLiteral("エクスポート失敗('・ω・`)"));
}

bool TFormBidDataEtc::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == EditFind || watched == ComboBoxFind) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter searches forward and Shift+Enter backward. Returning true consumes the key so
            // it has no other effect.
            FindNext(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    if (watched == EditFind && event->type() == QEvent::FocusIn) {
        // The input method is turned off for the first and third search fields. This is set only
        // when the edit gains focus, so a combo change while the edit keeps focus takes effect on
        // its next focus.
        const int field = ComboBoxFind->currentIndex();
        EditFind->setAttribute(Qt::WA_InputMethodEnabled, field != 0 && field != 2);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormBidDataEtc::closeEvent(QCloseEvent *event)
{
    IniFile ini;
    SaveWindowPlacement(ini, this, kSection, Settings::PlacementMode::RememberedState);
    const QList<int> heights = m_splitter->sizes();
    // The lower pane's height is saved; value(1) yields 0 if the splitter somehow has fewer panes.
    ini.WriteInteger(kSection, QStringLiteral("NaviPanelHeight"), heights.value(1));
    ini.WriteInteger(kSection, QStringLiteral("NaviPanelList"), m_naviSplitter->sizes().value(0));
    for (int c = 0; c < m_model->columnCount(); ++c)
        ini.WriteInteger(kSection, QStringLiteral("ListViewBidColWidth%1").arg(c), ListViewBid->columnWidth(c));
    for (int c = 0; c < m_naviLook->columnCount(); ++c)
        ini.WriteInteger(kSection, QStringLiteral("ListViewNaviColWidth%1").arg(c), ListViewNavi->columnWidth(c));
    ini.WriteInteger(kSection, QStringLiteral("SortColumnBid"), m_sortColumn);
    ini.WriteInteger(kSection, QStringLiteral("SortTypeBid"), m_sortDescending ? 1 : 0);
    ini.WriteInteger(kSection, QStringLiteral("SortColumnNavi"), m_naviSortColumn);
    ini.WriteInteger(kSection, QStringLiteral("SortTypeNavi"), m_naviSortDescending ? 1 : 0);
    // The memo size is saved only when individual preservation is on; otherwise the main font size
    // applies on the next show.
    if (m_settings.NaviFontSizeIndividualPreservation)
        ini.WriteInteger(kSection, QStringLiteral("NaviMessageFontSize"), MemoNavi->font().pointSize());
    QMainWindow::closeEvent(event);
}
