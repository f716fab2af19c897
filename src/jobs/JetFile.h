#pragma once
// Reads the tables of an old Jet 4 database ("Tessaly.mdb") through the
// reader process tessaly-jetread (Debian's libmdb in a process of its own),
// into memory, without changing anything. A damaged, foreign or encrypted
// file gives a message naming the file and what was found.
//
// Values are kept as the reader gave them: UTF-8 bytes, NULL apart from the
// empty text. Nothing read here is ever logged: the accounts' passwords
// travel with the rows.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>

namespace JetFile {

// One table as read: its column names and rows. A row is kept as the
// reader's bytes (each value a length and its text).
class Table
{
public:
    QStringList columns;
    QVector<QByteArray> rows;
    // Column by name, without case; -1 when the table has none of it.
    int Column(const QString &name) const;
    // The value of `column` in `row`: null for NULL and for a column the
    // table lacks (-1).
    QByteArray Value(int row, int column) const;
    // As above, without a copy; *isNull tells NULL apart from the empty text.
    const char *Raw(int row, int column, int *size, bool *isNull) const;
};

struct Contents
{
    QHash<QString, Table> tables;   // by the table's name as the layout spells it
    QStringList allTables;          // every table of the file
    bool Has(const QString &table) const { return tables.contains(table); }
    const Table &Get(const QString &table) const;
};

struct ReadResult
{
    bool ok = false;
    bool stopped = false;
    QString message;    // why the file cannot be taken over, for the user
    Contents contents;
};

// The tables of the old layout, in the order they are read.
const QStringList &LayoutTables();

// The reader program: $TESSALY_JETREAD, else beside this program, else in
// ../libexec/tessaly.
QString ReaderProgram();

// Reads `path`. `progress(done, total)` is called now and then with rows;
// once *stop turns true the reader is ended and the result says stopped.
ReadResult Read(const QString &path, const std::atomic_bool *stop = nullptr,
                const std::function<void(qint64, qint64)> &progress = {});

} // namespace JetFile
