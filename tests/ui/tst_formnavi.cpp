// The main window shell: start-up in a fresh data folder, placement and layout
// written on close (in one write), the switch between list tabs and the navi
// tab, the message list, the wheel rule for the navi font, the tray menu, a
// refused job, a database that cannot be opened, and the single-instance
// guard.
#include "core/BidListModel.h"
#include "core/Constants.h"
#include "core/SingleInstance.h"
#include "storage/Database.h"
#include "site/PasswordStore.h"
#include "site/WebEngine.h"
#include "storage/IniFile.h"
#include "core/EventWait.h"
#include "ui/main/FormNavi.h"
#include "ui/main/FrameBid.h"
#include "ui/main/JobHome.h"
#include "ui/main/LoginController.h"
#include "ui/main/MainActions.h"
#include "ui/main/MainToolBars.h"
#include "ui/main/MainWidgets.h"
#include "ui/main/Session.h"
#include "ui/main/TrayController.h"
#include "ui/main/WheelRule.h"
#include "ui/windows/FormVersion.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QScreen>
#include <QUuid>

#include <memory>

namespace {

const QString kMain = QStringLiteral("Main");

// Every site address points at a closed local port, so the start-up's session
// question fails at once and nobody is logged in.
void WriteUnreachableSite(const QString &iniPath)
{
    IniFile ini(iniPath);
    for (const char *key : {"LoginSecureUrl", "LoginPlainUrl", "PortalTopUrl", "ClosedUserUrl",
                            "UserUrl", "ItemUrl", "ApiUrl"})
        ini.WriteString(QStringLiteral("Site"), QString::fromLatin1(key), QStringLiteral("http://127.0.0.1:9"));
}

BidListRow Row(const QString &caption, const QString &aid, const QString &seller)
{
    BidListRow r;
    r.caption = caption;
    r.sub[0] = aid;
    r.sub[1] = QStringLiteral("商品") + aid;
    r.sub[2] = seller;
    r.sub[3] = QStringLiteral("出品者") + seller;
    return r;
}

// The mouse over a control, as the wheel rule sees it.
void Hover(TFormNavi &w, QWidget *control)
{
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(control, &enter);
    QVERIFY(w.Wheel().Hovered() == control);
}

void HoverNothing(TFormNavi &w)
{
    if (QWidget *control = w.Wheel().Hovered()) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(control, &leave);
    }
    QVERIFY(w.Wheel().Hovered() == nullptr);
}

} // namespace

class TestFormNavi : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;

    // A fresh data folder as the working directory.
    void NewDataFolder(bool withSite = true)
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QDir::setCurrent(m_dir->path());
        Tessaly::InitConstants();
        if (withSite)
            WriteUnreachableSite(Tessaly::SettingFilePath());
    }

    std::unique_ptr<TFormNavi> StartWindow()
    {
        EventWait::ResetQuitting();
        auto w = std::make_unique<TFormNavi>();
        w->show();
        if (!QTest::qWaitFor([&]() { return w->StartupDone(); }, 20000))
            return nullptr;
        return w;
    }

private slots:
    void initTestCase()
    {
        m_previousDir = QDir::currentPath();
    }

    void cleanup()
    {
        QDir::setCurrent(m_previousDir);
        m_dir.reset();
    }

    void startsInFreshFolder()
    {
        NewDataFolder();
        auto w = StartWindow();
        QVERIFY(w);

        // A first start takes a comfortable part of the screen: 80 %, at
        // least 1024 x 700 where the screen has room.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(w->width(), std::min(area.width(), std::max(1024, area.width() * 8 / 10)));
        QCOMPARE(w->height(), std::min(area.height(), std::max(700, area.height() * 8 / 10)));
        QCOMPARE(w->StatusText(2), QStringLiteral("合計価格：0"));
        QCOMPARE(w->StatusText(5), QStringLiteral("ログインしていません"));
        QVERIFY(w->SessionState().CurrentLoginId().isEmpty());
        QVERIFY(QFile::exists(Tessaly::DatabaseFilePath()));

        // Seller-information keywords are seeded on first start.
        IniFile ini;
        QVERIFY(ini.ReadBool(QStringLiteral("SettingGetDisplayInfo"), QStringLiteral("ExistsSection"), false));
        QCOMPARE(ini.ReadString(QStringLiteral("SettingGetDisplayInfo"), QStringLiteral("NameItem0"), QString()),
                 QStringLiteral("氏名："));
        QCOMPARE(ini.ReadString(QStringLiteral("SettingGetDisplayInfo"), QStringLiteral("MailItem0"), QString()),
                 QStringLiteral("メール："));
        QCOMPARE(w->Settings().DisplayNameItems, QStringList{QStringLiteral("氏名：")});
        QCOMPARE(w->ActiveFrame(), w->Widgets().FrameBidMain);

        // Default navi font size 12 is the checked size item.
        QCOMPARE(w->NaviFontSize(), 12);
        QVERIFY(w->Actions().MainMenuNaviFontSizeMiddle->isChecked());
        QVERIFY(!w->Actions().MainMenuDataDownloadQuit->isEnabled());
        // The seller panel shows by default; the template side bar is hidden.
        QVERIFY(w->Actions().ActionShowDisplayInfo->isChecked());
        QVERIFY(w->Widgets().PanelDisplayInfo->isVisible());
        QVERIFY(!w->Widgets().PanelLeftTemplateTree->isVisible());
        // The icon registry opens on a fresh folder.
        QVERIFY(w->Actions().ActionShowIconRegist->isEnabled());

        // The browser engine stays out of the start, its idle work included
        // (StartWindow waited for it): nothing of it is loaded before a page
        // is asked for.
        QCoreApplication::processEvents();
        QVERIFY(!WebEngine::Loaded());
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(!maps.readAll().contains("libQt6WebEngineCore"));
    }

    void placementSavedOnClose_data()
    {
        QTest::addColumn<bool>("maximise");
        QTest::addColumn<QRect>("expectedBounds");
        QTest::addColumn<int>("expectedState");
        QTest::newRow("normal") << false << QRect(120, 130, 640, 400) << 0;
        // A maximised close stores the bounds from before the maximise.
        QTest::newRow("maximised") << true << QRect(120, 130, 640, 400) << 2;
    }

    void placementSavedOnClose()
    {
        QFETCH(bool, maximise);
        QFETCH(QRect, expectedBounds);
        QFETCH(int, expectedState);
        NewDataFolder();
        {
            auto w = StartWindow();
            QVERIFY(w);
            w->setGeometry(expectedBounds);
            QTRY_COMPARE(w->geometry(), expectedBounds);
            w->Widgets().ListViewNavi->setColumnWidth(2, 210);
            w->SetNaviFontSize(14);
            w->Bars().ComboBoxLoginId->setEditText(QStringLiteral("buyer_1"));
            w->Actions().ActionShowDisplayInfo->trigger();   // hide the seller panel
            if (maximise) {
                w->showMaximized();
                QTRY_VERIFY(w->isMaximized());
            }
            QVERIFY(w->close());
        }
        IniFile ini;
        QCOMPARE(ini.ReadInteger(kMain, QStringLiteral("Left"), -1), expectedBounds.left());
        QCOMPARE(ini.ReadInteger(kMain, QStringLiteral("Top"), -1), expectedBounds.top());
        QCOMPARE(ini.ReadInteger(kMain, QStringLiteral("Width"), -1), expectedBounds.width());
        QCOMPARE(ini.ReadInteger(kMain, QStringLiteral("Height"), -1), expectedBounds.height());
        QCOMPARE(ini.ReadInteger(kMain, QStringLiteral("WindowState"), -1), expectedState);
        QCOMPARE(ini.ReadInteger(kMain, QStringLiteral("ListViewNaviColWidth2"), -1), 210);
        QCOMPARE(ini.ReadInteger(kMain, QStringLiteral("FontSize"), -1), 14);
        QCOMPARE(ini.ReadString(kMain, QStringLiteral("LoginId"), QString()), QStringLiteral("buyer_1"));
        QCOMPARE(ini.ReadBool(kMain, QStringLiteral("DisplayInfoPanel"), true), false);
        QVERIFY(ini.ReadInteger(kMain, QStringLiteral("MessageHeight"), 0) >= 70 - 4);
        for (const char *band : {"0", "1", "2", "3"})
            QVERIFY(ini.ValueExists(kMain, QStringLiteral("CoolBarIndex") + QLatin1String(band)));

        // The next start comes back the same way.
        auto again = StartWindow();
        QVERIFY(again);
        QCOMPARE(again->isMaximized(), maximise);
        QCOMPARE(again->NaviFontSize(), 14);
        QVERIFY(again->Actions().MainMenuNaviFontSizeBig->isChecked());
        QCOMPARE(again->Bars().ComboBoxLoginId->currentText(), QStringLiteral("buyer_1"));
        QVERIFY(!again->Widgets().PanelDisplayInfo->isVisible());
        QCOMPARE(again->Widgets().ListViewNavi->columnWidth(2), 210);
    }

    void storedLayoutIsApplied()
    {
        NewDataFolder();
        {
            IniFile ini;
            // Too small a message panel is raised to 70 pixels; the flag bar
            // first, on a row of its own after the others.
            ini.WriteInteger(kMain, QStringLiteral("MessageHeight"), 20);
            ini.WriteInteger(kMain, QStringLiteral("CoolBarIndex3"), 0);
            ini.WriteInteger(kMain, QStringLiteral("CoolBarIndex0"), 1);
            ini.WriteBool(kMain, QStringLiteral("CoolBarBreak0"), true);
            ini.WriteInteger(kMain, QStringLiteral("CoolBarIndex1"), 2);
            ini.WriteInteger(kMain, QStringLiteral("CoolBarIndex2"), 3);
            ini.WriteInteger(kMain, QStringLiteral("FontSize"), 11);
        }
        auto w = StartWindow();
        QVERIFY(w);
        QVERIFY(w->Widgets().PanelMessage->height() >= 70);
        QVERIFY(w->Bars().ToolBarFlg->y() < w->Bars().ToolBarMain->y());
        QCOMPARE(w->Bars().ToolBarMain->y(), w->Bars().ToolBarNavi->y());
        QVERIFY(w->Bars().ToolBarNavi->x() < w->Bars().PanelLogin->x());
        // A size the menu does not offer checks none of its items.
        QCOMPARE(w->NaviFontSize(), 11);
        for (QAction *a : w->Actions().MainMenuNaviFontSize->actions())
            QVERIFY(!a->isChecked());
        QVERIFY(w->close());

        IniFile ini;
        QCOMPARE(ini.ReadInteger(kMain, QStringLiteral("CoolBarIndex3"), -1), 0);
        QCOMPARE(ini.ReadInteger(kMain, QStringLiteral("CoolBarIndex0"), -1), 1);
        QCOMPARE(ini.ReadBool(kMain, QStringLiteral("CoolBarBreak0"), false), true);
        QCOMPARE(ini.ReadBool(kMain, QStringLiteral("CoolBarBreak1"), true), false);
        QVERIFY(ini.ReadInteger(kMain, QStringLiteral("CoolBarWidth0"), 0) > 0);
    }

    void contextSwitch()
    {
        NewDataFolder();
        auto w = StartWindow();
        QVERIFY(w);

        // List tab: the memo and navi panel commands, the flag, contact and
        // evaluation menus and the tab-move menu are live.
        QVERIFY(w->Actions().ActionShowMemoWrite->isEnabled());
        QVERIFY(w->Actions().ActionShowBidNaviPanel->isEnabled());
        QVERIFY(w->Actions().MainMenuFlg->menuAction()->isEnabled());
        QVERIFY(w->Actions().MainMenuContact->menuAction()->isEnabled());
        QVERIFY(w->Actions().MainMenuEvaluationFlg->menuAction()->isEnabled());
        QVERIFY(w->Actions().MainMenuTabMoveData->menuAction()->isEnabled());

        w->Actions().MainMenuViewShowNaviTab->trigger();
        QCOMPARE(w->ActivePageTag(), int(TFormNavi::NaviTabTag));
        QVERIFY(w->ActiveFrame() == nullptr);
        QCOMPARE(w->ActiveMessageMemo(), w->Widgets().MemoNavi);
        QCOMPARE(w->ActiveMessageList(), static_cast<QAbstractItemView *>(w->Widgets().ListViewNavi));
        QVERIFY(!w->Actions().ActionShowMemoWrite->isEnabled());
        QVERIFY(!w->Actions().ActionShowBidNaviPanel->isEnabled());
        QVERIFY(!w->Actions().MainMenuFlg->menuAction()->isEnabled());
        QVERIFY(!w->Actions().MainMenuContact->menuAction()->isEnabled());
        QVERIFY(!w->Actions().MainMenuEvaluationFlg->menuAction()->isEnabled());
        QVERIFY(!w->Actions().MainMenuTabMoveData->menuAction()->isEnabled());
        QCOMPARE(w->StatusText(1), QStringLiteral("件数：0（未開封：0）"));

        // The status bar click does nothing on the navi tab...
        const bool memoBefore = w->Widgets().FrameBidMain->memoPanelVisible();
        QTest::mouseClick(w->Widgets().StatusPanels[0], Qt::LeftButton);
        QCOMPARE(w->Widgets().FrameBidMain->memoPanelVisible(), memoBefore);
        // ...and "next tab" stops at the last page.
        w->Actions().MainMenuViewShowNaviTab->trigger();
        QCOMPARE(w->ActivePageTag(), int(TFormNavi::NaviTabTag));

        w->Actions().MainMenuViewShowBidTab->trigger();
        QCOMPARE(w->ActivePageTag(), int(TFormNavi::MainTabTag));
        QVERIFY(w->Actions().ActionShowMemoWrite->isEnabled());
        QVERIFY(w->Actions().MainMenuFlg->menuAction()->isEnabled());
        QCOMPARE(w->ActiveMessageMemo(), w->Widgets().FrameBidMain->naviMemo());
        // On a list tab a click on a panel or on the job progress bar toggles
        // the memo panel (the default choice), once per click.
        QTest::mouseClick(w->Widgets().StatusPanels[1], Qt::LeftButton);
        QCOMPARE(w->Widgets().FrameBidMain->memoPanelVisible(), !memoBefore);
        QCOMPARE(w->Actions().ActionShowMemoWrite->isChecked(), !memoBefore);
        QTest::mouseClick(w->Widgets().ProgressBar, Qt::LeftButton);
        QCOMPARE(w->Widgets().FrameBidMain->memoPanelVisible(), memoBefore);
    }

    void messageList_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("selectedRow");
        QTest::newRow("new messages") << QStringLiteral("2000000002：新着2件") << 1;
        QTest::newRow("evaluated") << QStringLiteral("2000000003：評価をしました") << 2;
        QTest::newRow("duplicate number") << QStringLiteral("2000000001：ナビNo重複") << 0;
        QTest::newRow("no colon") << QStringLiteral("2000000002 新着2件") << -1;
        QTest::newRow("other text") << QStringLiteral("2000000002：取得しました") << -1;
        QTest::newRow("unknown auction") << QStringLiteral("2999999999：新着1件") << -1;
    }

    void messageList()
    {
        QFETCH(QString, line);
        QFETCH(int, selectedRow);
        NewDataFolder();
        auto w = StartWindow();
        QVERIFY(w);
        w->Widgets().FrameBidMain->model()->appendRows(QVector<BidListRow>{
            Row(QStringLiteral("1"), QStringLiteral("2000000001"), QStringLiteral("seller_a")),
            Row(QStringLiteral("2"), QStringLiteral("2000000002"), QStringLiteral("seller_b")),
            Row(QStringLiteral("3"), QStringLiteral("2000000003"), QStringLiteral("seller_c"))});

        for (int i = 0; i < 30; ++i)
            w->AddMessage(QStringLiteral("行%1").arg(i));
        w->AddMessage(line);
        QCOMPARE(w->Widgets().ListBoxMessage->count(), 31);
        QCOMPARE(w->Widgets().ListBoxMessage->item(30)->text(), line);

        w->Widgets().ListBoxMessage->setCurrentRow(30);
        w->ListBoxMessageDblClick();
        QTreeView *list = w->Widgets().FrameBidMain->listView();
        const QModelIndexList rows = list->selectionModel()->selectedRows();
        if (selectedRow < 0) {
            QVERIFY(rows.isEmpty());
        } else {
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().row(), selectedRow);
            QCOMPARE(list->currentIndex().row(), selectedRow);
        }

        w->Actions().PopupMenuListBoxMessageDelete->trigger();
        QCOMPARE(w->Widgets().ListBoxMessage->count(), 0);
    }

    void wheelChangesNaviFont_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("delta");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<int>("expected");
        QTest::newRow("16 towards user") << 16 << -120 << true << 16;
        QTest::newRow("16 away") << 16 << 120 << true << 14;
        QTest::newRow("8 towards user") << 8 << -120 << true << 10;
        QTest::newRow("8 away") << 8 << 120 << true << 8;
        QTest::newRow("12 towards user") << 12 << -120 << true << 14;
        QTest::newRow("unoffered size") << 11 << -120 << true << 11;
        QTest::newRow("without ctrl") << 12 << -120 << false << 12;
    }

    void wheelChangesNaviFont()
    {
        QFETCH(int, start);
        QFETCH(int, delta);
        QFETCH(bool, ctrl);
        QFETCH(int, expected);
        NewDataFolder();
        auto w = StartWindow();
        QVERIFY(w);
        w->Actions().MainMenuViewShowNaviTab->trigger();
        w->SetNaviFontSize(start);
        Hover(*w, w->Widgets().MemoNavi);
        w->Wheel().Turn(delta, ctrl);
        QCOMPARE(w->NaviFontSize(), expected);
        // With the memo of a list tab active, the navi tab's memo is not it.
        w->Actions().MainMenuViewShowBidTab->trigger();
        w->Wheel().Turn(delta, true);
        QCOMPARE(w->NaviFontSize(), expected);
        // Nothing hovered: nothing happens.
        HoverNothing(*w);
        w->Actions().MainMenuViewShowNaviTab->trigger();
        w->Wheel().Turn(delta, true);
        QCOMPARE(w->NaviFontSize(), expected);
    }

    void wheelScrollsHoveredControl()
    {
        NewDataFolder();
        auto w = StartWindow();
        QVERIFY(w);
        for (int i = 0; i < 60; ++i)
            w->AddMessage(QStringLiteral("行%1").arg(i));
        QScrollBar *bar = w->Widgets().ListBoxMessage->verticalScrollBar();
        bar->setValue(10);
        Hover(*w, w->Widgets().ListBoxMessage);
        w->Wheel().Turn(-120, false);   // towards the user: down
        QCOMPARE(bar->value(), 10 + 3 * bar->singleStep());
        w->Wheel().Turn(120, false);
        w->Wheel().Turn(120, false);
        QCOMPARE(bar->value(), 10 - 3 * bar->singleStep());
        // Ctrl over the message list changes no font and does not scroll.
        const int size = w->NaviFontSize();
        w->Wheel().Turn(-120, true);
        QCOMPARE(bar->value(), 10 - 3 * bar->singleStep());
        QCOMPARE(w->NaviFontSize(), size);
    }

    void trayMenuListsLoginIds()
    {
        NewDataFolder();
        // The tray setting on, but this desktop has no tray (offscreen).
        IniFile().WriteBool(QStringLiteral("Setting"), QStringLiteral("TaskTray"), true);
        auto w = StartWindow();
        QVERIFY(w);
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        w->Bars().ComboBoxLoginId->addItems({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")});

        // Minimising cannot hide the window where no tray would bring it back.
        w->Tray().Minimised(0);
        QCoreApplication::processEvents();   // where hiding comes, it comes next
        QVERIFY(w->isVisible());
        QVERIFY(!w->Tray().Icon()->isVisible());

        w->Tray().ShowInTray();
        w->Tray().ShowInTray();   // a second time does not duplicate the login items
        QStringList items;
        for (QAction *a : w->Actions().PopupMenuTray->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(items, (QStringList{QStringLiteral("alpha(&0)"), QStringLiteral("beta(&1)"),
                                     QStringLiteral("gamma(&2)"), QStringLiteral("-"),
                                     QStringLiteral("今すぐ更新"), QStringLiteral("-"),
                                     QStringLiteral("元に戻す(&R)"), QStringLiteral("-"),
                                     QStringLiteral("アプリケーション終了(&X)")}));
        QCOMPARE(w->Actions().PopupMenuTray->actions().first()->data().toString(), QStringLiteral("alpha"));

        // Restoring brings the window back maximised when it was before.
        w->hide();
        w->Tray().StateBeforeMinimise = 2;
        w->Tray().Restore();
        QVERIFY(w->isVisible());
        QTRY_VERIFY(w->isMaximized());
        QVERIFY(!w->Tray().Icon()->isVisible());
    }

    void jobRefusedWhenNotLoggedIn()
    {
        NewDataFolder();
        auto w = StartWindow();
        QVERIFY(w);
        w->Widgets().ListBoxMessage->clear();
        QSignalSpy ended(&w->Jobs(), &JobHome::ended);
        bool started = false;
        QVERIFY(w->Jobs().Begin(JobKind::BidList, [&] { started = true; }));
        // While the site is asked, the kind is taken: no second job starts.
        QVERIFY(!w->Actions().ActionBidDownload->isEnabled());
        QVERIFY(!w->Jobs().Begin(JobKind::BidList, [] {}));
        QVERIFY(ended.wait(20000));
        QVERIFY(!started);
        QCOMPARE(int(w->Jobs().Kind()), 0);
        QCOMPARE(w->Widgets().ListBoxMessage->count(), 1);
        QCOMPARE(w->Widgets().ListBoxMessage->item(0)->text(), QStringLiteral("ログインしていません。処理を中止します。"));
        QVERIFY(!w->Actions().MainMenuDataDownloadQuit->isEnabled());
        QVERIFY(w->Actions().ActionBidDownload->isEnabled());
        // Empty ID or password: no login is tried at all.
        QVERIFY(!w->Logins().Login(QStringLiteral("someone"), QString()));
        QVERIFY(!w->SessionState().LoginInProgress());
    }

    void registeredPasswordFillsEdit()
    {
        NewDataFolder();
        auto w = StartWindow();
        QVERIFY(w);
        w->SessionState().RegisteredLogins.insert(QStringLiteral("alpha"), QStringLiteral("secret-a"));
        w->Bars().EditLoginPassword->setText(QStringLiteral("typed"));
        w->Bars().ComboBoxLoginId->setEditText(QStringLiteral("other"));
        QCOMPARE(w->Bars().EditLoginPassword->text(), QStringLiteral("typed"));
        w->Bars().ComboBoxLoginId->setEditText(QStringLiteral("alpha"));
        QCOMPARE(w->Bars().EditLoginPassword->text(), QStringLiteral("secret-a"));
    }

    void registeredLoginsAreListed()
    {
        NewDataFolder();
        QString error;
        QVERIFY2(Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error), qPrintable(error));
        for (const auto &[id, main] : {std::pair{QStringLiteral("zeta"), false}, std::pair{QStringLiteral("o'neil"), true},
                                       std::pair{QStringLiteral("alpha"), false}}) {
            QSqlQuery q = Db::CreateQuery(QStringLiteral(
                "INSERT INTO T_LoginId (LoginId, PassWord, Main) VALUES (:DATA_LOGINID, '', :DATA_MAIN)"));
            q.bindValue(QStringLiteral(":DATA_LOGINID"), id);
            q.bindValue(QStringLiteral(":DATA_MAIN"), main);
            Db::Exec(q);
        }
        Db::CloseMainDatabase();
        IniFile().WriteString(kMain, QStringLiteral("LoginId"), QStringLiteral("typed-id"));

        auto w = StartWindow();
        QVERIFY(w);
        // Table order in the box and the login menu; the typed text stays.
        QStringList ids;
        for (int i = 0; i < w->Bars().ComboBoxLoginId->count(); ++i)
            ids << w->Bars().ComboBoxLoginId->itemText(i);
        QCOMPARE(ids, (QStringList{QStringLiteral("zeta"), QStringLiteral("o'neil"), QStringLiteral("alpha")}));
        QCOMPARE(w->Bars().ComboBoxLoginId->currentText(), QStringLiteral("typed-id"));
        QStringList items;
        for (QAction *a : w->Actions().PopupMenuLogin->actions())
            items << a->text() + QLatin1Char('|') + a->data().toString();
        QCOMPARE(items, (QStringList{QStringLiteral("zeta&(0)|zeta"), QStringLiteral("o'neil&(1)|o'neil"),
                                     QStringLiteral("alpha&(2)|alpha")}));
        QCOMPARE(w->SessionState().RegisteredLogins.keys(), (QStringList{QStringLiteral("alpha"), QStringLiteral("o'neil"), QStringLiteral("zeta")}));
        QCOMPARE(w->SessionState().MainLoginId, QStringLiteral("o'neil"));
    }

    // Without a keyring the window says so once; the registered password stays
    // empty and nothing of it reaches the database.
    void missingKeyringIsReportedOnce()
    {
        NewDataFolder();
        QString error;
        QVERIFY2(Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error), qPrintable(error));
        QSqlQuery q = Db::CreateQuery(QStringLiteral(
            "INSERT INTO T_LoginId (LoginId, PassWord, Main) VALUES ('keyless', '', 1)"));
        Db::Exec(q);
        Db::CloseMainDatabase();
        PasswordStore::SimulateNoKeyring();

        auto w = StartWindow();
        QVERIFY(w);
        int notices = 0;
        for (int i = 0; i < w->Widgets().ListBoxMessage->count(); ++i)
            notices += w->Widgets().ListBoxMessage->item(i)->text().contains(QStringLiteral("キーリング")) ? 1 : 0;
        QCOMPARE(notices, 1);
        QCOMPARE(w->SessionState().RegisteredLogins.value(QStringLiteral("keyless")), QString());
        // Nothing of a password reaches the database.
        QSqlQuery check = Db::CreateQuery(QStringLiteral("SELECT PassWord FROM T_LoginId"));
        Db::Exec(check);
        QVERIFY(check.next());
        QCOMPARE(check.value(0).toString(), QString());
    }

    // The about dialog shows the layout the database file has, whatever an
    // old settings key says.
    void aboutDialogShowsTheLayoutVersion()
    {
        NewDataFolder(false);
        IniFile().WriteString(QStringLiteral("Version"), QStringLiteral("MdbVersion"), QStringLiteral("1.07"));
        TFormVersion dialog;
        dialog.show();
        QCOMPARE(dialog.LabelMdbVersion->text(), QStringLiteral("Version%1").arg(Db::CurrentLayoutVersion()));
        QVERIFY(dialog.ButtonOk->isDefault());
        dialog.ButtonOk->click();
        QVERIFY(!dialog.isVisible());
    }

    // The window state reaches setting.ini in one replacement of the file: a
    // crash part-way cannot leave half of it written.
    void closeWritesTheSettingsOnce()
    {
        NewDataFolder();
        auto w = StartWindow();
        QVERIFY(w);
        const int before = IniFile::ReplaceCount();
        QVERIFY(w->close());
        QCOMPARE(IniFile::ReplaceCount(), before + 1);
        QVERIFY(IniFile().ValueExists(kMain, QStringLiteral("Width")));
        QVERIFY(IniFile().ValueExists(kMain, QStringLiteral("SortColumnBid")));
    }

    void foreignDatabaseIsLeftAlone()
    {
        NewDataFolder();
        const QByteArray foreign("This is not a database of this program.\n");
        {
            QFile f(Tessaly::DatabaseFilePath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(foreign);
        }
        auto w = std::make_unique<TFormNavi>();
        QSignalSpy closed(w.get(), &TFormNavi::closed);
        w->show();
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = w->findChild<QMessageBox *>(QStringLiteral("DatabaseErrorBox"))) != nullptr);
        QVERIFY(!box->text().isEmpty());
        QVERIFY(!w->DatabaseOpen());
        box->accept();
        QTRY_COMPARE(closed.count(), 1);
        QVERIFY(!w->IdleDone());

        QFile f(Tessaly::DatabaseFilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), foreign);
        // Nothing of the window's state was written either.
        QVERIFY(!IniFile().SectionExists(kMain));
    }

    void singleInstanceGuard()
    {
        const QString name = QStringLiteral("TessalyTest-") + QUuid::createUuid().toString(QUuid::Id128);
        // The guard's lock file stays after its last holder; this test's goes
        // when the test ends.
        const auto removeLock = qScopeGuard(
            [&name] { QFile::remove(QDir::tempPath() + QLatin1Char('/') + name + QStringLiteral(".lock")); });
        SingleInstance first(name);
        QVERIFY(first.TryAcquire());
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);

        SingleInstance second(name);
        QVERIFY(!second.TryAcquire());
        QVERIFY(!second.IsOwner());
        QTRY_COMPARE(raised.count(), 1);

        // Once the first has gone, the next start runs.
        first.Release();
        SingleInstance third(name);
        QVERIFY(third.TryAcquire());
    }

    void secondProcessEndsWithOne()
    {
        // The program sits at the top of the build tree, two levels above the site double.
        QDir buildDir = QFileInfo(QStringLiteral(TESSALY_SITEDOUBLE_EXE)).dir();
        buildDir.cdUp();
        buildDir.cdUp();
        const QString exe = buildDir.filePath(QStringLiteral("tessaly"));
        if (!QFile::exists(exe))
            QSKIP("the program is not built");
        if (SingleInstance probe; !probe.TryAcquire())
            QSKIP("Tessaly already runs for this user");

        NewDataFolder();
        QTemporaryDir secondDir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        QProcess first;
        first.setProcessEnvironment(env);
        first.setWorkingDirectory(m_dir->path());
        first.start(exe, {});
        QVERIFY(first.waitForStarted());
        // Up once its settings are seeded.
        QTRY_VERIFY_WITH_TIMEOUT(IniFile().SectionExists(QStringLiteral("SettingGetDisplayInfo")), 20000);

        QProcess second;
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(secondDir.path());
        second.start(exe, {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        // It wrote nothing where it was started.
        QCOMPARE(QDir(secondDir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        if (!first.waitForFinished(10000)) {
            first.kill();
            first.waitForFinished(5000);
        }
    }
};

QTEST_MAIN(TestFormNavi)
#include "tst_formnavi.moc"
