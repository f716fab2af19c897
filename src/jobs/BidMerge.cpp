#include "jobs/BidMerge.h"

#include "core/Constants.h"
#include "core/TextUtils.h"
#include "jobs/ThreadBidDownload.h"
#include "storage/Database.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <stdexcept>

namespace BidMerge {
namespace {

QString table()
{
    return QString::fromLatin1(Tessaly::TableBidData);
}

QString insertSql()
{
    return QStringLiteral("INSERT INTO ") + table()
        + QStringLiteral("(Aid,Title,DisplayId,Price,EndDataTime,Url,[Index],UpdateFlg,LoginId) "
                         "VALUES(:DATA_AID,:DATA_TTILE,:DATA_DISPLAYID,:DATA_PRICE,:DATA_ENDDATETIME,"
                         ":DATA_URL,:DATA_INDEX,true,:DATA_LOGINID)");
}

// The end time with its year; a text that is no date is not stored (the list
// then asks the site for the end time later).
QString endTimeOf(const QString &shown, const QDate &today)
{
    try {
        return EndTimeWithYear(shown, today);
    } catch (const std::invalid_argument &) {
        return QString();
    }
}

class Merger
{
public:
    explicit Merger(const QString &loginId)
        : m_loginId(loginId),
          m_insert(Db::CreateQuery(insertSql())),
          m_name(Db::CreateQuery(QStringLiteral("SELECT Name FROM ")
                                 + QString::fromLatin1(Tessaly::TableDisplayMaster)
                                 + QStringLiteral(" WHERE Id=:DATA_BID_ID")))
    {
        m_name.setForwardOnly(true);
    }

    MergedBid insert(const CollectedBid &row)
    {
        MergedBid m;
        m.Index = row.Index;
        m.Aid = row.Aid;
        m.Title = row.Title;
        m.DisplayId = row.DisplayId;
        m.Price = DigitsOnly(row.Price);
        // Auctions often end in the same minute; each text is read once.
        auto end = m_endTimes.constFind(row.EndDateTime);
        if (end == m_endTimes.constEnd())
            end = m_endTimes.insert(row.EndDateTime, endTimeOf(row.EndDateTime, m_today));
        m.EndDateTime = end.value();
        m.Url = row.Url;
        m_insert.bindValue(QStringLiteral(":DATA_AID"), m.Aid);
        m_insert.bindValue(QStringLiteral(":DATA_TTILE"), m.Title);
        m_insert.bindValue(QStringLiteral(":DATA_DISPLAYID"), m.DisplayId);
        m_insert.bindValue(QStringLiteral(":DATA_PRICE"), m.Price);
        m_insert.bindValue(QStringLiteral(":DATA_ENDDATETIME"), m.EndDateTime);
        m_insert.bindValue(QStringLiteral(":DATA_URL"), m.Url);
        m_insert.bindValue(QStringLiteral(":DATA_INDEX"), m.Index);
        m_insert.bindValue(QStringLiteral(":DATA_LOGINID"), m_loginId);
        Db::Exec(m_insert);

        // Sellers recur in a won list: each name is looked up once per merge.
        auto known = m_names.constFind(m.DisplayId);
        if (known != m_names.constEnd()) {
            m.Name = known.value();
        } else {
            m_name.bindValue(QStringLiteral(":DATA_BID_ID"), m.DisplayId);
            Db::Exec(m_name);
            if (m_name.next())
                m.Name = m_name.value(0).toString();
            m_name.finish();
            m_names.insert(m.DisplayId, m.Name);
        }
        return m;
    }

    qint64 lastRowId() const { return m_insert.lastInsertId().toLongLong(); }

private:
    QString m_loginId;
    // One date for the whole merge: every end time gets its year the same way.
    QDate m_today = QDate::currentDate();
    QSqlQuery m_insert;
    QSqlQuery m_name;
    QHash<QString, QString> m_names;
    QHash<QString, QString> m_endTimes;
};

template <typename Body>
BidMergeResult inTransaction(Body body)
{
    BidMergeResult result;
    QSqlDatabase db = Db::MainConnection();
    if (!db.transaction()) {
        result.ErrorText = db.lastError().text();
        return result;
    }
    try {
        body(result);
        if (!db.commit())
            throw std::runtime_error(db.lastError().text().toStdString());
        result.Ok = true;
    } catch (const std::exception &e) {
        db.rollback();
        result = BidMergeResult();
        result.ErrorText = QString::fromUtf8(e.what());
    }
    return result;
}

} // namespace

QList<CollectedBid> RowsOf(const ThreadBidDownload &w)
{
    QList<CollectedBid> rows;
    const int n = w.AidList.size();
    rows.reserve(n);
    for (int k = 0; k < n; ++k) {
        CollectedBid r;
        r.Index = w.IndexList.value(k);
        r.Aid = w.AidList.value(k);
        r.Url = w.UrlList.value(k);
        r.Title = w.TitleList.value(k);
        r.Price = w.PriceList.value(k);
        r.DisplayId = w.DisplayIdList.value(k);
        r.EndDateTime = w.EndDateTimeList.value(k);
        rows.append(r);
    }
    return rows;
}

BidMergeResult MergeNewOnly(const QString &loginId, const QList<CollectedBid> &rows,
                            const std::function<void()> &progress)
{
    return inTransaction([&](BidMergeResult &result) {
        if (rows.isEmpty())
            return;
        // Every stored position of the login moves down. Rows at -1 are not
        // positions in the site's list (immediate purchases) and keep their -1,
        // so none of them can become the newest auction by the shift.
        QSqlQuery shift = Db::CreateQuery(QStringLiteral("UPDATE ") + table()
                                          + QStringLiteral(" SET [Index]=[Index] + :DATA_SHIFT"
                                                           " WHERE LoginId=:DATA_LOGINID AND [Index]<>-1"));
        shift.bindValue(QStringLiteral(":DATA_SHIFT"), int(rows.size()));
        shift.bindValue(QStringLiteral(":DATA_LOGINID"), loginId);
        Db::Exec(shift);
        result.Shift = int(rows.size());

        Merger merger(loginId);
        int n = 0;
        for (const CollectedBid &row : rows) {
            result.Inserted.append(merger.insert(row));
            if (++n % 20 == 0 && progress)
                progress();
        }
    });
}

BidMergeResult MergeFull(const QString &loginId, const QList<CollectedBid> &rows,
                         const QSet<QString> &shownAids, const std::function<void()> &progress)
{
    return inTransaction([&](BidMergeResult &result) {
        QSet<QString> shown = shownAids;

        // A collected auction already stored for this login and seller gets its
        // new position back and loses the deleted mark (every row of the
        // auction in this login); one not stored that way is inserted. Asked
        // and done in one statement: no row changed means not stored.
        QSqlQuery refresh = Db::CreateQuery(QStringLiteral("UPDATE ") + table()
                                            + QStringLiteral(" SET [Index]=:DATA_INDEX,UpdateFlg=true,DeleteFlg=false"
                                                             " WHERE Aid=:DATA_AID AND LoginId=:DATA_LOGINID"
                                                             " AND EXISTS(SELECT 1 FROM ") + table()
                                            + QStringLiteral(" WHERE Aid=:DATA_AID AND DisplayId=:DATA_DISPlAY_ID"
                                                             " AND LoginId=:DATA_LOGINID)"));
        Merger merger(loginId);
        QJsonArray kept;      // auctions refreshed above
        QJsonArray newRows;   // rowids of the rows inserted now
        int n = 0;
        for (const CollectedBid &row : rows) {
            refresh.bindValue(QStringLiteral(":DATA_INDEX"), row.Index);
            refresh.bindValue(QStringLiteral(":DATA_AID"), row.Aid);
            refresh.bindValue(QStringLiteral(":DATA_DISPlAY_ID"), row.DisplayId);
            refresh.bindValue(QStringLiteral(":DATA_LOGINID"), loginId);
            Db::Exec(refresh);
            if (refresh.numRowsAffected() > 0) {
                kept.append(row.Aid);
                if (shown.remove(row.Aid))
                    result.NewIndex.insert(row.Aid, row.Index);
            } else {
                result.Inserted.append(merger.insert(row));
                newRows.append(merger.lastRowId());
            }
            if (++n % 20 == 0 && progress)
                progress();
        }

        // Every other row of the login is no longer on the site: marked
        // deleted (its position stays). The same end state as marking every
        // row first and clearing the mark per refreshed auction, with one
        // write per vanished row instead of one per stored row.
        QSqlQuery vanish = Db::CreateQuery(QStringLiteral("UPDATE ") + table()
                                           + QStringLiteral(" SET DeleteFlg=true WHERE LoginId=:DATA_LOGINID AND DeleteFlg=false"
                                                            " AND Aid NOT IN (SELECT value FROM json_each(:DATA_KEPT))"
                                                            " AND rowid NOT IN (SELECT value FROM json_each(:DATA_NEW))"));
        vanish.bindValue(QStringLiteral(":DATA_LOGINID"), loginId);
        vanish.bindValue(QStringLiteral(":DATA_KEPT"), QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact)));
        vanish.bindValue(QStringLiteral(":DATA_NEW"), QString::fromUtf8(QJsonDocument(newRows).toJson(QJsonDocument::Compact)));
        Db::Exec(vanish);
        result.Vanished = shown;
    });
}

} // namespace BidMerge
