// The frame's own keys of section "Main" (layout, search state, sorts) and
// the settings the window pushes into it.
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
#include "storage/BidListRead.h"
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

// Section name used by every key this file reads and writes, converted once from the Latin-1
// constant.
const QString kMain = QString::fromLatin1(Tessaly::SectionMain);

} // namespace


// ---- settings ----------------------------------------------------------------

void TFrameBid::LoadFrameSettings()
{
    const IniFile ini;
    // One key per column index, e.g. ListViewBidColWidth0, ListViewBidColWidth1 and so on; a
    // missing key gives a width of 120.
    for (int c = 0; c < BidListModel::ColumnCount; ++c)
        m_list->setColumnWidth(c, ini.ReadInteger(kMain, QStringLiteral("ListViewBidColWidth%1").arg(c), 120));
    // Six navi columns, the same count the navi sort column is clamped to below and the same count
    // SaveFrameSettings writes.
    for (int c = 0; c < 6; ++c)
        m_naviList->setColumnWidth(c, ini.ReadInteger(kMain, QStringLiteral("ListViewBidNaviColWidth%1").arg(c), 120));
    // The won list's sort and search fields go through StoredBidListView rather than direct keys;
    // SaveFrameSettings writes them back with view.Write, so both sides share one format.
    const StoredBidListView view = StoredBidListView::Read(ini);
    m_sortColumn = view.sortColumn;
    m_sortDescending = view.sortDescending;
    // A stored value outside 0..5 still names a real column: 9 becomes 5 and -1 becomes 0.
    m_naviSortColumn = std::clamp(ini.ReadInteger(kMain, QStringLiteral("SortColumnBidNavi"), 0), 0, 5);
    m_naviSortDescending = ini.ReadInteger(kMain, QStringLiteral("SortTypeBidNavi"), 0) != 0;
    // Runs only after all four sort fields are set, so the header shows the restored state.
    updateSortIndicator();

    m_editSearchId->setText(view.auctionId);
    m_editSearchTitle->setText(view.title);
    m_editSearchName->setText(view.seller);
    // Five flag groups, indexed 0..4, the same count SaveFrameSettings stores.
    for (int g = 0; g < 5; ++g)
        setSearchFlagFilter(g, view.flagFilters[g]);

    // Stored sizes below 20 are raised to 20 (0 or 5 both give 20), and the same floor applies to
    // the list width on the next line.
    m_naviPanelHeight = std::max(20, ini.ReadInteger(kMain, QStringLiteral("BidNaviPanelHeight"), 130));
    m_naviListWidth = std::max(20, ini.ReadInteger(kMain, QStringLiteral("BidNaviPanelList"), 350));
    QFont memoFont = m_memoNavi->font();
    const int size = ini.ReadInteger(kMain, QStringLiteral("FontSize"), 12);
    // A stored 0 or negative size keeps the memo's current point size, the same rule
    // setNaviFontSize applies.
    if (size > 0)
        memoFont.setPointSize(size);
    m_memoNavi->setFont(memoFont);

    // Panel layout: list, find panel, memo panel, then the navi panel.
    SetSearchPanelExpanded(ini.ReadBool(kMain, QStringLiteral("BidSearchPanel"), true));
    // The find panel is set directly on its field and widget, while the other panels go through
    // their setters.
    m_findVisible = ini.ReadBool(kMain, QStringLiteral("BidListFindPanel"), false);
    m_panelFind->setVisible(m_findVisible);
    SetMemoPanelVisible(ini.ReadBool(kMain, QStringLiteral("MemoWritePanel"), true));
    SetNaviPanelVisible(ini.ReadBool(kMain, QStringLiteral("BidNaviPanel"), true));
    // Runs last, once every visibility flag and stored size is in place.
    layoutBottomPanels();
}

// Writes the same keys LoadFrameSettings reads, with the same column counts and group count.
void TFrameBid::SaveFrameSettings() const
{
    IniFile ini;
    for (int c = 0; c < BidListModel::ColumnCount; ++c)
        ini.WriteInteger(kMain, QStringLiteral("ListViewBidColWidth%1").arg(c), m_list->columnWidth(c));
    for (int c = 0; c < 6; ++c)
        ini.WriteInteger(kMain, QStringLiteral("ListViewBidNaviColWidth%1").arg(c), m_naviList->columnWidth(c));
    StoredBidListView view;
    view.sortColumn = m_sortColumn;
    view.sortDescending = m_sortDescending;
    view.auctionId = m_editSearchId->text();
    view.title = m_editSearchTitle->text();
    view.seller = m_editSearchName->text();
    for (int g = 0; g < 5; ++g)
        view.flagFilters[g] = searchFlagFilter(g);
    view.Write(ini);
    ini.WriteInteger(kMain, QStringLiteral("SortColumnBidNavi"), m_naviSortColumn);
    ini.WriteInteger(kMain, QStringLiteral("SortTypeBidNavi"), m_naviSortDescending ? 1 : 0);
    // The four panel flags come from the fields, not from widget visibility.
    ini.WriteBool(kMain, QStringLiteral("BidSearchPanel"), m_searchExpanded);
    ini.WriteBool(kMain, QStringLiteral("BidListFindPanel"), m_findVisible);
    ini.WriteBool(kMain, QStringLiteral("MemoWritePanel"), m_memoVisible);
    ini.WriteBool(kMain, QStringLiteral("BidNaviPanel"), m_naviVisible);
    const QList<int> sizes = m_splitter->sizes();
    // With the navi panel shown and a positive second pane, the live size is stored, e.g. sizes
    // {400, 150} write 150; a hidden panel writes the remembered m_naviPanelHeight, so hiding it
    // keeps its height.
    const int naviHeight = m_naviVisible && sizes.size() > 1 && sizes.at(1) > 0 ? sizes.at(1) : m_naviPanelHeight;
    ini.WriteInteger(kMain, QStringLiteral("BidNaviPanelHeight"), naviHeight);
    const QList<int> naviSizes = m_naviSplitter->sizes();
    // The same choice for the list width: the first pane of the navi splitter if positive,
    // otherwise m_naviListWidth.
    ini.WriteInteger(kMain, QStringLiteral("BidNaviPanelList"),
                     !naviSizes.isEmpty() && naviSizes.at(0) > 0 ? naviSizes.at(0) : m_naviListWidth);
}

// Only stores the flag; nothing is repainted here.
void TFrameBid::setPriceWithSeparators(bool on) { m_priceComma = on; }

void TFrameBid::setStripeColor(const QColor &c)
{
    // The stripe color is kept on the model; the viewport update repaints the rows with it.
    m_model->stripe = c;
    m_list->viewport()->update();
}

void TFrameBid::setListFont(const QFont &font, const QColor &color)
{
    m_list->setFont(font);
    // The font goes to both the view and the model, and the text color is kept on the model.
    m_model->setFont(font);
    m_model->textColor = color;
    m_list->viewport()->update();
}

void TFrameBid::setNaviListFont(const QFont &font, const QColor &color)
{
    m_naviList->setFont(font);
    m_naviLook->setListFont(font, color);
}

void TFrameBid::setMemoFont(const QFont &font, const QColor &color)
{
    QFont f = font;
    // The memo keeps its own point size, which comes from FontSize or setNaviFontSize, and takes
    // everything else from the given font.
    f.setPointSize(m_memoNavi->font().pointSize());
    m_memoNavi->setFont(f);
    QPalette pal = m_memoNavi->palette();
    pal.setColor(QPalette::Text, color);
    m_memoNavi->setPalette(pal);
}

void TFrameBid::setNaviFontSize(int pointSize)
{
    // Non-positive sizes are ignored, as with FontSize on load.
    if (pointSize <= 0)
        return;
    QFont f = m_memoNavi->font();
    f.setPointSize(pointSize);
    m_memoNavi->setFont(f);
}

void TFrameBid::setIcons(const QList<QIcon> &icons, const QHash<QString, int> &indexOfPath)
{
    m_model->icons = icons;
    // The icons go to the model, while the path-to-index map stays on the frame.
    m_iconIndexOfPath = indexOfPath;
    m_list->viewport()->update();
}

void TFrameBid::setNaviIcons(const QList<QIcon> &icons)
{
    m_naviLook->setIcons(icons);
}

void TFrameBid::AttachSharedMenus(QMenu *bidList, QMenu *bidListIcon, QMenu *naviList, QMenu *naviMemo)
{
    // Only keeps the pointers; the menus are made and owned elsewhere.
    m_menuBidList = bidList;
    m_menuBidListIcon = bidListIcon;
    m_menuNaviList = naviList;
    m_menuNaviMemo = naviMemo;
}

