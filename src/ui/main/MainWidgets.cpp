/*
 * Builds the central area and the status bar of the main window and exposes their widgets as
 * public fields for the controllers that drive them. The central area stacks the seller panel, a
 * vertical splitter of the working area over the message list, and a hidden advertisement strip.
 * The working area puts a hidden template side bar beside a page control with the main list tab
 * and the navi tab. Button clicks, the close buttons and the event filter on the status bar and
 * side-bar strip are turned into this class's signals. The memo and message-list pop-ups are taken
 * from MainActions.
 */
#include "ui/main/MainWidgets.h"

#include "ui/main/FrameBid.h"
#include "ui/main/MainActions.h"
#include "ui/main/NaviFolderTreeView.h"
#include "ui/main/SellerPanel.h"
#include "ui/main/StatusPanel.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The page control's tabs are 24 pixels high. (A style sheet would say so
// too, but it would restyle every widget on the pages, at each start.)
class PageTabBar : public QTabBar
{
protected:
    // Only the height is fixed; the width still comes from the base class, so long captions keep
    // the room they need.
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        size.setHeight(24);
        return size;
    }
};

class PageControl : public QTabWidget
{
public:
    // The tab bar is created without a parent; QTabWidget takes ownership of it once set.
    explicit PageControl(QWidget *parent) : QTabWidget(parent) { setTabBar(new PageTabBar); }

protected:
    // The tab row and the page area depend on the tab row's size and the
    // control's own size only. Any change of size deep inside a page asks the
    // control to lay itself out anew, and each time it would repaint all of
    // itself and ask the same of every container around it: such a request
    // is passed over while neither size has changed.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::LayoutRequest) {
            const QSize bar = tabBar()->sizeHint();
            // Both sizes start invalid, so the first request always reaches the base class.
            // Example: a label on a page grows while the control stays 800 by 600 and the tab-bar
            // hint is unchanged; the request is consumed here and no relayout runs. The sizes are
            // recorded before the base class handles the event.
            if (bar == m_laidBar && size() == m_laidSize)
                return true;
            m_laidBar = bar;
            m_laidSize = size();
        }
        return QTabWidget::event(e);
    }

private:
    QSize m_laidBar, m_laidSize;
};

} // namespace

// The MainActions given must outlive this object, since the memo and message-list context-menu
// lambdas keep a reference to it.
MainWidgets::MainWidgets(QMainWindow *window, MainActions &actions) : QObject(window), m_window(window)
{
    BuildCentralArea(actions);
    BuildStatusBar();
}

// Sees only StatusBar and PanelLeftButton, the two objects this class installs itself on. The
// status bar reacts to a left-button release only; the side-bar strip reacts to any button. The
// event is always passed on.
bool MainWidgets::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        // Clicks on the panels and on the progress bars come here too: none
        // of them takes mouse clicks for itself.
        if (watched == StatusBar && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            emit statusBarClicked();
        else if (watched == PanelLeftButton)
            emit leftButtonPanelClicked();
    }
    return QObject::eventFilter(watched, event);
}

void MainWidgets::BuildCentralArea(MainActions &a)
{
    auto *central = new QWidget(m_window);
    central->setObjectName(QStringLiteral("CentralArea"));
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Seller information panel.
    PanelDisplayInfo = new SellerPanel(central);
    connect(PanelDisplayInfo, &SellerPanel::closeRequested, this, &MainWidgets::sellerPanelCloseClicked);
    outer->addWidget(PanelDisplayInfo);

    SplitterMessage = new QSplitter(Qt::Vertical, central);
    SplitterMessage->setObjectName(QStringLiteral("SplitterMessage"));
    // No pane of the message splitter can be dragged down to nothing; each keeps at least its
    // minimum size.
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
    // 26 pixels fit a 24-pixel button plus the 1-pixel margins set below on each side: 1 + 24 + 1.
    PanelLeftButton->setFixedWidth(26);
    PanelLeftButton->installEventFilter(this);
    {
        auto *col = new QVBoxLayout(PanelLeftButton);
        col->setContentsMargins(1, 1, 1, 1);
        // The buttons are checkable but not auto-exclusive, so which one stays pressed is left to
        // whoever handles templateTreeButtonClicked. Each carries its tag both as a property and
        // in the signal: 0 navi, 1 evaluation, 2 print.
        auto makeSpeed = [this](const char *name, const QString &text, const QString &hint, int tag) {
            auto *b = new QToolButton(PanelLeftButton);
            b->setObjectName(QString::fromLatin1(name));
            b->setText(text);
            b->setToolTip(hint);
            b->setCheckable(true);
            b->setAutoExclusive(false);
            b->setProperty("tag", tag);
            b->setFixedWidth(24);
            connect(b, &QToolButton::clicked, this, [this, tag]() { emit templateTreeButtonClicked(tag); });
            return b;
        };
        SpeedButtonLeftNaviTemplate = makeSpeed("SpeedButtonLeftNaviTemplate", QStringLiteral("ナ\nビ"), QStringLiteral("取引ナビテンプレート"), 0);
        SpeedButtonLeftEvaluationTemplate = makeSpeed("SpeedButtonLeftEvaluationTemplate", QStringLiteral("評\n価"), QStringLiteral("評価テンプレート"), 1);
        // The print button is built and placed in the column but hidden; showing it needs no other
        // change.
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
        connect(close, &QToolButton::clicked, this, &MainWidgets::templateTreeCloseClicked);
        topRow->addWidget(PanelLeftTreeTop, 1);
        topRow->addWidget(close);
        TreeViewLeftTemplateTree = new QTreeView(PanelLeftTemplateTree);
        TreeViewLeftTemplateTree->setObjectName(QStringLiteral("TreeViewLeftTemplateTree"));
        TreeViewLeftTemplateTree->setHeaderHidden(true);
        col->addWidget(top);
        col->addWidget(TreeViewLeftTemplateTree, 1);
    }
    // A 60-pixel floor while dragging the splitter; the 185 below is only a starting width.
    PanelLeftTemplateTree->setMinimumWidth(60);
    PanelLeftTemplateTree->resize(185, PanelLeftTemplateTree->height());

    PanelMain = new QWidget(SplitterLeftTemplateTree);
    PanelMain->setObjectName(QStringLiteral("PanelMain"));
    {
        auto *col = new QVBoxLayout(PanelMain);
        col->setContentsMargins(0, 0, 0, 0);
        PageControlMain = new PageControl(PanelMain);
        PageControlMain->setObjectName(QStringLiteral("PageControlMain"));
        // The tab row's pop-up menu and drops belong to the list tabs' controller.
        PageControlMain->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
        col->addWidget(PageControlMain);
    }
    SplitterLeftTemplateTree->addWidget(PanelLeftTemplateTree);
    SplitterLeftTemplateTree->addWidget(PanelMain);
    // Extra width goes to PanelMain, which cannot collapse, while the template tree panel still
    // can, since this splitter keeps the default.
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

    // Navi tab: folder tree, message list and message text.
    TabSheetNavi = new QWidget;
    TabSheetNavi->setObjectName(QStringLiteral("TabSheetNavi"));
    TabSheetNavi->setProperty("tag", NaviTabTag);
    {
        auto *col = new QVBoxLayout(TabSheetNavi);
        col->setContentsMargins(0, 0, 0, 0);
        SplitterNaviLeft = new QSplitter(Qt::Horizontal, TabSheetNavi);
        SplitterNaviLeft->setObjectName(QStringLiteral("SplitterNaviLeft"));
        TreeViewNavi = new NaviFolderTreeView(SplitterNaviLeft);
        TreeViewNavi->setObjectName(QStringLiteral("TreeViewNavi"));
        TreeViewNavi->setMinimumWidth(60);
        SplitterNaviRight = new QSplitter(Qt::Vertical, SplitterNaviLeft);
        SplitterNaviRight->setObjectName(QStringLiteral("SplitterNaviRight"));
        ListViewNavi = new QTreeView(SplitterNaviRight);
        ListViewNavi->setObjectName(QStringLiteral("ListViewNavi"));
        ListViewNavi->setRootIsDecorated(false);
        ListViewNavi->setItemsExpandable(false);
        ListViewNavi->setUniformRowHeights(true);
        ListViewNavi->setAllColumnsShowFocus(true);
        // Rows are picked whole, several at once, and can only be dragged out, never dropped on; a
        // drag offers a copy by default.
        ListViewNavi->setSelectionMode(QAbstractItemView::ExtendedSelection);
        ListViewNavi->setSelectionBehavior(QAbstractItemView::SelectRows);
        ListViewNavi->setEditTriggers(QAbstractItemView::NoEditTriggers);
        ListViewNavi->setDragEnabled(true);
        ListViewNavi->setDragDropMode(QAbstractItemView::DragOnly);
        ListViewNavi->setDefaultDropAction(Qt::CopyAction);
        // A right-click emits customContextMenuRequested instead of showing a built-in menu.
        ListViewNavi->setContextMenuPolicy(Qt::CustomContextMenu);
        // Called only after ListViewNavi exists, so the tree receives the real list.
        TreeViewNavi->setMessageSource(ListViewNavi);

        // The selected message: who, which auction, subject and time, its text.
        auto *preview = new QWidget(SplitterNaviRight);
        preview->setObjectName(QStringLiteral("PanelNaviPreview"));
        auto *previewCol = new QVBoxLayout(preview);
        previewCol->setContentsMargins(0, 0, 0, 0);
        previewCol->setSpacing(1);
        auto *strip = new QHBoxLayout;
        strip->setContentsMargins(2, 1, 2, 1);
        strip->setSpacing(3);
        // Every field of the strip is read-only and may shrink to 30 pixels, so the strip fits
        // narrow windows.
        auto readOnly = [preview](const char *name) {
            auto *e = new QLineEdit(preview);
            e->setObjectName(QString::fromLatin1(name));
            e->setReadOnly(true);
            e->setMinimumWidth(30);
            return e;
        };
        EditNaviID = readOnly("EditNaviID");
        EditNaviWriter = readOnly("EditNaviWriter");
        EditNaviTitle = readOnly("EditNaviTitle");
        EditNaviSubject = readOnly("EditNaviSubject");
        EditNaviDate = readOnly("EditNaviDate");
        LabelNaviWriter = new QLabel(QStringLiteral("投稿者："), preview);
        // Labels get stretch 0 and keep their text width, and the fields share what is left at
        // 2:2:4:3:2. Example: 1300 spare pixels split into units of 100 give ID 200, writer 200,
        // title 400, subject 300, date 200.
        const std::pair<QWidget *, int> row[] = {
            {new QLabel(QStringLiteral("ID："), preview), 0}, {EditNaviID, 2},
            {LabelNaviWriter, 0}, {EditNaviWriter, 2},
            {new QLabel(QStringLiteral("商品名："), preview), 0}, {EditNaviTitle, 4},
            {new QLabel(QStringLiteral("件名："), preview), 0}, {EditNaviSubject, 3},
            {new QLabel(QStringLiteral("投稿日時："), preview), 0}, {EditNaviDate, 2}};
        for (const auto &[widget, stretch] : row)
            strip->addWidget(widget, stretch);
        previewCol->addLayout(strip);
        MemoNavi = new QPlainTextEdit(preview);
        MemoNavi->setObjectName(QStringLiteral("MemoNavi"));
        MemoNavi->setReadOnly(true);
        MemoNavi->setMinimumHeight(24);
        MemoNavi->setContextMenuPolicy(Qt::CustomContextMenu);
        // For a scroll area the position arrives in viewport coordinates, so it is mapped from the
        // viewport, not from MemoNavi, to place the menu under the cursor.
        connect(MemoNavi, &QWidget::customContextMenuRequested, this, [this, &a](const QPoint &pos) {
            a.PopupMenuMemoNavi->popup(MemoNavi->viewport()->mapToGlobal(pos));
        });
        previewCol->addWidget(MemoNavi, 1);
        SplitterNaviLeft->addWidget(TreeViewNavi);
        SplitterNaviLeft->addWidget(SplitterNaviRight);
        // Extra width goes to the message side of SplitterNaviLeft, and extra height to the
        // preview below the list.
        SplitterNaviLeft->setStretchFactor(1, 1);
        SplitterNaviRight->addWidget(ListViewNavi);
        SplitterNaviRight->addWidget(preview);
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
        // The list's Base colour is set to the window colour, so the message list blends with the
        // panel instead of showing as a white box.
        QPalette pal = ListBoxMessage->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Window));
        ListBoxMessage->setPalette(pal);
        ListBoxMessage->setContextMenuPolicy(Qt::CustomContextMenu);
        // Mapped from the viewport for the same reason as the memo menu above.
        connect(ListBoxMessage, &QWidget::customContextMenuRequested, this, [this, &a](const QPoint &pos) {
            a.PopupMenuListBoxMessage->popup(ListBoxMessage->viewport()->mapToGlobal(pos));
        });
        connect(ListBoxMessage, &QListWidget::itemDoubleClicked, this, &MainWidgets::messageDoubleClicked);
        row->addWidget(ListBoxMessage);
    }
    SplitterMessage->addWidget(upper);
    SplitterMessage->addWidget(PanelMessage);
    // Extra height goes to the upper part; the message panel keeps its height as the window grows.
    SplitterMessage->setStretchFactor(0, 1);
    SplitterMessage->setStretchFactor(1, 0);
    outer->addWidget(PanelAdvertisement);

    m_window->setCentralWidget(central);
}

// Fills the window's own status bar with six StatusPanels stored in StatusPanels[0] to [5]; panels
// 3 and 4 then host the two progress bars.
void MainWidgets::BuildStatusBar()
{
    StatusBar = m_window->statusBar();
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(true);
    // Starting widths in pixels, one for each panel in order.
    const int widths[6] = {320, 180, 150, 100, 50, 50};
    for (int i = 0; i < 6; ++i) {
        // The login panel always shows its whole text; the others give way.
        auto *panel = new StatusPanel(widths[i], i == 5, StatusBar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // Panels 0 to 4 may shrink below their width but never grow; panel 5 gets stretch 1 below
        // and so takes all remaining width.
        panel->setSizePolicy(i == 5 ? QSizePolicy::Preferred : QSizePolicy::Maximum, QSizePolicy::Preferred);
        // The two panels that hold progress bars have no frame; the others are sunken.
        if (i == 3 || i == 4)
            panel->setFrameShape(QFrame::NoFrame);
        else
            panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        StatusPanels[i] = panel;
        StatusBar->addWidget(panel, i == 5 ? 1 : 0);
    }
    StatusBar->installEventFilter(this);

    auto hostBar = [](QLabel *panel, const char *name) {
        // A range of 0 to 0 makes a QProgressBar show a busy indicator. Each bar goes into a
        // layout inside its panel, with margins of 2, 2, 0 and 2.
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

