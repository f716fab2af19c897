// The workflow of a deal in the main window: the flags with the value each
// setting writes, clearing, the confirmation, contact method, evaluation mark
// and memo, all still there after a restart and found by the search panel's
// flag filters; a thousand rows changed with one repaint; the seller panel
// with its storage, the name and address taken from a navi message, and the
// mail program handed a filled template.
#include "DealWindowSupport.h"
#include "storage/IniFile.h"
#include "storage/NaviTemplateTable.h"
#include "ui/main/MainActions.h"
#include "ui/main/SellerController.h"
#include "ui/main/SellerPanel.h"
#include "ui/main/WorkflowController.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QUrlQuery>

using namespace DealWindow;

// Each test opens its own window through openWithWonList, drives it through the actions of
// MainActions, and checks two things: what the list model shows, and what storage holds. cleanup
// drops the fixture, so no window or setting carries over from one test or data row to the next.
class TestWorkflow : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowFixture> m_f;

    TFormNavi &w() const { return *m_f->window; }
    MainActions &a() const { return w().Actions(); }
    TFrameBid *main() const { return w().Widgets().FrameBidMain; }
    SellerPanel *panel() const { return w().Widgets().PanelDisplayInfo; }
    QString shown(const QString &aid, int subItem) const
    {
        const int r = main()->model()->findRow(BidColumn::Aid, aid);
        return r < 0 ? QStringLiteral("<none>") : main()->model()->row(r).sub[size_t(subItem)];
    }
    // Sorted, so the comparisons do not depend on the order the list happens to show.
    QStringList listed() const
    {
        QStringList ids = column(main()->model(), BidColumn::Aid);
        ids.sort();
        return ids;
    }

private slots:
    // Runs once, before the first test and before any fixture opens a window.
    void initTestCase() { PasswordStore::UseRunOnly(); }
    void cleanup() { m_f.reset(); }

    // BidFlg picks what a set flag writes. With 1 it writes the mark "●", and with 2 it writes the
    // pinned Today as month/day. With 0 it writes BidFlgString as given, so an empty own mark
    // writes the empty text and the flag reads as unset.
    void flagValuePerSetting_data()
    {
        QTest::addColumn<int>("bidFlg");
        QTest::addColumn<QString>("ownMark");
        QTest::addColumn<QString>("written");
        QTest::newRow("mark") << 1 << QStringLiteral("済") << QStringLiteral("●");
        QTest::newRow("date") << 2 << QString() << QStringLiteral("03/05");
        // The quotes check that the own mark goes into the list and into storage unchanged.
        QTest::newRow("own mark") << 0 << QStringLiteral("済'\"") << QStringLiteral("済'\"");
        QTest::newRow("empty own mark clears") << 0 << QString() << QString();
    }
    void flagValuePerSetting()
    {
        QFETCH(int, bidFlg);
        QFETCH(QString, ownMark);
        QFETCH(QString, written);
        // The settings are written inside the callback handed to openWithWonList, and the IniFile
        // is released at the end of that callback.
        QVERIFY(openWithWonList(m_f, site(4), [&] {
            IniFile ini;
            ini.WriteInteger(QStringLiteral("Setting"), QStringLiteral("BidFlg"), bidFlg);
            ini.WriteString(QStringLiteral("Setting"), QStringLiteral("BidFlgString"), ownMark);
        }));
        // Pinned, so the "date" row always expects "03/05".
        w().Workflow().Today = [] { return QDate(2024, 3, 5); };
        selectAuctions(main(), { QStringLiteral("w1"), QStringLiteral("w3") });
        // Only the two selected rows change; w4 stays empty in the list and in storage.
        a().ActionFlgPaymentCheck->trigger();
        for (const char *aid : { "w1", "w3" }) {
            QCOMPARE(shown(QLatin1String(aid), BidColumn::PaymentFlg), written);
            QCOMPARE(stored(QStringLiteral("PaymentFlg"), QLatin1String(aid)), written);
        }
        QCOMPARE(shown(QStringLiteral("w4"), BidColumn::PaymentFlg), QString());
        QCOMPARE(stored(QStringLiteral("PaymentFlg"), QStringLiteral("w4")), QString());

        selectAuctions(main(), { QStringLiteral("w4") });
        a().ActionFlgAllCheck->trigger();
        for (int flag = 0; flag < 5; ++flag)
            QCOMPARE(shown(QStringLiteral("w4"), BidColumn::FlagSub(flag)), written);
        // The one stored value joins three flag columns, so a set flag gives written three times
        // over, and the empty own mark gives the empty text.
        QCOMPARE(stored(QStringLiteral("FirstFlg||ReceiptFlg||EndFlg"), QStringLiteral("w4")), written + written + written);
    }

    void workflowSurvivesARestart()
    {
        QVERIFY(openWithWonList(m_f, site(5)));
        // Cleared, so the comparison below sees only the warning from this trigger.
        m_f->clearMessages();
        a().ActionFlgReceiptCheck->trigger();
        // With nothing selected the command only warns.
        QCOMPARE(m_f->messages(), QStringList{ QStringLiteral("行を選択してください") });

        selectAuctions(main(), { QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("w4") });
        a().ActionFlgReceiptCheck->trigger();
        // Cleared on one row, also where it was never set; by double-click on another.
        selectAuctions(main(), { QStringLiteral("w2"), QStringLiteral("w3") });
        // w3 never had the receipt flag, and clearing it must still succeed. After this step only
        // w1 and w4 keep it.
        a().ActionFlgReceiptCheckRemove->trigger();
        selectAuctions(main(), { QStringLiteral("w5") });
        // The double-click path: the check after the restart expects EndFlg set on w5.
        emit main()->flagToggleRequested(4, true);

        // With the confirmation on, Cancel changes nothing.
        a().MainMenuFlgUpdateConfirm->setChecked(true);
        QString asked;
        // Answering false stands for Cancel, and the question text is kept for the comparison
        // below.
        w().Workflow().Ask = [&](const QString &q) {
            asked = q;
            return false;
        };
        selectAuctions(main(), { QStringLiteral("w1") });
        a().ActionFlgReceiptCheckRemove->trigger();
        QCOMPARE(asked, QStringLiteral("受取りを未にしますか？"));
        // w1 keeps the flag set by the earlier step.
        QCOMPARE(shown(QStringLiteral("w1"), BidColumn::ReceiptFlg), QStringLiteral("●"));
        // Switched off again, so the commands below run without asking.
        a().MainMenuFlgUpdateConfirm->setChecked(false);

        // These act on w1, which is still the selection.
        a().ActionContactMail->trigger();
        a().ActionEvaluationFlgUnnecessary->trigger();
        // The quotes and the percent sign check that the memo is stored and read back as typed.
        main()->setMemoText(QStringLiteral("it's \"割れ物\" 100%"));
        main()->ButtonMemoWriteClick();
        QCOMPARE(shown(QStringLiteral("w1"), BidColumn::ContactMethod), QStringLiteral("メール"));
        QCOMPARE(shown(QStringLiteral("w1"), BidColumn::EvaluationNeeded), QStringLiteral("不要"));
        QCOMPARE(shown(QStringLiteral("w1"), BidColumn::Memo), QStringLiteral("it's \"割れ物\" 100%"));

        // A new run shows what was stored.
        m_f->window.reset();
        // The same storage, read by a new window.
        QVERIFY(m_f->open());
        // The list fills after opening, so the count is polled until it reaches the five won
        // deals.
        QTRY_COMPARE(main()->model()->rowCount(), 5);
        QCOMPARE(shown(QStringLiteral("w1"), BidColumn::ReceiptFlg), QStringLiteral("●"));
        QCOMPARE(shown(QStringLiteral("w4"), BidColumn::ReceiptFlg), QStringLiteral("●"));
        // The clear on w2 outlasts the restart.
        QCOMPARE(shown(QStringLiteral("w2"), BidColumn::ReceiptFlg), QString());
        QCOMPARE(shown(QStringLiteral("w5"), BidColumn::EndFlg), QStringLiteral("●"));
        QCOMPARE(shown(QStringLiteral("w1"), BidColumn::ContactMethod), QStringLiteral("メール"));
        QCOMPARE(shown(QStringLiteral("w1"), BidColumn::EvaluationNeeded), QStringLiteral("不要"));
        QCOMPARE(shown(QStringLiteral("w1"), BidColumn::Memo), QStringLiteral("it's \"割れ物\" 100%"));

        // The search panel's flag filters agree with the flag columns.
        main()->setSearchFlagFilter(2, 0);
        QVERIFY(searchAndWait(main()));
        QCOMPARE(listed(), (QStringList{ QStringLiteral("w1"), QStringLiteral("w4") }));
        main()->setSearchFlagFilter(2, 1);
        QVERIFY(searchAndWait(main()));
        QCOMPARE(listed(), (QStringList{ QStringLiteral("w2"), QStringLiteral("w3"), QStringLiteral("w5") }));
    }

    // The list is resorted and shows another login's deals while the
    // confirmation question is open: the command still changes the deals
    // chosen before it (login and auction), and nothing else.
    void questionMeanwhileKeepsTheChosenDeals_data()
    {
        // menu picks the command, column is the stored column it writes, and value is what it
        // writes there.
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::newRow("flag") << "flag" << "ReceiptFlg" << "●";
        QTest::newRow("contact method") << "contact" << "ContactMethod" << "メール";
        QTest::newRow("evaluation mark") << "evaluation" << "EvaluationUnnecessary" << "不要";
    }
    // All three confirmations are on, so each command asks exactly once. While the question is
    // open, the answer resorts the list and switches it to Other's deals.
    void questionMeanwhileKeepsTheChosenDeals()
    {
        QFETCH(QString, menu);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QVERIFY(openWithWonList(m_f, site(5)));
        a().MainMenuFlgUpdateConfirm->setChecked(true);
        a().MainMenuContactConfirm->setChecked(true);
        a().MainMenuEvaluationFlgConfirm->setChecked(true);
        selectAuctions(main(), { QStringLiteral("w2") });
        int asked = 0;
        w().Workflow().Ask = [&](const QString &) {
            ++asked;
            main()->model()->sortRows(BidColumn::ModelColumn(BidColumn::Title), true);
            main()->setLoginId(Other);
            return true;
        };
        // One of the three commands, chosen by the data row's menu.
        QAction *command = menu == QLatin1String("flag") ? a().ActionFlgReceiptCheck
            : menu == QLatin1String("contact")           ? a().ActionContactMail
                                                         : a().ActionEvaluationFlgUnnecessary;
        m_f->clearMessages();
        command->trigger();
        // Back to the buyer's list once the command has returned.
        main()->setLoginId(Buyer);
        QCOMPARE(asked, 1);
        // No warning, such as the one for an empty selection, may come from the changed list.
        QCOMPARE(m_f->messages(), QStringList());
        // Only w2 is written: neither the row that took its place after the resort, nor Other's
        // w900.
        QCOMPARE(stored(column, QStringLiteral("w2")), value);
        QCOMPARE(stored(column, QStringLiteral("w1")), QString());
        QCOMPARE(stored(column, QStringLiteral("w900"), Other), QString());
    }

    // The won list of site(1) holds the single deal w1, so the search below lists 1000 + 1 = 1001
    // rows.
    void thousandRowsChangeWithOneRepaint()
    {
        QVERIFY(openWithWonList(m_f, site(1)));
        {
            // One prepared insert, rebound for every row.
            QSqlQuery q = Db::CreateQuery(QStringLiteral(
                "INSERT INTO T_BidData(Aid,Title,DisplayId,Price,[Index],LoginId,TabId) VALUES(:a,'t','s','100',:i,:l,'0')"));
            // Inside a single transaction, the thousand inserts are committed at once.
            QVERIFY(Db::MainConnection().transaction());
            for (int n = 0; n < 1000; ++n) {
                q.bindValue(QStringLiteral(":a"), QStringLiteral("m%1").arg(n));
                q.bindValue(QStringLiteral(":i"), n + 2);
                q.bindValue(QStringLiteral(":l"), Buyer);
                Db::Exec(q);
            }
            QVERIFY(Db::MainConnection().commit());
        }
        // The search lists the rows inserted directly into the table.
        QVERIFY(searchAndWait(main()));
        QCOMPARE(main()->model()->rowCount(), 1001);
        main()->listView()->selectAll();
        // Everything is selected except w1, leaving 1000 rows for the command.
        main()->listView()->selectionModel()->select(main()->model()->index(main()->model()->findRow(BidColumn::Aid, QStringLiteral("w1")), 0),
                                                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        QSignalSpy repaint(main()->model(), &QAbstractItemModel::dataChanged);
        a().ActionFlgEndCheck->trigger();
        // One dataChanged for all 1000 changed rows, not one per row.
        QCOMPARE(repaint.size(), 1);
        // Model and table agree: exactly 1000 marks, and w1 untouched.
        QCOMPARE(column(main()->model(), BidColumn::EndFlg).count(QStringLiteral("●")), 1000);
        QCOMPARE(shown(QStringLiteral("w1"), BidColumn::EndFlg), QString());
        QSqlQuery count = Db::CreateQuery(QStringLiteral("SELECT COUNT(*) FROM T_BidData WHERE EndFlg='●'"));
        Db::Exec(count);
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 1000);
    }

    void sellerPanel()
    {
        QVERIFY(openWithWonList(m_f, site(6)));
        // seller_1 gets a row of its own with a name and an address; the search then lists the
        // deals again.
        QSqlQuery q = Db::CreateQuery(QStringLiteral(
            "INSERT INTO T_DisplayMaster(Id,Name,MailMain) VALUES('seller_1','田中','tanaka@example.jp')"));
        Db::Exec(q);
        QVERIFY(searchAndWait(main()));

        // The current row's seller, 50 ms after the selection.
        selectAuctions(main(), { QStringLiteral("w1") });
        // The panel fills after a delay, so the first field is polled.
        QTRY_COMPARE(panel()->EditDisplayId->text(), QStringLiteral("seller_1"));
        QCOMPARE(panel()->EditDisplayName->text(), QStringLiteral("田中"));
        QCOMPARE(panel()->EditDisplayMail->text(), QStringLiteral("tanaka@example.jp"));

        // Stored as corrected; every row of the seller shows the name.
        QSignalSpy renamed(&w().Seller(), &SellerController::sellerRenamed);
        // The quotes check that the name is stored as typed.
        panel()->EditDisplayName->setText(QStringLiteral("田中 'イチロー'"));
        panel()->EditDisplayMail->setText(QStringLiteral("ichiro@example.jp"));
        panel()->BitBtnDisplaySave->click();
        // One rename signal for one save.
        QCOMPARE(renamed.size(), 1);
        // w4 is also seller_1's deal, and it shows the new name without a search.
        QCOMPARE(shown(QStringLiteral("w4"), BidColumn::Name), QStringLiteral("田中 'イチロー'"));
        QSqlQuery check = Db::CreateQuery(QStringLiteral("SELECT Name,MailMain FROM T_DisplayMaster WHERE Id='seller_1'"));
        Db::Exec(check);
        QVERIFY(check.next());
        QCOMPARE(check.value(0).toString(), QStringLiteral("田中 'イチロー'"));
        QCOMPARE(check.value(1).toString(), QStringLiteral("ichiro@example.jp"));

        // A seller without a row: name and address from a navi message, kept
        // until saved, then a row of its own.
        selectAuctions(main(), { QStringLiteral("w2") });
        QTRY_COMPARE(panel()->EditDisplayId->text(), QStringLiteral("seller_2"));
        QCOMPARE(panel()->EditDisplayMail->text(), QString());
        // The name is wrapped in full-width spaces, and a half-width space follows the mail label.
        // The expected values drop both, yet keep the space inside the name.
        main()->naviMemo()->setPlainText(QStringLiteral("お世話になります。\r\n氏名：\u3000山田 太郎\u3000\r\n"
                                                         "メール： yamada@example.jp\r\n"));
        a().ActionGetDisplayInfo->trigger();
        QCOMPARE(panel()->EditDisplayName->text(), QStringLiteral("山田 太郎"));
        QCOMPARE(panel()->EditDisplayMail->text(), QStringLiteral("yamada@example.jp"));
        // Taken from the message but not saved, so the list still shows no name.
        QCOMPARE(shown(QStringLiteral("w2"), BidColumn::Name), QString());
        // The selected part of the message as the name: stored at once.
        QTextCursor c = main()->naviMemo()->document()->find(QStringLiteral("山田"));
        main()->naviMemo()->setTextCursor(c);
        // The selected text becomes the name and is stored at once.
        a().PopupMenuMemoNaviName->trigger();
        // w5 belongs to seller_2 as well.
        QCOMPARE(shown(QStringLiteral("w5"), BidColumn::Name), QStringLiteral("山田"));
        // The new row also carries the address taken from the message earlier.
        QSqlQuery inserted = Db::CreateQuery(QStringLiteral("SELECT MailMain FROM T_DisplayMaster WHERE Id='seller_2'"));
        Db::Exec(inserted);
        QVERIFY(inserted.next());
        QCOMPARE(inserted.value(0).toString(), QStringLiteral("yamada@example.jp"));
    }

    void mailProgramGetsTheFilledTemplate()
    {
        QVERIFY(openWithWonList(m_f, site(3)));
        // The plus sign checks that the address survives the URL encoding.
        QSqlQuery q = Db::CreateQuery(QStringLiteral(
            "INSERT INTO T_DisplayMaster(Id,Name,MailMain) VALUES('seller_1','田中','tanaka+shop@example.jp')"));
        Db::Exec(q);
        NaviTemplateContent content;
        // With subject set to 1, the expected subject is the deal's title in double quotes.
        content.subject = 1;
        // The message mixes the keywords with a line break, "&" and a lone "%". All three must
        // come out unharmed after the keywords are filled.
        content.message = QStringLiteral("%title% を受け取りました。\r\n%name% 様 & 100%");
        QString id, error;
        QVERIFY2(NaviTemplateTable().AddTemplate(NaviTemplateTable::TopLevelId(), QStringLiteral("お礼"), content, &id, &error),
                 qPrintable(error));
        // One menu entry for the one template, named after it.
        w().Seller().BuildMailerMenus({ a().MainMenuToolMailerSend });
        QCOMPARE(a().MainMenuToolMailerSend->actions().size(), 1);
        QCOMPARE(a().MainMenuToolMailerSend->actions().first()->text(), QStringLiteral("お礼"));

        QList<QUrl> opened;
        // Replaced, so the test collects the URLs instead of starting a mail program.
        w().Seller().OpenUrl = [&](const QUrl &url) {
            opened << url;
            return true;
        };
        QVERIFY(searchAndWait(main()));
        selectAuctions(main(), { QStringLiteral("w1") });
        a().MainMenuToolMailerSend->actions().first()->trigger();
        QCOMPARE(opened.size(), 1);
        const QUrl mail = opened.first();
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        QCOMPARE(mail.path(QUrl::FullyDecoded), QStringLiteral("tanaka+shop@example.jp"));
        const QUrlQuery query(mail);
        // Both fields come out wrapped in double quotes, with the title and the seller's name
        // filled in.
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("\"落札品 1\""));
        QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                 QStringLiteral("\"落札品 1 を受け取りました。\r\n田中 様 & 100%\""));
        // The line break goes out as an encoded CR LF pair.
        QVERIFY(mail.toEncoded().contains("%0D%0A"));

        // A seller without a name: reported, the text goes out as filled.
        m_f->clearMessages();
        selectAuctions(main(), { QStringLiteral("w2") });
        w().Seller().MailerSend(QStringLiteral("お礼"));
        // w2's seller has no name, so %name% is reported, but the mail is still opened.
        QCOMPARE(m_f->messages(), QStringList{ QStringLiteral("%name%(出品者氏名)が変換できませんでした。") });
        QCOMPARE(opened.size(), 2);

        // The error box about the missing name is open while the list is
        // resorted: the mail still carries the chosen deal's title.
        {
            // This setting turns the report into a message box. ApplySettings reloads the lists,
            // so the test waits for them and selects w2 again.
            IniFile ini;
            ini.WriteBool(QStringLiteral("Setting"), QStringLiteral("NaviKeywordErrorMsg"), true);
        }
        w().ApplySettings();
        QVERIFY(m_f->waitForLists());
        selectAuctions(main(), { QStringLiteral("w2") });
        // Runs while the next message box is open, resorting the list beneath it.
        const NextBox resortWhileOpen(
            [this](QMessageBox *) { main()->model()->sortRows(BidColumn::ModelColumn(BidColumn::Title), true); });
        w().Seller().MailerSend(QStringLiteral("お礼"));
        QVERIFY2(resortWhileOpen.text().contains(QStringLiteral("%name%")), qPrintable(resortWhileOpen.text()));
        QCOMPARE(opened.size(), 3);
        // Still w2's title, although the rows moved while the box was open.
        QCOMPARE(QUrlQuery(opened.last()).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("\"落札品 2\""));
        // Dropped, so the count after "メーラー起動" is 3 again.
        opened.removeLast();

        // "メーラー起動(&B)": a new mail to the shown address.
        selectAuctions(main(), { QStringLiteral("w1") });
        // The panel fills after a delay. The command uses the address it shows.
        QTRY_COMPARE(panel()->EditDisplayMail->text(), QStringLiteral("tanaka+shop@example.jp"));
        a().ActionMailerStart->trigger();
        QCOMPARE(opened.size(), 3);
        QCOMPARE(opened.last().scheme(), QStringLiteral("mailto"));
        QCOMPARE(opened.last().path(QUrl::FullyDecoded), QStringLiteral("tanaka+shop@example.jp"));
        // A plain new mail: the address only, with no subject or body.
        QVERIFY(!opened.last().hasQuery());
    }
};

// Builds the application and runs every private slot in turn, with cleanup after each one.
QTEST_MAIN(TestWorkflow)
#include "tst_workflow.moc"
