/*
 * Exercises the list helpers from ui/ListUtils.h on real Qt widgets: CSV export of a navi list,
 * find next and previous across the memo and the list rows, header column lookup by x position,
 * copying and widening memo selections, and colour and font conversion. NaviPanel copies a panel
 * whose memo follows the current row after a short timer, so the find tests must wait until
 * memoUpdatesDue is back to zero before they check the memo. answers() builds ExportPrompts that
 * return fixed replies instead of showing dialogs, and readAll() reads an exported file back for
 * comparison.
 */
#include "core/Cp932.h"
#include "ui/ListUtils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

namespace {

const int kMessageColumn = 7;   // model column of the message (sub-item 6)

// A navi list: icon caption, auction ID, title, writer, name, No, subject,
// message, date.
void fillNaviList(QStandardItemModel &model, const QStringList &messages)
{
    // clear() drops earlier rows and headers so a model can be refilled. Every row gets nine
    // cells, one under each of the nine header labels, and an empty list leaves a model with
    // headers and zero rows.
    model.clear();
    model.setHorizontalHeaderLabels({"", "商品ID", "商品名", "投稿者", "氏名", "No", "件名",
                                     "メッセージ", "投稿日時"});
    for (int i = 0; i < messages.size(); ++i) {
        QList<QStandardItem *> row;
        // The auction ID and title carry the row index, so row 2 gets "a2" and "title 2";
        // findWithoutMemoSearchesTheColumn searches for those titles. The message lands in model
        // column 7.
        const QStringList cells = {"", QStringLiteral("a%1").arg(i), QStringLiteral("title %1").arg(i),
                                   "seller", "name", QString::number(i), "subject",
                                   messages.at(i), "2026/06/01 10:00"};
        for (const QString &c : cells)
            row.append(new QStandardItem(c));
        model.appendRow(row);
    }
}

// The navi panel shows the current row's message in the memo a moment after
// the row changes, the way the real panel does through its timer.
struct NaviPanel
{
    QStandardItemModel model;
    QTreeView list;
    // The memo is the context object of both the connection and each timer, so a pending memo
    // update is dropped once the memo is destroyed.
    QPlainTextEdit memo;
    int memoUpdatesDue = 0;   // row changes whose message the memo does not show yet

    explicit NaviPanel(const QStringList &messages)
    {
        fillNaviList(model, messages);
        list.setModel(&model);
        list.setSelectionMode(QAbstractItemView::ExtendedSelection);
        list.setSelectionBehavior(QAbstractItemView::SelectRows);
        // selectionModel() exists only after setModel(), so this connection must come after the
        // model is set.
        QObject::connect(list.selectionModel(), &QItemSelectionModel::currentChanged,
                         &memo, [this](const QModelIndex &current) {
                             // The text is read when the row changes, not when the timer fires, so
                             // each update shows the message of the row that was current at that
                             // moment.
                             const QString text =
                                 model.index(current.row(), kMessageColumn).data().toString();
                             // The counter rises before the timer is scheduled, so a wait that
                             // starts right after the row change already sees the pending update.
                             ++memoUpdatesDue;
                             QTimer::singleShot(5, &memo, [this, text] {
                                 memo.setPlainText(text);
                                 --memoUpdatesDue;
                             });
                         });
    }
    // Shows a row as the current one, with a selection in its message once
    // the memo shows it. False when the memo never follows.
    [[nodiscard]] bool showRow(int row, int selStart, int selLength)
    {
        // ClearAndSelect with Rows leaves this row as the only selected row, as selectedRowCount()
        // checks later.
        list.selectionModel()->setCurrentIndex(model.index(row, 0),
                                               QItemSelectionModel::ClearAndSelect
                                                   | QItemSelectionModel::Rows);
        // Waits up to ten seconds for every pending memo update to run before placing the
        // selection.
        if (!QTest::qWaitFor([this] { return memoUpdatesDue == 0; }, 10000))
            return false;
        QTextCursor c = memo.textCursor();
        // Positions count characters of the message: showRow(0, 0, 3) puts the anchor at 0 and the
        // cursor at 3, which marks the first "foo".
        c.setPosition(selStart);
        c.setPosition(selStart + selLength, QTextCursor::KeepAnchor);
        memo.setTextCursor(c);
        // True only when the memo really shows this row's message, so an update left over from an
        // earlier row fails the check.
        return memo.toPlainText() == model.index(row, kMessageColumn).data().toString();
    }
    // Returns -1 while no row is current, which findWithoutMemoSearchesTheColumn relies on.
    int currentRow() const { return list.currentIndex().row(); }
    int selectedRowCount() const { return list.selectionModel()->selectedRows().size(); }
    QString memoSelection() const { return memo.textCursor().selectedText(); }
    int memoSelectionStart() const { return memo.textCursor().selectionStart(); }
};

// askFileName returns fileName unchanged: nullopt stands for a cancelled dialog and an empty
// string for a blank name. When asked is given, it counts how often the file name was requested.
ExportPrompts answers(std::optional<QString> fileName, bool overwrite, int *asked = nullptr)
{
    ExportPrompts p;
    p.askFileName = [fileName, asked](QWidget *, const QString &) {
        if (asked)
            ++*asked;
        return fileName;
    };
    p.confirmOverwrite = [overwrite](QWidget *, const QString &) { return overwrite; };
    return p;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A missing file reads as a marker that never equals oldContent and holds no CRLF, so the
    // content checks fail clearly.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestListUtils : public QObject
{
    Q_OBJECT
private slots:
    void exportOutcomes_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("withHeader");
        QTest::addColumn<QString>("answer");      // "<cancel>", "", "new" or "existing"
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("written");
        const QString cancelled = QStringLiteral("エクスポートを中止しました");
        const QString done = QStringLiteral("エクスポートしましたo(´□｀o)");
        // Zero rows and no header means nothing to export: ok is still true, but no file-name
        // question is asked and no file is written.
        QTest::newRow("nothing to export") << 0 << false << "new" << true << true
                                           << QStringLiteral("出力するデータがありません") << false;
        // A header alone still counts as data, so one CRLF line is written.
        QTest::newRow("header only") << 0 << true << "new" << true << true << done << true;
        QTest::newRow("cancelled dialog") << 2 << true << "<cancel>" << true << true << cancelled << false;
        QTest::newRow("empty name") << 2 << true << "" << true << true
                                    << QStringLiteral("名前が入力されていません。エクスポートを中止しました")
                                    << false;
        QTest::newRow("new file") << 2 << false << "new" << false << true << done << true;
        QTest::newRow("overwrite declined") << 2 << true << "existing" << false << true << cancelled << false;
        QTest::newRow("overwrite accepted") << 2 << true << "existing" << true << true << done << true;
    }
    void exportOutcomes()
    {
        QFETCH(int, rows);
        QFETCH(bool, withHeader);
        QFETCH(QString, answer);
        QFETCH(bool, overwrite);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(bool, written);

        QTemporaryDir dir;
        QStandardItemModel model;
        fillNaviList(model, QStringList(rows, QStringLiteral("本文")));
        // Only the "existing" answer points at a file created beforehand, so the test can check it
        // is kept or replaced.
        const QString path = dir.filePath(answer == "existing" ? "old.csv" : "new.csv");
        const QByteArray oldContent("keep me\r\n");
        if (answer == "existing") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(oldContent);
        }
        std::optional<QString> chosen;
        // Maps the answer column onto the prompt reply: "" gives an empty name, "<cancel>" leaves
        // chosen as nullopt, and the other answers give the file path.
        if (answer == "")
            chosen = QString();
        else if (answer != "<cancel>")
            chosen = path;

        int asked = 0;
        const ExportResult r =
            ExportListCsv(nullptr, &model, withHeader, "ナビデータ", answers(chosen, overwrite, &asked));
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.message, message);
        // Exactly one file-name question, except when nothing is exported.
        QCOMPARE(asked, rows == 0 && !withHeader ? 0 : 1);
        const QByteArray content = readAll(path);
        if (written) {
            // One CRLF per line: "new file" has 2 rows and no header, so 2; "overwrite accepted"
            // has 2 rows plus a header, so 3.
            const int lines = rows + (withHeader ? 1 : 0);
            QCOMPARE(content.count("\r\n"), lines);
            QVERIFY(content != oldContent);
        } else if (answer == "existing") {
            QCOMPARE(content, oldContent);
        } else {
            // Cancelled, blank-name and nothing-to-export cases must leave no file behind.
            QVERIFY(!QFile::exists(path));
        }
    }

    void exportWriteError()
    {
        QTemporaryDir dir;
        QStandardItemModel model;
        fillNaviList(model, {"x"});
        const ExportResult r = ExportListCsv(nullptr, &model, true, "ナビデータ",
                                             answers(dir.filePath("no/such/folder/a.csv"), true));
        QVERIFY(!r.ok);
        QVERIFY(r.message.endsWith(QStringLiteral("\nファイルを開いてる可能性があります。")));
        // The message must hold something in front of the fixed hint, not just the hint itself.
        QVERIFY(r.message.size() > QStringLiteral("\nファイルを開いてる可能性があります。").size());
    }

    void exportAsksBeforeReplacing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("old.csv");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        QStandardItemModel model;
        fillNaviList(model, {"x"});
        ExportPrompts prompts = answers(path, true);
        // With no confirmOverwrite callback, ExportListCsv is expected to show its own
        // QMessageBox, which the timer below answers.
        prompts.confirmOverwrite = nullptr;   // the real question

        QString title, text;
        // A zero timer runs inside the modal box's event loop once the box is up. It presses
        // Cancel; if no box is active, title stays empty and the comparison below fails.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            box->button(QMessageBox::Cancel)->click();
        });
        const ExportResult r = ExportListCsv(nullptr, &model, true, "ナビデータ", prompts);
        QCOMPARE(title, QStringLiteral("上書き確認"));
        QCOMPARE(text, QStringLiteral("そのファイルは既に存在します。既存のファイルに置き換えますか？"));
        QCOMPARE(r.message, QStringLiteral("エクスポートを中止しました"));
        QCOMPARE(readAll(path), QByteArray("old"));
    }

    void findNextWalksMemoThenRows()
    {
        NaviPanel p({"foo bar foo", "nothing here", "second foo", "plain", "last"});
        p.list.resize(600, 300);
        QVERIFY(p.showRow(0, 0, 3));   // the first "foo" is marked

        // The rest of the shown message first.
        QCOMPARE(FindNextInMessages(&p.list, 0, 4, "foo", &p.memo), 0);
        QCOMPARE(p.memoSelectionStart(), 8);
        QCOMPARE(p.memoSelection(), QString("foo"));

        // Then the following rows: row 2 becomes the only selected row and the
        // memo, once it shows row 2, has the first occurrence marked.
        QCOMPARE(FindNextInMessages(&p.list, 0, 4, "foo", &p.memo), 2);
        QCOMPARE(p.currentRow(), 2);
        QCOMPARE(p.selectedRowCount(), 1);
        QCOMPARE(p.memo.toPlainText(), QString("second foo"));
        QCOMPARE(p.memoSelectionStart(), 7);
        QCOMPARE(p.memoSelection(), QString("foo"));

        // Nothing after row 2: wraps to row 0.
        QCOMPARE(FindNextInMessages(&p.list, 2, 4, "foo", &p.memo), 0);
        QCOMPARE(p.currentRow(), 0);
        QCOMPARE(p.memoSelectionStart(), 0);

        // No match anywhere returns -1 and leaves the current row unchanged.
        QCOMPARE(FindNextInMessages(&p.list, 0, 4, "absent", &p.memo), -1);
        QCOMPARE(p.currentRow(), 0);
    }

    void findNextWithoutCurrentRowStartsAtTheTop()
    {
        NaviPanel p({"x foo", "y", "foo z"});
        p.list.resize(600, 300);
        // With current row -1 the search starts at row 0, and "x foo" has its match at 2.
        QCOMPARE(FindNextInMessages(&p.list, -1, 4, "foo", &p.memo), 0);
        QCOMPARE(p.memoSelectionStart(), 2);
    }

    void findPreviousWalksMemoThenRows()
    {
        NaviPanel p({"foo one", "two", "foo three foo", "four", "five foo"});
        p.list.resize(600, 300);
        QVERIFY(p.showRow(2, 10, 3));   // the second "foo" of row 2 is marked

        // Searching backwards from the marked match at 10 of "foo three foo" finds the earlier one
        // at 0, in the same row.
        QCOMPARE(FindPreviousInMessages(&p.list, 2, 4, "foo", &p.memo), 2);
        QCOMPARE(p.memoSelectionStart(), 0);

        QCOMPARE(FindPreviousInMessages(&p.list, 2, 4, "foo", &p.memo), 0);
        QCOMPARE(p.currentRow(), 0);
        QCOMPARE(p.memoSelectionStart(), 0);

        // Wraps to the last row.
        QCOMPARE(FindPreviousInMessages(&p.list, 0, 4, "foo", &p.memo), 4);
        QCOMPARE(p.memo.toPlainText(), QString("five foo"));
        QCOMPARE(p.memoSelectionStart(), 5);

        // In a row the last occurrence is marked.
        QCOMPARE(FindPreviousInMessages(&p.list, 4, 4, "three", &p.memo), 2);
        QVERIFY(p.showRow(3, 0, 0));
        // From row 3, with an empty selection at its start, row 2 is found and its last "foo", at
        // 10, is marked.
        QCOMPARE(FindPreviousInMessages(&p.list, 3, 4, "foo", &p.memo), 2);
        QCOMPARE(p.memoSelectionStart(), 10);
    }

    void findPreviousWithoutCurrentRow_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("found");
        // Without a current row the first row is tried first; only when it has no match does the
        // search go up from the last row. So {"x","foo","foo"} gives 2, not 1.
        QTest::newRow("first row before the rest") << QStringList{"foo", "foo", "foo"} << 0;
        QTest::newRow("then from the last row") << QStringList{"x", "foo", "foo"} << 2;
        QTest::newRow("down to the second row") << QStringList{"x", "foo", "y"} << 1;
    }
    void findPreviousWithoutCurrentRow()
    {
        QFETCH(QStringList, messages);
        QFETCH(int, found);
        NaviPanel p(messages);
        QCOMPARE(FindPreviousInMessages(&p.list, -1, 4, "foo", &p.memo), found);
        QCOMPARE(p.currentRow(), found);
    }

    void findWithoutMemoSearchesTheColumn()
    {
        NaviPanel p({"m0", "m1", "m2"});
        // Sub-item 1 is the title "title <row>".
        QCOMPARE(FindNextInMessages(&p.list, 0, 1, "title 2", nullptr), 2);
        QCOMPARE(FindPreviousInMessages(&p.list, 0, 1, "title 1", nullptr), 1);
        // The list itself is left to the caller.
        QCOMPARE(p.currentRow(), -1);
    }

    void columnAtX()
    {
        QStandardItemModel model(1, 3);
        QTreeView view;
        view.setModel(&model);
        // Stretching is off so the sections keep their exact widths: section 0 spans x 0 to 49,
        // section 1 spans 50 to 149, and section 2 spans 150 to 229.
        view.header()->setStretchLastSection(false);
        view.header()->resizeSection(0, 50);
        view.header()->resizeSection(1, 100);
        view.header()->resizeSection(2, 80);
        view.resize(120, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // Results are sub-item indexes, one less than the header section: x 60 lies in section 1
        // and gives 0, and x 150 lies in section 2 and gives 1.
        QCOMPARE(ColumnAtX(view.header(), 10), -1);    // caption column
        QCOMPARE(ColumnAtX(view.header(), 60), 0);
        QCOMPARE(ColumnAtX(view.header(), 149), 0);
        QCOMPARE(ColumnAtX(view.header(), 150), 1);
        QCOMPARE(ColumnAtX(view.header(), 400), -1);   // past the last column

        // Scrolled 40 pixels to the right: x 20 lies in the first sub-item.
        view.horizontalScrollBar()->setValue(40);
        QCOMPARE(view.header()->offset(), 40);
        // The header offset is added first: 20 + 40 = 60 lies in section 1, which gives sub-item
        // 0.
        QCOMPARE(ColumnAtX(view.header(), 20), 0);

        // The same through the mouse position.
        QCursor::setPos(view.viewport()->mapToGlobal(QPoint(20, 10)));
        QCOMPARE(ColumnAtCursor(&view), 0);
        QCursor::setPos(view.viewport()->mapToGlobal(QPoint(115, 10)));
        // 115 + 40 = 155 lies in section 2, which gives sub-item 1.
        QCOMPARE(ColumnAtCursor(&view), 1);
    }

    void copyMemoSelection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("toHalf");
        QTest::addColumn<bool>("dropCommas");
        QTest::addColumn<QString>("copied");
        const QString memo = QStringLiteral("価格：１２，３４５円");
        // Start 3 and length 6 select "１２，３４５" after "価格：". With both options on, the copy has
        // half-width digits and no commas.
        QTest::newRow("both on") << memo << 3 << 6 << true << true << QStringLiteral("12345");
        QTest::newRow("both off") << memo << 3 << 6 << false << false << QStringLiteral("１２，３４５");
        // The whole text is not a number, so it is copied unchanged even with both options on.
        QTest::newRow("not a number") << memo << 0 << 10 << true << true << memo;
        // The clipboard is expected to hold a plain newline, although QTextCursor::selectedText()
        // returns a paragraph separator (U+2029) for a line break.
        QTest::newRow("lines stay lines") << QStringLiteral("a\nb") << 0 << 3 << true << true
                                          << QStringLiteral("a\nb");
    }
    void copyMemoSelection()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(bool, toHalf);
        QFETCH(bool, dropCommas);
        QFETCH(QString, copied);
        QPlainTextEdit memo;
        memo.setPlainText(text);
        QTextCursor c = memo.textCursor();
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        memo.setTextCursor(c);
        // The clipboard is preset so that a copy that does nothing can be detected.
        QGuiApplication::clipboard()->setText("before");
        CopyMemoSelection(&memo, toHalf, dropCommas);
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    }

    void copyWithoutSelectionKeepsClipboard()
    {
        QPlainTextEdit memo;
        memo.setPlainText("abc");
        QGuiApplication::clipboard()->setText("before");
        CopyMemoSelection(&memo, true, true);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    }

    void selectFullWidthNumberRun_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("selected");
        const QString memo = QStringLiteral("価格１２，３４５円です");
        // Index 5 is "３" in "価格１２，３４５円です". The selection widens both ways over full-width digits
        // and commas to indexes 2 to 7.
        QTest::newRow("digit inside") << memo << 5 << 1 << QStringLiteral("１２，３４５");
        // Index 4 is the full-width comma, which also widens to the whole run.
        QTest::newRow("comma") << memo << 4 << 1 << QStringLiteral("１２，３４５");
        QTest::newRow("not a digit") << memo << 8 << 1 << QStringLiteral("円");
        // Half-width digits are not widened; the one selected character stays as it is.
        QTest::newRow("half-width digit") << QStringLiteral("12,345") << 1 << 1 << QStringLiteral("2");
        QTest::newRow("start of text") << QStringLiteral("１２３円") << 0 << 1 << QStringLiteral("１２３");
        QTest::newRow("end of text") << QStringLiteral("合計１２３") << 4 << 1 << QStringLiteral("１２３");
        // An empty selection stays empty instead of growing around the cursor.
        QTest::newRow("nothing selected") << memo << 5 << 0 << QString();
    }
    void selectFullWidthNumberRun()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, selected);
        QPlainTextEdit edit;
        edit.setPlainText(text);
        QTextCursor c = edit.textCursor();
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        edit.setTextCursor(c);
        SelectFullWidthNumberRun(&edit);
        QCOMPARE(edit.textCursor().selectedText(), selected);
    }

    void storedColor()
    {
        // Blue in the high byte: the default stripe colour 16772829 is 0xFFEEDD.
        QCOMPARE(StoredColor(16772829), QColor(0xDD, 0xEE, 0xFF));
        QCOMPARE(StoredColor(0), QColor(Qt::black));
        // This negative value gives an invalid colour rather than a real one.
        QVERIFY(!StoredColor(-16777208).isValid());
    }

    void applyFonts()
    {
        FontRecord record;
        record.face = QStringLiteral("DejaVu Sans");
        record.size = 14;
        // Red sits in the low byte, as in StoredColor, so the palette below must read 255, 0, 0.
        record.color = 0x0000FF;   // red
        record.bold = true;
        record.underline = true;

        QTreeView list;
        ApplyListFont(&list, record);
        QCOMPARE(list.font().pointSize(), 14);
        QVERIFY(list.font().bold());
        QVERIFY(list.font().underline());
        QVERIFY(!list.font().italic());
        QCOMPARE(list.palette().color(QPalette::Text), QColor(255, 0, 0));

        QPlainTextEdit memo;
        QFont f = memo.font();
        f.setPointSize(20);
        memo.setFont(f);
        record.size = 9;
        record.bold = false;
        record.italic = true;
        record.color = 0xFF0000;   // blue
        ApplyMemoFont(&memo, record);
        // ApplyMemoFont keeps the memo's own 20-point size and ignores the record's 9, but it
        // takes the style flags and the colour.
        QCOMPARE(memo.font().pointSize(), 20);
        QVERIFY(memo.font().italic());
        QVERIFY(!memo.font().bold());
        QCOMPARE(memo.palette().color(QPalette::Text), QColor(0, 0, 255));
    }
};

QTEST_MAIN(TestListUtils)
#include "tst_listutils.moc"
