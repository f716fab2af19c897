#pragma once
// Everything the open main database holds, as text to compare before and
// after a write: every table by name (the text index's tables included), each
// table's rows sorted, so tables without a rowid compare as well as others.
#include <QString>

namespace TestSupport {
QString StoredRows();
}
