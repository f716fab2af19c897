#include "jobs/BidMerge.h"

#include "core/Constants.h"
#include "core/TextUtils.h"
#include "jobs/ThreadBidDownload.h"
#include "storage/Database.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <array>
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

// A statement of a merge that runs once per row, prepared once on the SQLite
// connection underneath the main connection (same transaction) and run
// directly: binding through the Qt layer costs about as much as SQLite's own
// work. Values follow the Qt driver's rules: a null text is stored as NULL.
class RowStatement
{
public:
    explicit RowStatement(const QString &sql)
    {
        m_db = Db::SqliteHandle(Db::MainConnection());
        if (!m_db)
            throw Db::DatabaseError(QStringLiteral("SQL文を準備できません: %1").arg(sql).toStdString());
        m_sql = sql;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK)
            fail("SQL文を準備できません: %1\n%2");
    }
    ~RowStatement() { sqlite3_finalize(m_stmt); }
    RowStatement(const RowStatement &) = delete;
    RowStatement &operator=(const RowStatement &) = delete;

    // The position (from 1) of a named placeholder; every use of one name
    // shares it.
    int index(const char *name) const { return sqlite3_bind_parameter_index(m_stmt, name); }

    void bind(int index, const QString &value)
    {
        if (value.isNull()) {
            sqlite3_bind_null(m_stmt, index);
            return;
        }
        if (index < 1 || size_t(index) > m_text.size())
            fail("データベースの操作に失敗しました: %1\n%2");
        QByteArray &text = m_text[size_t(index - 1)];
        text = value.toUtf8();
        sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_STATIC);
    }
    void bind(int index, int value) { sqlite3_bind_int(m_stmt, index, value); }

    void exec()
    {
        const int rc = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_DONE)
            fail("データベースの操作に失敗しました: %1\n%2");
    }
    qint64 lastRowId() const { return sqlite3_last_insert_rowid(m_db); }
    int changes() const { return sqlite3_changes(m_db); }

private:
    [[noreturn]] void fail(const char *message) const
    {
        const QString detail = QString::fromUtf8(sqlite3_errmsg(m_db));
        const QString plain = Db::FileFailureMessage(sqlite3_errcode(m_db), detail);
        throw Db::DatabaseError((plain.isEmpty() ? QString::fromUtf8(message).arg(detail, m_sql) : plain).toStdString());
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
    std::array<QByteArray, 8> m_text; // kept until the statement ran (index - 1)
};

class Merger
{
public:
    explicit Merger(const QString &loginId)
        : m_loginId(loginId),
          m_insert(insertSql()),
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
        m_insert.bind(1, m.Aid);
        m_insert.bind(2, m.Title);
        m_insert.bind(3, m.DisplayId);
        m_insert.bind(4, m.Price);
        m_insert.bind(5, m.EndDateTime);
        m_insert.bind(6, m.Url);
        m_insert.bind(7, m.Index);
        m_insert.bind(8, m_loginId);
        m_insert.exec();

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

    qint64 lastRowId() const { return m_insert.lastRowId(); }

private:
    QString m_loginId;
    // One date for the whole merge: every end time gets its year the same way.
    QDate m_today = QDate::currentDate();
    RowStatement m_insert;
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
        if (!db.commit()) {
            const QString plain = Db::FileFailureMessage(Db::LastResultCode(db), db.lastError().databaseText());
            throw std::runtime_error((plain.isEmpty() ? db.lastError().text() : plain).toStdString());
        }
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

QString NewestStoredAuctionId(const QString &loginId)
{
    // The live auction at the top of the site's list. A deleted row may still
    // carry position 1 (it vanished from the site after its last download):
    // stopping at it would never happen, and every listed auction would come
    // in again as new.
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "SELECT Aid FROM T_BidData WHERE [LoginId]=:DATA_LOGINID AND [Index]>=1 AND DeleteFlg=false"
        " ORDER BY [Index] ASC, rowid DESC LIMIT 1"));
    q.bindValue(QStringLiteral(":DATA_LOGINID"), loginId);
    Db::Exec(q);
    return q.next() ? q.value(0).toString() : QString();
}

BidMergeResult MergeNewOnly(const QString &loginId, const QList<CollectedBid> &rows,
                            const QSet<QString> &shownAids)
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

        // An auction this login already stores (the scan ran past a stop that
        // was missing from the site) is not stored a second time: it gets its
        // new position back, like a known row of a full download. One query
        // finds them all.
        QJsonArray collected;
        for (const CollectedBid &row : rows)
            collected.append(row.Aid);
        QSqlQuery known = Db::CreateQuery(QStringLiteral("SELECT DISTINCT Aid FROM ") + table()
                                          + QStringLiteral(" WHERE LoginId=:DATA_LOGINID"
                                                           " AND Aid IN (SELECT value FROM json_each(:DATA_AIDS))"));
        known.bindValue(QStringLiteral(":DATA_LOGINID"), loginId);
        known.bindValue(QStringLiteral(":DATA_AIDS"), QString::fromUtf8(QJsonDocument(collected).toJson(QJsonDocument::Compact)));
        Db::Exec(known);
        QSet<QString> stored;
        while (known.next())
            stored.insert(known.value(0).toString().toLower());
        known.finish();

        RowStatement refresh(QStringLiteral("UPDATE ") + table()
                             + QStringLiteral(" SET [Index]=:DATA_INDEX,UpdateFlg=true,DeleteFlg=false"
                                              " WHERE Aid=:DATA_AID AND LoginId=:DATA_LOGINID"));
        const int refreshIndex = refresh.index(":DATA_INDEX");
        const int refreshAid = refresh.index(":DATA_AID");
        const int refreshLogin = refresh.index(":DATA_LOGINID");
        Merger merger(loginId);
        result.Inserted.reserve(rows.size());
        for (const CollectedBid &row : rows) {
            if (stored.contains(row.Aid.toLower())) {
                refresh.bind(refreshIndex, row.Index);
                refresh.bind(refreshAid, row.Aid);
                refresh.bind(refreshLogin, loginId);
                refresh.exec();
                if (shownAids.contains(row.Aid))
                    result.NewIndex.insert(row.Aid, row.Index);
                continue;
            }
            result.Inserted.append(merger.insert(row));
        }
    });
}

BidMergeResult MergeFull(const QString &loginId, const QList<CollectedBid> &rows,
                         const QSet<QString> &shownAids)
{
    return inTransaction([&](BidMergeResult &result) {
        QSet<QString> shown = shownAids;

        // A collected auction already stored for this login and seller gets its
        // new position back and loses the deleted mark (every row of the
        // auction in this login); one not stored that way is inserted. Asked
        // and done in one statement: no row changed means not stored.
        RowStatement refresh(QStringLiteral("UPDATE ") + table()
                             + QStringLiteral(" SET [Index]=:DATA_INDEX,UpdateFlg=true,DeleteFlg=false"
                                              " WHERE Aid=:DATA_AID AND LoginId=:DATA_LOGINID"
                                              " AND EXISTS(SELECT 1 FROM ") + table()
                             + QStringLiteral(" WHERE Aid=:DATA_AID AND DisplayId=:DATA_DISPlAY_ID"
                                              " AND LoginId=:DATA_LOGINID)"));
        const int refreshIndex = refresh.index(":DATA_INDEX");
        const int refreshAid = refresh.index(":DATA_AID");
        const int refreshSeller = refresh.index(":DATA_DISPlAY_ID");
        const int refreshLogin = refresh.index(":DATA_LOGINID");
        Merger merger(loginId);
        QJsonArray kept;      // auctions refreshed above
        QJsonArray newRows;   // rowids of the rows inserted now
        for (const CollectedBid &row : rows) {
            refresh.bind(refreshIndex, row.Index);
            refresh.bind(refreshAid, row.Aid);
            refresh.bind(refreshSeller, row.DisplayId);
            refresh.bind(refreshLogin, loginId);
            refresh.exec();
            if (refresh.changes() > 0) {
                kept.append(row.Aid);
                if (shown.remove(row.Aid))
                    result.NewIndex.insert(row.Aid, row.Index);
            } else {
                result.Inserted.append(merger.insert(row));
                newRows.append(merger.lastRowId());
            }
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
