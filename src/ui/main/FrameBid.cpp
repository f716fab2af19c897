#include "ui/main/FrameBid.h"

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

// Colours are stored the Windows way: blue, green, red from the high byte down.
QColor colorFromStored(qint64 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

const QColor kUnfocusedSelection(0xAA, 0xAA, 0xAA);
const QColor kSentMessage = colorFromStored(14544639);
const int kDefaultStripe = 16772829;
const int kSearchPanelExpanded = 71;
const int kSearchPanelCollapsed = 9;
// Rows reach the model in batches of this size; pending events are processed
// every 20 rows.
const int kInsertBatch = 1000;
const int kEventsEvery = 20;

qint64 priceValue(const QString &text)
{
    const QString digits = DigitsOnly(text);
    if (digits.isEmpty())
        return 0;
    const qint64 v = BidListModel::numericKey(text);
    return v < 0 && !text.trimmed().startsWith(QLatin1Char('-')) ? 0 : v;
}

QIcon dotIcon(const QColor &fill, const QColor &border, bool filled)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(border);
    p.setBrush(filled ? QBrush(fill) : QBrush(Qt::NoBrush));
    p.drawRect(2, 4, 11, 8);
    p.drawLine(2, 4, 7, 9);
    p.drawLine(13, 4, 8, 9);
    return QIcon(pm);
}

// The navi icons when the window gives none: 0 unopened, 1 opened, 2 unused,
// 3 sent by the user.
QList<QIcon> defaultNaviIcons()
{
    return {dotIcon(QColor(255, 220, 120), QColor(160, 100, 0), true),
            dotIcon(QColor(), QColor(120, 120, 120), false),
            QIcon(),
            dotIcon(QColor(170, 210, 255), QColor(40, 90, 160), true)};
}

// Read-only strip edits show the start of their text (an edit narrower than
// its text would otherwise show its end) and the whole text as a hint.
void showText(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    edit->setCursorPosition(0);
    edit->setToolTip(text);
}

} // namespace

// The won-auction rows plus their look: icons, the even-row stripe, the list
// font, bold rows for unopened messages.
class BidListViewModel : public BidListModel
{
public:
    explicit BidListViewModel(QObject *parent) : BidListModel(parent) { boldFont.setBold(true); }

    QList<QIcon> icons;
    QColor stripe = colorFromStored(kDefaultStripe);
    QFont font;
    QFont boldFont;
    bool hasFont = false;
    QColor textColor;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const BidListRow &r = m_rows.at(index.row());
        switch (role) {
        case Qt::DecorationRole:
            if (index.column() == 0 && r.icon >= 0 && r.icon < icons.size())
                return icons.at(r.icon);
            return {};
        case Qt::BackgroundRole:
            if (index.row() % 2 == 0)
                return QBrush(stripe);
            return {};
        case Qt::FontRole:
            if (r.sub[NaviCountSubItem].contains(QLatin1Char('(')))
                return boldFont;
            if (hasFont)
                return font;
            return {};
        case Qt::ForegroundRole:
            if (textColor.isValid())
                return QBrush(textColor);
            return {};
        default:
            return BidListModel::data(index, role);
        }
    }

    void setFont(const QFont &f)
    {
        font = f;
        boldFont = f;
        boldFont.setBold(true);
        hasFont = true;
    }
};

// The messages of the auction shown in the navi panel.
class BidNaviListModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    QVector<AuctionNaviRow> rows;
    QList<QIcon> icons = defaultNaviIcons();
    QFont font;
    bool hasFont = false;
    QColor textColor;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(rows.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 6;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const AuctionNaviRow &r = rows.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return index.column() == 0 ? QString() : r.sub[size_t(index.column() - 1)];
        case Qt::DecorationRole:
            if (index.column() == 0 && r.icon >= 0 && r.icon < icons.size())
                return icons.at(r.icon);
            return {};
        case Qt::FontRole:
            if (r.icon == 0) {
                QFont f = hasFont ? font : QFont();
                f.setBold(true);
                return f;
            }
            return hasFont ? QVariant(font) : QVariant();
        case Qt::BackgroundRole:
            return r.icon == 3 ? QVariant(QBrush(kSentMessage)) : QVariant();
        case Qt::ForegroundRole:
            return textColor.isValid() ? QVariant(QBrush(textColor)) : QVariant();
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        static const QStringList captions = {QString(), QStringLiteral("投稿者"), QStringLiteral("No"),
                                             QStringLiteral("件名"), QStringLiteral("メッセージ"),
                                             QStringLiteral("投稿日")};
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 6)
            return captions.at(section);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                               : Qt::NoItemFlags;
    }
    void setRows(QVector<AuctionNaviRow> r)
    {
        beginResetModel();
        rows = std::move(r);
        endResetModel();
    }
    static qint64 numberKey(const QString &t)
    {
        if (t.isEmpty())
            return -1;
        bool ok = false;
        const qint64 v = t.trimmed().toLongLong(&ok);
        return ok ? v : 0;
    }
    // Column 0 compares the icons, column 2 ("No") the numbers, the others text.
    static int compare(const AuctionNaviRow &a, const AuctionNaviRow &b, int column)
    {
        auto sign = [](qint64 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
        if (column == 0)
            return sign(qint64(a.icon) - b.icon);
        const QString &ta = a.sub[size_t(column - 1)];
        const QString &tb = b.sub[size_t(column - 1)];
        if (column == 2)
            return sign(numberKey(ta) - numberKey(tb));
        return BidListModel::compareText(ta, tb);
    }
    void sortRows(int column, bool descending)
    {
        if (column < 0 || column >= 6)
            return;
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        QVector<int> order(rows.size());
        for (int i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            const int c = compare(rows[x], rows[y], column);
            return descending ? c > 0 : c < 0;
        });
        QVector<AuctionNaviRow> sorted;
        QVector<int> newPos(rows.size());
        for (int i = 0; i < order.size(); ++i) {
            sorted.append(rows[order[i]]);
            newPos[order[i]] = i;
        }
        rows = std::move(sorted);
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        for (const QModelIndex &i : from)
            to.append(index(newPos[i.row()], i.column()));
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
};

// Cells of the won-auction list are drawn with grid lines on their right and
// bottom edges, over the row's own background (stripe or selection).
class GridLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(0xD0, 0xD0, 0xD0));
        const QRect r = option.rect;
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
};

// The won-auction list view: rows are dragged onto the tabs; when the drag
// ends the list is repainted to remove its traces.
class BidTreeView : public QTreeView
{
public:
    std::function<void()> onDragStart;

protected:
    void startDrag(Qt::DropActions supportedActions) override
    {
        if (onDragStart)
            onDragStart();
        QTreeView::startDrag(supportedActions);
        viewport()->update();
    }
};

// The strip above the message text: writer, subject and posting time with
// their labels, and the panel's close button. In one row when that leaves
// every edit room for its text; otherwise writer and time above the subject.
class NaviMessageHead : public QWidget
{
public:
    NaviMessageHead(QLineEdit *writer, QLineEdit *subject, QLineEdit *date, QToolButton *close)
        : m_writer(writer), m_subject(subject), m_date(date), m_close(close)
    {
        m_writerLabel = caption(QStringLiteral("投稿者："));
        m_subjectLabel = caption(QStringLiteral("件名："));
        m_dateLabel = caption(QStringLiteral("投稿日時："));
        m_date->setMaximumWidth(dateWidth());
        m_grid = new QGridLayout(this);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(2);
        m_grid->setVerticalSpacing(1);
        arrange(false);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange(width() < oneRowWidth());
    }

private:
    static QLabel *caption(const QString &text)
    {
        auto *l = new QLabel(text);
        l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        return l;
    }
    int dateWidth() const
    {
        return m_date->fontMetrics().horizontalAdvance(QStringLiteral("0000年00月00日 00時00分")) + 12;
    }
    int oneRowWidth() const
    {
        return m_writerLabel->sizeHint().width() + m_subjectLabel->sizeHint().width()
            + m_dateLabel->sizeHint().width() + m_close->sizeHint().width() + 120 + 140 + dateWidth()
            + 6 * m_grid->horizontalSpacing();
    }
    void arrange(bool twoRows)
    {
        if (m_arranged && twoRows == m_twoRows)
            return;
        m_arranged = true;
        m_twoRows = twoRows;
        for (QWidget *w : {static_cast<QWidget *>(m_writerLabel), static_cast<QWidget *>(m_writer),
                           static_cast<QWidget *>(m_subjectLabel), static_cast<QWidget *>(m_subject),
                           static_cast<QWidget *>(m_dateLabel), static_cast<QWidget *>(m_date),
                           static_cast<QWidget *>(m_close)})
            m_grid->removeWidget(w);
        for (int c = 0; c < 7; ++c)
            m_grid->setColumnStretch(c, 0);
        if (twoRows) {
            m_grid->addWidget(m_writerLabel, 0, 0);
            m_grid->addWidget(m_writer, 0, 1);
            m_grid->addWidget(m_dateLabel, 0, 2);
            m_grid->addWidget(m_date, 0, 3);
            m_grid->addWidget(m_close, 0, 4);
            m_grid->addWidget(m_subjectLabel, 1, 0);
            m_grid->addWidget(m_subject, 1, 1, 1, 4);
            // The time edit fills up to its full width first.
            m_grid->setColumnStretch(1, 1);
            m_grid->setColumnStretch(3, 3);
        } else {
            m_grid->addWidget(m_writerLabel, 0, 0);
            m_grid->addWidget(m_writer, 0, 1);
            m_grid->addWidget(m_subjectLabel, 0, 2);
            m_grid->addWidget(m_subject, 0, 3);
            m_grid->addWidget(m_dateLabel, 0, 4);
            m_grid->addWidget(m_date, 0, 5);
            m_grid->addWidget(m_close, 0, 6);
            m_grid->setColumnStretch(1, 2);
            m_grid->setColumnStretch(3, 3);
            m_grid->setColumnStretch(5, 2);
        }
    }

    QLineEdit *m_writer;
    QLineEdit *m_subject;
    QLineEdit *m_date;
    QToolButton *m_close;
    QLabel *m_writerLabel = nullptr;
    QLabel *m_subjectLabel = nullptr;
    QLabel *m_dateLabel = nullptr;
    QGridLayout *m_grid = nullptr;
    bool m_arranged = false;
    bool m_twoRows = false;
};

// The search row's scroller tells the frame its new width.
class SearchScrollArea : public QScrollArea
{
public:
    std::function<void(int)> onResize;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        if (onResize)
            onResize(width());
    }
};

// The three search edits with their labels: stacked in three rows, or in two
// rows (seller and title, then auction ID) when the row has less height.
class SearchEditsBox : public QWidget
{
public:
    SearchEditsBox()
    {
        m_grid = new QGridLayout(this);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(2);
        m_grid->setVerticalSpacing(0);
    }

    QLineEdit *addEdit(const QString &label, const QString &name)
    {
        auto *e = new QLineEdit;
        e->setObjectName(name);
        e->setMinimumWidth(kMinimumEdit);
        auto *caption = new QLabel(label);
        caption->setBuddy(e);
        caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        m_labels.append(caption);
        m_edits.append(e);
        return e;
    }

    // Seller, auction ID, title in three rows; else seller and title side by
    // side above the auction ID.
    void setStacked(bool stacked)
    {
        if (m_arranged && stacked == m_stacked)
            return;
        m_arranged = true;
        m_stacked = stacked;
        for (int i = 0; i < m_edits.size(); ++i) {
            m_grid->removeWidget(m_labels.at(i));
            m_grid->removeWidget(m_edits.at(i));
        }
        for (int c = 0; c < 4; ++c)
            m_grid->setColumnStretch(c, 0);
        static const int stackedCells[3][2] = {{0, 0}, {1, 0}, {2, 0}};
        static const int pairedCells[3][2] = {{0, 0}, {1, 0}, {0, 2}};
        const auto &cells = stacked ? stackedCells : pairedCells;
        for (int i = 0; i < m_edits.size() && i < 3; ++i) {
            m_grid->addWidget(m_labels.at(i), cells[i][0], cells[i][1]);
            m_grid->addWidget(m_edits.at(i), cells[i][0], cells[i][1] + 1);
        }
        m_grid->setColumnStretch(1, 1);
        if (!stacked)
            m_grid->setColumnStretch(3, 1);
        setMaximumWidth(stacked ? 300 : 600);
    }

    int stackedMinimumWidth() const
    {
        int label = 0;
        for (QLabel *l : m_labels)
            label = std::max(label, l->sizeHint().width());
        return label + m_grid->horizontalSpacing() + kMinimumEdit;
    }

private:
    static constexpr int kMinimumEdit = 56;
    QGridLayout *m_grid = nullptr;
    QList<QLabel *> m_labels;
    QList<QLineEdit *> m_edits;
    bool m_arranged = false;
    bool m_stacked = true;
};

namespace {

// A font record of section "Setting": face, size (when the record has one),
// colour and the four style flags.
QFont readFont(const IniFile &ini, const QString &prefix, bool withSize, QColor *color)
{
    QFont f(ini.ReadString(kSetting, prefix, QStringLiteral("ＭＳ Ｐゴシック")));
    if (withSize) {
        const int size = ini.ReadInteger(kSetting, prefix + QStringLiteral("Size"), 9);
        if (size > 0)
            f.setPointSize(size);
    }
    f.setBold(ini.ReadBool(kSetting, prefix + QStringLiteral("Bold"), false));
    f.setItalic(ini.ReadBool(kSetting, prefix + QStringLiteral("Italic"), false));
    f.setUnderline(ini.ReadBool(kSetting, prefix + QStringLiteral("Underline"), false));
    f.setStrikeOut(ini.ReadBool(kSetting, prefix + QStringLiteral("StrikeOut"), false));
    *color = colorFromStored(ini.ReadInteger(kSetting, prefix + QStringLiteral("Color"), 0));
    return f;
}

} // namespace

// ---------------------------------------------------------------------------

TFrameBid::TFrameBid(QWidget *parent, const QString &tabId)
    : QWidget(parent), m_tabId(tabId), m_shownTabId(tabId)
{
    buildUi();
    m_selectionTimer = new QTimer(this);
    m_selectionTimer->setSingleShot(true);
    m_selectionTimer->setInterval(50);
    connect(m_selectionTimer, &QTimer::timeout, this, &TFrameBid::TimerListViewBidTimer);
}

TFrameBid::~TFrameBid() = default;

BidListModel *TFrameBid::model() const { return m_model; }

void TFrameBid::setLoginId(const QString &loginId) { m_loginId = loginId; }

void TFrameBid::setActivePageTagProvider(std::function<int()> provider)
{
    m_activePageTag = std::move(provider);
}

bool TFrameBid::isActivePage() const
{
    if (!m_activePageTag)
        return true;
    return QString::number(m_activePageTag()) == m_shownTabId;
}

bool TFrameBid::naviTabActive() const
{
    return m_activePageTag && m_activePageTag() == -1;
}

// ---- building ----------------------------------------------------------------

void TFrameBid::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    buildSearchPanel();
    outer->addWidget(m_panelSearch);

    m_model = new BidListViewModel(this);
    auto *list = new BidTreeView;
    list->onDragStart = [this] { emit rowsDragStarted(); };
    m_list = list;
    m_list->setObjectName(QStringLiteral("ListViewBid"));
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setDragEnabled(true);
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setItemDelegate(new GridLineDelegate(m_list));
    QPalette pal = m_list->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, kUnfocusedSelection);
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    m_list->setPalette(pal);
    QHeaderView *header = m_list->header();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(true);
    for (int c = 0; c < BidListModel::ColumnCount; ++c)
        m_list->setColumnWidth(c, 120);
    connect(header, &QHeaderView::sectionClicked, this, &TFrameBid::ListViewBidColumnClick);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFrameBid::ListViewBidSelectionChanged);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { ListViewBidCurrentChanged(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_selectedPriceSum = 0; });
    connect(m_list, &QTreeView::doubleClicked, this, &TFrameBid::ListViewBidDblClick);
    connect(m_list, &QWidget::customContextMenuRequested, this, &TFrameBid::ListViewBidContextPopup);
    m_list->installEventFilter(this);

    buildFindPanel();
    buildMemoPanel();

    m_listArea = new QWidget;
    auto *listLayout = new QVBoxLayout(m_listArea);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listLayout->addWidget(m_list, 1);
    listLayout->addWidget(m_panelFind);
    listLayout->addWidget(m_panelMemo);

    buildNaviPanel();

    m_splitter = new QSplitter(Qt::Vertical);
    m_splitter->setObjectName(QStringLiteral("SplitterBid"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_listArea);
    m_splitter->addWidget(m_panelNavi);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setSizes({400, m_naviPanelHeight});
    outer->addWidget(m_splitter, 1);

    m_panelFind->setVisible(false);

    // Ctrl + left click in any edit selects its whole text.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        e->installEventFilter(this);
    SetSearchPanelExpanded(true);
}

void TFrameBid::buildSearchPanel()
{
    m_panelSearch = new QFrame;
    m_panelSearch->setObjectName(QStringLiteral("PanelBidSearch"));
    m_panelSearch->setAutoFillBackground(true);
    m_panelSearch->installEventFilter(this);
    m_panelSearch->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *panelLayout = new QHBoxLayout(m_panelSearch);
    panelLayout->setContentsMargins(2, 1, 2, 1);
    panelLayout->setSpacing(0);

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
    scroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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
    const int buttonWidth = std::max(m_searchButton->sizeHint().width(), m_clearButton->sizeHint().width());
    for (QToolButton *b : {m_searchButton, m_clearButton}) {
        b->setFixedWidth(buttonWidth);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    row->addLayout(buttons);
    connect(m_searchButton, &QToolButton::clicked, this, &TFrameBid::RunSearch);
    connect(m_clearButton, &QToolButton::clicked, this, &TFrameBid::ClearSearch);

    auto *editsBox = new SearchEditsBox;
    auto makeEdit = [&](const QString &label, const QString &name) {
        QLineEdit *e = editsBox->addEdit(label, name);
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
        const int stackedRow = controls->minimumSizeHint().width() - editsBox->minimumSizeHint().width()
            + editsBox->stackedMinimumWidth();
        editsBox->setStacked(width >= stackedRow);
    };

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
        // A tighter gap between mark and text keeps the five groups within an
        // 800-pixel window.
        box->setStyleSheet(QStringLiteral("QRadioButton { spacing: 3px; }"));
        auto *boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(2, 0, 2, 0);
        boxLayout->setSpacing(0);
        m_flagGroups[g] = new QButtonGroup(box);
        for (int i = 0; i < 3; ++i) {
            auto *rb = new QRadioButton(items.at(i));
            boxLayout->addWidget(rb);
            m_flagGroups[g]->addButton(rb, i);
        }
        m_flagGroups[g]->button(2)->setChecked(true);
        // At their narrowest the items touch; given room they spread a little.
        box->ensurePolished();
        box->setMaximumWidth(box->minimumSizeHint().width() + 30);
        groups->addWidget(box, 1);
    }
    row->addLayout(groups, 1);
    row->addStretch(0);

    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("ToolButtonBidSearchClose"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("検索パネルを隠す"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { SetSearchPanelExpanded(false); });
    row->addWidget(close, 0, Qt::AlignTop);
    scroll->setWidget(controls);
    panelLayout->addWidget(scroll);

    m_searchPanelMenu = new QMenu(this);
    m_searchPanelMenu->addAction(QStringLiteral("検索(&S)"), this, [this] {
        if (m_searchButton->isEnabled())
            RunSearch();
    });
    connect(m_panelSearch, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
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
    connect(close, &QToolButton::clicked, this, [this] {
        m_findVisible = false;
        m_panelFind->setVisible(false);
    });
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
    m_editSellerName = new QLineEdit;
    m_editSellerName->setVisible(false);
    m_editSellerId = new QLineEdit;
    m_editSellerId->setVisible(false);
    strip->addWidget(m_editBidAid);
    strip->addWidget(m_editBidTitle, 1);
    strip->addWidget(m_editSellerName);
    strip->addWidget(m_editSellerId);
    leftLayout->addLayout(strip);

    m_naviModel = new BidNaviListModel(this);
    m_naviList = new QTreeView;
    m_naviList->setObjectName(QStringLiteral("ListViewBidNavi"));
    m_naviList->setModel(m_naviModel);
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
    for (int c = 0; c < 6; ++c)
        m_naviList->setColumnWidth(c, 120);
    connect(m_naviList->header(), &QHeaderView::sectionClicked, this,
            &TFrameBid::ListViewBidNaviColumnClick);
    connect(m_naviList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &) {
                if (!selected.isEmpty())
                    ListViewBidNaviSelectItem();
            });
    connect(m_naviList, &QTreeView::doubleClicked, this, [this] { ListViewBidNaviDblClick(); });
    connect(m_naviList, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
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
    close->setObjectName(QStringLiteral("ToolButtonPnaelBidNaviClose"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("ナビパネルを閉じる"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] {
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
        if (m_menuNaviMemo)
            m_menuNaviMemo->popup(m_memoNavi->viewport()->mapToGlobal(pos));
        else if (QMenu *menu = m_memoNavi->createStandardContextMenu()) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_memoNavi->viewport()->mapToGlobal(pos));
        }
    });
    rightLayout->addWidget(m_memoNavi, 1);
    m_naviSplitter->addWidget(right);
    m_naviSplitter->setStretchFactor(0, 0);
    m_naviSplitter->setStretchFactor(1, 1);
    m_naviSplitter->setSizes({m_naviListWidth, 400});
}

// ---- settings ----------------------------------------------------------------

void TFrameBid::LoadFrameSettings()
{
    const IniFile ini;
    for (int c = 0; c < BidListModel::ColumnCount; ++c)
        m_list->setColumnWidth(c, ini.ReadInteger(kMain, QStringLiteral("ListViewBidColWidth%1").arg(c), 120));
    for (int c = 0; c < 6; ++c)
        m_naviList->setColumnWidth(c, ini.ReadInteger(kMain, QStringLiteral("ListViewBidNaviColWidth%1").arg(c), 120));
    m_sortColumn = std::clamp(ini.ReadInteger(kMain, QStringLiteral("SortColumnBid"), 0), 0,
                              BidListModel::ColumnCount - 1);
    m_sortDescending = ini.ReadInteger(kMain, QStringLiteral("SortTypeBid"), 0) != 0;
    m_naviSortColumn = std::clamp(ini.ReadInteger(kMain, QStringLiteral("SortColumnBidNavi"), 0), 0, 5);
    m_naviSortDescending = ini.ReadInteger(kMain, QStringLiteral("SortTypeBidNavi"), 0) != 0;
    updateSortIndicator();

    m_editSearchId->setText(ini.ReadString(kMain, QStringLiteral("SearchBidAuctionId"), QString()));
    m_editSearchTitle->setText(ini.ReadString(kMain, QStringLiteral("SearchBidTitle"), QString()));
    m_editSearchName->setText(ini.ReadString(kMain, QStringLiteral("SearchBidName"), QString()));
    const QStringList flagKeys = {QStringLiteral("SearchFirstMail"), QStringLiteral("SearchPaymentMail"),
                                  QStringLiteral("SearchSendingMail"), QStringLiteral("SearchEvaluationFlg"),
                                  QStringLiteral("SearchEndFlg")};
    for (int g = 0; g < 5; ++g)
        setSearchFlagFilter(g, ini.ReadInteger(kMain, flagKeys.at(g), 2));

    m_naviPanelHeight = std::max(20, ini.ReadInteger(kMain, QStringLiteral("BidNaviPanelHeight"), 130));
    m_naviListWidth = std::max(20, ini.ReadInteger(kMain, QStringLiteral("BidNaviPanelList"), 350));
    QFont memoFont = m_memoNavi->font();
    const int size = ini.ReadInteger(kMain, QStringLiteral("FontSize"), 12);
    if (size > 0)
        memoFont.setPointSize(size);
    m_memoNavi->setFont(memoFont);

    // The "Setting" values the frame works with; the window may override them.
    m_priceComma = ini.ReadBool(kSetting, QStringLiteral("BidDPriceComma"), false);
    m_dblClickFlgChange = ini.ReadBool(kSetting, QStringLiteral("BidDblClickFlgChange"), true);
    m_opDblClick = ini.ReadInteger(kSetting, QStringLiteral("OperationBidListDblClick"), 0);
    m_opEnter = ini.ReadInteger(kSetting, QStringLiteral("OperationBidListEnter"), 1);
    m_naviOpDblClick = ini.ReadInteger(kSetting, QStringLiteral("OperationNaviListDblClick"), 1);
    m_naviOpEnter = ini.ReadInteger(kSetting, QStringLiteral("OperationNaviListEnter"), 0);
    m_naviShowUnsealing = ini.ReadBool(kSetting, QStringLiteral("NaviMessageShowUnsealing"), false);
    qint64 stripe = kDefaultStripe;
    if (ini.ReadBool(kSetting, QStringLiteral("PrInsert"), true)) {
        bool ok = false;
        const qint64 v = ini.ReadString(kSetting, QStringLiteral("BidBackColor"),
                                        QString::number(kDefaultStripe)).trimmed().toLongLong(&ok);
        if (ok && v >= 0)
            stripe = v;
    }
    setStripeColor(colorFromStored(stripe));
    LoadFontSettings();

    // Panel layout: list, find panel, memo panel, then the navi panel.
    SetSearchPanelExpanded(ini.ReadBool(kMain, QStringLiteral("BidSearchPanel"), true));
    m_findVisible = ini.ReadBool(kMain, QStringLiteral("BidListFindPanel"), false);
    m_panelFind->setVisible(m_findVisible);
    SetMemoPanelVisible(ini.ReadBool(kMain, QStringLiteral("MemoWritePanel"), true));
    SetNaviPanelVisible(ini.ReadBool(kMain, QStringLiteral("BidNaviPanel"), true));
    layoutBottomPanels();
}

void TFrameBid::LoadFontSettings()
{
    const IniFile ini;
    QColor color;
    const QFont listFont = readFont(ini, QStringLiteral("FontColorListViewBidFont"), true, &color);
    setListFont(listFont, color);
    const QFont naviFont = readFont(ini, QStringLiteral("FontColorListViewNaviFont"), true, &color);
    setNaviListFont(naviFont, color);
    const QFont memoFont = readFont(ini, QStringLiteral("FontColorMemoNaviFont"), false, &color);
    setMemoFont(memoFont, color);
}

void TFrameBid::SaveFrameSettings() const
{
    IniFile ini;
    for (int c = 0; c < BidListModel::ColumnCount; ++c)
        ini.WriteInteger(kMain, QStringLiteral("ListViewBidColWidth%1").arg(c), m_list->columnWidth(c));
    for (int c = 0; c < 6; ++c)
        ini.WriteInteger(kMain, QStringLiteral("ListViewBidNaviColWidth%1").arg(c), m_naviList->columnWidth(c));
    ini.WriteInteger(kMain, QStringLiteral("SortColumnBid"), m_sortColumn);
    ini.WriteInteger(kMain, QStringLiteral("SortTypeBid"), m_sortDescending ? 1 : 0);
    ini.WriteInteger(kMain, QStringLiteral("SortColumnBidNavi"), m_naviSortColumn);
    ini.WriteInteger(kMain, QStringLiteral("SortTypeBidNavi"), m_naviSortDescending ? 1 : 0);
    ini.WriteString(kMain, QStringLiteral("SearchBidAuctionId"), m_editSearchId->text());
    ini.WriteString(kMain, QStringLiteral("SearchBidTitle"), m_editSearchTitle->text());
    ini.WriteString(kMain, QStringLiteral("SearchBidName"), m_editSearchName->text());
    const QStringList flagKeys = {QStringLiteral("SearchFirstMail"), QStringLiteral("SearchPaymentMail"),
                                  QStringLiteral("SearchSendingMail"), QStringLiteral("SearchEvaluationFlg"),
                                  QStringLiteral("SearchEndFlg")};
    for (int g = 0; g < 5; ++g)
        ini.WriteInteger(kMain, flagKeys.at(g), searchFlagFilter(g));
    ini.WriteBool(kMain, QStringLiteral("BidSearchPanel"), m_searchExpanded);
    ini.WriteBool(kMain, QStringLiteral("BidListFindPanel"), m_findVisible);
    ini.WriteBool(kMain, QStringLiteral("MemoWritePanel"), m_memoVisible);
    ini.WriteBool(kMain, QStringLiteral("BidNaviPanel"), m_naviVisible);
    const QList<int> sizes = m_splitter->sizes();
    const int naviHeight = m_naviVisible && sizes.size() > 1 && sizes.at(1) > 0 ? sizes.at(1) : m_naviPanelHeight;
    ini.WriteInteger(kMain, QStringLiteral("BidNaviPanelHeight"), naviHeight);
    const QList<int> naviSizes = m_naviSplitter->sizes();
    ini.WriteInteger(kMain, QStringLiteral("BidNaviPanelList"),
                     !naviSizes.isEmpty() && naviSizes.at(0) > 0 ? naviSizes.at(0) : m_naviListWidth);
}

void TFrameBid::setPriceWithSeparators(bool on) { m_priceComma = on; }

void TFrameBid::setStripeColor(const QColor &c)
{
    m_model->stripe = c;
    m_list->viewport()->update();
}

void TFrameBid::setListFont(const QFont &font, const QColor &color)
{
    m_list->setFont(font);
    m_model->setFont(font);
    m_model->textColor = color;
    m_list->viewport()->update();
}

void TFrameBid::setNaviListFont(const QFont &font, const QColor &color)
{
    m_naviList->setFont(font);
    m_naviModel->font = font;
    m_naviModel->hasFont = true;
    m_naviModel->textColor = color;
    m_naviList->viewport()->update();
}

void TFrameBid::setMemoFont(const QFont &font, const QColor &color)
{
    QFont f = font;
    f.setPointSize(m_memoNavi->font().pointSize());
    m_memoNavi->setFont(f);
    QPalette pal = m_memoNavi->palette();
    pal.setColor(QPalette::Text, color);
    m_memoNavi->setPalette(pal);
}

void TFrameBid::setNaviFontSize(int pointSize)
{
    if (pointSize <= 0)
        return;
    QFont f = m_memoNavi->font();
    f.setPointSize(pointSize);
    m_memoNavi->setFont(f);
}

void TFrameBid::setIcons(const QList<QIcon> &icons, const QHash<QString, int> &indexOfPath)
{
    m_model->icons = icons;
    m_iconIndexOfPath = indexOfPath;
    m_list->viewport()->update();
}

void TFrameBid::setNaviIcons(const QList<QIcon> &icons)
{
    m_naviModel->icons = icons;
    m_naviList->viewport()->update();
}

void TFrameBid::AttachSharedMenus(QMenu *bidList, QMenu *bidListIcon, QMenu *naviList, QMenu *naviMemo)
{
    m_menuBidList = bidList;
    m_menuBidListIcon = bidListIcon;
    m_menuNaviList = naviList;
    m_menuNaviMemo = naviMemo;
}

// ---- list ----------------------------------------------------------------------

BidListQuery TFrameBid::BuildListQuery(const QString &tabId, const QString &sellerText,
                                       const QString &auctionIdText, const QString &titleText,
                                       int first, int payment, int receipt, int evaluation, int end)
{
    m_shownTabId = tabId;
    return ::BuildListQuery(m_loginId, tabId, sellerText, auctionIdText, titleText, first, payment,
                            receipt, evaluation, end);
}

void TFrameBid::FillList()
{
    FillList(BuildListQuery(m_tabId, QString(), QString(), QString(), 2, 2, 2, 2, 2));
}

void TFrameBid::FillList(const BidListQuery &query)
{
    if (m_filling)
        return;   // one fill at a time; the running one finishes first

    QVector<BidListRow> rows;
    try {
        rows = LoadBidRows(query, m_priceComma);
    } catch (const std::exception &e) {
        emit message(QStringLiteral("落札データを読み込めませんでした：") + QString::fromUtf8(e.what()));
        return;
    }
    for (BidListRow &r : rows)
        r.icon = m_iconIndexOfPath.value(r.iconPath, -1);

    QPointer<TFrameBid> self(this);
    m_list->setUpdatesEnabled(false);
    m_fillTotal = int(rows.size());
    if (!naviTabActive())
        emit fillProgress(0, m_fillTotal);
    m_filling = true;

    int batchStart = 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).sub[SubEndTime].isEmpty())
            m_missingEndTimes.enqueue(rows.at(i).sub[SubAid]);
        const int read = i + 1;
        if (read % kEventsEvery == 0) {
            if (read - batchStart >= kInsertBatch) {
                m_model->appendRows(rows.cbegin() + batchStart, rows.cbegin() + read);
                batchStart = read;
            }
            QCoreApplication::processEvents();
            if (!self)
                return;   // the tab went away while the list was filling
            if (!naviTabActive())
                emit fillProgress(read, m_fillTotal);
        }
    }
    m_model->appendRows(rows.cbegin() + batchStart, rows.cend());

    ResortList();
    m_list->setUpdatesEnabled(true);
    if (!naviTabActive())
        emit fillProgress(0, 0);
    m_filling = false;
    m_fillTotal = 0;
    if (isActivePage())
        emit statusText(1, rowsStatusText());
}

void TFrameBid::RunSearch()
{
    if (m_filling)
        return;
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
    m_selectionTimer->stop();
    m_pendingRow = QPersistentModelIndex();
    m_model->clear();
    m_selectedPriceSum = 0;
    if (isActivePage())
        RefreshTotals();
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
        showText(e, QString());
    m_memoNavi->clear();
    m_naviModel->setRows({});
}

void TFrameBid::ShowAuctionNavi(const QString &auctionId, int row)
{
    if (m_editBidAid->text() == auctionId && !auctionId.isEmpty())
        return;
    showText(m_editBidAid, auctionId);
    showText(m_editBidTitle, m_model->text(row, SubTitle + 1));
    m_editSellerName->setText(m_model->text(row, SubName + 1));
    m_editSellerId->setText(m_model->text(row, SubDisplayId + 1));
    for (QLineEdit *e : {m_editNaviWriter, m_editNaviSubject, m_editNaviDate})
        showText(e, QString());
    m_memoNavi->clear();
    QVector<AuctionNaviRow> rows;
    try {
        rows = LoadAuctionNavi(m_loginId, auctionId);
    } catch (const std::exception &e) {
        emit message(QStringLiteral("ナビデータを読み込めませんでした：") + QString::fromUtf8(e.what()));
    }
    m_naviModel->setRows(std::move(rows));
    sortNaviList();
    if (m_naviModel->rowCount() > 0)
        m_naviList->selectionModel()->setCurrentIndex(m_naviModel->index(0, 0), QItemSelectionModel::NoUpdate);
}

QString TFrameBid::rowsStatusText() const
{
    const int selected = int(selectedRows().size());
    return QStringLiteral("%1件(%2件)").arg(m_model->rowCount()).arg(selected);
}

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

void TFrameBid::SetMemoPanelVisible(bool visible)
{
    m_memoVisible = visible;
    m_panelMemo->setVisible(visible);
}

void TFrameBid::SetNaviPanelVisible(bool visible)
{
    if (!visible && m_naviVisible) {
        const QList<int> sizes = m_splitter->sizes();
        if (sizes.size() > 1 && sizes.at(1) > 0)
            m_naviPanelHeight = sizes.at(1);
    }
    m_naviVisible = visible;
    m_panelNavi->setVisible(visible);
    layoutBottomPanels();
    emit naviPanelVisibilityChanged(visible);
    if (visible) {
        const int row = currentRow();
        if (row >= 0 && m_list->selectionModel()->isRowSelected(row, QModelIndex()))
            ShowAuctionNavi(m_model->text(row, SubAid + 1), row);
    }
}

void TFrameBid::layoutBottomPanels()
{
    // The list area grows; the navi panel keeps its height.
    if (m_naviVisible) {
        const int total = std::max(m_splitter->height(), m_naviPanelHeight + 100);
        m_splitter->setSizes({total - m_naviPanelHeight, m_naviPanelHeight});
        const int width = std::max(m_naviSplitter->width(), m_naviListWidth + 100);
        m_naviSplitter->setSizes({m_naviListWidth, width - m_naviListWidth});
    }
}

void TFrameBid::ToggleFindPanel()
{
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

void TFrameBid::RenameSellerInRows(const QString &sellerId, const QString &name)
{
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->row(r).sub[SubDisplayId] == sellerId)
            m_model->setSubItem(r, SubName, name);
}

void TFrameBid::ResortList()
{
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
    const bool byIcon = m_sortColumn == 0
        && QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    return m_sortDescending ? m_model->compareRows(rowB, rowA, m_sortColumn, byIcon)
                            : m_model->compareRows(rowA, rowB, m_sortColumn, byIcon);
}

void TFrameBid::ListViewBidColumnClick(int column)
{
    if (column < 0 || column >= BidListModel::ColumnCount)
        return;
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
    m_naviModel->sortRows(m_naviSortColumn, m_naviSortDescending);
    updateSortIndicator();
}

void TFrameBid::ListViewBidNaviColumnClick(int column)
{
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
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TFrameBid::currentRow() const
{
    const QModelIndex cur = m_list->currentIndex();
    return cur.isValid() ? cur.row() : -1;
}

int TFrameBid::pendingRow() const { return m_pendingRow.isValid() ? m_pendingRow.row() : -1; }

bool TFrameBid::SetEndTimeOfAuction(const QString &auctionId, const QString &endTime)
{
    const int row = m_model->findRow(SubAid, auctionId);
    if (row < 0)
        return false;
    m_model->setSubItem(row, SubEndTime, endTime);
    return true;
}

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
            if (range.left() != 0)
                continue;   // each row counts once, through its first column
            for (int r = range.top(); r <= range.bottom(); ++r)
                m_selectedPriceSum += sign * priceValue(m_model->text(r, SubPrice + 1));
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
    int row = -1;
    const QModelIndex cur = m_list->currentIndex();
    if (cur.isValid() && sm->isRowSelected(cur.row(), QModelIndex()))
        row = cur.row();
    else if (!selected.isEmpty())
        row = selected.last().bottom();
    if (row < 0)
        return;
    if (m_model->text(row, SubAid + 1) != m_editBidAid->text()) {
        m_pendingRow = QPersistentModelIndex(m_model->index(row, 0));
        m_selectionTimer->start();
    }
}

void TFrameBid::ListViewBidCurrentChanged()
{
    QItemSelectionModel *sm = m_list->selectionModel();
    const QModelIndex cur = m_list->currentIndex();
    if (!cur.isValid() || !sm->isRowSelected(cur.row(), QModelIndex()))
        return;
    if (m_model->text(cur.row(), SubAid + 1) != m_editBidAid->text()) {
        m_selectionTimer->stop();
        m_pendingRow = QPersistentModelIndex(m_model->index(cur.row(), 0));
        m_selectionTimer->start();
    }
}

void TFrameBid::TimerListViewBidTimer()
{
    if (!m_pendingRow.isValid())
        return;
    const int row = m_pendingRow.row();
    if (m_naviVisible)
        ShowAuctionNavi(m_model->text(row, SubAid + 1), row);
    emit showSellerInfo(m_model->text(row, SubDisplayId + 1), m_model->text(row, SubName + 1));
}

void TFrameBid::ListViewBidDblClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const int sub = index.column() - 1;
    const bool hasSelection = m_list->selectionModel()->hasSelection();
    if (m_dblClickFlgChange && hasSelection && sub >= SubFirstFlg && sub <= SubEndFlg) {
        const bool empty = m_model->text(index.row(), index.column()).isEmpty();
        emit flagToggleRequested(sub - SubFirstFlg, empty);
        return;
    }
    if (m_opDblClick == OpShowBrowser || m_opDblClick == OpNaviDownloadSelect)
        emit rowOperationRequested(m_opDblClick);
}

void TFrameBid::ListViewBidContextPopup(const QPoint &pos)
{
    const QPoint global = m_list->viewport()->mapToGlobal(pos);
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
    QModelIndex idx = m_naviList->currentIndex();
    if (!idx.isValid() || !m_naviList->selectionModel()->isRowSelected(idx.row(), QModelIndex()))
        idx = sel.last();
    const AuctionNaviRow &r = m_naviModel->rows.at(idx.row());
    showText(m_editNaviWriter, r.sub[0]);
    showText(m_editNaviSubject, r.sub[2]);
    showText(m_editNaviDate, r.sub[4]);
    m_memoNavi->setPlainText(r.sub[3]);
    if (m_naviShowUnsealing && r.icon == 0)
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
    const QString text = m_editMemo->text();
    for (int row : rows) {
        m_model->setSubItem(row, SubMemo, text);
        try {
            StoreMemo(m_loginId, m_model->text(row, SubAid + 1), text);
        } catch (const std::exception &e) {
            emit message(QStringLiteral("メモを書き込めませんでした：") + QString::fromUtf8(e.what()));
            return;
        }
    }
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
    return row >= 0 && row < m_naviModel->rows.size() ? m_naviModel->rows.at(row).icon : -1;
}

void TFrameBid::setNaviRowIcon(int row, int icon)
{
    if (row < 0 || row >= m_naviModel->rows.size())
        return;
    m_naviModel->rows[row].icon = icon;
    emit m_naviModel->dataChanged(m_naviModel->index(row, 0), m_naviModel->index(row, 5));
}

QString TFrameBid::naviRowText(int row, int subItem) const
{
    if (row < 0 || row >= m_naviModel->rows.size() || subItem < 0 || subItem >= 5)
        return QString();
    return m_naviModel->rows.at(row).sub[size_t(subItem)];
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
    if (watched == m_panelSearch && type == QEvent::MouseButtonDblClick) {
        // The first click of the pair has already opened a collapsed panel.
        if (m_searchButton->isEnabled())
            RunSearch();
        return true;
    }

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
            if (enter) {
                if (m_opEnter == OpShowBrowser || m_opEnter == OpNaviDownloadSelect)
                    emit rowOperationRequested(m_opEnter);
                return true;
            }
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
