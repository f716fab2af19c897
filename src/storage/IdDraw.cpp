/*
 * Draws candidate IDs and checks each one against the caller's COUNT query until one has no match.
 */
#include "storage/IdDraw.h"

#include "storage/Database.h"

#include <QSqlQuery>
#include <QVariant>

namespace IdDraw {

QString DrawUnused(const std::function<QString()> &draw, QSqlQuery &count, const QString &placeholder)
{
    // Gives up after 2000 taken draws and returns the empty text.
    for (int attempt = 0; attempt < 2000; ++attempt) {
        const QString id = draw();
        count.bindValue(placeholder, id);
        Db::Exec(count);
        const bool taken = count.next() && count.value(0).toInt() != 0;
        // finish() releases the result so the same query can run again for the next draw.
        count.finish();
        if (!taken)
            return id;
    }
    return QString();
}

} // namespace IdDraw
