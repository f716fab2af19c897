/*
 * Checks the list helpers on a QStandardItemModel laid out like a report list, where column -1
 * means the caption column and sub-item k sits in model column k+1. FindNextInColumn and
 * FindPreviousInColumn search one five-row model, filled once in initTestCase, and wrap around the
 * current row. CsvField, CsvLines and WriteCsv are checked for quoting, guarding against formulas,
 * header lines, CP932 bytes with CRLF endings, replacing an older file, and leaving no file when
 * writing fails. Every test builds its model through fillList.
 */
#include "core/Cp932.h"
#include "core/ListSearch.h"

#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A list in the report-list shape: caption column, then the sub-items.
void fillList(QStandardItemModel &model, const QStringList &captions,
              const QList<QStringList> &rows)
{
    model.clear();
    model.setColumnCount(captions.size());
    // These labels are what CsvLines writes as its first line when asked for a header, and an
    // empty label gives an empty first field.
    model.setHorizontalHeaderLabels(captions);
    for (const QStringList &cells : rows) {
        QList<QStandardItem *> items;
        for (const QString &c : cells)
            items.append(new QStandardItem(c));
        model.appendRow(items);
    }
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An unreadable file yields a marker text instead of empty bytes, so the byte comparison
    // against the expected CSV fails visibly.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

} // namespace

class TestListSearch : public QObject
{
    Q_OBJECT
private:
    QStandardItemModel m_titles;

private slots:
    void initTestCase()
    {
        // Caption = list position, sub-item 0 = title.
        fillList(m_titles, {"No", "商品名"},
                 {{"1", "apple"}, {"2", "banana"}, {"3", "cherry"}, {"4", "apple pie"}, {"5", "date"}});
    }

    // current is the selected row, or -1 for none; column is the sub-item index, or -1 for the
    // caption; next and previous are the rows each search should return, with -1 meaning no hit.
    void find_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("previous");
        // "apple pie" is only in row 3: forward reaches it after 4, 0, 1, 2;
        // backward never comes back to the current row.
        QTest::newRow("own row last") << 3 << 0 << "apple pie" << 3 << -1;
        // Searching forward from row 3, row 4 "date" misses and row 0 hits. Searching backward,
        // rows 2 and 1 miss and row 0 hits. Both give 0, and the current row's own "apple pie" is
        // never reached first.
        QTest::newRow("wrap both ways") << 3 << 0 << "apple" << 0 << 0;
        QTest::newRow("from the first row") << 0 << 0 << "apple" << 3 << 3;
        QTest::newRow("substring") << 1 << 0 << "err" << 2 << 2;
        QTest::newRow("case matters") << 0 << 0 << "Apple" << -1 << -1;
        QTest::newRow("no hit") << 2 << 0 << "pear" << -1 << -1;
        // No current row: forward starts at the second row and ends with the
        // first; backward runs from the last row to the first.
        QTest::newRow("none, one match") << -1 << 0 << "banana" << 1 << 1;
        QTest::newRow("none, row 0 passed over") << -1 << 0 << "apple" << 3 << 3;
        QTest::newRow("none, many matches") << -1 << 0 << "a" << 1 << 4;
        QTest::newRow("caption column") << 0 << -1 << "5" << 4 << 4;
        QTest::newRow("column out of range") << 0 << 5 << "a" << -1 << -1;
    }
    void find()
    {
        QFETCH(int, current);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(int, next);
        QFETCH(int, previous);
        QCOMPARE(FindNextInColumn(&m_titles, current, column, text), next);
        QCOMPARE(FindPreviousInColumn(&m_titles, current, column, text), previous);
    }

    // With the only hit in row 0, a forward search with no current row reaches it last, after rows
    // 1 and 2, and a backward one reaches it last too, after rows 2 and 1; an empty model gives -1
    // both ways.
    void findWithNoCurrentRowReachesTheFirstRows()
    {
        QStandardItemModel m;
        fillList(m, {"No", "商品名"}, {{"1", "target"}, {"2", "x"}, {"3", "y"}});
        QCOMPARE(FindNextInColumn(&m, -1, 0, "target"), 0);
        QCOMPARE(FindPreviousInColumn(&m, -1, 0, "target"), 0);
        fillList(m, {"No", "商品名"}, {{"1", "x"}, {"2", "target"}, {"3", "y"}});
        QCOMPARE(FindPreviousInColumn(&m, -1, 0, "target"), 1);
        QStandardItemModel empty;
        QCOMPARE(FindNextInColumn(&empty, -1, 0, "x"), -1);
        QCOMPARE(FindPreviousInColumn(&empty, -1, 0, "x"), -1);
    }

    // Quotes are added for a half-width blank, comma, quote, tab, line break or control character,
    // but not for the ideographic blank; quotes inside the field are doubled.
    void csvField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "abc" << "abc";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("japanese") << "商品名" << "商品名";
        QTest::newRow("full-width blank stays bare") << "山田　太郎" << "山田　太郎";
        QTest::newRow("blank") << "a b" << "\"a b\"";
        QTest::newRow("comma") << "1,234" << "\"1,234\"";
        QTest::newRow("quote") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
        QTest::newRow("only a quote") << "\"" << "\"\"\"\"";
        QTest::newRow("tab") << "a\tb" << "\"a\tb\"";
        QTest::newRow("line break") << "a\r\nb" << "\"a\r\nb\"";
        QTest::newRow("control char") << QString(QChar(1)) << QString("\"") + QChar(1) + "\"";
        // What a spreadsheet would run as a formula is written as text.
        QTest::newRow("formula") << "=HYPERLINK(\"http://x\",\"y\")" << "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"";
        QTest::newRow("plus") << "+81 3" << "\"'+81 3\"";
        // "-1" has nothing else that needs quoting yet comes out quoted: a leading =, +, - or @
        // both adds an apostrophe and forces quotes.
        QTest::newRow("minus") << "-1" << "\"'-1\"";
        QTest::newRow("at") << "@SUM(A1)" << "\"'@SUM(A1)\"";
        QTest::newRow("sign inside") << "a=b-c" << "a=b-c";
        QTest::newRow("full-width equals") << "＝1" << "＝1";
    }
    void csvField()
    {
        QFETCH(QString, field);
        QFETCH(QString, written);
        QCOMPARE(CsvField(field), written);
    }

    void csvLinesOfAList()
    {
        QStandardItemModel m;
        fillList(m, {"", "商品ID", "商品名"}, {{"1", "x100", "a, b"}, {"2", "x200", ""}});
        // The empty first caption makes the header line start with a comma, "a, b" is quoted
        // because of its comma, and the empty last cell leaves a trailing comma; the lines carry
        // no line ending.
        QCOMPARE(CsvLines(&m, true),
                 QStringList({",商品ID,商品名", "1,x100,\"a, b\"", "2,x200,"}));
        QCOMPARE(CsvLines(&m, false), QStringList({"1,x100,\"a, b\"", "2,x200,"}));
    }

    void writeCsvAsCp932WithCrLf()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("out.csv");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older and much longer file that must disappear entirely\n");
        }
        QStandardItemModel m;
        fillList(m, {"No", "商品名", "価格"},
                 {{"1", "ギター～弦付き", "12,000"}, {"2", "\"本\"", "500"}});
        QString error;
        QVERIFY(WriteCsv(path, &m, true, &error));
        QVERIFY(error.isEmpty());

        const QByteArray bytes = readAll(path);
        const QByteArray expected = Cp932::fromUnicode(QStringLiteral(
            "No,商品名,価格\r\n1,ギター～弦付き,\"12,000\"\r\n2,\"\"\"本\"\"\",500\r\n"));
        QCOMPARE(bytes, expected);
        QVERIFY(bytes.contains("\x81\x60"));           // "～" in CP932
        // Equal counts mean every line feed belongs to a CRLF, so no bare LF was written.
        QCOMPARE(bytes.count("\n"), bytes.count("\r\n"));
        QCOMPARE(Cp932::toUnicode(bytes).split("\r\n").at(1),
                 QStringLiteral("1,ギター～弦付き,\"12,000\""));
    }

    void writeCsvFailureKeepsNothingHalfWritten()
    {
        QTemporaryDir dir;
        QStandardItemModel m;
        fillList(m, {"No"}, {{"1"}});
        QString error;
        // The folder does not exist, so the file cannot be created; WriteCsv must return false,
        // set an error text and leave no file behind.
        const QString path = dir.filePath("missing-folder/out.csv");
        QVERIFY(!WriteCsv(path, &m, true, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestListSearch)
#include "tst_listsearch.moc"
