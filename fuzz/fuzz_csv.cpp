// CSV quoting: fields (any text, separated by U+0001 in the input) joined
// into a line come back as the same fields when the line is read as CSV (a
// field a spreadsheet would take for a formula with an apostrophe before it).
#include "FuzzInput.h"
#include "core/ListSearch.h"

#include <QStringList>

namespace {

// A CSV reader after RFC 4180: quoted fields with doubled quotes.
QStringList readLine(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    bool inQuotes = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
            quoted = false;
        } else if (c == QLatin1Char('"') && field.isEmpty() && !quoted) {
            inQuotes = quoted = true;
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(FuzzInput::Bytes(data, size));
    const QStringList fields = text.split(QChar(1));
    QStringList asText;
    for (const QString &f : fields)
        asText << (!f.isEmpty() && QStringLiteral("=+-@").contains(f.at(0)) ? QLatin1Char('\'') + f : f);
    const QString line = CsvLine(fields);
    FuzzInput::Require(readLine(line) == asText);
    for (int i = 0; i < fields.size(); ++i)
        FuzzInput::Require(readLine(CsvField(fields.at(i))) == QStringList{asText.at(i)});
    return 0;
}
