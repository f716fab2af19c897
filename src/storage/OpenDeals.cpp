#include "storage/OpenDeals.h"

#include "storage/BoundQuery.h"

#include <QSqlQuery>
#include <QVariant>

namespace OpenDeals {

QVector<OpenDeal> Of(const QString &loginId)
{
    // Positions in the site's list first (newest on top), then the rows
    // without one (immediate purchases, -1).
    QSqlQuery q = BoundQuery::Run(
        QStringLiteral("SELECT Aid,Title,DisplayId FROM T_BidData"
                       " WHERE LoginId=:DATA_LOGINID AND DeleteFlg=false AND (EndFlg IS NULL OR EndFlg='')"
                       " ORDER BY CASE WHEN [Index]>=1 THEN 0 ELSE 1 END, [Index], rowid"),
        {{":DATA_LOGINID", loginId}});
    QVector<OpenDeal> deals;
    while (q.next())
        deals.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return deals;
}

} // namespace OpenDeals
