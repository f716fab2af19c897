/*
 * A separate window that lists the stored navi messages of one auction for one login, with five
 * status-bar labels that mark which of the auction's flags are set. The constructor only builds
 * the menus, the hits pane and the labels. The first showEvent restores placement and list layout
 * from the ini section, then queues Fill, which queries the tables and loads the pane's model.
 * closeEvent writes placement and layout back under the same section and keys. The window deletes
 * itself after it closes.
 */
#include "ui/windows/FormAuctionNaviList.h"

#include "core/Constants.h"
#include "storage/Database.h"
#include "storage/IniFile.h"
#include "storage/NaviMessageListModel.h"
#include "storage/NaviSearchTable.h"
#include "ui/WindowPlacement.h"
#include "ui/windows/NaviHitsPane.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>

namespace {

const QString kSection = QString::fromLatin1(Tessaly::SectionAuctionNaviListWindow);
// The message column stays out of the way: the text shows below the list.
constexpr int kMessageColumn = 7;

} // namespace

TFormAuctionNaviList::TFormAuctionNaviList(const QString &auctionId, const QString &title, const QString &loginId,
                                           const MainWindowSettings &settings, int mainFontSize, QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_auctionId(auctionId), m_loginId(loginId), m_settings(settings),
      m_mainFontSize(mainFontSize)
{
    setObjectName(QStringLiteral("FormAuctionNaviList"));
    // The window is freed after it closes, so closeEvent is the last place its state can be saved.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    Hits = new NaviHitsPane(m_settings, this);
    setCentralWidget(Hits);

    QMenu *file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    QAction *close = file->addAction(QStringLiteral("閉じる(&C)"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QAction::triggered, this, &QWidget::close);
    QMenu *edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    QAction *all = edit->addAction(QStringLiteral("全て選択(&A)"));
    all->setShortcut(QKeySequence::SelectAll);
    connect(all, &QAction::triggered, this, [this] { Hits->list()->selectAll(); });
    menuBar()->addMenu(Hits->CreateFontSizeMenu(this));

    // Fill walks the same five indices, so this count and the loop there must change together.
    for (int i = 0; i < 5; ++i) {
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setMinimumWidth(70);
        statusBar()->addWidget(StatusPanels[i]);
    }
}

void TFormAuctionNaviList::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // showEvent also fires when the window is shown again, for example after being minimized;
    // placement and filling happen only the first time.
    if (m_shown)
        return;
    m_shown = true;
    IniFile ini;
    RestoreWindowPlacement(ini, this, kSection);
    Hits->ReadLayout(ini, kSection, QStringLiteral("NaviListHeight"), QStringLiteral("SortColumnBidNavi"),
                     m_mainFontSize);
    // This must run after ReadLayout, or the stored width would replace the zero.
    Hits->list()->setColumnWidth(kMessageColumn, 0);
    // The window shows before its list fills.
    QTimer::singleShot(0, this, &TFormAuctionNaviList::Fill);
}

void TFormAuctionNaviList::Fill()
{
    NaviSearchConditions c;
    c.loginId = m_loginId;
    c.auctionId = m_auctionId;
    // Only this auction id, matched exactly, under this login.
    c.auctionIdExact = true;
    QVector<NaviMessageRow> rows;
    QStringList flags;
    // If LoadHits throws, the list stays empty. If AuctionFlags throws, the rows stay and every
    // panel shows its bare label. Either way the model is still refreshed below.
    try {
        for (const NaviSearchHit &hit : NaviSearchTable::LoadHits(NaviSearchTable::FindRowIds(c)))
            rows << hit.row;
        flags = NaviSearchTable::AuctionFlags(m_loginId, m_auctionId);
    } catch (const Db::DatabaseError &e) {
        statusBar()->showMessage(QString::fromUtf8(e.what()));
    }
    Hits->model()->showRows(m_loginId, rows);
    Hits->Sort();
    // The first row after sorting becomes current, and only when there is one.
    if (!rows.isEmpty())
        Hits->list()->setCurrentIndex(Hits->list()->model()->index(0, 0));
    for (int i = 0; i < 5; ++i) {
        // For example, with flags {"", "x"}: panel 0 shows its plain label, panel 1 adds ●, and
        // panels 2 to 4 stay plain because they are past the list's size. A missing label from
        // FlagLabels().value(i) comes out as an empty string.
        const bool set = i < flags.size() && !flags.at(i).isEmpty();
        StatusPanels[i]->setText(Tessaly::FlagLabels().value(i) + (set ? QStringLiteral("●") : QString()));
    }
}

void TFormAuctionNaviList::closeEvent(QCloseEvent *event)
{
    IniFile ini;
    SaveWindowPlacement(ini, this, kSection, Settings::PlacementMode::RememberedState);
    Hits->WriteLayout(ini, kSection, QStringLiteral("NaviListHeight"), QStringLiteral("SortColumnBidNavi"));
    QMainWindow::closeEvent(event);
}
