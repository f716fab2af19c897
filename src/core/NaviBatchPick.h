#pragma once
// Which rows a navi batch posts to: one per seller. Of a seller's selected
// rows the one with the most navi messages wins (the navi-count column's
// total; an empty column counts 0); on equal totals the first row seen stays.
// The picked rows come in ascending order of seller ID.
#include <QList>
#include <QString>

struct NaviBatchRow
{
    QString aid;
    QString title;
    QString sellerId;
    QString naviCount;  // the list's navi-count text: "", "5", "5(1)"
};

namespace NaviBatchPick {

QList<NaviBatchRow> OnePerSeller(const QList<NaviBatchRow> &selectedInListOrder);

} // namespace NaviBatchPick
