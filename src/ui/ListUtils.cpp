/*
 * Gathers helpers shared by the list windows: CSV export of a list's model, with file choice and
 * overwrite question that callers may replace through ExportPrompts; searching the message column
 * row by row while marking hits in a memo; mapping the mouse position to a column; copying and
 * widening memo selections; and turning stored font and colour records into Qt fonts and palettes.
 * The message search works in two steps: it makes the hit row the list's only current row, then
 * waits for the memo to show that row's message before marking the text in it.
 */
#include "ui/ListUtils.h"

#include "core/EventWait.h"

#include "core/ListSearch.h"
#include "core/TextUtils.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QColor>
#include <QCoreApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextBlock>
#include <QThread>
#include <QTreeView>

namespace {

QString cancelledMessage() { return QStringLiteral("エクスポートを中止しました"); }

// Returns nullopt when the dialog is cancelled and an empty text when it was accepted with no
// file, so the caller can tell the two apart.
std::optional<QString> askFileNameWithDialog(QWidget *parent, const QString &proposedName)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setNameFilter(QStringLiteral("CSVファイル (*.csv)"));
    // The overwrite question is asked by the export itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // The folder of the last export comes first again while the program runs.
    static QString lastFolder;
    // lastFolder lives only as long as the program; a remembered folder that no longer exists is
    // ignored.
    if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir())
        dialog.setDirectory(lastFolder);
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return QString();
    lastFolder = QFileInfo(files.first()).absolutePath();
    return files.first();
}

// The path is not used, the question is the same for any file; Cancel is the default button, so
// pressing Enter keeps the file.
bool confirmOverwriteWithQuestion(QWidget *parent, const QString &)
{
    const auto answer = QMessageBox::question(
        parent, QStringLiteral("上書き確認"),
        QStringLiteral("そのファイルは既に存在します。既存のファイルに置き換えますか？"),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    return answer == QMessageBox::Ok;
}

// Waits until the memo shows the row's message (the list's selection
// handling may show it a moment later), at most half a second.
void letMemoFollow(const QAbstractItemModel *model, int row, QPlainTextEdit *memo)
{
    // The expected text is the display value of the message column, compared as plain text with
    // what the memo shows.
    const QString message = model->data(model->index(row, ModelColumnOf(NaviMessageSubItem))).toString();
    if (memo->toPlainText() == message)
        return;
    EventWait wait(500);
    // The connection has `wait` as context, so Qt removes it when `wait` is destroyed at the end
    // of this function and the lambda's references never outlive their objects.
    QObject::connect(memo, &QPlainTextEdit::textChanged, &wait, [&] {
        if (memo->toPlainText() == message)
            wait.finish();
    });
    wait.exec();
}

void selectInMemo(QPlainTextEdit *memo, int position, int length)
{
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(position);
    // KeepAnchor leaves the anchor at `position`, so the selection covers `length` characters from
    // there.
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
    memo->ensureCursorVisible();
}

void makeOnlyCurrentRow(QAbstractItemView *list, int row)
{
    const QModelIndex index = list->model()->index(row, 0);
    if (QItemSelectionModel *selection = list->selectionModel()) {
        // ClearAndSelect with Rows leaves this row as the only selected and current row, so the
        // list's selection handling sees a single message.
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect
                                              | QItemSelectionModel::Rows);
    }
    list->scrollTo(index);
}

bool messageContains(const QAbstractItemModel *model, int row, const QString &text)
{
    const QModelIndex index = model->index(row, ModelColumnOf(NaviMessageSubItem));
    // A case-sensitive plain substring test on the display text of the message column.
    return model->data(index, Qt::DisplayRole).toString().contains(text, Qt::CaseSensitive);
}

// Moves the list to `row` and marks the first (or last) occurrence of the text
// in the message the memo then shows.
int showHit(QAbstractItemView *list, int row, const QString &text, QPlainTextEdit *memo,
            bool lastOccurrence)
{
    makeOnlyCurrentRow(list, row);
    letMemoFollow(list->model(), row, memo);
    const QString shown = memo->toPlainText();
    // A forward search marks the first occurrence and a backward one the last, so the next step
    // continues from the right end of the new message.
    const int at = lastOccurrence ? shown.lastIndexOf(text) : shown.indexOf(text);
    // If the memo did not show the message in time the text may not be found and nothing is
    // marked, but the row is still returned.
    if (at >= 0)
        selectInMemo(memo, at, text.size());
    return row;
}

const QHeaderView *headerOf(const QAbstractItemView *list)
{
    if (const auto *tree = qobject_cast<const QTreeView *>(list))
        return tree->header();
    if (const auto *table = qobject_cast<const QTableView *>(list))
        return table->horizontalHeader();
    return nullptr;
}

} // namespace

ExportPrompts DefaultExportPrompts()
{
    return ExportPrompts{askFileNameWithDialog, confirmOverwriteWithQuestion};
}

ExportResult ExportListCsv(QWidget *parent, const QAbstractItemModel *model, bool withHeader,
                           const QString &proposedName, const ExportPrompts &prompts)
{
    // A missing model counts as zero rows.
    const int rows = model ? model->rowCount() : 0;
    // Nothing to write is reported as success with a message, not as an error.
    if (rows == 0 && !withHeader)
        return {true, QStringLiteral("出力するデータがありません")};

    // An empty prompt in `prompts` falls back to the interactive one.
    const auto askName = prompts.askFileName ? prompts.askFileName : askFileNameWithDialog;
    const auto askOverwrite =
        prompts.confirmOverwrite ? prompts.confirmOverwrite : confirmOverwriteWithQuestion;

    const std::optional<QString> chosen = askName(parent, proposedName);
    if (!chosen)
        return {true, cancelledMessage()};
    const QString path = *chosen;
    if (path.isEmpty())
        return {true, QStringLiteral("名前が入力されていません。エクスポートを中止しました")};
    // The overwrite question comes only when the file exists; declining is reported as a
    // successful cancel.
    if (QFileInfo::exists(path) && !askOverwrite(parent, path))
        return {true, cancelledMessage()};

    QString error;
    // Only a failed write returns false; its message gets a note that the file may be open in
    // another program.
    if (!WriteCsv(path, model, withHeader, &error))
        return {false, error + QStringLiteral("\nファイルを開いてる可能性があります。")};
    return {true, QStringLiteral("エクスポートしましたo(´□｀o)")};
}

ExportResult ExportListCsv(QAbstractItemView *list, bool withHeader, const QString &proposedName,
                           const ExportPrompts &prompts)
{
    // A null list gives a null model, which the export treats as empty.
    return ExportListCsv(list, list ? list->model() : nullptr, withHeader, proposedName, prompts);
}

int FindNextInMessages(QAbstractItemView *list, int currentRow, int column, const QString &text,
                       QPlainTextEdit *memo)
{
    if (!list || !list->model())
        return -1;
    const QAbstractItemModel *model = list->model();
    // Without a memo the search falls back to FindNextInColumn on the given column; with one,
    // `column` is not used and the message column is searched.
    if (!memo)
        return FindNextInColumn(model, currentRow, column, text);

    const int count = model->rowCount();
    const bool hasCurrent = currentRow >= 0 && currentRow < count;
    // With a current row the order is the rest of the shown message, the rows below, then from the
    // top back to just above the current row. Example: 5 rows, current 3: text after the mark, row
    // 4, then rows 0 to 2.
    if (hasCurrent) {
        // The rest of the message on show, after the marked text.
        const int from = memo->textCursor().selectionEnd();
        const int at = memo->toPlainText().indexOf(text, from);
        if (at >= 0) {
            selectInMemo(memo, at, text.size());
            return currentRow;
        }
        for (int row = currentRow + 1; row < count; ++row) {
            if (messageContains(model, row, text))
                return showHit(list, row, text, memo, false);
        }
    }
    // Without a current row every row from 0 is tried; with one, the wrap stops before the current
    // row, which was searched above.
    const int stop = hasCurrent ? currentRow : count;
    for (int row = 0; row < stop; ++row) {
        if (messageContains(model, row, text))
            return showHit(list, row, text, memo, false);
    }
    return -1;
}

int FindPreviousInMessages(QAbstractItemView *list, int currentRow, int column,
                           const QString &text, QPlainTextEdit *memo)
{
    if (!list || !list->model())
        return -1;
    const QAbstractItemModel *model = list->model();
    if (!memo)
        return FindPreviousInColumn(model, currentRow, column, text);

    const int count = model->rowCount();
    if (count == 0)
        return -1;
    const bool hasCurrent = currentRow >= 0 && currentRow < count;
    if (hasCurrent) {
        // The part of the message on show before the marked text.
        const int before = memo->textCursor().selectionStart();
        if (before > 0 && !text.isEmpty()) {
            // lastIndexOf from before - 1 finds the last match starting before the marked text.
            const int at = memo->toPlainText().lastIndexOf(text, before - 1);
            if (at >= 0) {
                selectInMemo(memo, at, text.size());
                return currentRow;
            }
        }
    }
    // Without a current row: the first row, then from the last row up to the
    // second.
    const int up = hasCurrent ? currentRow - 1 : 0;
    // Example with 5 rows and current row 2: rows 1 and 0, then 4 and 3; the current row's text
    // after its mark is not searched again.
    const int downTo = hasCurrent ? currentRow + 1 : 1;
    for (int row = up; row >= 0; --row) {
        if (messageContains(model, row, text))
            return showHit(list, row, text, memo, true);
    }
    for (int row = count - 1; row >= downTo; --row) {
        if (messageContains(model, row, text))
            return showHit(list, row, text, memo, true);
    }
    return -1;
}

int ColumnAtX(const QHeaderView *header, int x)
{
    if (!header)
        return -1;
    const int logical = header->logicalIndexAt(x);
    // The result is one less than the header's logical index, so both the first section and a
    // point outside every section give -1. Example: a point over logical section 3 gives 2.
    return logical < 0 ? -1 : logical - 1;
}

int ColumnAtCursor(const QAbstractItemView *list)
{
    if (!list)
        return -1;
    const QHeaderView *header = headerOf(list);
    // The cursor is mapped into the list's viewport and that x is looked up in the header; a list
    // that is neither tree nor table has no header and gives -1.
    const QPoint at = list->viewport()->mapFromGlobal(QCursor::pos());
    return ColumnAtX(header, at.x());
}

int ColumnAtCursor(const QHeaderView *header)
{
    if (!header)
        return -1;
    // Here the cursor is mapped into the header's own coordinates.
    return ColumnAtX(header, header->mapFromGlobal(QCursor::pos()).x());
}

void CopyMemoSelection(QPlainTextEdit *memo, bool toHalfWidth, bool dropCommas)
{
    if (!memo)
        return;
    QString selection = memo->textCursor().selectedText();
    if (selection.isEmpty())
        return;
    // QTextCursor::selectedText marks line breaks with Unicode separators instead of '\n'; both
    // kinds become '\n' before MemoCopyText converts the text.
    selection.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    selection.replace(QChar::LineSeparator, QLatin1Char('\n'));
    QGuiApplication::clipboard()->setText(MemoCopyText(selection, toHalfWidth, dropCommas));
}

void SelectFullWidthNumberRun(QPlainTextEdit *edit)
{
    if (!edit)
        return;
    QTextCursor cursor = edit->textCursor();
    const QString selected = cursor.selectedText();
    if (selected.isEmpty())
        return;
    // Only a selection made entirely of characters IsFullWidthNumberChar accepts is widened; any
    // other selection is left as it is.
    for (const QChar c : selected) {
        if (!IsFullWidthNumberChar(c))
            return;
    }
    const QString text = edit->toPlainText();
    int start = cursor.selectionStart();
    int end = cursor.selectionEnd();
    // Widens to the whole run of such characters on both sides. Example: with positions 1 to 5
    // accepted and a selection from 3 to 4, the result runs from 1 to 6, end exclusive.
    while (start > 0 && IsFullWidthNumberChar(text.at(start - 1)))
        --start;
    while (end < text.size() && IsFullWidthNumberChar(text.at(end)))
        ++end;
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

QColor StoredColor(int value)
{
    // A negative value means no stored colour and gives an invalid QColor, which applyTextColor
    // skips.
    if (value < 0)
        return QColor();
    // The low byte is red, the next green, the next blue. Example: 0x0080FF gives red 255, green
    // 128, blue 0.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

namespace {

QFont styledFont(QFont font, const FontRecord &record)
{
    // An empty face keeps the base font's family; the four style flags always come from the
    // record.
    if (!record.face.isEmpty())
        font.setFamily(record.face);
    font.setBold(record.bold);
    font.setItalic(record.italic);
    font.setUnderline(record.underline);
    font.setStrikeOut(record.strikeOut);
    return font;
}

void applyTextColor(QWidget *widget, const FontRecord &record)
{
    const QColor color = StoredColor(record.color);
    // Without a stored colour the widget keeps its palette.
    if (!color.isValid())
        return;
    QPalette palette = widget->palette();
    // Both Text and WindowText are set, so text drawn with either palette role takes the colour.
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

QFont RecordFont(const FontRecord &record, int pointSize)
{
    QFont font = styledFont(QFont(), record);
    // A size of zero or less keeps the default font's size.
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

void ApplyListFont(QAbstractItemView *list, const FontRecord &font)
{
    if (!list)
        return;
    QFont f = styledFont(list->font(), font);
    // A positive size in the record replaces the list's size; otherwise the list keeps its own.
    if (font.size > 0)
        f.setPointSize(font.size);
    list->setFont(f);
    applyTextColor(list, font);
}

void ApplyMemoFont(QPlainTextEdit *memo, const FontRecord &font)
{
    if (!memo)
        return;
    const QFont current = memo->font();
    QFont f = styledFont(current, font);
    // The memo keeps its current point size whatever the record's size; a pixel-sized font reports
    // a negative pointSizeF and is left as styledFont returned it.
    if (current.pointSizeF() > 0)
        f.setPointSizeF(current.pointSizeF());
    memo->setFont(f);
    applyTextColor(memo, font);
}
