/*
 * Runs a search window over stored navi messages. The constructor builds the condition fields, a
 * NaviHitsPane for the results and a status bar, and fills the login ID box from NaviSearchTable.
 * Search gathers the conditions, fetches all matching row IDs at once, then loads the hits in
 * portions of kPortion and appends each portion to the pane's model. Between portions it runs the
 * event loop, so Esc (StopSearch) or closing the window can end the search. m_searching blocks a
 * second search during those event loops, and m_stopRequested is the flag that StopSearch,
 * closeEvent and load errors set for the loop to read.
 */
#include "ui/windows/FormFindNavi.h"

#include "core/Constants.h"
#include "storage/Database.h"
#include "storage/IniFile.h"
#include "storage/NaviMessageListModel.h"
#include "storage/NaviSearchTable.h"
#include "ui/WindowPlacement.h"
#include "ui/windows/NaviHitsPane.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

const QString kSection = QString::fromLatin1(Tessaly::SectionFindNaviWindow);
// Hits read and listed between two looks at the user's input.
constexpr int kPortion = 500;

} // namespace

TFormFindNavi::TFormFindNavi(const QString &loginId, const MainWindowSettings &settings, int mainFontSize,
                             QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_loginId(loginId), m_settings(settings), m_mainFontSize(mainFontSize)
{
    setObjectName(QStringLiteral("FormFindNavi"));
    // The window is destroyed once it is closed, which is why Search watches it through a
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("ナビ検索(%1)").arg(loginId));
    setMinimumSize(575, 310);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *box = new QGroupBox(QStringLiteral("検索条件"), central);
    auto *grid = new QGridLayout(box);
    ComboBoxLoginId = new QComboBox(box);
    ComboBoxLoginId->setObjectName(QStringLiteral("ComboBoxLoginId"));
    CheckBoxReceived = new QCheckBox(QStringLiteral("受信"), box);
    CheckBoxSent = new QCheckBox(QStringLiteral("送信"), box);
    CheckBoxReceived->setChecked(true);
    CheckBoxSent->setChecked(true);
    // Each call creates a line edit inside the group box and gives it the object name passed in.
    const auto edit = [box](const char *name) {
        auto *e = new QLineEdit(box);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    EditSellerId = edit("EditSellerId");
    EditSellerName = edit("EditSellerName");
    EditAid = edit("EditAid");
    EditTitle = edit("EditTitle");
    EditMessage = edit("EditMessage");
    grid->addWidget(new QLabel(QStringLiteral("ログインID："), box), 0, 0);
    grid->addWidget(ComboBoxLoginId, 0, 1);
    grid->addWidget(CheckBoxReceived, 0, 2);
    grid->addWidget(CheckBoxSent, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("出品者ID："), box), 1, 0);
    grid->addWidget(EditSellerId, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("出品者氏名："), box), 1, 2);
    grid->addWidget(EditSellerName, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("商品ID："), box), 2, 0);
    grid->addWidget(EditAid, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("商品名："), box), 2, 2);
    grid->addWidget(EditTitle, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("メッセージ："), box), 3, 0);
    grid->addWidget(EditMessage, 3, 1, 1, 3);
    ButtonSearch = new QPushButton(QStringLiteral("検索"), box);
    ButtonSearch->setObjectName(QStringLiteral("ButtonSearch"));
    ButtonClear = new QPushButton(QStringLiteral("クリア"), box);
    grid->addWidget(ButtonSearch, 0, 4);
    grid->addWidget(ButtonClear, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(box);
    Hits = new NaviHitsPane(m_settings, central);
    layout->addWidget(Hits, 1);
    setCentralWidget(central);

    // Slot 1 holds the progress bar in place of its label, which is created but hidden; slot 2
    // takes the stretch. A range of 0 to 1 at value 0 shows an empty bar while no search is
    // running.
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(this);
        if (i == 1) {
            ProgressBar = new QProgressBar(this);
            ProgressBar->setMaximumWidth(160);
            ProgressBar->setTextVisible(false);
            ProgressBar->setRange(0, 1);
            ProgressBar->setValue(0);
            statusBar()->addWidget(ProgressBar);
            StatusPanels[i]->hide();
            continue;
        }
        statusBar()->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }
    StatusPanels[0]->setMinimumWidth(120);

    ActionSearchStop = new QAction(QStringLiteral("検索中止"), this);
    // The shortcut is added to the window itself, so Esc reaches StopSearch whichever child widget
    // has focus.
    ActionSearchStop->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(ActionSearchStop);
    connect(ActionSearchStop, &QAction::triggered, this, &TFormFindNavi::StopSearch);
    connect(ButtonSearch, &QPushButton::clicked, this, &TFormFindNavi::Search);
    connect(ButtonClear, &QPushButton::clicked, this, [this] {
        for (QLineEdit *e : {EditSellerId, EditSellerName, EditAid, EditTitle, EditMessage})
            e->clear();
    });
    // Enter in any search field searches.
    for (QWidget *w : std::initializer_list<QWidget *>{ComboBoxLoginId, CheckBoxReceived, CheckBoxSent, EditSellerId,
                                                       EditSellerName, EditAid, EditTitle, EditMessage})
        w->installEventFilter(this);

    ShowError = [this](const QString &caption, const QString &text) { QMessageBox::critical(this, caption, text); };
    Ask = [this](const QString &question) {
        return QMessageBox::question(this, QStringLiteral("確認"), question, QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Ok)
            == QMessageBox::Ok;
    };

    // Index 0, "指定なし", means no login filter; Search turns index 0 into an empty login ID.
    ComboBoxLoginId->addItem(QStringLiteral("指定なし"));
    try {
        ComboBoxLoginId->addItems(NaviSearchTable::LoginIds());
    } catch (const Db::DatabaseError &) {
        // The box offers "指定なし" alone.
    }
    const int own = ComboBoxLoginId->findText(loginId, Qt::MatchFixedString);
    // MatchFixedString compares without regard to case. An empty login ID, or one not in the box,
    // selects index 0.
    ComboBoxLoginId->setCurrentIndex(loginId.isEmpty() || own < 0 ? 0 : own);
}

void TFormFindNavi::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // m_shown limits the restore to the first show, so hiding and showing the window again keeps
    // its current place.
    if (m_shown)
        return;
    m_shown = true;
    IniFile ini;
    RestoreWindowPlacement(ini, this, kSection, {{100, 100, 900, 600}, Settings::StateNormal});
    Hits->ReadLayout(ini, kSection, QStringLiteral("ListViewNaviHeight"), QStringLiteral("SortColumnNavi"),
                     m_mainFontSize);
}

bool TFormFindNavi::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return or Enter in any watched field starts a search and is consumed. While a search
        // runs the button is disabled, so the key goes on to normal handling.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ButtonSearch->isEnabled()) {
            Search();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormFindNavi::Search()
{
    // This also covers a call that arrives from inside the event loop run between portions.
    if (m_searching)
        return;
    if (!CheckBoxReceived->isChecked() && !CheckBoxSent->isChecked()) {
        ShowError(QStringLiteral("検索条件エラー"), QStringLiteral("受信・送信どちらかに\n\rチェックを付けてください。"));
        return;
    }
    NaviSearchConditions c;
    c.loginId = ComboBoxLoginId->currentIndex() > 0 ? ComboBoxLoginId->currentText() : QString();
    c.received = CheckBoxReceived->isChecked();
    c.sent = CheckBoxSent->isChecked();
    c.sellerId = EditSellerId->text();
    c.sellerName = EditSellerName->text();
    c.auctionId = EditAid->text();
    c.title = EditTitle->text();
    c.message = EditMessage->text();

    QVector<qint64> rows;
    try {
        // A failure here ends the search before anything on screen changes.
        rows = NaviSearchTable::FindRowIds(c);
    } catch (const Db::DatabaseError &e) {
        ShowError(QStringLiteral("検索エラー"), QString::fromUtf8(e.what()));
        return;
    }
    NaviMessageListModel *model = Hits->model();
    // The model is given the search's login ID and no rows, and the pane's shown row is cleared,
    // before any portion is appended.
    model->showRows(c.loginId, {});
    Hits->ShowRow(-1);
    // The maximum is at least 1, so zero hits still gives a valid range. With 1200 hits the bar is
    // set to 500, 1000 and then 1200.
    ProgressBar->setRange(0, std::max(1, int(rows.size())));
    ProgressBar->setValue(0);
    StatusPanels[0]->clear();
    StatusPanels[2]->setText(QStringLiteral("検索中…中止する場合は[ESC]キーを押してください"));
    ButtonSearch->setEnabled(false);
    m_searching = true;
    m_stopRequested = false;

    QPointer<TFormFindNavi> alive(this);
    // With 1200 row IDs the portions start at 0, 500 and 1000, and mid returns 500, 500 and 200
    // IDs.
    for (int from = 0; from < rows.size(); from += kPortion) {
        QVector<NaviMessageRow> portion;
        try {
            for (const NaviSearchHit &hit : NaviSearchTable::LoadHits(rows.mid(from, kPortion)))
                portion << hit.row;
        } catch (const Db::DatabaseError &e) {
            // A failed portion adds no rows and ends the search after this pass, keeping the rows
            // loaded so far.
            m_stopRequested = true;
            ShowError(QStringLiteral("検索エラー"), QString::fromUtf8(e.what()));
        }
        model->appendRows(portion);
        // The min stops the last value from passing the total; for example, from 1000 with 1200
        // rows gives 1200, not 1500.
        ProgressBar->setValue(int(std::min<qsizetype>(from + kPortion, rows.size())));
        // Between portions no statement is open: the user may stop the search.
        QApplication::processEvents();
        // Closing the window during processEvents destroys it, so this returns without touching
        // any member.
        if (!alive)
            return;
        if (m_stopRequested) {
            // What was found so far stays, unsorted and without a count.
            m_searching = false;
            ButtonSearch->setEnabled(true);
            ProgressBar->setValue(0);
            StatusPanels[0]->clear();
            StatusPanels[2]->clear();
            return;
        }
    }
    // On the complete path the hits are sorted once and counted from the model.
    m_searching = false;
    ButtonSearch->setEnabled(true);
    Hits->Sort();
    StatusPanels[2]->clear();
    StatusPanels[0]->setText(QStringLiteral("件数：%1").arg(model->rowCount()));
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
}

void TFormFindNavi::StopSearch()
{
    // Only a running search asks for confirmation; the flag is read after the next portion's
    // processEvents.
    if (m_searching && Ask(QStringLiteral("検索を中止しますか？")))
        m_stopRequested = true;
}

void TFormFindNavi::closeEvent(QCloseEvent *event)
{
    // The stop flag is set so a search loop that is still running stops at its next check.
    m_stopRequested = true;
    IniFile ini;
    SaveWindowPlacement(ini, this, kSection, Settings::PlacementMode::RememberedState);
    Hits->WriteLayout(ini, kSection, QStringLiteral("ListViewNaviHeight"), QStringLiteral("SortColumnNavi"));
    QMainWindow::closeEvent(event);
}
