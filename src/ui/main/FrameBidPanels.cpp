// The frame's panels: search, list, find, memo and the navi strip below.
#include "ui/main/FrameBid.h"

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
#include "storage/IniFile.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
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
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// The settings section name as a QString, converted once from the Latin-1 constant.
const QString kMain = QString::fromLatin1(Tessaly::SectionMain);

// A tighter gap between mark and text keeps the five flag groups within an
// 800-pixel window. One style for all the radio buttons (a style sheet on the
// groups would cost a style of its own for each).
QStyle *compactRadioStyle()
{
    // Proxy over the application style that makes each radio button only as wide as its mark, a
    // 3-pixel gap and its text. This lets five three-button groups fit side by side.
    class CompactRadioStyle : public QProxyStyle
    {
    public:
        using QProxyStyle::QProxyStyle;
        int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
        {
            // The mark-to-text gap is 3 pixels instead of the base style's value. Every other
            // metric passes straight through to the base style.
            return metric == PM_RadioButtonLabelSpacing ? 3 : QProxyStyle::pixelMetric(metric, option, widget);
        }
        // Mark, gap and text, nothing around them.
        QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                               const QWidget *widget) const override
        {
            // Only radio buttons get the tight size; every other control is sized by the base
            // style.
            if (type != CT_RadioButton)
                return QProxyStyle::sizeFromContents(type, option, contents, widget);
            // Width is the indicator width plus the same 3-pixel gap plus the text width. With a
            // 13-pixel mark and text 12 pixels wide this gives 28. The 3 here must match the
            // spacing returned above, or the text clips or gets extra room. Height is the taller
            // of mark and text.
            return QSize(pixelMetric(PM_ExclusiveIndicatorWidth, option, widget) + 3 + contents.width(),
                         std::max(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget), contents.height()));
        }
    };
    // Function-local static, so it is built on the first call and then shared by every radio
    // button of every frame. It is never deleted, which it must not be while buttons use it. It
    // wraps a fresh instance of the style that is current at that first call.
    static QStyle *const style = new CompactRadioStyle(QApplication::style()->name());
    return style;
}
// Grey highlight for a list without focus, so its selection stays visible but looks different from
// a focused one.
const QColor kUnfocusedSelection(0xAA, 0xAA, 0xAA);

} // namespace

// ---- building ----------------------------------------------------------------

void TFrameBid::buildUi()
{
    // No margins or spacing, so the search panel and the splitter touch the frame edges and each
    // other.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The search panel sits above the splitter and so keeps its height when the splitter moves.
    buildSearchPanel();
    outer->addWidget(m_panelSearch);

    // The view model is parented to the frame, which owns it.
    m_model = new BidListViewModel(this);
    // A change of the list while a fill reads in the background makes that
    // fill read again (what it read is older than what is stored).
    auto changed = [this] {
        // m_applyingFill excludes the changes a fill makes while putting its own rows in; without
        // it every fill would mark itself stale. Outside a fill nothing is recorded.
        if (m_filling && !m_applyingFill)
            m_changedDuringFill = true;
    };
    // All four kinds of model change count as a change of the list.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(m_model, &QAbstractItemModel::dataChanged, this, changed);
    connect(m_model, &QAbstractItemModel::modelReset, this, changed);
    auto *list = new BidTreeView;
    // BidTreeView's drag hook is passed on as the frame's rowsDragStarted signal.
    list->onDragStart = [this] { emit rowsDragStarted(); };
    m_list = list;
    m_list->setObjectName(QStringLiteral("ListViewBid"));
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    // Selection is by whole rows, several at a time, and cells are never edited in place.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows can be dragged out of the list as a move, but nothing can be dropped into it.
    m_list->setDragEnabled(true);
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setDefaultDropAction(Qt::MoveAction);
    // Right-clicks arrive as customContextMenuRequested and are handled by
    // ListViewBidContextPopup.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setItemDelegate(new GridLineDelegate(m_list));
    // Inactive-group colours only: they apply while the list lacks focus.
    QPalette pal = m_list->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, kUnfocusedSelection);
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    m_list->setPalette(pal);
    QHeaderView *header = m_list->header();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(true);
    // Each model column starts at 120 pixels.
    for (int c = 0; c < BidListModel::ColumnCount; ++c)
        m_list->setColumnWidth(c, 120);
    // Header clicks go to ListViewBidColumnClick. The view's own sorting is never turned on, so
    // the indicator shown is only what the frame sets.
    connect(header, &QHeaderView::sectionClicked, this, &TFrameBid::ListViewBidColumnClick);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFrameBid::ListViewBidSelectionChanged);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { ListViewBidCurrentChanged(); });
    // A reset drops the selection without a selectionChanged carrying the old rows, so the price
    // total is zeroed here.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_selectedPriceSum = 0; });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                // A price changed under the selection: the total is counted again.
                const int price = BidColumn::ModelColumn(BidColumn::Price);
                // The total is recounted only when the changed column range covers the price
                // column and rows are selected. If price is model column 4, a change over columns
                // 2..5 recounts and one over 0..3 does not.
                if (from.column() <= price && to.column() >= price && m_list->selectionModel()->hasSelection())
                    RecountSelectedPrices();
            });
    connect(m_list, &QTreeView::doubleClicked, this, &TFrameBid::ListViewBidDblClick);
    connect(m_list, &QWidget::customContextMenuRequested, this, &TFrameBid::ListViewBidContextPopup);
    // Events of the list pass through the frame's eventFilter before the list handles them.
    m_list->installEventFilter(this);

    // The find and memo panels must exist before the list area, which lays them out under the
    // list.
    buildFindPanel();
    buildMemoPanel();

    m_listArea = new QWidget;
    auto *listLayout = new QVBoxLayout(m_listArea);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    // The list takes all spare height; the find and memo panels keep their natural heights below
    // it. All three stay in the splitter's upper pane, above the navi panel.
    listLayout->addWidget(m_list, 1);
    listLayout->addWidget(m_panelFind);
    listLayout->addWidget(m_panelMemo);

    buildNaviPanel();

    m_splitter = new QSplitter(Qt::Vertical);
    m_splitter->setObjectName(QStringLiteral("SplitterBid"));
    // Neither pane can be dragged down to zero height.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_listArea);
    m_splitter->addWidget(m_panelNavi);
    // When the frame is resized, the list pane takes the change and the navi panel keeps its
    // height.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    // Starting sizes: 400 for the list and m_naviPanelHeight (130 unless changed) for the navi
    // panel.
    m_splitter->setSizes({400, m_naviPanelHeight});
    outer->addWidget(m_splitter, 1);

    // Hidden to match m_findVisible, which starts false.
    m_panelFind->setVisible(false);

    // Ctrl + left click in any edit selects its whole text.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        e->installEventFilter(this);
    // Runs last so it finds every widget it shows or hides already built. At this point the
    // event-filter loop above has already reached every QLineEdit, including the hidden seller
    // edits.
    SetSearchPanelExpanded(true);
}

void TFrameBid::buildSearchPanel()
{
    m_panelSearch = new QFrame;
    m_panelSearch->setObjectName(QStringLiteral("PanelBidSearch"));
    m_panelSearch->setAutoFillBackground(true);
    // The panel's own events go through the frame's eventFilter.
    m_panelSearch->installEventFilter(this);
    m_panelSearch->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *panelLayout = new QHBoxLayout(m_panelSearch);
    panelLayout->setContentsMargins(2, 1, 2, 1);
    panelLayout->setSpacing(0);

    // A tiny dotted caption for the panel. It ignores the mouse, so clicks on it reach the panel
    // underneath.
    m_searchCollapsedCaption = new QLabel(QStringLiteral("・・・・"));
    m_searchCollapsedCaption->setAlignment(Qt::AlignCenter);
    QFont small = m_searchCollapsedCaption->font();
    small.setPixelSize(7);
    m_searchCollapsedCaption->setFont(small);
    m_searchCollapsedCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
    panelLayout->addWidget(m_searchCollapsedCaption);

    // The controls sit in one row: buttons, the three edits stacked, the five
    // flag groups, the close button. When the frame is narrower than that row
    // the row scrolls sideways instead of squeezing its controls together.
    auto *scroll = new SearchScrollArea;
    scroll->setObjectName(QStringLiteral("ScrollBoxBidSearch"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // The Ignored horizontal policy keeps the panel from demanding the controls' full width from
    // the frame; the scroll area scrolls instead.
    scroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // m_searchControls is the scroll area, not the inner row widget.
    m_searchControls = scroll;

    auto *controls = new QWidget;
    controls->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    m_searchButton = new QToolButton;
    m_searchButton->setObjectName(QStringLiteral("ToolButtonBidSearchSearch"));
    m_searchButton->setText(QStringLiteral("絞込"));
    m_searchButton->setToolTip(QStringLiteral("条件で絞りこむ"));
    m_clearButton = new QToolButton;
    m_clearButton->setObjectName(QStringLiteral("ToolButtonBidSearchClear"));
    m_clearButton->setText(QStringLiteral("クリア"));
    m_clearButton->setToolTip(QStringLiteral("絞込み条件クリア"));
    // Both buttons get the wider button's width, so they line up in their column.
    const int buttonWidth = std::max(m_searchButton->sizeHint().width(), m_clearButton->sizeHint().width());
    for (QToolButton *b : {m_searchButton, m_clearButton}) {
        b->setFixedWidth(buttonWidth);
        buttons->addWidget(b);
    }
    // The stretch keeps the two buttons at the top of the panel.
    buttons->addStretch(1);
    row->addLayout(buttons);
    connect(m_searchButton, &QToolButton::clicked, this, &TFrameBid::RunSearch);
    connect(m_clearButton, &QToolButton::clicked, this, &TFrameBid::ClearSearch);

    auto *editsBox = new SearchEditsBox;
    auto makeEdit = [&](const QString &label, const QString &name) {
        QLineEdit *e = editsBox->addEdit(label, name);
        // Return in any of the three edits searches only while the search button is enabled, the
        // same rule the button follows when setSearchEnabled turns it off.
        connect(e, &QLineEdit::returnPressed, this, [this] {
            if (m_searchButton->isEnabled())
                RunSearch();
        });
        return e;
    };
    m_editSearchName = makeEdit(QStringLiteral("出品者："), QStringLiteral("EditBidSearchName"));
    m_editSearchId = makeEdit(QStringLiteral("商品ID："), QStringLiteral("EditBidSearchId"));
    m_editSearchTitle = makeEdit(QStringLiteral("商品名："), QStringLiteral("EditBidSearchTitle"));
    editsBox->setStacked(true);
    row->addWidget(editsBox, 2);
    // Stacked edits need the full height; once the row scrolls, its scroll bar
    // takes part of it and the edits go to two rows.
    scroll->onResize = [controls, editsBox](int width) {
        // This is the row width needed with the edits stacked. It takes the row's minimum width,
        // removes the edits box's minimum for whichever state it is in now, and adds its stacked
        // minimum. With a 700-pixel row minimum, a 250-pixel box and a 180-pixel stacked minimum,
        // stackedRow is 630.
        const int stackedRow = controls->minimumSizeHint().width() - editsBox->minimumSizeHint().width()
            + editsBox->stackedMinimumWidth();
        // Taking the example above, a 650-pixel viewport stacks the edits and a 600-pixel one puts
        // them in two rows.
        editsBox->setStacked(width >= stackedRow);
    };

    // Titles, object names and button texts are indexed by flag index 0..4. Button IDs 0, 1 and 2
    // are the filter values 済, 未 and 両方 that searchFlagFilter reports.
    const QStringList titles = {QStringLiteral("住所連絡"), QStringLiteral("支払い"),
                                QStringLiteral("受取り"), QStringLiteral("評価"), QStringLiteral("終了")};
    const QStringList names = {QStringLiteral("RadioGroupBidFirst"), QStringLiteral("RadioGroupBidPayment"),
                               QStringLiteral("RadioGroupBidReceipt"), QStringLiteral("RadioGroupBidEvaluation"),
                               QStringLiteral("RadioGroupBidEnd")};
    const QStringList items = {QStringLiteral("済"), QStringLiteral("未"), QStringLiteral("両方")};
    auto *groups = new QHBoxLayout;
    groups->setSpacing(2);
    for (int g = 0; g < 5; ++g) {
        auto *box = new QGroupBox(titles.at(g));
        box->setObjectName(names.at(g));
        auto *boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(2, 0, 2, 0);
        boxLayout->setSpacing(0);
        // The button group is owned by its group box; each button's ID is its position 0..2.
        m_flagGroups[g] = new QButtonGroup(box);
        for (int i = 0; i < 3; ++i) {
            auto *rb = new QRadioButton(items.at(i));
            rb->setStyle(compactRadioStyle());
            boxLayout->addWidget(rb);
            m_flagGroups[g]->addButton(rb, i);
        }
        // Each group starts on 両方 (ID 2), the state in which that flag does not narrow the list.
        m_flagGroups[g]->button(2)->setChecked(true);
        // At their narrowest the items touch; given room they spread a little.
        box->ensurePolished();
        // ensurePolished makes the minimum size hint reflect the final style and font. The box may
        // then grow at most 30 pixels past it.
        box->setMaximumWidth(box->minimumSizeHint().width() + 30);
        groups->addWidget(box, 1);
    }
    row->addLayout(groups, 1);
    // A zero-stretch spacer before the close button. While the groups are below their maximum
    // widths, they take the spare width.
    row->addStretch(0);

    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("ToolButtonBidSearchClose"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("検索パネルを隠す"));
    close->setAutoRaise(true);
    // This close button collapses the panel through SetSearchPanelExpanded(false); it does not
    // hide it.
    connect(close, &QToolButton::clicked, this, [this] { SetSearchPanelExpanded(false); });
    row->addWidget(close, 0, Qt::AlignTop);
    scroll->setWidget(controls);
    panelLayout->addWidget(scroll);

    // The menu is parented to the frame. It is offered only on the collapsed panel, whose controls
    // are out of reach.
    m_searchPanelMenu = new QMenu(this);
    m_searchPanelMenu->addAction(QStringLiteral("検索(&S)"), this, [this] {
        if (m_searchButton->isEnabled())
            RunSearch();
    });
    connect(m_panelSearch, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // While the panel is expanded, a right-click on it shows nothing.
        if (!m_searchExpanded)
            m_searchPanelMenu->popup(m_panelSearch->mapToGlobal(pos));
    });
}

void TFrameBid::buildFindPanel()
{
    m_panelFind = new QFrame;
    m_panelFind->setObjectName(QStringLiteral("PanelBidListFind"));
    auto *l = new QHBoxLayout(m_panelFind);
    l->setContentsMargins(2, 1, 2, 1);
    l->setSpacing(4);
    l->addWidget(new QLabel(QStringLiteral("検索：")));
    m_editFind = new QLineEdit;
    m_editFind->setObjectName(QStringLiteral("EditBidListFind"));
    m_editFind->setMinimumWidth(60);
    l->addWidget(m_editFind, 1);
    m_comboFind = new QComboBox;
    // The combo stays as wide as its longest item.
    m_comboFind->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_comboFind->setObjectName(QStringLiteral("ComboBoxBidListFind"));
    m_comboFind->addItems({QStringLiteral("商品ID"), QStringLiteral("商品名"), QStringLiteral("出品者"),
                           QStringLiteral("氏名")});
    m_comboFind->setCurrentIndex(0);
    l->addWidget(m_comboFind);
    auto *next = new QPushButton(QStringLiteral("次候補(&P)"));
    auto *prev = new QPushButton(QStringLiteral("前候補(&P)"));
    l->addWidget(next);
    l->addWidget(prev);
    next->setObjectName(QStringLiteral("ButtonBidListFindNext"));
    prev->setObjectName(QStringLiteral("ButtonBidListFindPrevious"));
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("ToolButtonBidListFindClose"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("閉じる"));
    close->setAutoRaise(true);
    l->addWidget(close);
    connect(next, &QPushButton::clicked, this, [this] { FindNext(true); });
    connect(prev, &QPushButton::clicked, this, [this] { FindNext(false); });
    // Clears m_findVisible as well as hiding the panel, so findPanelVisible and ToggleFindPanel
    // stay in step with what is shown.
    connect(close, &QToolButton::clicked, this, [this] {
        m_findVisible = false;
        m_panelFind->setVisible(false);
    });
    // The combo's events also pass through the frame's eventFilter.
    m_comboFind->installEventFilter(this);
}

void TFrameBid::buildMemoPanel()
{
    m_panelMemo = new QFrame;
    m_panelMemo->setObjectName(QStringLiteral("PanelMemoWrite"));
    auto *l = new QHBoxLayout(m_panelMemo);
    l->setContentsMargins(2, 1, 2, 1);
    l->setSpacing(4);
    l->addWidget(new QLabel(QStringLiteral("メモ：")));
    m_editMemo = new QLineEdit;
    m_editMemo->setObjectName(QStringLiteral("EditMemoWrite"));
    // A memo is limited to 255 characters as typed.
    m_editMemo->setMaxLength(255);
    m_editMemo->setMinimumWidth(60);
    l->addWidget(m_editMemo, 1);
    auto *write = new QPushButton(QStringLiteral("書き込む"));
    write->setObjectName(QStringLiteral("ButtonMemoWrite"));
    write->setToolTip(QStringLiteral("選択行にメモを記入"));
    l->addWidget(write);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("ToolButtonPanelMemoWriteClose"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("メモパネルを閉じる"));
    close->setAutoRaise(true);
    l->addWidget(close);
    connect(write, &QPushButton::clicked, this, &TFrameBid::ButtonMemoWriteClick);
    connect(close, &QToolButton::clicked, this, [this] {
        // When the window listens, it decides how to close the panel, for example to keep its own
        // menu state in step. A frame with no listener hides the panel itself.
        if (isSignalConnected(QMetaMethod::fromSignal(&TFrameBid::memoPanelCloseRequested)))
            emit memoPanelCloseRequested();
        else
            SetMemoPanelVisible(false);
    });
}

void TFrameBid::buildNaviPanel()
{
    m_panelNavi = new QFrame;
    m_panelNavi->setObjectName(QStringLiteral("PanelBidNavi"));
    auto *outer = new QHBoxLayout(m_panelNavi);
    outer->setContentsMargins(0, 0, 0, 0);
    m_naviSplitter = new QSplitter(Qt::Horizontal);
    m_naviSplitter->setObjectName(QStringLiteral("SplitterBidNavi"));
    // Neither the message list nor the message view can be dragged to zero width.
    m_naviSplitter->setChildrenCollapsible(false);
    outer->addWidget(m_naviSplitter);

    // Left: the auction whose messages are shown, and its message list.
    auto *left = new QWidget;
    left->setObjectName(QStringLiteral("PanelBidNaviList"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(1);
    auto *strip = new QHBoxLayout;
    strip->setSpacing(2);
    m_editBidAid = new QLineEdit;
    m_editBidAid->setObjectName(QStringLiteral("EditBidAid"));
    m_editBidAid->setReadOnly(true);
    // Wide enough for an auction ID such as "x1234567890".
    m_editBidAid->setFixedWidth(m_editBidAid->fontMetrics().horizontalAdvance(QStringLiteral("w00000000000")) + 8);
    m_editBidTitle = new QLineEdit;
    m_editBidTitle->setObjectName(QStringLiteral("EditBidTitle"));
    m_editBidTitle->setReadOnly(true);
    m_editBidTitle->setMinimumWidth(40);
    // The seller name and ID edits stay hidden and take no space. They only hold values for
    // naviSellerName and naviSellerId.
    m_editSellerName = new QLineEdit;
    m_editSellerName->setVisible(false);
    m_editSellerId = new QLineEdit;
    m_editSellerId->setVisible(false);
    strip->addWidget(m_editBidAid);
    strip->addWidget(m_editBidTitle, 1);
    strip->addWidget(m_editSellerName);
    strip->addWidget(m_editSellerId);
    leftLayout->addLayout(strip);

    m_naviModel = new NaviMessageListModel(NaviMessageListModel::AuctionLayout, this);
    // The view shows NaviListLook, which wraps the message model. Row and column indexes of the
    // view are therefore those of the look model.
    m_naviLook = new NaviListLook(m_naviModel, this);
    m_naviLook->setSentBackground(true);
    m_naviList = new QTreeView;
    m_naviList->setObjectName(QStringLiteral("ListViewBidNavi"));
    m_naviList->setModel(m_naviLook);
    m_naviList->setRootIsDecorated(false);
    m_naviList->setItemsExpandable(false);
    m_naviList->setUniformRowHeights(true);
    m_naviList->setAllColumnsShowFocus(true);
    m_naviList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_naviList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_naviList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_naviList->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette pal = m_naviList->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, kUnfocusedSelection);
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    m_naviList->setPalette(pal);
    m_naviList->header()->setSectionsClickable(true);
    m_naviList->header()->setStretchLastSection(false);
    m_naviList->header()->setSortIndicatorShown(true);
    // Each of the navi list's six columns starts at 120 pixels.
    for (int c = 0; c < 6; ++c)
        m_naviList->setColumnWidth(c, 120);
    // As with the bid list, header clicks go to the frame's own sort handler.
    connect(m_naviList->header(), &QHeaderView::sectionClicked, this,
            &TFrameBid::ListViewBidNaviColumnClick);
    connect(m_naviList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &) {
                // A change that selects at least one row goes through ListViewBidNaviSelectItem. A
                // change that only deselects asks the window directly to update its navi actions.
                if (!selected.isEmpty())
                    ListViewBidNaviSelectItem();
                else
                    emit naviActionsUpdateRequested();
            });
    connect(m_naviList, &QTreeView::doubleClicked, this, [this] { ListViewBidNaviDblClick(); });
    connect(m_naviList, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The QPointer is null when no menu was attached or the menu was destroyed; then no menu
        // appears.
        if (m_menuNaviList)
            m_menuNaviList->popup(m_naviList->viewport()->mapToGlobal(pos));
    });
    m_naviList->installEventFilter(this);
    leftLayout->addWidget(m_naviList, 1);
    m_naviSplitter->addWidget(left);

    // Right: the selected message.
    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(1);
    // Makes one read-only message-header edit, at least 36 pixels wide.
    auto readOnly = [](const QString &name) {
        auto *e = new QLineEdit;
        e->setObjectName(name);
        e->setReadOnly(true);
        e->setMinimumWidth(36);
        return e;
    };
    m_editNaviWriter = readOnly(QStringLiteral("EditBidNaviWriter"));
    m_editNaviSubject = readOnly(QStringLiteral("EditBidNaviSubject"));
    m_editNaviDate = readOnly(QStringLiteral("EditBidNaviDate"));
    auto *close = new QToolButton;
    // The close button is laid out by NaviMessageHead with the three header edits.
    close->setObjectName(QStringLiteral("ToolButtonPnaelBidNaviClose"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("ナビパネルを閉じる"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] {
        // As with the memo panel, a listening window decides how to close; a frame with no
        // listener hides the navi panel itself.
        if (isSignalConnected(QMetaMethod::fromSignal(&TFrameBid::naviPanelCloseRequested)))
            emit naviPanelCloseRequested();
        else
            SetNaviPanelVisible(false);
    });
    rightLayout->addWidget(new NaviMessageHead(m_editNaviWriter, m_editNaviSubject, m_editNaviDate, close));
    m_memoNavi = new QPlainTextEdit;
    m_memoNavi->setObjectName(QStringLiteral("MemoBidNavi"));
    m_memoNavi->setReadOnly(true);
    m_memoNavi->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_memoNavi, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The window's memo menu is used when attached. Otherwise a fresh standard text menu is
        // shown and deletes itself when closed, so repeated right-clicks do not pile up menus.
        if (m_menuNaviMemo)
            m_menuNaviMemo->popup(m_memoNavi->viewport()->mapToGlobal(pos));
        else if (QMenu *menu = m_memoNavi->createStandardContextMenu()) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_memoNavi->viewport()->mapToGlobal(pos));
        }
    });
    rightLayout->addWidget(m_memoNavi, 1);
    m_naviSplitter->addWidget(right);
    // When the panel widens, the message view on the right takes the extra width. The left list
    // starts at m_naviListWidth (350 unless changed).
    m_naviSplitter->setStretchFactor(0, 0);
    m_naviSplitter->setStretchFactor(1, 1);
    m_naviSplitter->setSizes({m_naviListWidth, 400});
}

