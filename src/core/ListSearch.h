#pragma once
// Searches and CSV output on the program's report lists.
//
// Model contract of every report list (won-auction lists, navi lists):
//   - one top-level row per list row, in the order shown (hand the sorting
//     proxy to these functions when the view sorts through one);
//   - model column 0 is the row's caption (the first column on screen, e.g.
//     the list position or the icon column), model column c + 1 is sub-item c;
//   - Qt::DisplayRole of every cell is its text exactly as shown (for the
//     won-auction lists: 0 auction ID, 1 title, 2 seller ID, 3 seller name,
//     4 quantity, 5 price, 6 end time, 7 navi count, 8..12 the five flags,
//     13 contact method, 14 evaluation needed, 15 memo, 16 URL);
//   - headerData(column, Qt::Horizontal, Qt::DisplayRole) is the caption of
//     the column.
// Column arguments below count sub-items: -1 is the caption column, 0 the
// first sub-item.
#include <QString>
#include <QStringList>

class QAbstractItemModel;

// Model column of a sub-item column (-1 for the caption -> 0).
inline int ModelColumnOf(int subItemColumn) { return subItemColumn + 1; }

// The first row after `currentRow` whose cell in `column` contains `text`,
// searching to the last row and then from the first row up to and including
// `currentRow`. With no current row (-1) the search starts at the second row
// and ends with the first. Returns -1 when no row matches.
int FindNextInColumn(const QAbstractItemModel *model, int currentRow, int column,
                     const QString &text);

// The first row before `currentRow` (going up) whose cell in `column` contains
// `text`, then from the last row back to the row after `currentRow`. With no
// current row the whole list is searched from the last row to the first.
// Returns -1 when no row matches.
int FindPreviousInColumn(const QAbstractItemModel *model, int currentRow, int column,
                         const QString &text);

// One CSV field: put between double quotes (inner quotes doubled) when it
// holds a character from 0 to 32, a double quote or a comma; else unchanged.
// A field that begins with "=", "+", "-" or "@" is written as text for a
// spreadsheet: quoted, with an apostrophe before it inside the quotes.
QString CsvField(const QString &text);
// Fields joined by ",".
QString CsvLine(const QStringList &fields);
// The lines of a list: the column captions first when `withHeader`, then one
// line per row (caption, then every sub-item).
QStringList CsvLines(const QAbstractItemModel *model, bool withHeader);

// Writes the list as CSV in CP932, every line ended by CR LF, replacing the
// file at `path` only once it is written whole. On failure returns false and
// puts the reason into `errorMessage`.
// `replacedLines`, when given, gets how many lines held characters CP932 has
// no form for (written as "?").
bool WriteCsv(const QString &path, const QAbstractItemModel *model, bool withHeader,
              QString *errorMessage, int *replacedLines = nullptr);
