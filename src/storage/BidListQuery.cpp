#include "storage/BidListQuery.h"

#include "core/TextUtils.h"
#include "storage/Database.h"
#include "storage/LikePattern.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The rows of a won-auction list with the seller's name and the auction's
// message counts of the login bound as :LOGIN_ID_1.
QString listSelect()
{
    // The message counts come from the counts kept beside the messages (one
    // row per auction), not from counting the login's messages at every fill.
    return QStringLiteral(
        "SELECT T_BidData.*,T_DisplayMaster.Name,NULLIF(T_NaviCount.Total,0) AS NAVI_COUNT,"
        "NULLIF(T_NaviCount.Unopened,0) AS NAVI_NON_UNSEALING_COUNT FROM ((T_BidData "
        "LEFT JOIN T_DisplayMaster ON T_BidData.DisplayId=T_DisplayMaster.Id) LEFT JOIN "
        "T_NaviCount ON T_NaviCount.LoginId=:LOGIN_ID_1 AND T_NaviCount.Aid=T_BidData.Aid)");
}

QString flagCondition(const char *column, int filter)
{
    const QString c = QString::fromLatin1(column);
    if (filter == 0)
        return QStringLiteral(" AND (T_BidData.%1 IS NOT NULL AND T_BidData.%1<>'')").arg(c);
    if (filter == 1)
        return QStringLiteral(" AND (T_BidData.%1 IS NULL OR T_BidData.%1='')").arg(c);
    return QString();
}

QString textOf(const QSqlQuery &q, int field)
{
    if (field < 0)
        return QString();
    const QVariant v = q.value(field);
    return v.isNull() ? QString() : v.toString();
}

} // namespace

BidListQuery BuildListQuery(const QString &loginId, const QString &tabId,
                            const QString &sellerText, const QString &auctionIdText,
                            const QString &titleText, int first, int payment,
                            int receipt, int evaluation, int end)
{
    BidListQuery q;
    q.tabId = tabId;
    q.sql = listSelect();
    q.sql += QStringLiteral(" WHERE DeleteFlg=false AND T_BidData.LoginId=:LOGIN_ID_3 AND T_BidData.TabId=:TAB_ID");
    q.bindings.append({QStringLiteral(":LOGIN_ID_1"), loginId});
    q.bindings.append({QStringLiteral(":LOGIN_ID_3"), loginId});
    q.bindings.append({QStringLiteral(":TAB_ID"), tabId});
    if (!sellerText.isEmpty()) {
        q.sql += QStringLiteral(" AND T_BidData.DisplayId Like :SELLER ESCAPE '\\'");
        q.bindings.append({QStringLiteral(":SELLER"), LikeContainsPattern(sellerText)});
    }
    if (!auctionIdText.isEmpty()) {
        q.sql += QStringLiteral(" AND T_BidData.Aid =:AID");
        q.bindings.append({QStringLiteral(":AID"), auctionIdText});
    }
    if (!titleText.isEmpty()) {
        q.sql += QStringLiteral(" AND T_BidData.Title Like :TITLE ESCAPE '\\'");
        q.bindings.append({QStringLiteral(":TITLE"), LikeContainsPattern(titleText)});
    }
    q.sql += flagCondition("FirstFlg", first);
    q.sql += flagCondition("PaymentFlg", payment);
    q.sql += flagCondition("ReceiptFlg", receipt);
    q.sql += flagCondition("EvaluationFlg", evaluation);
    q.sql += flagCondition("EndFlg", end);
    return q;
}

BidListQuery BuildViewerQuery(const QString &loginId, ViewerRows rows, const QString &sellerId)
{
    BidListQuery q;
    q.sql = listSelect();
    q.bindings.append({QStringLiteral(":LOGIN_ID_1"), loginId});
    q.bindings.append({QStringLiteral(":LOGIN_ID_3"), loginId});
    if (rows == ViewerRows::Deleted) {
        q.sql += QStringLiteral(" WHERE DeleteFlg=TRUE AND T_BidData.LoginId=:LOGIN_ID_3");
    } else {
        q.sql += QStringLiteral(" WHERE T_BidData.LoginId=:LOGIN_ID_3 AND T_BidData.DisplayId=:SELLER_ID");
        q.bindings.append({QStringLiteral(":SELLER_ID"), sellerId});
    }
    return q;
}

namespace {

struct Fields
{
    int index, aid, title, displayId, name, quantity, price, endTime, naviCount, naviUnopened;
    int flags[5];
    int contact, evaluation, remarks, url, icon;

    explicit Fields(const QSqlRecord &r)
    {
        index = r.indexOf(QStringLiteral("Index"));
        aid = r.indexOf(QStringLiteral("Aid"));
        title = r.indexOf(QStringLiteral("Title"));
        displayId = r.indexOf(QStringLiteral("DisplayId"));
        name = r.indexOf(QStringLiteral("Name"));
        quantity = r.indexOf(QStringLiteral("Quantity"));
        price = r.indexOf(QStringLiteral("Price"));
        endTime = r.indexOf(QStringLiteral("EndDataTime"));
        naviCount = r.indexOf(QStringLiteral("NAVI_COUNT"));
        naviUnopened = r.indexOf(QStringLiteral("NAVI_NON_UNSEALING_COUNT"));
        flags[0] = r.indexOf(QStringLiteral("FirstFlg"));
        flags[1] = r.indexOf(QStringLiteral("PaymentFlg"));
        flags[2] = r.indexOf(QStringLiteral("ReceiptFlg"));
        flags[3] = r.indexOf(QStringLiteral("EvaluationFlg"));
        flags[4] = r.indexOf(QStringLiteral("EndFlg"));
        contact = r.indexOf(QStringLiteral("ContactMethod"));
        evaluation = r.indexOf(QStringLiteral("EvaluationUnnecessary"));
        remarks = r.indexOf(QStringLiteral("Remarks"));
        url = r.indexOf(QStringLiteral("Url"));
        icon = r.indexOf(QStringLiteral("IconFilePath"));
    }
};

BidListRow rowOf(const QSqlQuery &q, const Fields &f, bool priceWithSeparators)
{
    BidListRow row;
    row.caption = textOf(q, f.index);
    row.iconPath = textOf(q, f.icon);
    auto &s = row.sub;
    s[BidColumn::Aid] = textOf(q, f.aid);
    s[BidColumn::Title] = textOf(q, f.title);
    s[BidColumn::DisplayId] = textOf(q, f.displayId);
    s[BidColumn::Name] = textOf(q, f.name);
    s[BidColumn::Quantity] = textOf(q, f.quantity);
    const QString price = textOf(q, f.price);
    s[BidColumn::Price] = priceWithSeparators ? WithThousandsSeparators(price) : price;
    s[BidColumn::EndTime] = textOf(q, f.endTime);
    QString navi = textOf(q, f.naviCount);
    const QString unopened = textOf(q, f.naviUnopened);
    if (!navi.isEmpty() && !unopened.isEmpty())
        navi += QLatin1Char('(') + unopened + QLatin1Char(')');
    s[BidColumn::NaviCount] = navi;
    for (int i = 0; i < 5; ++i)
        s[size_t(BidColumn::FlagSub(i))] = textOf(q, f.flags[i]);
    s[BidColumn::ContactMethod] = textOf(q, f.contact);
    s[BidColumn::EvaluationNeeded] = textOf(q, f.evaluation);
    s[BidColumn::Memo] = textOf(q, f.remarks);
    s[BidColumn::Url] = textOf(q, f.url);
    return row;
}

} // namespace

QVector<BidListRow> LoadBidRows(const BidListQuery &query, bool priceWithSeparators)
{
    return LoadBidRows(Db::MainConnection(), query, priceWithSeparators);
}

QVector<BidListRow> LoadBidRows(const QSqlDatabase &db, const BidListQuery &query, bool priceWithSeparators)
{
    QSqlQuery q = Db::CreateQuery(db, query.sql);
    for (const auto &b : query.bindings)
        q.bindValue(b.first, b.second);
    Db::Exec(q);
    QVector<BidListRow> rows;
    const Fields f(q.record());
    while (q.next())
        rows.append(rowOf(q, f, priceWithSeparators));
    q.finish();
    return rows;
}

QVector<AuctionNaviRow> LoadAuctionNavi(const QString &loginId, const QString &auctionId)
{
    QSqlQuery q = Db::CreateQuery(
        QStringLiteral("SELECT * FROM T_Navi WHERE Aid=:DATA_AID AND LoginId=:DATA_LOGINID"));
    q.bindValue(QStringLiteral(":DATA_AID"), auctionId);
    q.bindValue(QStringLiteral(":DATA_LOGINID"), loginId);
    Db::Exec(q);
    const QSqlRecord r = q.record();
    const int writer = r.indexOf(QStringLiteral("WriteId")), number = r.indexOf(QStringLiteral("Number")),
              subject = r.indexOf(QStringLiteral("Subject")), text = r.indexOf(QStringLiteral("Message")),
              date = r.indexOf(QStringLiteral("WriteDate")), rec = r.indexOf(QStringLiteral("RecFlg")),
              opened = r.indexOf(QStringLiteral("UnsealingFlg"));
    QVector<AuctionNaviRow> rows;
    while (q.next()) {
        AuctionNaviRow row;
        if (!q.value(rec).toBool())
            row.icon = 3;
        else
            row.icon = q.value(opened).toBool() ? 1 : 0;
        row.sub[0] = textOf(q, writer);
        row.sub[1] = textOf(q, number);
        row.sub[2] = textOf(q, subject);
        row.sub[3] = textOf(q, text);
        row.sub[4] = textOf(q, date);
        rows.append(row);
    }
    q.finish();
    return rows;
}

int TabIdOfAuction(const QString &loginId, const QString &auctionId)
{
    QSqlQuery q = Db::CreateQuery(
        QStringLiteral("SELECT TabId FROM T_BidData WHERE Aid=:DATA_AID AND LoginId=:DATA_LOGINID"));
    q.bindValue(QStringLiteral(":DATA_AID"), auctionId);
    q.bindValue(QStringLiteral(":DATA_LOGINID"), loginId);
    Db::Exec(q);
    if (!q.next())
        return 0;
    const QString text = q.value(0).toString();
    q.finish();
    bool ok = false;
    const int id = text.toInt(&ok);
    return ok ? id : 0;
}

QString StoredAuctionUrl(const QString &loginId, const QString &auctionId)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT Url FROM T_BidData WHERE LoginId=:DATA_LOGINID AND Aid=:DATA_AID"));
    q.bindValue(QStringLiteral(":DATA_LOGINID"), loginId);
    q.bindValue(QStringLiteral(":DATA_AID"), auctionId);
    Db::Exec(q);
    return q.next() ? q.value(0).toString() : QString();
}

void StoreEndTime(const QString &loginId, const QString &auctionId, const QString &endTime)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "UPDATE T_BidData SET EndDataTime=:DATA_ENDDATATIME WHERE Aid=:DATA_AID AND LoginId=:DATA_LOGINID"));
    q.bindValue(QStringLiteral(":DATA_ENDDATATIME"), endTime);
    q.bindValue(QStringLiteral(":DATA_AID"), auctionId);
    q.bindValue(QStringLiteral(":DATA_LOGINID"), loginId);
    Db::Exec(q);
}
