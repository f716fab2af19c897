#pragma once
// Widget side of the list and memo helpers: CSV export with its dialogs, the
// searches through navi lists that also walk the shown message, the column
// under the mouse, the memo copy and double-click rules, and stored fonts.
// The lists follow the model contract written in core/ListSearch.h.
#include <QString>

#include <functional>
#include <optional>

#include "storage/MainWindowSettings.h"   // FontRecord

#include <QFont>

class QAbstractItemModel;
class QAbstractItemView;
class QColor;
class QHeaderView;
class QPlainTextEdit;
class QWidget;

struct ExportResult
{
    bool ok = true;     // false only when the file could not be written
    QString message;    // the line for the message list, or the error text
};

// The two questions of an export; the defaults show the save dialog and the
// overwrite question. Tests put their own answers in.
struct ExportPrompts
{
    // The chosen file name; no value when the user cancels.
    std::function<std::optional<QString>(QWidget *parent, const QString &proposedName)> askFileName;
    // True when the existing file at the path may be replaced.
    std::function<bool(QWidget *parent, const QString &path)> confirmOverwrite;
};
ExportPrompts DefaultExportPrompts();

// Saves the rows of `model` (with the column captions first when
// `withHeader`) as a CSV file chosen by the user, offering `proposedName`.
ExportResult ExportListCsv(QWidget *parent, const QAbstractItemModel *model, bool withHeader,
                           const QString &proposedName,
                           const ExportPrompts &prompts = DefaultExportPrompts());
// The same for the model of a list view, the view being the dialogs' parent.
ExportResult ExportListCsv(QAbstractItemView *list, bool withHeader, const QString &proposedName,
                           const ExportPrompts &prompts = DefaultExportPrompts());

// Sub-item of a navi list that holds the message text.
inline constexpr int NaviMessageSubItem = 6;

// Forward search in a navi list. Without a memo it is FindNextInColumn on
// `column`. With a memo it walks the messages (sub-item 6): first the rest of
// the message shown in the memo after its selection, then the messages of the
// following rows, wrapping to the first row. A hit in another row makes that
// row the only selected and current one, lets the memo show its message and
// selects the first occurrence there. Returns the row of the hit or -1.
int FindNextInMessages(QAbstractItemView *list, int currentRow, int column, const QString &text,
                       QPlainTextEdit *memo);
// The same backwards: the memo before its selection, the rows above, then from
// the last row down to the one after the current; in a row, the last occurrence
// is selected.
int FindPreviousInMessages(QAbstractItemView *list, int currentRow, int column,
                           const QString &text, QPlainTextEdit *memo);

// The column under the mouse: -1 for the caption column or no column, else
// the sub-item index.
int ColumnAtCursor(const QAbstractItemView *list);
int ColumnAtCursor(const QHeaderView *header);
// The column at x in the header's (and its view's viewport) coordinates.
int ColumnAtX(const QHeaderView *header, int x);

// Puts the memo's selection on the clipboard, numbers changed as the two copy
// settings say (see MemoCopyText). An empty selection leaves the clipboard.
void CopyMemoSelection(QPlainTextEdit *memo, bool toHalfWidth, bool dropCommas);

// After a double-click: when the selection is made only of full-width digits
// and "，" (normally the one character clicked), widens it to the whole run of
// such characters around it.
void SelectFullWidthNumberRun(QPlainTextEdit *edit);

// A stored colour value (0x00BBGGRR) as a colour. Negative values are the
// system's colours and give an invalid QColor (keep the widget's own).
QColor StoredColor(int value);

// A stored font as a font: its face (when it names one) and style, and
// `pointSize` when that is above 0.
QFont RecordFont(const FontRecord &record, int pointSize);

// Face, size, colour and style of a stored font on a list.
void ApplyListFont(QAbstractItemView *list, const FontRecord &font);
// Face, colour and style on a memo; the memo keeps its size.
void ApplyMemoFont(QPlainTextEdit *memo, const FontRecord &font);
