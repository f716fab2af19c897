#pragma once
// Drawing a random identifier that a table does not hold yet.
#include <QString>

#include <functional>

class QSqlQuery;

namespace IdDraw {

// Draws with `draw` until `count` (a prepared COUNT query whose other values
// are bound already) gives 0 for the draw bound as `placeholder`. A draw that
// hits a taken ID waits a moment before the next, so a generator seeded from
// the clock is not asked for the same run of IDs again and again. Returns the
// empty text when nothing free turned up within a few seconds.
QString DrawUnused(const std::function<QString()> &draw, QSqlQuery &count, const QString &placeholder);

} // namespace IdDraw
