// The navi tab and the navi messages of the list tabs in the main window:
// the folders of the account with their unopened counts, the message list
// and the message below it, opening and un-opening from either place (every
// list and count following), filing by dragging onto a folder of the same
// kind, the folder commands, and the navi message window.
#include "DealWindowSupport.h"
#include "WindowFixture.h"
#include "../storage/DealFixture.h"
#include "core/BidColumns.h"
#include "core/BidListModel.h"
#include "site/PasswordStore.h"
#include "storage/IniFile.h"
#include "storage/NaviFolderTreeModel.h"
#include "storage/NaviMessageListModel.h"
#include "ui/main/FrameBid.h"
#include "ui/main/MainActions.h"
#include "ui/main/NaviFolderCommands.h"
#include "ui/main/NaviFolderTreeView.h"
#include "ui/main/NaviPanelController.h"
#include "ui/windows/FormNaviMessage.h"

#include <QAction>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

namespace {

const QString Buyer = QStringLiteral("buyer_1");

// Gives one account with an empty won list and a session already on it, so the window logs in as
// Buyer but downloads nothing. Every deal these tests use comes from storeDeals writing straight
// into the database.
QJsonObject site()
{
    const QJsonObject account{{QStringLiteral("id"), Buyer}, {QStringLiteral("won"), QJsonArray()}};
    return QJsonObject{{QStringLiteral("accounts"), QJsonArray{account}}, {QStringLiteral("session"), Buyer}};
}

// a1: received 1 and 3 unopened, 2 sent, 4 received and opened; a2: 1
// received unopened; another account's message on a1 that never shows.
void storeDeals()
{
    using namespace DealFixture;
    // Both auctions are stored with TabId 0. The tests expect both rows in the main frame's list
    // once searchAndWait has run.
    auction(QStringLiteral("a1"), Buyer, {{QStringLiteral("Title"), QStringLiteral("万年筆")}, {QStringLiteral("TabId"), QStringLiteral("0")}});
    auction(QStringLiteral("a2"), Buyer, {{QStringLiteral("Title"), QStringLiteral("腕時計")}, {QStringLiteral("TabId"), QStringLiteral("0")}});
    // The name stored under Id seller-a1 is the one both the navi panel and the message window
    // show for a1's seller.
    insertRow(QStringLiteral("T_DisplayMaster"), {{QStringLiteral("Id"), QStringLiteral("seller-a1")},
                                                  {QStringLiteral("Name"), QStringLiteral("出品 太郎")}});
    // Folder 000 ends up with four of Buyer's messages (a1 1, 3 and 4, and a2 1), three of them
    // unopened. a1 2 goes to 001 as a sent message, since the fifth argument is false. a1 4 is
    // received and already opened, since the sixth argument is true.
    message(QStringLiteral("a1"), 1, Buyer, QStringLiteral("000"));
    message(QStringLiteral("a1"), 2, Buyer, QStringLiteral("001"), false);
    message(QStringLiteral("a1"), 3, Buyer, QStringLiteral("000"));
    message(QStringLiteral("a1"), 4, Buyer, QStringLiteral("000"), true, true);
    message(QStringLiteral("a2"), 1, Buyer, QStringLiteral("000"));
    // Stored under buyer_2, so no list or count shows it. The raw COUNT(*) on a1 still counts it,
    // which is why the delete test expects 5.
    message(QStringLiteral("a1"), 5, QStringLiteral("buyer_2"), QStringLiteral("000"));
}

// Reads UnsealingFlg from T_Navi directly rather than through a model, so a passing check shows an
// action reached the table itself. The query is limited to Buyer's rows.
bool openedInDatabase(const QString &aid, int number)
{
    return DealFixture::value(QStringLiteral("SELECT UnsealingFlg FROM T_Navi WHERE Aid='%1' AND [Number]=%2 AND LoginId='%3'")
                                  .arg(aid).arg(number).arg(Buyer))
        .toBool();
}

} // namespace

// Every slot builds its own window through openWithDeals. cleanup drops the fixture afterwards, so
// no window carries over into the next slot.
class TestNaviPanel : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowFixture> m_f;

    TFormNavi &w() const { return *m_f->window; }
    NaviPanelController &navi() const { return w().NaviPanel(); }
    NaviMessageListModel *messages() const { return navi().messages(); }
    NaviFolderTreeModel *folders() const { return navi().folders(); }
    MainActions &actions() const { return w().Actions(); }
    TFrameBid *mainFrame() const { return w().Widgets().FrameBidMain; }
    // Returns "-" when the auction has no row in the main list; otherwise returns its NaviCount
    // cell as "T(R)". In these tests the bracket is dropped when no received message is unopened
    // ("4" after opening a1 3 and 4), and the cell is empty once an auction has no messages left.
    QString countOf(const QString &aid) const
    {
        const BidListModel *list = mainFrame()->model();
        const int row = list->findRow(BidColumn::Aid, aid);
        return row < 0 ? QStringLiteral("-") : list->row(row).sub[BidColumn::NaviCount];
    }

    // A window on the double with the deals stored and the navi tab shown.
    bool openWithDeals(const std::function<void()> &beforeOpen = {})
    {
        // The ordering matters: beforeOpen runs before open, so settings it writes are in place
        // when the window opens. The deals are stored after open, and searchAndWait is what brings
        // them into the main list. The navi tab is shown last, after the deals exist.
        m_f = std::make_unique<WindowFixture>(site());
        if (!m_f->ok())
            return false;
        if (beforeOpen)
            beforeOpen();
        if (!m_f->open())
            return false;
        storeDeals();
        if (!searchAndWait(mainFrame()))
            return false;
        showNaviTab();
        return true;
    }
    void showNaviTab() { w().Widgets().PageControlMain->setCurrentWidget(w().Widgets().TabSheetNavi); }
    void showMainTab() { w().Widgets().PageControlMain->setCurrentWidget(w().Widgets().TabSheetBid); }
    // Setting the tree's current index is what makes messages() list that folder (000 at start,
    // 001 after this call).
    void selectFolder(const QString &id) { w().Widgets().TreeViewNavi->setCurrentIndex(folders()->indexOfFolder(id)); }
    // Selects the messages (auction, number) of the navi tab's list.
    void selectMessages(const QList<QPair<QString, int>> &keys)
    {
        // The selection is cleared first. Each key is then added with setCurrentIndex, so all keys
        // stay selected and the last one becomes the current, previewed message. A missing key
        // gives findMessage -1 and so an invalid index.
        QTreeView *list = w().Widgets().ListViewNavi;
        list->selectionModel()->clearSelection();
        for (const auto &[aid, number] : keys) {
            const QModelIndex i = list->model()->index(messages()->findMessage(aid, number), 0);
            list->selectionModel()->setCurrentIndex(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

private slots:
    void initTestCase() { PasswordStore::UseRunOnly(); }
    void cleanup() { m_f.reset(); }

    void foldersCountsAndOpening()
    {
        QVERIFY(openWithDeals());
        MainWidgets &wd = w().Widgets();
        // The six default folders, names in order, all open, 受信 shown.
        QCOMPARE(folders()->rowCount(), 2);
        // rowCount counts only the top-level 受信 and 送信. The sub-folders used later (000-000,
        // 000-001, 001-000) sit below them.
        QCOMPARE(folders()->index(0, 0).data().toString(), QStringLiteral("受信"));
        QCOMPARE(folders()->index(1, 0).data().toString(), QStringLiteral("送信"));
        QCOMPARE(folders()->rowCount(folders()->index(0, 0)), 2);
        QVERIFY(wd.TreeViewNavi->isExpanded(folders()->index(1, 0)));
        QCOMPARE(messages()->folderId(), QStringLiteral("000"));
        // Four rows: a1 1, 3 and 4, and a2 1. a1 2 is filed in 001, and a1 5 belongs to buyer_2.
        QCOMPARE(messages()->rowCount(), 4);
        QCOMPARE(folders()->unopenedCount(QStringLiteral("000")), 3);
        QCOMPARE(w().StatusText(1), QStringLiteral("件数：4（未開封：3）"));
        // a1 counts all four of Buyer's messages, including the sent one. Two of them (1 and 3)
        // are unopened received messages.
        QCOMPARE(countOf(QStringLiteral("a1")), QStringLiteral("4(2)"));

        // The chosen message shows below the list, its seller in the panel.
        selectMessages({{QStringLiteral("a1"), 1}});
        // The preview follows the selection asynchronously, hence QTRY. MemoNavi holds the body
        // DealFixture::message wrote for a1 number 1.
        QTRY_COMPARE(wd.EditNaviID->text(), QStringLiteral("a1"));
        QCOMPARE(wd.EditNaviTitle->text(), QStringLiteral("万年筆"));
        QCOMPARE(wd.MemoNavi->toPlainText(), QStringLiteral("text 1 of a1"));
        QCOMPARE(wd.PanelDisplayInfo->EditDisplayName->text(), QStringLiteral("出品 太郎"));
        QVERIFY(!openedInDatabase(QStringLiteral("a1"), 1));   // previewing does not open by default

        // Opening: the tree, the status bar and the won list follow.
        QVERIFY(actions().ActionNaviUnsealing->isEnabled());
        // Opening a1 1 takes folder 000 from 3 unopened to 2 and a1's count from "4(2)" to "4(1)".
        actions().ActionNaviUnsealing->trigger();
        QVERIFY(openedInDatabase(QStringLiteral("a1"), 1));
        QCOMPARE(folders()->unopenedCount(QStringLiteral("000")), 2);
        QCOMPARE(w().StatusText(1), QStringLiteral("件数：4（未開封：2）"));
        QCOMPARE(countOf(QStringLiteral("a1")), QStringLiteral("4(1)"));
        // a1 4 is already opened, so opening 3 and 4 together leaves a1 with no unopened message.
        // The bracket disappears and only a2 1 stays unopened in 000.
        selectMessages({{QStringLiteral("a1"), 3}, {QStringLiteral("a1"), 4}});
        actions().ActionNaviUnsealing->trigger();
        QCOMPARE(countOf(QStringLiteral("a1")), QStringLiteral("4"));
        QCOMPARE(folders()->unopenedCount(QStringLiteral("000")), 1);
        // Un-opening applies to both selected rows, including 4, which was opened from the start.
        // The folder goes back to 3 unopened (a1 3, a1 4, a2 1) and a1 to "4(2)".
        actions().ActionNaviUnunsealing->trigger();
        QCOMPARE(countOf(QStringLiteral("a1")), QStringLiteral("4(2)"));
        QCOMPARE(folders()->unopenedCount(QStringLiteral("000")), 3);
        QVERIFY(!openedInDatabase(QStringLiteral("a1"), 4));

        // A sent folder has nothing to open.
        selectFolder(QStringLiteral("001"));
        // Folder 001 holds only a1 2, the sent message. Its label names the addressee, and opening
        // is disabled there.
        QCOMPARE(messages()->rowCount(), 1);
        QCOMPARE(wd.LabelNaviWriter->text(), QStringLiteral("送信先："));
        QVERIFY(!actions().ActionNaviUnsealing->isEnabled());

        // From a list tab's navi panel: the navi tab's row and the count follow.
        selectFolder(QStringLiteral("000"));
        showMainTab();
        QTreeView *list = mainFrame()->listView();
        // Selecting a2 in the won list drives the list tab's navi panel, which loads
        // asynchronously, hence QTRY on naviAid.
        list->selectionModel()->setCurrentIndex(list->model()->index(mainFrame()->model()->findRow(BidColumn::Aid, QStringLiteral("a2")), 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTRY_COMPARE(mainFrame()->naviAid(), QStringLiteral("a2"));
        QCOMPARE(mainFrame()->naviRowCount(), 1);
        mainFrame()->naviListView()->selectionModel()->select(mainFrame()->naviListView()->model()->index(0, 0),
                                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QVERIFY(actions().ActionNaviUnsealing->isEnabled());
        // Opening from the list tab updates that panel's icon to 1, the won count to "1" and the
        // navi tab's row icon too. Folder 000 drops to 2 unopened (a1 3 and a1 4).
        actions().ActionNaviUnsealing->trigger();
        QVERIFY(openedInDatabase(QStringLiteral("a2"), 1));
        QCOMPARE(mainFrame()->naviRowIcon(0), 1);
        QCOMPARE(countOf(QStringLiteral("a2")), QStringLiteral("1"));
        QCOMPARE(messages()->iconIndex(messages()->findMessage(QStringLiteral("a2"), 1)), 1);
        QCOMPARE(folders()->unopenedCount(QStringLiteral("000")), 2);

        // "ナビ削除" asks first, with No as the answer of Enter: nothing goes.
        QVERIFY(actions().ActionDeleteNavi->isEnabled());
        bool defaultNo = false;
        // NextBox handles the next message box: it records whether No is the default button, then
        // presses Enter. The count check below shows a2's message is still there.
        const DealWindow::NextBox pressEnter([&defaultNo](QMessageBox *box) {
            defaultNo = box->defaultButton() == box->button(QMessageBox::No);
            QTest::keyClick(box, Qt::Key_Return);
        });
        actions().ActionDeleteNavi->trigger();
        QVERIFY(defaultNo);
        QVERIFY2(pressEnter.text().contains(QStringLiteral("（a2）の取引ナビメッセージ 1 件を削除しますか？")),
                 qPrintable(pressEnter.text()));
        QCOMPARE(DealFixture::value(QStringLiteral("SELECT COUNT(*) FROM T_Navi WHERE Aid='a2'")).toInt(), 1);
        QCOMPARE(countOf(QStringLiteral("a2")), QStringLiteral("1"));
        QCOMPARE(mainFrame()->naviRowCount(), 1);

        // Yes drops the shown auction's messages from every list.
        w().NaviPanel().AskDefaultNo = [](const QString &) { return true; };
        // AskDefaultNo is replaced by a function that always answers yes, so the delete goes ahead
        // without a box.
        actions().ActionDeleteNavi->trigger();
        QCOMPARE(DealFixture::value(QStringLiteral("SELECT COUNT(*) FROM T_Navi WHERE Aid='a2'")).toInt(), 0);
        QCOMPARE(countOf(QStringLiteral("a2")), QString());
        QCOMPARE(mainFrame()->naviRowCount(), 0);
        QCOMPARE(messages()->findMessage(QStringLiteral("a2"), 1), -1);
        // Deleting is scoped to the shown auction a2. All five a1 rows stay, including buyer_2's.
        QCOMPARE(DealFixture::value(QStringLiteral("SELECT COUNT(*) FROM T_Navi WHERE Aid='a1'")).toInt(), 5);
    }

    void filingByDraggingOntoAFolder()
    {
        QVERIFY(openWithDeals());
        NaviFolderTreeView *tree = w().Widgets().TreeViewNavi;
        selectMessages({{QStringLiteral("a1"), 1}, {QStringLiteral("a1"), 3}});
        // Only another folder of received messages takes them.
        QVERIFY(tree->acceptsDrop(folders()->indexOfFolder(QStringLiteral("000-000"))));
        QVERIFY(!tree->acceptsDrop(folders()->indexOfFolder(QStringLiteral("000"))));
        QVERIFY(!tree->acceptsDrop(folders()->indexOfFolder(QStringLiteral("001"))));
        QVERIFY(!tree->acceptsDrop(folders()->indexOfFolder(QStringLiteral("001-000"))));

        // Called directly with the target index instead of simulating a drag. Afterwards 000 keeps
        // a1 4 and a2 1, with one unopened, and 000-000 gains the two unopened messages.
        navi().MoveMessagesToFolder(folders()->indexOfFolder(QStringLiteral("000-000")));
        QCOMPARE(messages()->rowCount(), 2);
        QCOMPARE(messages()->findMessage(QStringLiteral("a1"), 1), -1);
        QCOMPARE(folders()->unopenedCount(QStringLiteral("000")), 1);
        QCOMPARE(folders()->unopenedCount(QStringLiteral("000-000")), 2);
        QCOMPARE(w().StatusText(1), QStringLiteral("件数：2（未開封：1）"));
        // This COUNT has no LoginId filter; nothing else is filed in 000-000, so it is exactly the
        // two moved rows.
        QCOMPARE(DealFixture::value(QStringLiteral("SELECT COUNT(*) FROM T_Navi WHERE FolderID='000-000'")).toInt(), 2);
        // The won list's count is the auction's, wherever its messages are filed.
        QCOMPARE(countOf(QStringLiteral("a1")), QStringLiteral("4(2)"));

        selectFolder(QStringLiteral("000-000"));
        QCOMPARE(messages()->rowCount(), 2);
    }

    void folderCommands()
    {
        QVERIFY(openWithDeals());
        NaviFolderCommands &commands = navi().folderCommands();
        QStringList warnings, questions;
        // Warn and Ask are replaced so no dialog appears. Every warning and question is recorded
        // for the checks below.
        commands.Warn = [&](const QString &, const QString &text) { warnings << text; };
        commands.Ask = [&](const QString &q) {
            questions << q;
            return true;
        };

        // New folders under 受信 take the next free IDs and default names.
        selectFolder(QStringLiteral("000"));
        // 000-000 and 000-001 already exist, so the two new folders take 000-002 and 000-003,
        // named 新規作成0 and 新規作成1 in creation order.
        commands.NewFolder();
        selectFolder(QStringLiteral("000"));
        commands.NewFolder();
        const QModelIndex first = folders()->indexOfFolder(QStringLiteral("000-002"));
        QCOMPARE(first.data().toString(), QStringLiteral("新規作成0"));
        QCOMPARE(folders()->indexOfFolder(QStringLiteral("000-003")).data().toString(), QStringLiteral("新規作成1"));
        QCOMPARE(folders()->stateIndex(first), 0);

        // Renaming to a sibling's name keeps the old one; another name is stored.
        QVERIFY(!folders()->setData(first, QStringLiteral("受信_その他1")));
        QCOMPARE(first.data().toString(), QStringLiteral("新規作成0"));
        QVERIFY(folders()->setData(first, QStringLiteral("書類")));
        QCOMPARE(folders()->indexOfFolder(QStringLiteral("000-002")).data().toString(), QStringLiteral("書類"));

        // Top-level folders stay; folders with sub-folders or messages are kept with a warning.
        selectFolder(QStringLiteral("000"));
        // Deleting the top-level 000 neither warns nor asks; the checks at the end of this block
        // confirm it is still there.
        commands.DeleteFolder();
        selectFolder(QStringLiteral("000-003"));
        // Giving 000-003 a child folder makes its delete warn about sub-folders. Putting a2 9 into
        // 000-001 makes its delete warn about messages. Neither case reaches Ask.
        commands.NewFolder();
        selectFolder(QStringLiteral("000-003"));
        commands.DeleteFolder();
        DealFixture::message(QStringLiteral("a2"), 9, Buyer, QStringLiteral("000-001"));
        selectFolder(QStringLiteral("000-001"));
        commands.DeleteFolder();
        QCOMPARE(warnings, (QStringList{QStringLiteral("現在のバージョンでは子フォルダが存在するフォルダは削除できません。"),
                                        QStringLiteral("現在のバージョンではフォルダにメッセージが存在する場合は削除できません。")}));
        QVERIFY(questions.isEmpty());
        QVERIFY(folders()->indexOfFolder(QStringLiteral("000")).isValid());

        // An empty sub-folder goes after the question.
        selectFolder(QStringLiteral("000-002"));
        // 000-002, renamed 書類 above, is empty and has no children, so the question is asked once.
        // On yes, its T_NaviFolderMaster row goes too.
        commands.DeleteFolder();
        QCOMPARE(questions, QStringList{QStringLiteral("フォルダを削除しますか？")});
        QVERIFY(!folders()->indexOfFolder(QStringLiteral("000-002")).isValid());
        QCOMPARE(DealFixture::value(QStringLiteral("SELECT COUNT(*) FROM T_NaviFolderMaster WHERE ID='000-002'")).toInt(), 0);
    }

    void messageWindow()
    {
        QVERIFY(openWithDeals());
        // A received message: opened, shown with its auction and seller.
        selectMessages({{QStringLiteral("a1"), 1}});
        // Opening the message window also marks a1 1 as opened.
        actions().ActionNaviOpenMessage->trigger();
        QVERIFY(openedInDatabase(QStringLiteral("a1"), 1));
        QCOMPARE(navi().messageWindows().size(), 1);
        TFormNaviMessage *window = navi().messageWindows().first();
        // The title is the auction title followed by the message kind. A received message offers
        // Reply and hides NaviWrite; the sent message below reverses both.
        QCOMPARE(window->windowTitle(), QStringLiteral("万年筆(受信メッセージ)"));
        QCOMPARE(window->EditAid->text(), QStringLiteral("a1"));
        QCOMPARE(window->EditTitle->text(), QStringLiteral("万年筆"));
        QCOMPARE(window->EditDisplayId->text(), QStringLiteral("seller-a1"));
        QCOMPARE(window->EditDisplayName->text(), QStringLiteral("出品 太郎"));
        QCOMPARE(window->MemoMessage->toPlainText(), QStringLiteral("text 1 of a1"));
        QVERIFY(window->ActionReply->isVisible());
        QVERIFY(window->ActionReply->isEnabled());
        QVERIFY(!window->ActionNaviWrite->isVisible());

        // Ctrl + wheel steps the font by two; the window remembers where it was.
        const int size = window->fontSize();
        // A negative wheel delta with Ctrl grows the font by two, and a positive one shrinks it
        // back.
        window->wheelOverMemo(-120, true);
        QCOMPARE(window->fontSize(), size + 2);
        window->wheelOverMemo(120, true);
        QCOMPARE(window->fontSize(), size);
        window->move(140, 150);
        // The window leaves messageWindows asynchronously once closed, hence QTRY. Closing writes
        // its position under NaviMessageWindow in the ini file.
        window->close();
        QTRY_VERIFY(navi().messageWindows().isEmpty());
        QVERIFY(IniFile().ValueExists(QStringLiteral("NaviMessageWindow"), QStringLiteral("Left")));

        // A sent message, from a list tab's navi panel.
        showMainTab();
        QTreeView *list = mainFrame()->listView();
        list->selectionModel()->setCurrentIndex(list->model()->index(mainFrame()->model()->findRow(BidColumn::Aid, QStringLiteral("a1")), 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTRY_COMPARE(mainFrame()->naviAid(), QStringLiteral("a1"));
        // a1's only sent message is 2, and its row carries icon 3 here (icon 1 marked an opened
        // received row earlier), so the loop finds that row.
        int sentRow = -1;
        for (int row = 0; row < mainFrame()->naviRowCount(); ++row)
            if (mainFrame()->naviRowIcon(row) == 3)
                sentRow = row;
        QVERIFY(sentRow >= 0);
        mainFrame()->naviListView()->selectionModel()->setCurrentIndex(
            mainFrame()->naviListView()->model()->index(sentRow, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QVERIFY(actions().ActionNaviOpenMessage->isEnabled());
        actions().ActionNaviOpenMessage->trigger();
        // Still one window, because the first one was closed above.
        QCOMPARE(navi().messageWindows().size(), 1);
        window = navi().messageWindows().first();
        QCOMPARE(window->windowTitle(), QStringLiteral("万年筆(送信メッセージ)"));
        QCOMPARE(window->MemoMessage->toPlainText(), QStringLiteral("text 2 of a1"));
        QVERIFY(!window->ActionReply->isVisible());
        QVERIFY(window->ActionNaviWrite->isVisible());
    }

    // With "NaviMessageShowUnsealing", showing one unopened message opens it;
    // showing it among others does not.
    void previewOpensWhenSetToDoSo()
    {
        // The setting is written before open, so the window already has it when the navi tab is
        // first shown.
        QVERIFY(openWithDeals([] { IniFile().WriteBool(QStringLiteral("Setting"), QStringLiteral("NaviMessageShowUnsealing"), true); }));
        // Two messages are selected with a2 1 current. With more than one selected, neither may
        // open.
        selectMessages({{QStringLiteral("a1"), 3}, {QStringLiteral("a2"), 1}});
        // Shown, and no other showing due: whether it opened is decided.
        const QTimer *preview = w().findChild<QTimer *>(QStringLiteral("TimerListViewNavi"));
        QVERIFY(preview);
        QTRY_VERIFY(w().Widgets().EditNaviID->text() == QStringLiteral("a2") && !preview->isActive());
        QVERIFY(!openedInDatabase(QStringLiteral("a1"), 3));
        QVERIFY(!openedInDatabase(QStringLiteral("a2"), 1));
        // Selecting a1 3 alone opens it once it is previewed, taking folder 000 from 3 unopened to
        // 2.
        selectMessages({{QStringLiteral("a1"), 3}});
        QTRY_VERIFY(openedInDatabase(QStringLiteral("a1"), 3));
        QCOMPARE(folders()->unopenedCount(QStringLiteral("000")), 2);
    }
};

// QTEST_MAIN creates the application and runs the private slots in declaration order.
QTEST_MAIN(TestNaviPanel)
#include "tst_navipanel.moc"
