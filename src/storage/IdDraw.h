#pragma once
// Drawing a random identifier that a table does not hold yet.
#include <QString>

#include <functional>

class QSqlQuery;

namespace IdDraw {

// Draws with `draw` until `count` (a prepared COUNT query whose other values
// are bound already) gives 0 for the draw bound as `placeholder`. The
// generator behind Db::RandomDigits is seeded from a clock in seconds every 20
// draws, so taken IDs can come round again until the clock moves on: a draw
// that hits a taken ID waits a moment before the next. Returns the empty text
// when nothing free turned up within a few seconds.
QString DrawUnused(const std::function<QString()> &draw, QSqlQuery &count, const QString &placeholder);

} // namespace IdDraw
