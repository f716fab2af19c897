// The main window's list commands on a downloaded won list: find with F3 and
// Shift+F3 on both kinds of page, the CSV export read back, the copy column,
// the same-seller selection, the end-time year, the row icons, and the
// browser opened on the chosen deal.
#include "DealWindowSupport.h"
#include "core/Cp932.h"
#include "storage/IniFile.h"
#include "ui/ListUtils.h"
#include "ui/main/ListCommandsController.h"
#include "ui/main/ListWindowsController.h"
#include "ui/main/MainActions.h"
#include "storage/NaviMessageListModel.h"
#include "ui/main/NaviPanelController.h"
#include "ui/main/RowIconController.h"
#include "ui/windows/FormBrowser.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

using namespace DealWindow;

namespace {

// A CSV file's records, fields unquoted (quoted fields may hold "," and line breaks).
QList<QStringList> readCsv(const QString &text)
{
    // A doubled quote inside quotes yields one quote, commas and CRLF outside quotes end a field
    // and a record, and a lone CR or LF is kept in the field; for example "say ""hi""",x followed
    // by CRLF gives one record of two fields, say "hi" and x.
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false, any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            fields << field;
            records << fields;
            fields.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
        // any only notes that some input was read, so empty text gives no records at all.
        any = true;
    }
    // A last record is added only if text follows the final CRLF, so a file ending in CRLF gives
    // no empty trailing record.
    if (any && (!field.isEmpty() || !fields.isEmpty()))
        records << (fields << field);
    return records;
}

// Answers the export's path question with the given path and every yes/no question with true, so
// export runs with no dialogs.
ExportPrompts saveTo(const QString &path)
{
    return ExportPrompts{[path](QWidget *, const QString &) -> std::optional<QString> { return path; },
                         [](QWidget *, const QString &) { return true; }};
}

} // namespace

// Each test opens a fresh window on a downloaded won list of six deals, w1 to w6, and drops it in
// cleanup.
class TestListCommands : public QObject
{
    Q_OBJECT
    std::unique_ptr<WindowFixture> m_f;

    TFormNavi &w() const { return *m_f->window; }
    MainActions &a() const { return w().Actions(); }
    TFrameBid *main() const { return w().Widgets().FrameBidMain; }
    // Gives the model row holding the given auction ID, or whatever findRow returns when none
    // does.
    int rowOf(const QString &aid) const { return main()->model()->findRow(BidColumn::Aid, aid); }
    // The auction ID of the first selected row, or an empty string when nothing is selected.
    QString current() const
    {
        const QList<int> rows = main()->selectedRows();
        return rows.isEmpty() ? QString() : main()->model()->row(rows.first()).sub[BidColumn::Aid];
    }
    // beforeOpen is handed to openWithWonList for setup such as settings or files; opening counts
    // as done only when all six rows are listed.
    bool open(const std::function<void()> &beforeOpen = {})
    {
        return openWithWonList(m_f, site(6), beforeOpen) && main()->model()->rowCount() == 6;
    }

private slots:
    void initTestCase() { PasswordStore::UseRunOnly(); }
    void cleanup() { m_f.reset(); }

    // F3 and Shift+F3 on a list tab search the field chosen in the find
    // panel, wrapping around the list.
    void findInTheWonList_data()
    {
        // From the rows below, field 0 searches the auction ID, 1 the title and 2 the seller.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("found");
        QTest::newRow("title, next") << 1 << "落札品 4" << "w1" << true << "w4";
        QTest::newRow("title, previous") << 1 << "落札品 4" << "w1" << false << "w4";
        QTest::newRow("auction ID") << 0 << "w2" << "w5" << true << "w2";
        // The current row is the only hit, so searching forward wraps all the way round and lands
        // on it again.
        QTest::newRow("only hit on the current row, next wraps to it") << 1 << "落札品 3" << "w3" << true << "w3";
        QTest::newRow("only hit on the current row, previous finds nothing") << 1 << "落札品 3" << "w3" << false << "w3";
        QTest::newRow("seller field ignores titles") << 2 << "落札品" << "w3" << true << "w3";
        // A "%" matches only a literal percent sign, so nothing is found and the selection stays
        // on w3.
        QTest::newRow("wildcards match themselves") << 1 << "%" << "w3" << true << "w3";
    }
    void findInTheWonList()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, from);
        QFETCH(bool, forward);
        QFETCH(QString, found);
        QVERIFY(open());
        // The find action brings up the list's find panel, whose edit must be visible before the
        // search actions are used.
        a().ActionFindListView->trigger();
        auto *edit = main()->findChild<QLineEdit *>(QStringLiteral("EditBidListFind"));
        auto *combo = main()->findChild<QComboBox *>(QStringLiteral("ComboBoxBidListFind"));
        QVERIFY(edit && combo && edit->isVisible());
        edit->setText(text);
        combo->setCurrentIndex(field);
        // The search starts from the selected row; found is the row selected afterwards.
        selectAuctions(main(), {from});
        QVERIFY(a().ActionFindListViewNext->isEnabled());
        (forward ? a().ActionFindListViewNext : a().ActionFindListViewPrevious)->trigger();
        QCOMPARE(current(), found);
    }

    // On the navi tab the stored find text and field decide; the message
    // field walks the message texts.
    void findInTheNaviList()
    {
        QVERIFY(open());
        w().Widgets().PageControlMain->setCurrentIndex(w().Widgets().PageControlMain->count() - 1);
        QVERIFY(w().ActivePageTag() == TFormNavi::NaviTabTag);
        NaviMessageListModel *messages = w().NaviPanel().messages();
        QVector<NaviMessageRow> rows;
        // Rows 0 and 2 belong to seller_0 and rows 1 and 3 to seller_1; only row 2's message
        // contains 入金.
        for (int i = 0; i < 4; ++i) {
            NaviMessageRow r;
            r.aid = QStringLiteral("w%1").arg(i + 1);
            r.title = QStringLiteral("落札品 %1").arg(i + 1);
            r.displayId = QStringLiteral("seller_%1").arg(i % 2);
            r.number = 1;
            r.message = i == 2 ? QStringLiteral("ご入金を確認しました") : QStringLiteral("よろしくお願いします");
            rows << r;
        }
        messages->showRows(Buyer, rows);
        ListCommandsController &c = w().ListCommands();
        QTreeView *list = w().Widgets().ListViewNavi;
        auto currentRow = [list] {
            const QModelIndexList sel = list->selectionModel()->selectedRows();
            return sel.isEmpty() ? -1 : sel.first().row();
        };
        // On the navi tab the search uses these stored fields, not the list panel's edit; with
        // nothing selected, seller_1 hits row 1, then row 3, then wraps back to 1, and backward
        // from 1 wraps to 3.
        c.NaviFindText = QStringLiteral("seller_1");
        c.NaviFindField = 2;
        a().ActionFindListViewNext->trigger();
        QCOMPARE(currentRow(), 1);
        a().ActionFindListViewNext->trigger();
        QCOMPARE(currentRow(), 3);
        a().ActionFindListViewNext->trigger();   // wraps
        QCOMPARE(currentRow(), 1);
        a().ActionFindListViewPrevious->trigger();
        QCOMPARE(currentRow(), 3);
        c.NaviFindText = QStringLiteral("入金");
        // Field 4 searches the message texts, and the match is also selected in the message memo.
        c.NaviFindField = 4;
        a().ActionFindListViewNext->trigger();
        QCOMPARE(currentRow(), 2);
        QCOMPARE(w().Widgets().MemoNavi->textCursor().selectedText(), QStringLiteral("入金"));
    }

    // The exported file read back as CP932 CSV gives every row and field as
    // the list shows it: commas, quotes, line breaks, Japanese.
    void csvOfTheListReadsBack()
    {
        QVERIFY(open());
        // One memo per row covers a comma, quotes, a CRLF inside a field, characters that CP932
        // must carry, an empty field and a leading space.
        const QStringList memos = {QStringLiteral("a,b"), QStringLiteral("say \"hi\""), QStringLiteral("line1\r\nline2"),
                                   QStringLiteral("①髙橋～ ナンバー"), QString(), QStringLiteral(" lead")};
        for (int r = 0; r < 6; ++r)
            main()->model()->setSubItem(r, BidColumn::Memo, memos.at(r));
        const QString path = m_f->home() + QStringLiteral("/一覧.csv");
        w().ListCommands().Prompts = saveTo(path);
        m_f->clearMessages();
        a().ActionCsvExportBidList->trigger();
        QCOMPARE(m_f->messages(), QStringList{QStringLiteral("エクスポートしましたo(´□｀o)")});

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file ends in CRLF, so readCsv gives one header record plus six data records and no
        // empty seventh.
        QVERIFY(bytes.endsWith("\r\n"));
        const QList<QStringList> records = readCsv(Cp932::toUnicode(bytes));
        QCOMPARE(records.size(), 7);
        QCOMPARE(records.first(), BidListModel::headerCaptions());
        for (int r = 0; r < 6; ++r) {
            QStringList shown;
            // Each field is compared with the model's displayed text, not the raw sub item.
            for (int c = 0; c < main()->model()->columnCount(); ++c)
                shown << main()->model()->text(r, c);
            QCOMPARE(records.at(r + 1), shown);
        }
    }

    // A folder that cannot take the file: the error box, the failure line,
    // and no file at all.
    void csvExportThatCannotWrite()
    {
        QVERIFY(open());
        // A plain file stands where the folder should be, so a file cannot be created under it.
        QFile blocker(m_f->home() + QStringLiteral("/not-a-folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = blocker.fileName() + QStringLiteral("/list.csv");
        w().ListCommands().Prompts = saveTo(path);
        m_f->clearMessages();
        // NextBox collects the title and text of the next message box instead of showing it.
        NextBox box;
        a().ActionCsvExportBidList->trigger();
        QCOMPARE(box.title(), QStringLiteral("ファイル保存エラー"));
        QVERIFY(box.text().contains(QStringLiteral("ファイルを開いてる可能性があります。")));
        QCOMPARE(m_f->messages(), QStringList{QStringLiteral("エクスポート失敗('・ω・`)")});
        // No partial file is left behind after the failure.
        QVERIFY(!QFile::exists(path));
    }

    void copyColumnFollowsTheSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("subItem");
        // An empty setting writes nothing, so the caption and column come from the default.
        QTest::newRow("default title") << "" << "コピー【商品名】(&C)" << int(BidColumn::Title);
        QTest::newRow("price as shown") << "落札価格" << "コピー【落札価格】(&C)" << int(BidColumn::Price);
        QTest::newRow("seller ID") << "出品者ID" << "コピー【出品者ID】(&C)" << int(BidColumn::DisplayId);
    }
    void copyColumnFollowsTheSetting()
    {
        QFETCH(QString, setting);
        QFETCH(QString, caption);
        QFETCH(int, subItem);
        // The setting is written before the window opens, so the copy action takes its caption and
        // column from it at start.
        QVERIFY(open([&] {
            if (!setting.isEmpty())
                IniFile().WriteString(QStringLiteral("Setting"), QStringLiteral("BidListCopy"), setting);
        }));
        QCOMPARE(a().ActionCopyBidList->text(), caption);
        // A marker on the clipboard shows whether copy with no selection changed it.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        main()->listView()->selectionModel()->clearSelection();
        // After clearing the selection, the frame's pending row goes back to -1 only after the
        // event loop runs, so the test waits for it.
        QTRY_COMPARE(main()->pendingRow(), -1);
        a().ActionCopyBidList->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        selectAuctions(main(), {QStringLiteral("w2")});
        QTRY_VERIFY(main()->pendingRow() >= 0);
        a().ActionCopyBidList->trigger();
        // The copied text is the raw sub item of the chosen column for w2.
        QCOMPARE(QApplication::clipboard()->text(), main()->model()->row(rowOf("w2")).sub[size_t(subItem)]);
        a().ActionCopyMemo->trigger();
        QCOMPARE(QApplication::clipboard()->text(), main()->model()->row(rowOf("w2")).sub[BidColumn::Memo]);
    }

    void sameSellerSelection()
    {
        QVERIFY(open());
        m_f->clearMessages();
        main()->listView()->selectionModel()->clearSelection();
        a().ActionSameSelect->trigger();
        // With no selection, same-seller select only asks for a row.
        QCOMPARE(m_f->messages(), QStringList{QStringLiteral("行を選択してください")});
        // seller_1 sells w1 and w4, seller_2 w2 and w5.
        selectAuctions(main(), {QStringLiteral("w1"), QStringLiteral("w2")});
        a().ActionSameSelect->trigger();
        QStringList selected;
        for (int r : main()->selectedRows())
            selected << main()->model()->row(r).sub[BidColumn::Aid];
        selected.sort();
        // Picking w1 and w2 widens the selection to every deal of their two sellers.
        QCOMPARE(selected, (QStringList{"w1", "w2", "w4", "w5"}));
    }

    void endTimeYear()
    {
        QVERIFY(open());
        TFrameBid *frame = main();
        // w1's end time is given no year, so it is changed with no confirmation.
        frame->model()->setSubItem(rowOf("w1"), BidColumn::EndTime, QStringLiteral("12月02日 21時03分"));
        ListCommandsController &c = w().ListCommands();
        QStringList asked;
        // "09" is refused as not four digits, so the question is asked again with the second
        // title, and "2009" is used.
        QStringList answers = {QStringLiteral("09"), QStringLiteral("2009")};
        c.AskYear = [&](const QString &title, const QString &) -> std::optional<QString> {
            asked << title;
            return answers.takeFirst();
        };
        QStringList confirmed;
        c.Confirm = [&](const QString &, const QString &question) {
            confirmed << question;
            // Confirmation is asked only for rows that already have a year, w2 and w3; refusing w3
            // keeps its old value.
            return !question.contains(QStringLiteral("落札品 3"));   // w3 keeps its year
        };
        const QString w2Before = frame->model()->row(rowOf("w2")).sub[BidColumn::EndTime];
        const QString w3Before = frame->model()->row(rowOf("w3")).sub[BidColumn::EndTime];
        QVERIFY(w2Before.contains(QStringLiteral("年")));
        selectAuctions(frame, {QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("w3")});
        a().MainMenuEndDateYear->trigger();
        QCOMPARE(asked, (QStringList{"年数を入力してください(西暦半角4桁)", "半角4桁の数値ではありません。再入力してください"}));
        QCOMPARE(confirmed.size(), 2);   // the rows that had a year
        QCOMPARE(stored("EndDataTime", "w1"), QStringLiteral("2009年12月02日 21時03分"));
        // w2's old four-character year is replaced: mid(4) keeps everything after it.
        QCOMPARE(stored("EndDataTime", "w2"), QStringLiteral("2009") + w2Before.mid(4));
        QCOMPARE(stored("EndDataTime", "w3"), w3Before);
        // The list shows the same text that was stored.
        QCOMPARE(frame->model()->row(rowOf("w2")).sub[BidColumn::EndTime], stored("EndDataTime", "w2"));

        c.Confirm = [](const QString &, const QString &) { return true; };
        selectAuctions(frame, {QStringLiteral("w4")});
        a().MainMenuEndDateClear->trigger();
        QCOMPARE(stored("EndDataTime", "w4"), QString());
        QCOMPARE(frame->model()->row(rowOf("w4")).sub[BidColumn::EndTime], QString());
        // After clearing, w4 is listed among the deals with no end time.
        QVERIFY(frame->missingEndTimes().contains(QStringLiteral("w4")));
    }

    // Icons of the registry in the menus (missing files and non-pictures left
    // out), put on the selected rows and stored with the data-folder token.
    void iconsOnRows()
    {
        // The picture, the text file and the registry entries are written before the window opens,
        // so the icon menus are built from them.
        QVERIFY(open([this] {
            QImage red(16, 16, QImage::Format_ARGB32);
            red.fill(Qt::red);
            QVERIFY(red.save(m_f->home() + QStringLiteral("/red.png")));
            QFile text(m_f->home() + QStringLiteral("/notes.ico"));
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a picture");
            text.close();
            IniFile ini;
            const QString s = QStringLiteral("IconRegist");
            ini.WriteString(s, QStringLiteral("bidIconLabel0"), QStringLiteral("消えた"));
            ini.WriteString(s, QStringLiteral("bidIconPath0"), QStringLiteral("/nowhere/gone.ico"));
            ini.WriteString(s, QStringLiteral("bidIconLabel1"), QStringLiteral("壊れ"));
            ini.WriteString(s, QStringLiteral("bidIconPath1"), QStringLiteral("\\APP\\notes.ico"));
            ini.WriteString(s, QStringLiteral("bidIconLabel2"), QStringLiteral("赤"));
            ini.WriteString(s, QStringLiteral("bidIconPath2"), QStringLiteral("\\APP\\red.png"));
        }));
        QStringList items;
        for (QAction *item : a().PopupMenuBidListIcon->actions())
            items << item->text();
        // Only 赤 reaches the menu: gone.ico does not exist and notes.ico is not a picture.
        QCOMPARE(items, (QStringList{"なし(&A)", "赤"}));
        // Among the icons that were loaded, the red one is at index 0, matching its position in
        // the menu after the none item.
        QCOMPARE(w().RowIcons().indexOfPath().value(QStringLiteral("\\APP\\red.png"), -1), 0);

        selectAuctions(main(), {QStringLiteral("w1"), QStringLiteral("w3")});
        a().PopupMenuBidListIcon->actions().at(1)->trigger();
        QCOMPARE(stored("IconFilePath", "w1"), QStringLiteral("\\APP\\red.png"));
        QCOMPARE(stored("IconFilePath", "w3"), QStringLiteral("\\APP\\red.png"));
        QCOMPARE(stored("IconFilePath", "w2"), QString());
        // The row holds index 0, and its first column gets a decoration from it.
        QCOMPARE(main()->model()->row(rowOf("w1")).icon, 0);
        QVERIFY(!main()->model()->data(main()->model()->index(rowOf("w1"), 0), Qt::DecorationRole).isNull());

        selectAuctions(main(), {QStringLiteral("w3")});
        // The none item of the other icon menu clears w3 only, setting its index to -1 and leaving
        // w1's icon in place.
        a().PopupMenuBidList_Icon->actions().at(0)->trigger();   // なし(&A)
        QCOMPARE(stored("IconFilePath", "w3"), QString());
        QCOMPARE(main()->model()->row(rowOf("w3")).icon, -1);
        QCOMPARE(main()->model()->row(rowOf("w1")).icon, 0);
    }

    // The browser opens on the chosen deal's page, for that deal's templates.
    void browserOnTheChosenDeal()
    {
        QVERIFY(open());
        QString address, aid, title, login;
        // RunBrowser is replaced so the browser's settings are captured instead of a window being
        // shown.
        w().ListWindows().RunBrowser = [&](TFormBrowser &b) {
            address = b.StartAddress;
            aid = b.ExpansionAuctionId;
            title = b.TitleText;
            login = b.LoginId;
        };
        selectAuctions(main(), {QStringLiteral("w5")});
        // The test waits until the selection has reached the frame's pending row before it opens
        // the browser.
        QTRY_VERIFY(main()->pendingRow() >= 0);
        a().ActionShowBrowser->trigger();
        QCOMPARE(aid, QStringLiteral("w5"));
        QCOMPARE(title, QStringLiteral("落札品 5"));
        QCOMPARE(address, main()->model()->row(rowOf("w5")).sub[BidColumn::Url]);
        QVERIFY(!address.isEmpty());
        // The browser takes the login of the account whose list is shown.
        QCOMPARE(login, Buyer);
    }
};

QTEST_MAIN(TestListCommands)
#include "tst_listcommands.moc"
