#pragma once
// The deals of one login that are still open: won auctions still listed on
// the site (not deleted) whose "ended" flag is not set, in list order. A
// background refresh downloads their navi. The statement is bound to the
// login ID.
#include <QString>
#include <QVector>

struct OpenDeal
{
    QString aid;
    QString title;
    QString sellerId;
};

namespace OpenDeals {

// Throws Db::DatabaseError when the table cannot be read.
QVector<OpenDeal> Of(const QString &loginId);

} // namespace OpenDeals
