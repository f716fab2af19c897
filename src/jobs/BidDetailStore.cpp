/*
 * Writes downloaded winner rows to T_BidData, all inside one transaction. A row whose Aid,
 * DisplayId and LoginId are already stored gets its quantity and price updated and its delete flag
 * cleared. Any other row is inserted: in SelectedRows mode it borrows the index, title and URL of
 * the auction's first stored row, and otherwise it takes index -1 with its own title and URL. The
 * display name of each added row is then looked up. If the transaction reports an error, both
 * lists are dropped and only ErrorText comes back.
 */
#include "jobs/BidDetailStore.h"

#include "core/TextUtils.h"
#include "storage/Database.h"
#include "storage/Transaction.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace BidDetailStore {
namespace {

// The value of a price's digits in decimal; the digits as they are when they
// make no number (full-width digits).
QString priceValue(const QString &shown)
{
    // Converting drops leading zeros: digits "001200" give "1200". Empty digits, or digits too
    // long for a qlonglong, fail the conversion and come back unchanged.
    const QString digits = DigitsOnly(shown);
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    return ok ? QString::number(value) : digits;
}

} // namespace

BidDetailStoreResult Store(const QString &loginId, DetailMode mode, const QList<WinnerRow> &rows)
{
    BidDetailStoreResult result;
    const QString error = Db::InTransaction([&] {
        // The five queries are prepared once and rebound for every row. Each SELECT is finished
        // after use so it can be run again.
        QSqlQuery stored = Db::CreateQuery(QStringLiteral(
            "SELECT COUNT(*) FROM T_BidData WHERE Aid=:AID AND DisplayId=:DISPLAY_ID AND LoginId=:LOGIN_ID"));
        QSqlQuery update = Db::CreateQuery(QStringLiteral(
            "UPDATE T_BidData SET [DeleteFlg]=0,Quantity=:QUANTITY,[Price]=:PRICE"
            " WHERE Aid=:AID AND DisplayId=:DISPLAY_ID AND LoginId=:LOGIN_ID"));
        QSqlQuery sameAuction = Db::CreateQuery(QStringLiteral(
            "SELECT [Index],Title,Url FROM T_BidData WHERE Aid=:AID AND LoginId=:LOGIN_ID ORDER BY rowid LIMIT 1"));
        QSqlQuery insert = Db::CreateQuery(QStringLiteral(
            "INSERT INTO T_BidData(Aid,[Title],DisplayId,Price,Url,[Index],Quantity,UpdateFlg,LoginId)"
            " VALUES(:DATA_AID,:DATA_TITLE,:DATA_DISPLAYID,:DATA_PRICE,:DATA_URL,:DATA_INDEX,:DATA_QUANTITY,1,"
            ":DATA_LOGINID)"));
        QSqlQuery name = Db::CreateQuery(QStringLiteral("SELECT Name FROM T_DisplayMaster WHERE Id=:DATA_BID_ID"));

        QSet<QString> remembered;
        for (const WinnerRow &row : rows) {
            stored.bindValue(QStringLiteral(":AID"), row.Aid);
            stored.bindValue(QStringLiteral(":DISPLAY_ID"), row.DisplayId);
            stored.bindValue(QStringLiteral(":LOGIN_ID"), loginId);
            Db::Exec(stored);
            const bool known = stored.next() && stored.value(0).toInt() > 0;
            stored.finish();

            if (known) {
                update.bindValue(QStringLiteral(":QUANTITY"), row.Quantity);
                // The stored price is the bare digits, while the reported one goes through
                // priceValue, so the two can differ in leading zeros.
                update.bindValue(QStringLiteral(":PRICE"), DigitsOnly(row.Price));
                update.bindValue(QStringLiteral(":AID"), row.Aid);
                update.bindValue(QStringLiteral(":DISPLAY_ID"), row.DisplayId);
                update.bindValue(QStringLiteral(":LOGIN_ID"), loginId);
                Db::Exec(update);
                // A row repeated in `rows` is updated each time it appears but reported in Updated
                // only once per Aid and DisplayId.
                const QString key = row.Aid + QLatin1Char(':') + row.DisplayId;
                if (!remembered.contains(key)) {
                    remembered.insert(key);
                    result.Updated.append({row.Aid, row.DisplayId, row.Quantity, priceValue(row.Price)});
                }
                continue;
            }

            DetailAddedRow added;
            added.Aid = row.Aid;
            added.DisplayId = row.DisplayId;
            added.Quantity = DigitsOnly(row.Quantity);
            added.Price = DigitsOnly(row.Price);
            if (mode == DetailMode::SelectedRows) {
                // a further winner of an auction already in the list
                sameAuction.bindValue(QStringLiteral(":AID"), row.Aid);
                sameAuction.bindValue(QStringLiteral(":LOGIN_ID"), loginId);
                Db::Exec(sameAuction);
                // When the auction has no earlier stored row, Index, Title and Url stay empty, and
                // the empty Index is bound as NULL below.
                if (sameAuction.next()) {
                    added.Index = sameAuction.value(0).toString();
                    added.Title = sameAuction.value(1).toString();
                    added.Url = sameAuction.value(2).toString();
                }
                sameAuction.finish();
            } else {
                // Index -1 marks a row added from a typed auction; IsInWonList leaves such rows
                // out.
                added.Index = QStringLiteral("-1");
                added.Title = row.Title;
                added.Url = row.Url;
            }
            insert.bindValue(QStringLiteral(":DATA_AID"), added.Aid);
            insert.bindValue(QStringLiteral(":DATA_TITLE"), added.Title);
            insert.bindValue(QStringLiteral(":DATA_DISPLAYID"), added.DisplayId);
            insert.bindValue(QStringLiteral(":DATA_PRICE"), added.Price);
            insert.bindValue(QStringLiteral(":DATA_URL"), added.Url);
            // An Index text that is not a number becomes 0 through toInt.
            insert.bindValue(QStringLiteral(":DATA_INDEX"), added.Index.isEmpty() ? QVariant() : QVariant(added.Index.toInt()));
            insert.bindValue(QStringLiteral(":DATA_QUANTITY"), added.Quantity);
            insert.bindValue(QStringLiteral(":DATA_LOGINID"), loginId);
            Db::Exec(insert);

            name.bindValue(QStringLiteral(":DATA_BID_ID"), added.DisplayId);
            Db::Exec(name);
            // Name stays empty when the master table has no entry for the ID.
            if (name.next())
                added.Name = name.value(0).toString();
            name.finish();
            result.Added.append(added);
        }
    });
    // The reset throws away the partly filled Updated and Added lists, so a failed store reports
    // no rows and leaves Ok false.
    if (!error.isEmpty()) {
        result = BidDetailStoreResult();
        result.ErrorText = error;
        return result;
    }
    result.Ok = true;
    return result;
}

bool IsInWonList(const QString &loginId, const QString &aid)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT COUNT(*) FROM T_BidData WHERE Aid=:AID AND LoginId=:LOGIN_ID AND ([Index] IS NULL OR [Index]<>-1)"));
    q.bindValue(QStringLiteral(":AID"), aid);
    q.bindValue(QStringLiteral(":LOGIN_ID"), loginId);
    Db::Exec(q);
    return q.next() && q.value(0).toInt() > 0;
}

} // namespace BidDetailStore
