/*
 * Applies list edits to won-auction rows inside UserWrite::Run. Each function prepares one UPDATE
 * with the values that stay fixed, then rebinds the per-row values and executes it once for each
 * given pair. Every execution's affected-row count is added to the result.
 */
#include "storage/BidRowEdits.h"

#include "storage/BoundQuery.h"
#include "storage/Database.h"

#include <QSqlQuery>

namespace BidRowEdits {

StoreResult SetIcon(const QString &loginId, const QVector<QPair<QString, QString>> &auctionAndSeller,
                    const QString &storedIconPath)
{
    return UserWrite::Run([&](StoreResult &r) {
        QSqlQuery q = BoundQuery::Prepare(
            QStringLiteral("UPDATE T_BidData SET IconFilePath=:DATA_ICON_FILE_PATH WHERE Aid=:WHERE_AID "
                           "AND DisplayId=:WHERE_DISPLAY_ID AND LoginId=:WHERE_LOGINID"),
            {{":DATA_ICON_FILE_PATH", storedIconPath}, {":WHERE_LOGINID", loginId}});
        // A pair that matches no row adds 0, and a repeated pair runs again.
        for (const auto &row : auctionAndSeller) {
            BoundQuery::Bind(q, {{":WHERE_AID", row.first}, {":WHERE_DISPLAY_ID", row.second}});
            Db::Exec(q);
            r.rows += q.numRowsAffected();
        }
        return QString();
    });
}

StoreResult SetEndTimes(const QString &loginId, const QVector<QPair<QString, QString>> &auctionAndEndTime)
{
    return UserWrite::Run([&](StoreResult &r) {
        QSqlQuery q = BoundQuery::Prepare(
            QStringLiteral("UPDATE T_BidData SET EndDataTime=:DATA_ENDDATETIME WHERE Aid=:WHERE_AID "
                           "AND LoginId=:WHERE_LOGINID"),
            {{":WHERE_LOGINID", loginId}});
        for (const auto &row : auctionAndEndTime) {
            // An empty end time is stored as an empty text.
            BoundQuery::Bind(q, {{":DATA_ENDDATETIME", row.second}, {":WHERE_AID", row.first}});
            Db::Exec(q);
            r.rows += q.numRowsAffected();
        }
        return QString();
    });
}

} // namespace BidRowEdits
