/*
 * Works on any item model that keeps the report-list contract. The two searches walk the rows of
 * one column and wrap around the list. The CSV path turns each cell's display text into quoted
 * fields, then lines, then CP932 bytes, and writes them through QSaveFile. A match is a plain
 * case-sensitive substring test on the shown text.
 */
#include "core/ListSearch.h"

#include "core/Cp932.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QSaveFile>

namespace {

bool rowMatches(const QAbstractItemModel *model, int row, int column, const QString &text)
{
    const QModelIndex index = model->index(row, ModelColumnOf(column));
    // An empty search text is contained in every cell, so it matches the first row visited.
    return model->data(index, Qt::DisplayRole).toString().contains(text, Qt::CaseSensitive);
}

// Rows to search, or 0 when there is no list or no such column.
int searchableRows(const QAbstractItemModel *model, int column)
{
    // Column -1 maps to model column 0; a column below -1 or past the last model column gives 0
    // rows.
    if (!model || column < -1 || ModelColumnOf(column) >= model->columnCount())
        return 0;
    return model->rowCount();
}

} // namespace

int FindNextInColumn(const QAbstractItemModel *model, int currentRow, int column,
                     const QString &text)
{
    const int count = searchableRows(model, column);
    if (count == 0)
        return -1;
    // Without a current row the first row is searched last.
    const int current = qBound(0, currentRow, count - 1);
    for (int row = current + 1; row < count; ++row) {
        if (rowMatches(model, row, column, text))
            return row;
    }
    // The current row is tested last, so a sole match on it is found again.
    for (int row = 0; row <= current; ++row) {
        if (rowMatches(model, row, column, text))
            return row;
    }
    return -1;
}

int FindPreviousInColumn(const QAbstractItemModel *model, int currentRow, int column,
                         const QString &text)
{
    const int count = searchableRows(model, column);
    if (count == 0)
        return -1;
    // A row out of range, including one past the end, searches the whole list upward.
    if (currentRow < 0 || currentRow >= count) {
        for (int row = count - 1; row >= 0; --row) {
            if (rowMatches(model, row, column, text))
                return row;
        }
        return -1;
    }
    // With 5 rows and current row 2 the order is 1, 0, 4, 3; the current row itself is never
    // tested.
    for (int row = currentRow - 1; row >= 0; --row) {
        if (rowMatches(model, row, column, text))
            return row;
    }
    for (int row = count - 1; row > currentRow; --row) {
        if (rowMatches(model, row, column, text))
            return row;
    }
    return -1;
}

QString CsvField(const QString &text)
{
    // A spreadsheet runs a cell that begins with one of these as a formula
    // (a seller's title could call out or read other cells): such a field is
    // written as text, an apostrophe before it inside its quotes.
    static const QString formulaStarts = QStringLiteral("=+-@");
    // The formula check comes first, so such a field is always quoted: "-5" becomes "'-5" inside
    // double quotes.
    if (!text.isEmpty() && formulaStarts.contains(text.at(0))) {
        QString inner = text;
        inner.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QStringLiteral("\"'") + inner + QLatin1Char('"');
    }
    bool quote = false;
    for (const QChar c : text) {
        // Any code point up to 32 (control characters, line breaks, space) forces quotes, as does
        // a quote or a comma.
        if (c.unicode() <= 32 || c == QLatin1Char('"') || c == QLatin1Char(',')) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return text;
    QString inner = text;
    inner.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString CsvLine(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &f : fields)
        quoted.append(CsvField(f));
    return quoted.join(QLatin1Char(','));
}

QStringList CsvLines(const QAbstractItemModel *model, bool withHeader)
{
    QStringList lines;
    if (!model)
        return lines;
    const int columns = model->columnCount();
    if (withHeader) {
        QStringList captions;
        for (int c = 0; c < columns; ++c)
            captions.append(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        lines.append(CsvLine(captions));
    }
    const int rows = model->rowCount();
    for (int r = 0; r < rows; ++r) {
        QStringList fields;
        // Every model column, column 0 included, is written in model order. With a sorting proxy
        // passed in, the rows come in the order shown.
        for (int c = 0; c < columns; ++c)
            fields.append(model->data(model->index(r, c), Qt::DisplayRole).toString());
        lines.append(CsvLine(fields));
    }
    return lines;
}

bool WriteCsv(const QString &path, const QAbstractItemModel *model, bool withHeader,
              QString *errorMessage, int *replacedLines)
{
    QByteArray bytes;
    if (replacedLines)
        *replacedLines = 0;
    for (const QString &line : CsvLines(model, withHeader)) {
        // canEncode runs only when the count is asked for; the line is converted with "?"
        // substitutes either way.
        if (replacedLines && !Cp932::canEncode(line))
            ++*replacedLines;
        bytes += Cp932::fromUnicode(line);
        // Every line, the last one included, ends with CR LF.
        bytes += "\r\n";
    }
    // QSaveFile writes aside and replaces the file at path only on commit, so a failure leaves the
    // old file as it was.
    QSaveFile file(path);
    const auto fail = [&](const QString &reason) {
        if (errorMessage)
            *errorMessage = QStringLiteral("ファイル %1 に書き込めません。(%2)")
                                .arg(QDir::toNativeSeparators(path), reason);
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // A short write cancels the save so commit cannot put a partial file in place. The reason is
    // read before cancelWriting.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
