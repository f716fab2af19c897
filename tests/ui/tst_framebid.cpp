// The won-auction list frame: filling from the database, sorting, selection
// totals, searches, memo, flag double-clicks and the end-time completion.
#include <QtTest>

#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeView>

#include "SiteDouble.h"
#include "core/BidListModel.h"
#include "core/Constants.h"
#include "storage/BidListQuery.h"
#include "storage/BidListRead.h"
#include "storage/Database.h"
#include "storage/IniFile.h"
#include "ui/main/EndTimeRefresher.h"
#include "ui/main/FrameBid.h"

#include <QAbstractItemModelTester>
#include <QTimer>

namespace {

// Every inserted row and message belongs to this account; frames list only the rows of the id
// given to setLoginId.
const QString kLogin = QStringLiteral("buyer_1");

// Binds values positionally in list order, matching the "?" placeholders.
void exec(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q = Db::CreateQuery(sql);
    for (int i = 0; i < values.size(); ++i)
        q.addBindValue(values.at(i));
    Db::Exec(q);
}

// Inserts one won auction for kLogin with its URL built from the aid. Passing QString() as endTime
// leaves the end time empty, which queues the row for end-time completion (fillAndTotals). A null
// payment is bound as a typed null string; a non-null empty one is stored as an empty string.
void insertAuction(const QString &aid, const QString &title, const QString &price,
                   const QString &endTime = QStringLiteral("01月02日 03時04分"),
                   const QString &seller = QStringLiteral("seller1"), int index = 1,
                   const QString &payment = QString())
{
    exec(QStringLiteral("INSERT INTO T_BidData(Aid,Title,DisplayId,Price,EndDataTime,Url,[Index],LoginId,"
                        "PaymentFlg) VALUES(?,?,?,?,?,?,?,?,?)"),
         {aid, title, seller, price, endTime, QStringLiteral("http://item/") + aid, index, kLogin,
          payment.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(payment)});
}

// Inserts one message for an auction. Received messages are written by seller1 and marked new;
// sent ones are written by kLogin. opened sets the opened flag. number goes into the subject, the
// body and the day of the date, so it must stay a single digit.
void insertNavi(const QString &aid, int number, bool received, bool opened)
{
    exec(QStringLiteral("INSERT INTO T_Navi(Aid,WriteId,[Number],Subject,Message,WriteDate,RecFlg,NewFlg,"
                        "UnsealingFlg,FolderID,LoginId,DisplayId) VALUES(?,?,?,?,?,?,?,?,?,'000',?,'seller1')"),
         {aid, received ? QStringLiteral("seller1") : kLogin, number, QStringLiteral("件名%1").arg(number),
          QStringLiteral("本文%1").arg(number), QStringLiteral("2024/01/0%1 10:00").arg(number), received,
          received, opened, kLogin});
}

// Builds a model row directly, without the database. Model columns are the sub index plus one,
// with the row number in the caption column 0: sub[5] is the price column 6, sub[7] the navi
// column 8 and sub[1] the title column 2. An icon of -1 means none.
BidListRow row(const QString &aid, const QString &caption, const QString &price,
               const QString &navi = QString(), const QString &title = QString(), int icon = -1)
{
    BidListRow r;
    r.caption = caption;
    r.icon = icon;
    r.sub[0] = aid;
    r.sub[1] = title;
    r.sub[5] = price;
    r.sub[7] = navi;
    return r;
}

// The aids (sub[0]) of the model's rows, top to bottom.
QStringList aidOrder(const TFrameBid &frame)
{
    QStringList aids;
    for (int r = 0; r < frame.model()->rowCount(); ++r)
        aids.append(frame.model()->row(r).sub[0]);
    return aids;
}

// A click on a new header sorts by it and keeps the direction; a click on the same header reverses
// it. So at most two clicks reach the wanted column and direction.
void sortBy(TFrameBid &frame, int column, bool descending)
{
    if (frame.sortColumn() != column)
        frame.ListViewBidColumnClick(column);
    if (frame.sortDescending() != descending)
        frame.ListViewBidColumnClick(column);
}

// Replaces the selection with whole rows. The current index moves to the last given row without
// changing the selection, so a search or find starts from there.
void selectRows(TFrameBid &frame, const QList<int> &rows)
{
    QItemSelectionModel *sm = frame.listView()->selectionModel();
    sm->clearSelection();
    for (int r : rows)
        sm->select(frame.model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!rows.isEmpty())
        sm->setCurrentIndex(frame.model()->index(rows.last(), 0), QItemSelectionModel::NoUpdate);
}

// The list the start reads ahead when kLogin was the account last used.
BidListReadInput lastUsedLoginList()
{
    // Storing kLogin as the last account makes StartupListInput build the input for kLogin's list.
    IniFile().WriteString(QStringLiteral("Main"), QStringLiteral("LoginId"), kLogin);
    return StartupListInput(IniFile());
}

// The row whose column 0 (the aid) equals aid; a value below zero means it is not listed, as
// rowsStoredDuringABackgroundFillStay checks.
int rowOf(const TFrameBid &frame, const QString &aid)
{
    return frame.model()->findRow(0, aid);
}

} // namespace

class TestFrameBid : public QObject
{
    Q_OBJECT
private:
    // The temporary folder becomes the working directory for all tests and is removed when the
    // test object ends.
    QTemporaryDir m_dir;

private slots:
    // One database is opened for all tests; init empties it between them.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        Tessaly::InitConstants();
        QString error;
        QVERIFY2(Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error), qPrintable(error));
    }
    void cleanupTestCase() { Db::CloseMainDatabase(); }

    // Empties both tables and removes setting.ini, so each test starts from stored defaults;
    // settingsRoundTrip relies on those defaults.
    void init()
    {
        QSqlQuery q(Db::MainConnection());
        QVERIFY(q.exec(QStringLiteral("DELETE FROM T_BidData")));
        QVERIFY(q.exec(QStringLiteral("DELETE FROM T_Navi")));
        QFile::remove(Tessaly::SettingFilePath());
    }

    // Numbers sort as numbers on the caption, price and navi-count columns;
    // empty counts as -1 (price) or 0 (navi count); text ignores case.
    void sorting_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<bool>("byIcon");
        QTest::addColumn<QStringList>("expected");
        // Worked case: the prices "", "0", "9,800", "10,000" and full-width "１２,０００" compare as
        // -1, 0, 9800, 10000 and 12000.
        QTest::newRow("price ascending") << 6 << false << false
                                         << QStringList{"empty", "zero", "p9800", "p10000", "navi"};
        QTest::newRow("price descending") << 6 << true << false
                                          << QStringList{"navi", "p10000", "p9800", "zero", "empty"};
        // The captions -1, 0, 3, 4 and 10 compare as numbers, so "10" comes last, not second.
        QTest::newRow("row number") << 0 << false << false
                                    << QStringList{"empty", "zero", "p9800", "navi", "p10000"};
        // The icons -1, 0, 2, 5 and 7 decide the order instead of the captions.
        QTest::newRow("icon while Ctrl is held") << 0 << false << true
                                                 << QStringList{"p10000", "navi", "p9800", "empty", "zero"};
        // The navi counts "", "1", "2", "3(1)" and "10" compare as 0, 1, 2, 3 and 10; the
        // bracketed part is ignored.
        QTest::newRow("navi count by messages")
            << 8 << false << false << QStringList{"empty", "zero", "p9800", "navi", "p10000"};
        // The titles a, Apple, b, B2, c show that case is ignored.
        QTest::newRow("title without case") << 2 << false << false
                                            << QStringList{"zero", "p10000", "p9800", "empty", "navi"};
    }
    void sorting()
    {
        QFETCH(int, column);
        QFETCH(bool, descending);
        QFETCH(bool, byIcon);
        QFETCH(QStringList, expected);
        TFrameBid frame(nullptr, QStringLiteral("0"));
        frame.model()->appendRows({
            row("p9800", "3", "9,800", "2", "b", 2),
            row("p10000", "10", "10,000", "10", "Apple", -1),
            row("empty", "-1", "", "", "B2", 5),
            row("zero", "0", "0", "1", "a", 7),
            row("navi", "4", "１２,０００", "3(1)", "c", 0),
        });
        // sortBy sets the column and direction; SortList then sorts once more, by icon when byIcon
        // is set.
        sortBy(frame, column, descending);
        frame.SortList(byIcon);
        QCOMPARE(aidOrder(frame), expected);
    }

    void headerClicks()
    {
        TFrameBid frame(nullptr, QStringLiteral("0"));
        frame.model()->appendRows({row("a", "1", "300"), row("b", "2", "100"), row("c", "3", "200")});
        // The first click sorts ascending by price: 100, 200, 300.
        frame.ListViewBidColumnClick(6);
        QCOMPARE(aidOrder(frame), (QStringList{"b", "c", "a"}));
        frame.ListViewBidColumnClick(6);   // same header: reversed
        QCOMPARE(aidOrder(frame), (QStringList{"a", "c", "b"}));
        // Column 0 stays descending, so the captions come 3, 2, 1.
        frame.ListViewBidColumnClick(0);   // another header: keeps the direction
        QVERIFY(frame.sortDescending());
        QCOMPARE(frame.sortColumn(), 0);
        QCOMPARE(aidOrder(frame), (QStringList{"c", "b", "a"}));
    }

    // The fill reads the stored rows, formats prices on request, queues the
    // auctions without end time, sorts once and reports the row count.
    void fillAndTotals_data()
    {
        // separators switches the thousands separators in displayed prices; total is the text
        // expected in status slot 2.
        QTest::addColumn<bool>("separators");
        QTest::addColumn<QString>("total");
        QTest::newRow("plain") << false << QStringLiteral("合計価格：2000");
        QTest::newRow("separators") << true << QStringLiteral("合計価格：2,000");
    }
    void fillAndTotals()
    {
        QFETCH(bool, separators);
        QFETCH(QString, total);
        // a1 has row number 2 and no end time, a2 row number 1 with an end time, and a3 row number
        // 3 without one.
        insertAuction(QStringLiteral("a1"), QStringLiteral("one"), QStringLiteral("1200"), QString(),
                      QStringLiteral("s"), 2);
        insertAuction(QStringLiteral("a2"), QStringLiteral("two"), QStringLiteral("800"),
                      QStringLiteral("01月02日 03時04分"), QStringLiteral("s"), 1);
        insertAuction(QStringLiteral("a3"), QStringLiteral("three"), QStringLiteral("15000"),
                      QString(), QStringLiteral("s"), 3);

        TFrameBid frame(nullptr, QStringLiteral("0"));
        frame.setLoginId(kLogin);
        frame.setPriceWithSeparators(separators);
        QSignalSpy status(&frame, &TFrameBid::statusText);
        QSignalSpy progress(&frame, &TFrameBid::fillProgress);
        frame.FillList();

        // The fill sorts by row number, so a2, a1, a3, whatever the insertion order.
        QCOMPARE(aidOrder(frame), (QStringList{"a2", "a1", "a3"}));   // by row number
        QCOMPARE(frame.model()->text(2, 6), separators ? QStringLiteral("15,000") : QStringLiteral("15000"));
        // Only the rows without an end time are queued, in list order.
        QCOMPARE(QStringList(frame.missingEndTimes().begin(), frame.missingEndTimes().end()),
                 (QStringList{"a1", "a3"}));
        QVERIFY(!frame.isFilling());
        // The bar shows the fill going on, and empty again once it is done.
        QVERIFY(!progress.isEmpty());
        // The last progress report {0, 0} empties the bar.
        QCOMPARE(progress.last(), (QVariantList{0, 0}));
        // Status slot 1 shows the row count with the selected count in brackets: 3 rows, 0
        // selected.
        QCOMPARE(status.last(), (QVariantList{1, QStringLiteral("3件(0件)")}));

        status.clear();
        selectRows(frame, {0, 1});
        // Worked sum: a2 (800) plus a1 (1200) is 2000, and slot 1 now reads 3 rows with 2
        // selected.
        QCOMPARE(frame.selectedPriceSum(), 2000);
        QCOMPARE(status.last(), (QVariantList{1, QStringLiteral("3件(2件)")}));
        bool sawTotal = false;
        // The total is reported in status slot 2, at some point during the selection.
        for (const auto &s : status)
            sawTotal = sawTotal || (s.at(0).toInt() == 2 && s.at(1).toString() == total);
        QVERIFY(sawTotal);

        // Deselecting subtracts; sorting keeps the sum.
        frame.listView()->selectionModel()->select(frame.model()->index(0, 0),
                                                   QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        QCOMPARE(frame.selectedPriceSum(), 1200);
        // Sorting by price moves the rows; the selection and the sum follow a1.
        frame.ListViewBidColumnClick(6);
        QCOMPARE(frame.selectedPriceSum(), 1200);
        QCOMPARE(frame.selectedRows(), QList<int>{rowOf(frame, QStringLiteral("a1"))});

        // A selected row that leaves the list leaves the sum.
        selectRows(frame, {0, 1, 2});
        // 1200 + 800 + 15000 = 17000. Removing the selected a3 takes its 15000 back out, leaving
        // 2000.
        QCOMPARE(frame.selectedPriceSum(), 17000);
        frame.model()->removeRowAt(rowOf(frame, QStringLiteral("a3")));
        QCOMPARE(frame.selectedPriceSum(), 2000);
    }

    // A row with unopened messages is drawn bold, others are not; even rows striped.
    void rowLook()
    {
        insertAuction(QStringLiteral("bold"), QStringLiteral("t"), QStringLiteral("1"));
        insertAuction(QStringLiteral("plain"), QStringLiteral("t"), QStringLiteral("1"), QString(),
                      QStringLiteral("seller1"), 2);
        // Five received messages for "bold", of which only the first two are unopened.
        for (int n = 1; n <= 5; ++n)
            insertNavi(QStringLiteral("bold"), n, true, n > 2);
        insertNavi(QStringLiteral("plain"), 1, true, true);
        TFrameBid frame(nullptr, QStringLiteral("0"));
        frame.setLoginId(kLogin);
        frame.FillList();
        const int b = rowOf(frame, QStringLiteral("bold"));
        const int p = rowOf(frame, QStringLiteral("plain"));
        // The navi column shows the total and the unopened count: "5(2)" for bold, and a plain "1"
        // when all are opened.
        QCOMPARE(frame.model()->text(b, 8), QStringLiteral("5(2)"));
        QCOMPARE(frame.model()->text(p, 8), QStringLiteral("1"));
        QVERIFY(frame.model()->index(b, 3).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!frame.model()->index(p, 3).data(Qt::FontRole).value<QFont>().bold());
        // Row 0 is an even row and gets the stripe colour; row 1 gets no background at all.
        QCOMPARE(frame.model()->index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(0xDD, 0xEE, 0xFF));
        QVERIFY(!frame.model()->index(1, 1).data(Qt::BackgroundRole).isValid());
    }

    // The search always lists the main tab from the panel's texts and filters;
    // texts match as typed.
    void search_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("paymentFilter");
        QTest::addColumn<QStringList>("expected");
        // The apostrophe is matched as typed, so s3 ("Toms") is not listed.
        QTest::newRow("apostrophe") << QStringLiteral("Tom's") << 2 << QStringList{"s1"};
        // The percent sign is literal, so s3's "1000" does not match "100%".
        QTest::newRow("percent") << QStringLiteral("100%") << 2 << QStringList{"s2"};
        // For flag 1 (payment), filter 0 lists only filled flags, 1 only empty ones, and 2 does
        // not filter; both a null and an empty payment count as not paid.
        QTest::newRow("paid only") << QString() << 0 << QStringList{"s3"};
        QTest::newRow("not paid") << QString() << 1 << QStringList{"s1", "s2"};
    }
    void search()
    {
        QFETCH(QString, title);
        QFETCH(int, paymentFilter);
        QFETCH(QStringList, expected);
        insertAuction(QStringLiteral("s1"), QStringLiteral("Tom's pen"), QStringLiteral("1"), QString());
        insertAuction(QStringLiteral("s2"), QStringLiteral("100% cotton"), QStringLiteral("1"), QString(),
                      QStringLiteral("seller1"), 2, QString(QLatin1String("")));
        insertAuction(QStringLiteral("s3"), QStringLiteral("1000 Toms"), QStringLiteral("1"), QString(),
                      QStringLiteral("seller1"), 3, QStringLiteral("●"));

        TFrameBid frame(nullptr, QStringLiteral("0"));
        frame.setLoginId(kLogin);
        // A queued aid from before the search must not survive it.
        frame.appendMissingEndTime(QStringLiteral("stale"));
        QSignalSpy starting(&frame, &TFrameBid::searchStarting);
        QSignalSpy finished(&frame, &TFrameBid::searchFinished);
        // The three texts are the seller, the auction id and the title, in that order.
        frame.setSearchTexts(QString(), QString(), title);
        frame.setSearchFlagFilter(1, paymentFilter);
        frame.RunSearch();
        QStringList aids = aidOrder(frame);
        aids.sort();
        QCOMPARE(aids, expected);
        QCOMPARE(starting.size(), 1);
        QCOMPARE(finished.size(), 1);
        // The queue is rebuilt from the search result: all inserted rows lack an end time, so it
        // holds one entry per listed row.
        QVERIFY(!frame.missingEndTimes().contains(QStringLiteral("stale")));
        QCOMPARE(frame.missingEndTimes().size(), expected.size());

        // Searching again replaces the rows instead of adding to them.
        frame.RunSearch();
        QCOMPARE(frame.model()->rowCount(), expected.size());

        // The clear button resets texts and filters without searching.
        frame.ClearSearch();
        QCOMPARE(frame.searchTitleText(), QString());
        QCOMPARE(frame.searchFlagFilter(1), 2);
        QCOMPARE(frame.model()->rowCount(), expected.size());
    }

    // Selecting a row shows its messages and seller after the short delay.
    void selectionShowsNaviAndSeller()
    {
        insertAuction(QStringLiteral("m1"), QStringLiteral("pen"), QStringLiteral("100"));
        insertAuction(QStringLiteral("m2"), QStringLiteral("book"), QStringLiteral("100"),
                      QStringLiteral("01月02日 03時04分"), QStringLiteral("seller2"), 2);
        insertNavi(QStringLiteral("m1"), 1, true, true);
        insertNavi(QStringLiteral("m1"), 2, false, false);
        insertNavi(QStringLiteral("m1"), 3, true, false);
        TFrameBid frame(nullptr, QStringLiteral("0"));
        frame.setLoginId(kLogin);
        frame.FillList();
        QSignalSpy seller(&frame, &TFrameBid::showSellerInfo);

        // Two selections in quick succession: only the last is shown once the delay has passed.
        selectRows(frame, {rowOf(frame, QStringLiteral("m2"))});
        selectRows(frame, {rowOf(frame, QStringLiteral("m1"))});
        QTRY_COMPARE(frame.naviAid(), QStringLiteral("m1"));
        // The superseded selection of m2 never reported its seller.
        QCOMPARE(seller.size(), 1);   // the first selection was superseded
        QCOMPARE(seller.first().at(0).toString(), QStringLiteral("seller1"));
        QCOMPARE(frame.naviTitle(), QStringLiteral("pen"));
        // The message list is sorted by icon; message 2, the one sent by kLogin, ends up as row 2
        // with icon 3.
        QCOMPARE(frame.naviRowCount(), 3);
        QList<int> icons;
        for (int r = 0; r < frame.naviRowCount(); ++r)
            icons.append(frame.naviRowIcon(r));
        QCOMPARE(icons, (QList<int>{0, 1, 3}));   // sorted by icon

        // Selecting a message shows it.
        frame.naviListView()->selectionModel()->select(
            frame.naviListView()->model()->index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QCOMPARE(frame.naviSubject(), QStringLiteral("件名2"));
        QCOMPARE(frame.naviMessageText(), QStringLiteral("本文2"));
        QCOMPARE(frame.naviWriter(), kLogin);

        // A search forgets the shown auction.
        frame.RunSearch();
        QCOMPARE(frame.naviAid(), QString());
        QCOMPARE(frame.naviRowCount(), 0);
        QCOMPARE(frame.pendingRow(), -1);
    }

    void memoGoesToSelectedRows()
    {
        insertAuction(QStringLiteral("k1"), QStringLiteral("t"), QStringLiteral("1"));
        insertAuction(QStringLiteral("k2"), QStringLiteral("t"), QStringLiteral("1"), QString(),
                      QStringLiteral("seller1"), 2);
        insertAuction(QStringLiteral("k3"), QStringLiteral("t"), QStringLiteral("1"), QString(),
                      QStringLiteral("seller1"), 3);
        TFrameBid frame(nullptr, QStringLiteral("0"));
        frame.setLoginId(kLogin);
        frame.FillList();
        frame.setMemoText(QStringLiteral("it's paid"));
        // With no row selected the memo is not written anywhere.
        frame.ButtonMemoWriteClick();   // nothing selected: nothing written
        // Rows 0 and 2 are k1 and k3, since the fill sorts by row number.
        selectRows(frame, {0, 2});
        frame.ButtonMemoWriteClick();
        // Column 16 holds the memo; the unselected k2 stays empty.
        QCOMPARE(frame.model()->text(0, 16), QStringLiteral("it's paid"));
        QCOMPARE(frame.model()->text(1, 16), QString());
        QSqlQuery q(Db::MainConnection());
        // The SQL literal doubles the apostrophe, so the query matches the memo exactly as typed.
        QVERIFY(q.exec(QStringLiteral("SELECT Aid FROM T_BidData WHERE Remarks='it''s paid' ORDER BY Aid")));
        QStringList stored;
        while (q.next())
            stored.append(q.value(0).toString());
        QCOMPARE(stored, (QStringList{"k1", "k3"}));
    }

    // Double-clicking a flag cell asks to set an empty flag and clear a filled one.
    void flagDoubleClick_data()
    {
        QTest::addColumn<QString>("payment");
        QTest::addColumn<bool>("expectSet");
        QTest::newRow("empty cell sets") << QString() << true;
        QTest::newRow("filled cell clears") << QStringLiteral("●") << false;
    }
    void flagDoubleClick()
    {
        QFETCH(QString, payment);
        QFETCH(bool, expectSet);
        insertAuction(QStringLiteral("f1"), QStringLiteral("t"), QStringLiteral("1"),
                      QStringLiteral("01月02日 03時04分"), QStringLiteral("seller1"), 1, payment);
        TFrameBid frame(nullptr, QStringLiteral("0"));
        frame.setLoginId(kLogin);
        // The frame is shown with a fixed size so the cell rectangles used for the mouse clicks
        // exist.
        frame.resize(1200, 500);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.FillList();
        QSignalSpy flag(&frame, &TFrameBid::flagToggleRequested);
        QSignalSpy op(&frame, &TFrameBid::rowOperationRequested);
        selectRows(frame, {0});
        QTreeView *view = frame.listView();
        view->scrollTo(frame.model()->index(0, 10));
        // Column 10 is the payment flag.
        const QRect cell = view->visualRect(frame.model()->index(0, 10));   // "支払い"
        // The single click selects the row first, so the double click acts on it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(flag.size(), 1);
        // The request carries flag index 1 (payment) and whether to set it: set for an empty cell,
        // clear for a filled one.
        QCOMPARE(flag.first(), (QVariantList{1, expectSet}));
        // A double click on a flag cell does not run the row operation.
        QCOMPARE(op.size(), 0);

        // Elsewhere the double-click runs the chosen row operation (browser).
        view->scrollTo(frame.model()->index(0, 2));
        const QPoint title = view->visualRect(frame.model()->index(0, 2)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, title);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, title);
        QCOMPARE(op.size(), 1);
        QCOMPARE(op.first().at(0).toInt(), int(TFrameBid::OpShowBrowser));
    }

    // Enter finds the next row whose field contains the text, Shift+Enter the
    // previous one, both wrapping; Esc hides the panel.
    void findPanel()
    {
        TFrameBid frame(nullptr, QStringLiteral("0"));
        frame.model()->appendRows({row("r0", "1", "1", "", "pen"), row("r1", "2", "1", "", "book"),
                                   row("r2", "3", "1", "", "fountain pen"), row("r3", "4", "1", "", "ink")});
        frame.resize(900, 500);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.ToggleFindPanel();
        QVERIFY(frame.findPanelVisible());
        auto *edit = frame.findChild<QLineEdit *>(QStringLiteral("EditBidListFind"));
        auto *field = frame.findChild<QComboBox *>(QStringLiteral("ComboBoxBidListFind"));
        QVERIFY(edit && field);
        // Field 1 searches titles.
        field->setCurrentIndex(1);   // "商品名"
        edit->setText(QStringLiteral("pen"));
        // Starting at row 0 ("pen"), Enter finds row 2 ("fountain pen"), then wraps round to row
        // 0. Shift+Enter from row 0 wraps back to row 2.
        selectRows(frame, {0});
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(frame.selectedRows(), QList<int>{2});
        QTest::keyClick(edit, Qt::Key_Return);   // wraps to the first row
        QCOMPARE(frame.selectedRows(), QList<int>{0});
        QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(frame.selectedRows(), QList<int>{2});
        edit->setText(QStringLiteral("nothing"));
        QTest::keyClick(edit, Qt::Key_Return);   // no hit changes nothing
        QCOMPARE(frame.selectedRows(), QList<int>{2});
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!frame.findPanelVisible());
    }

    // The collapsed search panel opens on a click and searches on a double-click.
    void collapsedSearchPanel()
    {
        insertAuction(QStringLiteral("c1"), QStringLiteral("t"), QStringLiteral("1"));
        TFrameBid frame(nullptr, QStringLiteral("0"));
        frame.setLoginId(kLogin);
        frame.resize(900, 500);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QWidget *panel = frame.findChild<QWidget *>(QStringLiteral("PanelBidSearch"));
        QVERIFY(panel);
        // Collapsed, the panel is 9 pixels high; the clicks at y = 4 fall inside it.
        frame.SetSearchPanelExpanded(false);
        QCOMPARE(panel->height(), 9);
        QSignalSpy finished(&frame, &TFrameBid::searchFinished);
        // The click opens the panel, and the double click that follows runs one search, which
        // lists c1.
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(20, 4));
        QTest::mouseDClick(panel, Qt::LeftButton, {}, QPoint(20, 4));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(frame.model()->rowCount(), 1);
        frame.SetSearchPanelExpanded(false);
        // With searching disabled, a double click does not search, but a click still expands the
        // panel.
        frame.setSearchEnabled(false);   // a job runs: no search
        QTest::mouseDClick(panel, Qt::LeftButton, {}, QPoint(20, 4));
        QCOMPARE(finished.size(), 1);
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(20, 4));
        QVERIFY(frame.searchPanelExpanded());
        QCOMPARE(panel->height(), 71);
    }

    // The stored layout and search state come back with the frame.
    void settingsRoundTrip()
    {
        {
            // The defaults come from the setting file that init removed.
            TFrameBid frame(nullptr, QStringLiteral("0"));
            frame.LoadFrameSettings();
            QVERIFY(frame.memoPanelVisible());
            QVERIFY(frame.naviPanelVisible());
            QVERIFY(!frame.findPanelVisible());
            QVERIFY(frame.searchPanelExpanded());
            frame.setSearchTexts(QStringLiteral("seller's"), QStringLiteral("x1"), QStringLiteral("題名"));
            frame.setSearchFlagFilter(0, 0);
            frame.setSearchFlagFilter(4, 1);
            frame.SetMemoPanelVisible(false);
            frame.SetSearchPanelExpanded(false);
            frame.ListViewBidColumnClick(6);
            frame.listView()->setColumnWidth(3, 77);
            // Saves everything changed above: texts, flag filters, panels, sort column and a
            // column width.
            frame.SaveFrameSettings();
        }
        // A frame with another second constructor argument still reads back all of these values.
        TFrameBid again(nullptr, QStringLiteral("12345"));
        again.LoadFrameSettings();
        QCOMPARE(again.searchSellerText(), QStringLiteral("seller's"));
        QCOMPARE(again.searchAuctionIdText(), QStringLiteral("x1"));
        QCOMPARE(again.searchTitleText(), QStringLiteral("題名"));
        QCOMPARE(again.searchFlagFilter(0), 0);
        // Flag filter 2 was never set, so it keeps the default 2.
        QCOMPARE(again.searchFlagFilter(2), 2);
        QCOMPARE(again.searchFlagFilter(4), 1);
        QVERIFY(!again.memoPanelVisible());
        QVERIFY(!again.searchPanelExpanded());
        QCOMPARE(again.sortColumn(), 6);
        QCOMPARE(again.listView()->columnWidth(3), 77);
    }

    // Missing end times are completed one per tick from the auction web API,
    // stored with their year and shown in the list; the timer stops when done.
    void endTimeCompletion()
    {
        SiteDouble site;
        QJsonObject fixture = SiteDouble::sampleFixture();
        // The site double serves the auction data; its keys in setting.ini make the refresher call
        // it.
        QVERIFY2(site.start(fixture), qPrintable(site.errorString()));
        QVERIFY(site.writeSiteKeys(Tessaly::SettingFilePath()));

        insertAuction(QStringLiteral("b1000000003"), QStringLiteral("pen"), QStringLiteral("12500"), QString());
        insertAuction(QStringLiteral("nosuch0001"), QStringLiteral("gone"), QStringLiteral("1"), QString(),
                      QStringLiteral("seller1"), 2);
        insertAuction(QStringLiteral("b1000000002"), QStringLiteral("book"), QStringLiteral("800"), QString(),
                      QStringLiteral("seller1"), 3);
        TFrameBid frame(nullptr, QStringLiteral("0"));
        frame.setLoginId(kLogin);
        frame.FillList();
        // All three rows lack an end time.
        QCOMPARE(frame.missingEndTimes().size(), 3);

        TEndTimeRefresher refresher;
        // The refresher gets its frames and the job state through callbacks; the test's lambdas
        // supply one frame and a flag it can change.
        refresher.setFramesProvider([&] { return QList<TFrameBid *>{&frame}; });
        bool jobRunning = true;
        refresher.setJobRunning([&] { return jobRunning; });
        refresher.start();
        QSignalSpy actions(&refresher, &TEndTimeRefresher::busyChanged);

        // While a job runs, a tick neither takes a queued aid nor reports busy.
        refresher.TimerEndDateTimeTimer();   // a job runs: nothing happens
        QCOMPARE(frame.missingEndTimes().size(), 3);
        QCOMPARE(actions.size(), 0);
        jobRunning = false;

        auto storedEnd = [](const QString &aid) {
            QSqlQuery q(Db::MainConnection());
            q.prepare(QStringLiteral("SELECT EndDataTime FROM T_BidData WHERE Aid=?"));
            q.addBindValue(aid);
            q.exec();
            return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
        };

        const QHash<QString, QString> expected = {
            {QStringLiteral("b1000000003"), QStringLiteral("年12月24日 22時31分")},
            {QStringLiteral("b1000000002"), QStringLiteral("年12月20日 21時05分")},
            {QStringLiteral("nosuch0001"), QString()},   // unknown to the site: nothing stored
        };
        // Each tick takes the head of the queue, so one aid is done per pass, and left counts what
        // is still queued afterwards.
        for (int left = 2; left >= 0; --left) {
            const QString aid = frame.missingEndTimes().head();
            actions.clear();
            refresher.TimerEndDateTimeTimer();
            // The web API is asked off the GUI thread; the list waits for it.
            QTRY_COMPARE(actions.size(), 2);
            QCOMPARE(frame.missingEndTimes().size(), left);
            QVERIFY(!frame.missingEndTimes().contains(aid));
            const QString stored = storedEnd(aid);
            // The list shows the same end time that was stored.
            QCOMPARE(frame.model()->text(rowOf(frame, aid), 7), stored);
            if (expected.value(aid).isEmpty())
                QCOMPARE(stored, QString());
            else
                QVERIFY2(stored.endsWith(expected.value(aid)) && stored.size() == 18, qPrintable(stored));
            QCOMPARE(actions.first().at(0).toBool(), true);
            QCOMPARE(actions.last().at(0).toBool(), false);
            // The timer is still active after the last aid; only a tick that finds the queue empty
            // stops it.
            QVERIFY(refresher.isActive());
        }

        refresher.TimerEndDateTimeTimer();   // nothing left: the timer stops
        QVERIFY(!refresher.isActive());
    }

    // The account changes while a long list is read in the background: the
    // read under way is dropped and only the new account's rows show, so
    // nothing written afterwards lands on the old account's rows.
    void accountChangeDuringAFillShowsOnlyTheNewAccount()
    {
        // One transaction makes the 3000 inserts fast; the list is long enough for the background
        // fill to still be running below.
        QVERIFY(Db::MainConnection().transaction());
        for (int k = 0; k < 3000; ++k)
            insertAuction(QStringLiteral("a%1").arg(k), QStringLiteral("old"), QStringLiteral("1"));
        QVERIFY(Db::MainConnection().commit());
        // buyer_2 has a single row, with no end time.
        exec(QStringLiteral("INSERT INTO T_BidData(Aid,Title,DisplayId,Price,[Index],LoginId) VALUES('b1','new','s','1',1,'buyer_2')"));
        TFrameBid frame(nullptr, QStringLiteral("0"));
        frame.SetBackgroundFill(true);
        frame.setLoginId(kLogin);
        QSignalSpy finished(&frame, &TFrameBid::fillFinished);
        frame.FillList();
        QVERIFY(frame.isFilling());
        // Switching the account and searching while the first fill runs must drop that fill.
        frame.setLoginId(QStringLiteral("buyer_2"));
        frame.RunSearch();
        QTRY_VERIFY(!frame.isFilling());
        // Gives a late answer from the dropped read time to arrive, so the check below would catch
        // it.
        QTest::qWait(50);   // the old read's answer, if any, has come meanwhile
        QCOMPARE(aidOrder(frame), QStringList{QStringLiteral("b1")});
        // Only one fill finishes, and the queue holds only b1.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(frame.missingEndTimes().size(), 1);
    }

    // A row stored and shown while the list is read in the background (a
    // download finished meanwhile) is not lost when the read comes in: the
    // list is read again.
    void rowsStoredDuringABackgroundFillStay()
    {
        QVERIFY(Db::MainConnection().transaction());
        for (int k = 0; k < 2000; ++k)
            insertAuction(QStringLiteral("a%1").arg(k), QStringLiteral("old"), QStringLiteral("1"));
        QVERIFY(Db::MainConnection().commit());
        TFrameBid frame(nullptr, QStringLiteral("0"));
        frame.SetBackgroundFill(true);
        frame.setLoginId(kLogin);
        frame.FillList();
        QVERIFY(frame.isFilling());
        // The row is stored and shown while the fill runs, as a finished download would do.
        insertAuction(QStringLiteral("late"), QStringLiteral("new"), QStringLiteral("1"));
        frame.model()->appendRows(QVector<BidListRow>{row(QStringLiteral("late"), QStringLiteral("1"), QStringLiteral("1"))});
        QTRY_VERIFY(!frame.isFilling());
        // 2000 old rows plus "late": the fill's rows did not replace it, because the list was read
        // again.
        QCOMPARE(frame.model()->rowCount(), 2001);
        QVERIFY(rowOf(frame, QStringLiteral("late")) >= 0);
    }

    // The start reads the last account's list (its stored search and order)
    // while the window is built. The fill that follows takes those rows over
    // only when it asks for that very list and nothing was stored meanwhile,
    // through this connection or another; a fill of another list leaves them
    // until they are dropped. A read that failed (a file of an older layout)
    // gives way to an ordinary one.
    void readAhead_data()
    {
        // meanwhile chooses what happens between the early read and the fill; fillLogin is the
        // account filled; shown is the expected rows; keptAfter tells whether the early read is
        // still held afterwards.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("fillLogin");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("keptAfter");
        const QStringList first{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")};
        const QStringList withLate = first + QStringList{QStringLiteral("late")};
        QTest::newRow("nothing stored") << QString() << kLogin << first << false;
        QTest::newRow("stored through the main connection") << QStringLiteral("main") << kLogin << withLate << false;
        QTest::newRow("stored through another connection") << QStringLiteral("other") << kLogin << withLate << false;
        QTest::newRow("another account") << QString() << QStringLiteral("buyer_2") << QStringList{QStringLiteral("b1")}
                                         << true;
        QTest::newRow("another search") << QStringLiteral("search") << kLogin << QStringList{QStringLiteral("a2")}
                                        << true;
        QTest::newRow("an older layout") << QStringLiteral("older") << kLogin << first << false;
    }
    void readAhead()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, fillLogin);
        QFETCH(QStringList, shown);
        QFETCH(bool, keptAfter);
        for (const char *aid : {"a1", "a2", "a3"})
            insertAuction(QString::fromLatin1(aid), QStringLiteral("title ") + QString::fromLatin1(aid),
                          QStringLiteral("1"));
        exec(QStringLiteral("INSERT INTO T_BidData(Aid,Title,DisplayId,Price,[Index],LoginId) VALUES('b1','new','s','1',1,'buyer_2')"));
        // For "older", the file reports a layout one below the current one, so the early read
        // fails. It is restored right after, so the ordinary fill works.
        const int layout = Db::CurrentLayoutVersion();
        if (meanwhile == QLatin1String("older"))
            exec(QStringLiteral("PRAGMA user_version=%1").arg(layout - 1));
        TFrameBid frame(nullptr, QStringLiteral("0"));
        frame.SetBackgroundFill(true);
        const BidListReadInput input = lastUsedLoginList();
        // The change stamp taken now lets the frame notice writes made after the read started.
        frame.AdoptReadAhead(input, StartEarlyBidListRead(Tessaly::DatabaseFilePath(), input), Db::MainChangeStamp());
        // Waits until the early read has its result, so everything below happens after it.
        QTRY_VERIFY(frame.ReadAheadDone());
        if (meanwhile == QLatin1String("older"))
            exec(QStringLiteral("PRAGMA user_version=%1").arg(layout));

        if (meanwhile == QLatin1String("main")) {
            insertAuction(QStringLiteral("late"), QStringLiteral("new"), QStringLiteral("1"));
        } else if (meanwhile == QLatin1String("other")) {
            {
                // The query lives in its own scope, so it is gone before the connection is closed.
                QSqlDatabase other = Db::OpenOwnConnection(QStringLiteral("readAheadOther"));
                QSqlQuery q(other);
                QVERIFY(q.exec(QStringLiteral("INSERT INTO T_BidData(Aid,Title,DisplayId,Price,[Index],LoginId) "
                                              "VALUES('late','new','seller1','1',1,'%1')").arg(kLogin)));
            }
            Db::CloseOwnConnection(QStringLiteral("readAheadOther"));
        } else if (meanwhile == QLatin1String("search")) {
            // Searching by aid "a2" asks for another list than the one read ahead, so the early
            // read is not taken and stays held.
            frame.setSearchTexts(QString(), QStringLiteral("a2"), QString());
        }
        frame.setLoginId(fillLogin);
        frame.RunSearch();
        QTRY_VERIFY(!frame.isFilling());
        QStringList aids = aidOrder(frame);
        aids.sort();
        QCOMPARE(aids, shown);
        // A read ahead that was taken or replaced is no longer held; one of another list is kept
        // until dropped.
        QCOMPARE(frame.HasReadAhead(), keptAfter);
        frame.DropReadAhead();
        QVERIFY(!frame.HasReadAhead());
    }

    // Rows read ahead with the stored order and no icons show with the
    // frame's own order and icons.
    void readAheadRowsTakeTheFramesOrderAndIcons()
    {
        insertAuction(QStringLiteral("r1"), QStringLiteral("one"), QStringLiteral("1"));
        insertAuction(QStringLiteral("r2"), QStringLiteral("two"), QStringLiteral("2"));
        // Only r2 gets an icon file.
        exec(QStringLiteral("UPDATE T_BidData SET IconFilePath='mark.ico' WHERE Aid='r2'"));
        TFrameBid frame(nullptr, QStringLiteral("0"));
        frame.SetBackgroundFill(true);
        const BidListReadInput input = lastUsedLoginList();
        // The stored order the read follows is column 0 ascending.
        QCOMPARE(input.sortColumn, 0);
        QVERIFY(!input.sortDescending);
        frame.AdoptReadAhead(input, StartEarlyBidListRead(Tessaly::DatabaseFilePath(), input), Db::MainChangeStamp());
        // mark.ico maps to icon 0.
        frame.setIcons({QIcon()}, {{QStringLiteral("mark.ico"), 0}});
        // The frame's own order, auction id descending, must replace the stored one, putting r2
        // before r1.
        sortBy(frame, 1, true);   // auction ID, descending
        frame.setLoginId(kLogin);
        frame.RunSearch();
        QTRY_VERIFY(!frame.isFilling());
        QVERIFY(!frame.HasReadAhead());
        QCOMPARE(aidOrder(frame), (QStringList{QStringLiteral("r2"), QStringLiteral("r1")}));
        // r2 gets icon 0 through the map; r1, without an icon file, stays at -1.
        QCOMPARE(frame.model()->row(0).icon, 0);
        QCOMPARE(frame.model()->row(1).icon, -1);
    }

    // The early read of a data folder without its file fails and leaves no
    // file behind (the window then creates it the ordinary way).
    void earlyReadOfAMissingFileCreatesNone()
    {
        const BidListReadInput input = lastUsedLoginList();
        // The file sits in a folder that does not exist.
        const QString missing = m_dir.filePath(QStringLiteral("absent/Tessaly.db"));
        QFuture<BidListRead> read = StartEarlyBidListRead(missing, input);
        read.waitForFinished();
        QVERIFY(!read.result().error.isEmpty());
        QVERIFY(read.result().rows.isEmpty());
        // The failed read neither created the file nor, with it, its folder.
        QVERIFY(!QFile::exists(missing));
    }

    // A read asked to stop (the program ends before its window takes it)
    // ends with an error and no rows; the program's end stops and waits for
    // its own read, after which nothing is left to take.
    void stoppedEarlyReadEnds()
    {
        QVERIFY(Db::MainConnection().transaction());
        for (int k = 0; k < 3000; ++k)
            insertAuction(QStringLiteral("s%1").arg(k), QStringLiteral("title"), QStringLiteral("1"));
        QVERIFY(Db::MainConnection().commit());
        const BidListReadInput input = lastUsedLoginList();
        // The stop flag is set before the read starts, so it ends without rows.
        auto stop = std::make_shared<std::atomic_bool>(true);
        QFuture<BidListRead> read = StartEarlyBidListRead(Tessaly::DatabaseFilePath(), input, stop);
        read.waitForFinished();
        QVERIFY(!read.result().error.isEmpty());
        QVERIFY(read.result().rows.isEmpty());

        // EndStartupListRead stops the read begun here and waits for it, after which there is
        // nothing to take.
        BeginStartupListRead(Tessaly::DatabaseFilePath());
        EndStartupListRead();
        BidListReadInput taken;
        QFuture<BidListRead> takenRead;
        QVERIFY(!TakeStartupListRead(&taken, &takenRead));
    }

    // Inside a transaction (a merge under way) nothing is taken ahead: what
    // the read saw may yet be undone.
    void noReadAheadInsideATransaction()
    {
        TFrameBid frame(nullptr, QStringLiteral("0"));
        frame.SetBackgroundFill(true);
        const BidListReadInput input = lastUsedLoginList();
        // The transaction is still open when the read is adopted, so its result is not kept.
        QVERIFY(Db::MainConnection().transaction());
        frame.AdoptReadAhead(input, StartBidListRead(input), Db::MainChangeStamp());
        // The rollback undoes the open transaction; the frame must not hold the read.
        QVERIFY(Db::MainConnection().rollback());
        QVERIFY(!frame.HasReadAhead());
    }

    // The list model keeps the item-model rules through fills, sorts,
    // clears and row changes.
    void listModelKeepsTheModelRules()
    {
        for (int k = 0; k < 50; ++k)
            insertAuction(QStringLiteral("m%1").arg(k), QStringLiteral("品%1").arg(k), QString::number(k * 10));
        TFrameBid frame(nullptr, QStringLiteral("0"));
        // The tester watches every model change from here on and reports any broken rule as a
        // QtTest failure.
        QAbstractItemModelTester tester(frame.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        frame.setLoginId(kLogin);
        frame.FillList();
        // Sorts the model column of the price descending, moving the rows the following changes
        // act on.
        sortBy(frame, BidColumn::ModelColumn(BidColumn::Price), true);
        frame.model()->setSubItem(3, BidColumn::Memo, QStringLiteral("メモ"));
        // Row changes, a removal, an append and a full clear each go through the tester's checks.
        frame.model()->setCaption(4, QStringLiteral("-1"));
        frame.model()->removeRowAt(0);
        frame.model()->appendRows(QVector<BidListRow>{row(QStringLiteral("x"), QStringLiteral("9"), QStringLiteral("5"))});
        frame.ClearList();
        QCOMPARE(frame.model()->rowCount(), 0);
    }
};

QTEST_MAIN(TestFrameBid)
#include "tst_framebid.moc"
