#include "storage/NaviSearchTable.h"

#include "storage/Database.h"
#include "storage/LikePattern.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

namespace {

// A short text is looked up through the index only while the trigrams it
// begins are held by at most this share of the messages; beyond that reading
// every message is quicker than reading the index.
constexpr int kIndexShareDivisor = 4;

const QString kFrom = QStringLiteral(
    " FROM (T_Navi LEFT JOIN T_BidData ON T_Navi.Aid=T_BidData.Aid AND T_BidData.LoginId=T_Navi.LoginId)"
    " LEFT JOIN T_DisplayMaster ON T_Navi.WriteId=T_DisplayMaster.Id");

// A text the index folds exactly as LIKE compares: letters with case only
// among A to Z (other cased letters fold differently in the index).
bool foldsLikeLike(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80 && (c.toLower() != c || c.toUpper() != c))
            return false;
    }
    return true;
}

QString quotedPhrase(const QString &text)
{
    QString inner = text;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Roughly how many messages are stored (the highest row number: cheap to read).
qint64 storedMessages()
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT max(rowid) FROM T_Navi"));
    Db::Exec(q);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Messages holding the trigram, as the index counts them.
qint64 documentsOf(const QString &trigram)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT doc FROM T_NaviTextTerms WHERE term=:TERM"));
    q.bindValue(QStringLiteral(":TERM"), trigram);
    Db::Exec(q);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// The index question for the message text, or an empty text when reading
// every message is the better (or the only exact) way.
QString indexQuery(const QString &text)
{
    if (!foldsLikeLike(text))
        return text.size() >= 3 ? quotedPhrase(text) : QString();
    const QString folded = text.toLower();
    const qint64 limit = storedMessages() / kIndexShareDivisor;
    if (text.size() >= 3) {
        // The rarest of its trigrams bounds the messages holding the text.
        qint64 fewest = -1;
        for (int at = 0; at + 3 <= folded.size() && fewest != 0; ++at) {
            const qint64 documents = documentsOf(folded.mid(at, 3));
            fewest = fewest < 0 ? documents : std::min(fewest, documents);
        }
        return fewest > limit ? QString() : quotedPhrase(text);
    }
    // One or two characters: every trigram that begins with them.
    QSqlQuery terms = Db::CreateQuery(QStringLiteral(
        "SELECT term, doc FROM T_NaviTextTerms WHERE term>=:FROM_TERM AND term<:TO_TERM"));
    terms.bindValue(QStringLiteral(":FROM_TERM"), folded);
    terms.bindValue(QStringLiteral(":TO_TERM"), folded + QString(QChar(0xDBFF)) + QChar(0xDFFF));
    Db::Exec(terms);
    QStringList phrases;
    qint64 documents = 0;
    while (terms.next()) {
        phrases << quotedPhrase(terms.value(0).toString());
        documents += terms.value(1).toLongLong();
    }
    if (phrases.isEmpty())
        return QStringLiteral("\"\x01\x01\x01\"");   // held by no message
    return documents > limit ? QString() : phrases.join(QStringLiteral(" OR "));
}

void addLike(QString &sql, QVector<QPair<QString, QString>> &values, const char *column, const QString &text,
             const char *prefix = "")
{
    if (text.isEmpty())
        return;
    const QString name = QStringLiteral(":LIKE_%1").arg(values.size());
    sql += QStringLiteral(" AND %1%2 LIKE %3 ESCAPE '\\'")
               .arg(QString::fromLatin1(prefix), QString::fromLatin1(column), name);
    values.append({name, LikeContainsPattern(text)});
}

} // namespace

QStringList NaviSearchTable::LoginIds()
{
    QSqlQuery q = Db::CreateQuery(
        QStringLiteral("SELECT LoginId FROM T_Navi GROUP BY LoginId ORDER BY min(rowid)"));
    Db::Exec(q);
    QStringList ids;
    while (q.next())
        ids << q.value(0).toString();
    return ids;
}

QVector<qint64> NaviSearchTable::FindRowIds(const NaviSearchConditions &c, NaviTextLookup *lookup)
{
    if (lookup)
        *lookup = NaviTextLookup::None;
    // The joins only where a condition reads the title or the writer.
    const bool joined = !c.sellerId.isEmpty() || !c.sellerName.isEmpty() || !c.title.isEmpty();
    QString sql = joined ? QStringLiteral("SELECT DISTINCT T_Navi.rowid") + kFrom + QStringLiteral(" WHERE 1=1")
                         : QStringLiteral("SELECT T_Navi.rowid FROM T_Navi WHERE 1=1");
    QVector<QPair<QString, QString>> values;
    if (!c.loginId.isEmpty()) {
        sql += QStringLiteral(" AND T_Navi.LoginId=:LOGINID");
        values.append({QStringLiteral(":LOGINID"), c.loginId});
    }
    if (c.received != c.sent)
        sql += c.received ? QStringLiteral(" AND T_Navi.RecFlg=1") : QStringLiteral(" AND T_Navi.RecFlg=0");
    // The writer of a received message is the seller.
    addLike(sql, values, "T_DisplayMaster.Id", c.sellerId, "T_Navi.RecFlg=1 AND ");
    addLike(sql, values, "T_DisplayMaster.Name", c.sellerName, "T_Navi.RecFlg=1 AND ");
    if (c.auctionIdExact) {
        sql += QStringLiteral(" AND T_Navi.Aid=:AID");
        values.append({QStringLiteral(":AID"), c.auctionId});
    } else {
        addLike(sql, values, "T_Navi.Aid", c.auctionId);
    }
    addLike(sql, values, "T_BidData.Title", c.title);
    addLike(sql, values, "T_Navi.Message", c.message);
    if (!c.message.isEmpty()) {
        const QString match = indexQuery(c.message);
        if (!match.isEmpty()) {
            sql += QStringLiteral(" AND T_Navi.rowid IN (SELECT rowid FROM T_NaviText WHERE T_NaviText MATCH :MATCH)");
            values.append({QStringLiteral(":MATCH"), match});
        }
        if (lookup)
            *lookup = match.isEmpty() ? NaviTextLookup::Scan : NaviTextLookup::Index;
    }
    sql += QStringLiteral(" ORDER BY T_Navi.rowid");

    QSqlQuery q = Db::CreateQuery(sql);
    for (const auto &v : values)
        q.bindValue(v.first, v.second);
    Db::Exec(q);
    QVector<qint64> rows;
    while (q.next())
        rows << q.value(0).toLongLong();
    return rows;
}

QVector<NaviSearchHit> NaviSearchTable::LoadHits(const QVector<qint64> &rowIds)
{
    QVector<NaviSearchHit> hits;
    if (rowIds.isEmpty())
        return hits;
    // Row numbers are the database's own integers: written into the statement.
    QStringList list;
    list.reserve(rowIds.size());
    for (qint64 id : rowIds)
        list << QString::number(id);
    QSqlQuery q = Db::CreateQuery(
        QStringLiteral("SELECT T_Navi.rowid,T_Navi.Aid,T_Navi.WriteId,T_Navi.Number,T_Navi.Subject,"
                       "T_Navi.Message,T_Navi.WriteDate,T_Navi.RecFlg,T_Navi.UnsealingFlg,T_BidData.Title,"
                       "T_DisplayMaster.Name,T_Navi.LoginId")
        + kFrom + QStringLiteral(" WHERE T_Navi.rowid IN (%1)").arg(list.join(QLatin1Char(','))));
    Db::Exec(q);
    QHash<qint64, NaviSearchHit> byRow;
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        if (byRow.contains(id))
            continue;   // a writer listed twice among the sellers
        NaviSearchHit h;
        h.row.aid = q.value(1).toString();
        h.row.displayId = q.value(2).toString();
        h.row.writeId = h.row.displayId;
        h.row.number = q.value(3).toInt();
        h.row.subject = q.value(4).toString();
        h.row.message = q.value(5).toString();
        h.row.writeDate = q.value(6).toString();
        h.row.received = q.value(7).toInt() != 0;
        h.row.opened = q.value(8).toInt() != 0;
        h.row.title = q.value(9).toString();
        h.row.name = q.value(10).toString();
        h.loginId = q.value(11).toString();
        byRow.insert(id, h);
    }
    hits.reserve(byRow.size());
    for (qint64 id : rowIds) {
        auto it = byRow.constFind(id);
        if (it != byRow.constEnd())
            hits << it.value();
    }
    return hits;
}

QStringList NaviSearchTable::AuctionFlags(const QString &loginId, const QString &auctionId)
{
    QSqlQuery q = Db::CreateQuery(
        QStringLiteral("SELECT FirstFlg,PaymentFlg,ReceiptFlg,EvaluationFlg,EndFlg FROM T_BidData "
                       "WHERE Aid=:DATA_AID AND LoginId=:DATA_LOGINID"));
    q.bindValue(QStringLiteral(":DATA_AID"), auctionId);
    q.bindValue(QStringLiteral(":DATA_LOGINID"), loginId);
    Db::Exec(q);
    QStringList flags;
    const bool found = q.next();
    for (int i = 0; i < 5; ++i)
        flags << (found && !q.value(i).isNull() ? q.value(i).toString() : QString());
    return flags;
}
