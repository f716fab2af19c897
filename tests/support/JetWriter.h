#pragma once
// A small writer of Jet 4 (.mdb) files, for tests and benchmarks only: the
// import's fixtures are made here and checked with Debian's mdbtools
// (mdb-schema, mdb-export), never taken from anywhere else.
//
// What it writes: the header page (its masked area, a database password
// masked the way Jet 4 masks it), a global page map, the catalog table
// MSysObjects, and per table a definition page (no indexes), its data pages,
// its page map (inline, or through map pages once the table is large) and
// long-value pages for memo texts (inline, one page, or a chain of pages).
// Text is UTF-16 LE, "compressed" (one byte per character below U+0100,
// switching between the two forms inside a value) where that is shorter and
// the table asks for it. Rows can be left on their page marked deleted, as
// Jet leaves a deleted row.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

namespace JetWriter {

enum class Type : quint8 {
    Bool = 0x01,
    Byte = 0x02,
    Int = 0x03,
    Long = 0x04,
    Text = 0x0a,
    Memo = 0x0c,
};

struct Column
{
    QString name;
    Type type = Type::Text;
    int textChars = 255;      // Text: the column's size in characters
};

// One row's values, in column order. A null QVariant is NULL; Bool takes a
// bool, the numbers an integer, Text and Memo a string.
using Row = QVector<QVariant>;

struct Table
{
    QString name;
    QVector<Column> columns;
    QVector<Row> rows;
    // Indexes into `rows` of rows written and then marked deleted on their
    // page (their bytes stay; a reader must skip them).
    QVector<int> deleted;
    // Write text in Jet's compressed form where it is shorter.
    bool compressText = true;
    // Rows made on demand (a benchmark's millions): when set, `rows` is
    // ignored and row i is produce(i, &row) for i below producedRows.
    qint64 producedRows = 0;
    std::function<void(qint64, Row *)> produce;
};

struct Options
{
    QString databasePassword;   // empty: none
    int version = 1;            // the header's format byte: 1 Jet 4, 0 Jet 3, 2+ Access 2007 and later
};

// Where the writer put a table, for tests that spoil a page.
struct TableLayout
{
    int definitionPage = 0;
    QVector<int> dataPages;
    QVector<int> longValuePages;
};

struct Layout
{
    int pageCount = 0;
    QHash<QString, TableLayout> tables;
};

constexpr int PageSize = 4096;

// Writes the file; false with *error when it cannot be written.
bool Write(const QString &path, const QVector<Table> &tables, const Options &options = {},
           Layout *layout = nullptr, QString *error = nullptr);

// Overwrites page `page` of the file at `path` with `bytes` (padded or cut to
// a page): a damaged page.
bool SpoilPage(const QString &path, int page, const QByteArray &bytes);

// The columns of the old program's tables (T_BidData, T_Navi, ...), as that
// layout names and types them.
QVector<Column> LayoutColumns(const QString &table);
// Every table of that layout, with no rows.
QVector<Table> EmptyLayout();

} // namespace JetWriter
