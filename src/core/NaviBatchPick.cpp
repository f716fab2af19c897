/*
 * Groups the selected rows in a map keyed by the lower-cased seller ID. For each seller it keeps
 * the row with the highest parsed navi total, then reads the map out in key order.
 */
#include "core/NaviBatchPick.h"

#include "core/TextUtils.h"

#include <QMap>

namespace NaviBatchPick {

QList<NaviBatchRow> OnePerSeller(const QList<NaviBatchRow> &selectedInListOrder)
{
    // Seller IDs compare without case; the map keeps them sorted.
    QMap<QString, QPair<int, NaviBatchRow>> best;
    for (const NaviBatchRow &row : selectedInListOrder) {
        const QString key = row.sellerId.toLower();
        const int total = ParseNaviCount(row.naviCount).second;
        auto it = best.find(key);
        if (it == best.end())
            best.insert(key, {total, row});
        else if (total > it->first)
            *it = {total, row};
    }
    QList<NaviBatchRow> picked;
    for (const auto &entry : std::as_const(best))
        picked.append(entry.second);
    return picked;
}

} // namespace NaviBatchPick
