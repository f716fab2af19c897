/*
 * Counts and clears icon references by stored path in two tables, the bid rows and the navi
 * templates; both functions choose the table through tableOf and run statements with bound values.
 */
#include "storage/IconUseTable.h"

#include "storage/BoundQuery.h"
#include "storage/Database.h"

#include <QSqlQuery>

namespace IconUseTable {

namespace {

// BidRows maps to T_BidData, and any other kind maps to T_NaviTemplate.
QString tableOf(Kind kind)
{
    return kind == Kind::BidRows ? QStringLiteral("T_BidData") : QStringLiteral("T_NaviTemplate");
}

} // namespace

int UseCount(Kind kind, const QString &storedPath)
{
    return BoundQuery::Count(QStringLiteral("SELECT Count(IconFilePath) FROM %1 WHERE IconFilePath=:DATA_PATH")
                                 .arg(tableOf(kind)),
                             {{":DATA_PATH", storedPath}});
}

int ClearUses(const QStringList &bidPaths, const QStringList &naviTemplatePaths)
{
    int rows = 0;
    for (Kind kind : {Kind::BidRows, Kind::NaviTemplates}) {
        const QStringList &paths = kind == Kind::BidRows ? bidPaths : naviTemplatePaths;
        // An empty list skips its table, so no statement is prepared for it.
        if (paths.isEmpty())
            continue;
        QSqlQuery q = BoundQuery::Prepare(
            QStringLiteral("UPDATE %1 SET IconFilePath='' WHERE IconFilePath=:WHERE_PATH").arg(tableOf(kind)), {});
        // One prepared statement per table is rebound and run for each path, and rows adds up the
        // rows emptied across both tables.
        for (const QString &path : paths) {
            BoundQuery::Bind(q, {{":WHERE_PATH", path}});
            Db::Exec(q);
            rows += q.numRowsAffected();
        }
    }
    return rows;
}

} // namespace IconUseTable
