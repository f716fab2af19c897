// The main window shell: start-up in a fresh data folder, placement and layout
// written on close, the switch between list tabs and the navi tab, the message
// list, the wheel rule for the navi font, the tray menu, a refused job, a
// database that cannot be opened, and the single-instance guard.
#include "core/BidListModel.h"
#include "core/Constants.h"
#include "core/SingleInstance.h"
#include "storage/Database.h"
#include "site/PasswordStore.h"
#include "storage/IniFile.h"
#include "ui/main/FormNavi.h"
#include "ui/main/FrameBid.h"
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
        auto w = std::make_unique<TFormNavi>();
        w->show();
        if (!QTest::qWaitFor([&]() { return w->IdleDone(); }, 10000))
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

        QCOMPARE(w->geometry(), QRect(100, 100, 800, 500));
        QCOMPARE(w->StatusText(2), QStringLiteral("合計価格：0"));
        QCOMPARE(w->StatusText(5), QStringLiteral("ログインしていません"));
        QVERIFY(w->CurrentLoginId.isEmpty());
        QVERIFY(QFile::exists(Tessaly::DatabaseFilePath()));

        // Seller-information keywords are seeded on first start.
        IniFile ini;
        QVERIFY(ini.ReadBool(QStringLiteral("SettingGetDisplayInfo"), QStringLiteral("ExistsSection"), false));
        QCOMPARE(ini.ReadString(QStringLiteral("SettingGetDisplayInfo"), QStringLiteral("NameItem0"), QString()),
                 QStringLiteral("氏名："));
        QCOMPARE(ini.ReadString(QStringLiteral("SettingGetDisplayInfo"), QStringLiteral("MailItem0"), QString()),
                 QStringLiteral("メール："));
        QCOMPARE(w->SettingsCopy.DisplayNameItems, QStringList{QStringLiteral("氏名：")});

        // The page row: main list first, navi tab last, with their exact captions.
        QCOMPARE(w->PageControlMain->count(), 2);
        QCOMPARE(w->PageControlMain->tabText(0), QStringLiteral("　　　落札　　　"));
        QCOMPARE(w->PageControlMain->tabText(1), QStringLiteral("　　取引ナビ　　"));
        QCOMPARE(w->ActiveFrame(), w->FrameBidMain);

        // Default navi font size 12 is the checked size item.
        QCOMPARE(w->NaviFontSize(), 12);
        QVERIFY(w->MainMenuNaviFontSizeMiddle->isChecked());
        QVERIFY(!w->MainMenuDataDownloadQuit->isEnabled());
        // The seller panel shows by default; the template side bar is hidden.
        QVERIFY(w->ActionShowDisplayInfo->isChecked());
        QVERIFY(w->PanelDisplayInfo->isVisible());
        QVERIFY(!w->PanelLeftTemplateTree->isVisible());
        // The hidden login browser is made only when a login needs it.
        QVERIFY(!w->HasLoginBrowser());
    }

    void menusInOrder()
    {
        NewDataFolder();
        TFormNavi w;
        QStringList tops;
        for (QAction *a : w.menuBar()->actions())
            tops << a->text();
        QCOMPARE(tops, (QStringList{QStringLiteral("ファイル(&F)"), QStringLiteral("編集(&E)"),
                                    QStringLiteral("表示(&V)"), QStringLiteral("ツール(&T)"),
                                    QStringLiteral("データ(&D)"), QStringLiteral("ナビ(&N)"),
                                    QStringLiteral("フラグ(&M)"), QStringLiteral("連絡方法(&C)"),
                                    QStringLiteral("要評価(&K)"), QStringLiteral("ヘルプ(&H)")}));
        QStringList data;
        for (QAction *a : w.MainMenuData->actions())
            data << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(data, (QStringList{QStringLiteral("新規落札データダウンロード(&L)"),
                                    QStringLiteral("落札データダウンロード(&D)"),
                                    QStringLiteral("選択行ナビデータダウンロード(&N)"),
                                    QStringLiteral("表示行ナビデータダウンロード(&M)"), QStringLiteral("-"),
                                    QStringLiteral("落札詳細データダウンロード(&J)"),
                                    QStringLiteral("即決落札データダウンロード(&P)"), QStringLiteral("-"),
                                    QStringLiteral("ダウンロード中止(&Q)"), QStringLiteral("-"),
                                    QStringLiteral("ナビ投稿(&U)..."), QStringLiteral("評価投稿(&I)..."),
                                    QStringLiteral("-"), QStringLiteral("ブラウザで表示(&B)...")}));
        QCOMPARE(w.MainMenuDataDownloadQuit->shortcut(), QKeySequence(Qt::Key_Escape));
        QCOMPARE(w.ActionShowSelectDisplayIdAuctionList->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
        QCOMPARE(w.FlagActions.size(), 12);
        // Actions whose feature is absent never pretend to work.
        QVERIFY(!w.ActionTabAdd->isEnabled());
        QVERIFY(!w.IsActionAvailable(w.ActionTabAdd));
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
            w->ListViewNavi->setColumnWidth(2, 210);
            w->SetNaviFontSize(14);
            w->ComboBoxLoginId->setEditText(QStringLiteral("buyer_1"));
            w->ActionShowDisplayInfo->trigger();   // hide the seller panel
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
        QVERIFY(again->MainMenuNaviFontSizeBig->isChecked());
        QCOMPARE(again->ComboBoxLoginId->currentText(), QStringLiteral("buyer_1"));
        QVERIFY(!again->PanelDisplayInfo->isVisible());
        QCOMPARE(again->ListViewNavi->columnWidth(2), 210);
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
        QVERIFY(w->PanelMessage->height() >= 70);
        QVERIFY(w->ToolBarFlg->y() < w->ToolBarMain->y());
        QCOMPARE(w->ToolBarMain->y(), w->ToolBarNavi->y());
        QVERIFY(w->ToolBarNavi->x() < w->PanelLogin->x());
        // A size the menu does not offer checks none of its items.
        QCOMPARE(w->NaviFontSize(), 11);
        for (QAction *a : w->MainMenuNaviFontSize->actions())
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
        QVERIFY(w->ActionShowMemoWrite->isEnabled());
        QVERIFY(w->ActionShowBidNaviPanel->isEnabled());
        QVERIFY(w->MainMenuFlg->menuAction()->isEnabled());
        QVERIFY(w->MainMenuContact->menuAction()->isEnabled());
        QVERIFY(w->MainMenuEvaluationFlg->menuAction()->isEnabled());
        QVERIFY(w->MainMenuTabMoveData->menuAction()->isEnabled());

        w->MainMenuViewShowNaviTabClick();
        QCOMPARE(w->ActivePageTag(), int(TFormNavi::NaviTabTag));
        QVERIFY(w->ActiveFrame() == nullptr);
        QCOMPARE(w->ActiveMessageMemo(), w->MemoNavi);
        QCOMPARE(w->ActiveMessageList(), static_cast<QAbstractItemView *>(w->ListViewNavi));
        QVERIFY(!w->ActionShowMemoWrite->isEnabled());
        QVERIFY(!w->ActionShowBidNaviPanel->isEnabled());
        QVERIFY(!w->MainMenuFlg->menuAction()->isEnabled());
        QVERIFY(!w->MainMenuContact->menuAction()->isEnabled());
        QVERIFY(!w->MainMenuEvaluationFlg->menuAction()->isEnabled());
        QVERIFY(!w->MainMenuTabMoveData->menuAction()->isEnabled());
        QCOMPARE(w->StatusText(1), QStringLiteral("件数：0（未開封：0）"));

        // The status bar click does nothing on the navi tab...
        const bool memoBefore = w->FrameBidMain->memoPanelVisible();
        QTest::mouseClick(w->StatusPanels[0], Qt::LeftButton);
        QCOMPARE(w->FrameBidMain->memoPanelVisible(), memoBefore);
        // ...and "next tab" stops at the last page.
        w->MainMenuViewShowNaviTabClick();
        QCOMPARE(w->ActivePageTag(), int(TFormNavi::NaviTabTag));

        w->MainMenuViewShowBidTabClick();
        QCOMPARE(w->ActivePageTag(), int(TFormNavi::MainTabTag));
        QVERIFY(w->ActionShowMemoWrite->isEnabled());
        QVERIFY(w->MainMenuFlg->menuAction()->isEnabled());
        QCOMPARE(w->ActiveMessageMemo(), w->FrameBidMain->naviMemo());
        // On a list tab a click on a panel or on the job progress bar toggles
        // the memo panel (the default choice), once per click.
        QTest::mouseClick(w->StatusPanels[1], Qt::LeftButton);
        QCOMPARE(w->FrameBidMain->memoPanelVisible(), !memoBefore);
        QCOMPARE(w->ActionShowMemoWrite->isChecked(), !memoBefore);
        QTest::mouseClick(w->ProgressBar, Qt::LeftButton);
        QCOMPARE(w->FrameBidMain->memoPanelVisible(), memoBefore);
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
        w->FrameBidMain->model()->appendRows(QVector<BidListRow>{
            Row(QStringLiteral("1"), QStringLiteral("2000000001"), QStringLiteral("seller_a")),
            Row(QStringLiteral("2"), QStringLiteral("2000000002"), QStringLiteral("seller_b")),
            Row(QStringLiteral("3"), QStringLiteral("2000000003"), QStringLiteral("seller_c"))});

        for (int i = 0; i < 30; ++i)
            w->AddMessage(QStringLiteral("行%1").arg(i));
        w->AddMessage(line);
        QCOMPARE(w->ListBoxMessage->count(), 31);
        QCOMPARE(w->ListBoxMessage->item(30)->text(), line);

        w->ListBoxMessage->setCurrentRow(30);
        w->ListBoxMessageDblClick();
        QTreeView *list = w->FrameBidMain->listView();
        const QModelIndexList rows = list->selectionModel()->selectedRows();
        if (selectedRow < 0) {
            QVERIFY(rows.isEmpty());
        } else {
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().row(), selectedRow);
            QCOMPARE(list->currentIndex().row(), selectedRow);
        }

        w->PopupMenuListBoxMessageDeleteClick();
        QCOMPARE(w->ListBoxMessage->count(), 0);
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
        w->MainMenuViewShowNaviTabClick();
        w->SetNaviFontSize(start);
        w->HoveredControl = w->MemoNavi;
        w->FormMouseWheel(delta, ctrl);
        QCOMPARE(w->NaviFontSize(), expected);
        // With the memo of a list tab active, the navi tab's memo is not it.
        w->MainMenuViewShowBidTabClick();
        w->FormMouseWheel(delta, true);
        QCOMPARE(w->NaviFontSize(), expected);
        // Nothing hovered: nothing happens.
        w->HoveredControl = nullptr;
        w->MainMenuViewShowNaviTabClick();
        w->FormMouseWheel(delta, true);
        QCOMPARE(w->NaviFontSize(), expected);
    }

    void wheelScrollsHoveredControl()
    {
        NewDataFolder();
        auto w = StartWindow();
        QVERIFY(w);
        for (int i = 0; i < 60; ++i)
            w->AddMessage(QStringLiteral("行%1").arg(i));
        QScrollBar *bar = w->ListBoxMessage->verticalScrollBar();
        bar->setValue(10);
        w->HoveredControl = w->ListBoxMessage;
        w->FormMouseWheel(-120, false);   // towards the user: down
        QCOMPARE(bar->value(), 10 + 3 * bar->singleStep());
        w->FormMouseWheel(120, false);
        w->FormMouseWheel(120, false);
        QCOMPARE(bar->value(), 10 - 3 * bar->singleStep());
        // Ctrl over the message list changes no font and does not scroll.
        const int size = w->NaviFontSize();
        w->FormMouseWheel(-120, true);
        QCOMPARE(bar->value(), 10 - 3 * bar->singleStep());
        QCOMPARE(w->NaviFontSize(), size);
    }

    void trayMenuListsLoginIds()
    {
        NewDataFolder();
        auto w = StartWindow();
        QVERIFY(w);
        w->ComboBoxLoginId->addItems({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")});

        // Minimising without the tray setting keeps the window and adds no icon.
        w->SettingsCopy.TaskTray = false;
        w->SystemCommandMinimise(0);
        QTest::qWait(20);
        QVERIFY(w->isVisible());
        QVERIFY(!w->TrayIcon->isVisible());

        w->TasktrayIcon();
        w->TasktrayIcon();   // a second time does not duplicate the login items
        QStringList items;
        for (QAction *a : w->PopupMenuTray->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(items, (QStringList{QStringLiteral("alpha(&0)"), QStringLiteral("beta(&1)"),
                                     QStringLiteral("gamma(&2)"), QStringLiteral("-"),
                                     QStringLiteral("元に戻す(&R)"), QStringLiteral("-"),
                                     QStringLiteral("アプリケーション終了(&X)")}));
        QCOMPARE(w->PopupMenuTray->actions().first()->data().toString(), QStringLiteral("alpha"));

        // With the tray setting the window hides and comes back maximised when
        // it was maximised before.
        w->SettingsCopy.TaskTray = true;
        w->SystemCommandMinimise(2);
        QTRY_VERIFY(!w->isVisible());
        w->PopupMenuTrayRestoreClick();
        QVERIFY(w->isVisible());
        QTRY_VERIFY(w->isMaximized());
        QVERIFY(!w->TrayIcon->isVisible());
    }

    void jobRefusedWhenNotLoggedIn()
    {
        NewDataFolder();
        auto w = StartWindow();
        QVERIFY(w);
        w->ListBoxMessage->clear();
        QVERIFY(!w->BeginJob(1));
        QCOMPARE(w->JobKind, 0);
        QCOMPARE(w->ListBoxMessage->count(), 1);
        QCOMPARE(w->ListBoxMessage->item(0)->text(), QStringLiteral("ログインしていません。処理を中止します。"));
        QVERIFY(!w->MainMenuDataDownloadQuit->isEnabled());
        // Empty ID or password: no login is tried at all.
        QVERIFY(!w->Login(QStringLiteral("someone"), QString()));
        QVERIFY(!w->HasLoginBrowser());
        QVERIFY(!w->LoginInProgress);
    }

    void registeredPasswordFillsEdit()
    {
        NewDataFolder();
        auto w = StartWindow();
        QVERIFY(w);
        w->RegisteredLogins.insert(QStringLiteral("alpha"), QStringLiteral("secret-a"));
        w->EditLoginPassword->setText(QStringLiteral("typed"));
        w->ComboBoxLoginId->setEditText(QStringLiteral("other"));
        QCOMPARE(w->EditLoginPassword->text(), QStringLiteral("typed"));
        w->ComboBoxLoginId->setEditText(QStringLiteral("alpha"));
        QCOMPARE(w->EditLoginPassword->text(), QStringLiteral("secret-a"));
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
        for (int i = 0; i < w->ComboBoxLoginId->count(); ++i)
            ids << w->ComboBoxLoginId->itemText(i);
        QCOMPARE(ids, (QStringList{QStringLiteral("zeta"), QStringLiteral("o'neil"), QStringLiteral("alpha")}));
        QCOMPARE(w->ComboBoxLoginId->currentText(), QStringLiteral("typed-id"));
        QStringList items;
        for (QAction *a : w->PopupMenuLogin->actions())
            items << a->text() + QLatin1Char('|') + a->data().toString();
        QCOMPARE(items, (QStringList{QStringLiteral("zeta&(0)|zeta"), QStringLiteral("o'neil&(1)|o'neil"),
                                     QStringLiteral("alpha&(2)|alpha")}));
        QCOMPARE(w->RegisteredLogins.keys(), (QStringList{QStringLiteral("alpha"), QStringLiteral("o'neil"), QStringLiteral("zeta")}));
        QCOMPARE(w->MainLoginId, QStringLiteral("o'neil"));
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
        for (int i = 0; i < w->ListBoxMessage->count(); ++i)
            notices += w->ListBoxMessage->item(i)->text().contains(QStringLiteral("キーリング")) ? 1 : 0;
        QCOMPARE(notices, 1);
        QCOMPARE(w->RegisteredLogins.value(QStringLiteral("keyless")), QString());
        // Nothing of a password reaches the database.
        QSqlQuery check = Db::CreateQuery(QStringLiteral("SELECT PassWord FROM T_LoginId"));
        Db::Exec(check);
        QVERIFY(check.next());
        QCOMPARE(check.value(0).toString(), QString());
    }

    void aboutDialogShowsDatabaseVersion_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no key") << QString() << QStringLiteral("Version1.00");
        QTest::newRow("stored") << QStringLiteral("1.07") << QStringLiteral("Version1.07");
    }

    void aboutDialogShowsDatabaseVersion()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        NewDataFolder(false);
        if (!stored.isEmpty())
            IniFile().WriteString(QStringLiteral("Version"), QStringLiteral("MdbVersion"), stored);
        TFormVersion dialog;
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("バージョン情報"));
        QCOMPARE(dialog.LabelVersion->text(), QStringLiteral("Version1.18"));
        QCOMPARE(dialog.LabelMdbVersion->text(), shown);
        QVERIFY(dialog.ButtonOk->isDefault());
        dialog.ButtonOk->click();
        QVERIFY(!dialog.isVisible());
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
        QVERIFY(!w->DatabaseOpen);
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
