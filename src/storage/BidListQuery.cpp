/*
 * Builds the SQL and bound values behind the won-auction list and the data viewer, runs them, and
 * turns each result row into a BidListRow. The builders return a BidListQuery without an ORDER BY.
 * LoadBidRows adds ORDER BY Aid, binds every pair and walks the login's T_NaviCount rows alongside
 * the auctions to fill in message counts. It also looks up each seller's names and adds an extra
 * row for each name after the first. The remaining functions are single statements on T_BidData
 * through the main connection, keyed by auction ID and login.
 */
#include "storage/BidListQuery.h"

#include "core/TextUtils.h"
#include "storage/Database.h"
#include "storage/LikePattern.h"
#include "storage/ReadStatement.h"
#include "storage/SellerNames.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// The rows of a won-auction list, in the order of the columns read below.
// The seller's name and the auction's message counts (of the login bound as
// :LOGIN_ID_1) are joined while the rows are read.
QString listSelect()
{
    return QStringLiteral(
        "SELECT T_BidData.[Index],T_BidData.Aid,T_BidData.Title,T_BidData.DisplayId,T_BidData.Quantity,"
        "T_BidData.Price,T_BidData.EndDataTime,T_BidData.FirstFlg,T_BidData.PaymentFlg,T_BidData.ReceiptFlg,"
        "T_BidData.EvaluationFlg,T_BidData.EndFlg,T_BidData.ContactMethod,T_BidData.EvaluationUnnecessary,"
        "T_BidData.Remarks,T_BidData.Url,T_BidData.IconFilePath FROM T_BidData");
}

// Filter 0 keeps rows whose flag holds text, 1 keeps rows whose flag is null or empty, and any
// other value adds no condition. For example, ("EndFlg", 1) gives " AND (T_BidData.EndFlg IS NULL
// OR T_BidData.EndFlg='')". The column name goes into the SQL as text, so only literal names are
// passed.
QString flagCondition(const char *column, int filter)
{
    const QString c = QString::fromLatin1(column);
    if (filter == 0)
        return QStringLiteral(" AND (T_BidData.%1 IS NOT NULL AND T_BidData.%1<>'')").arg(c);
    if (filter == 1)
        return QStringLiteral(" AND (T_BidData.%1 IS NULL OR T_BidData.%1='')").arg(c);
    return QString();
}

// A negative field is what QSqlRecord::indexOf returns for a column the result lacks, so a missing
// column reads as an empty string, just as a null value does.
QString textOf(const QSqlQuery &q, int field)
{
    if (field < 0)
        return QString();
    const QVariant v = q.value(field);
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// Each search text adds its condition and its own placeholder only when it is non-empty. The
// auction ID must match exactly. Seller and title go through LikeContainsPattern and use backslash
// as the LIKE escape character. The five flag conditions follow in argument order.
BidListQuery BuildListQuery(const QString &loginId, const QString &tabId,
                            const QString &sellerText, const QString &auctionIdText,
                            const QString &titleText, int first, int payment,
                            int receipt, int evaluation, int end)
{
    BidListQuery q;
    q.tabId = tabId;
    q.sql = listSelect();
    // DeleteFlg=false leaves out the rows marked deleted.
    q.sql += QStringLiteral(" WHERE DeleteFlg=false AND T_BidData.LoginId=:LOGIN_ID_3 AND T_BidData.TabId=:TAB_ID");
    // :LOGIN_ID_1 appears in none of this SQL; LoadBidRows reads it back to choose whose message
    // counts are joined.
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

// Deleted rows are chosen by login alone. Any other choice selects the login's rows whose
// DisplayId equals sellerId, whatever their DeleteFlg. tabId stays empty in both cases.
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

// The columns of listSelect().
enum ListField {
    // The values are the column positions in listSelect: the five flags sit at 7 to 11 (FirstFlg
    // to EndFlg), which is why FieldContact is FieldFirstFlag + 5 = 12. Evaluation is
    // EvaluationUnnecessary at 13 and Icon is 16.
    FieldIndex, FieldAid, FieldTitle, FieldDisplayId, FieldQuantity, FieldPrice, FieldEndTime, FieldFirstFlag,
    FieldContact = FieldFirstFlag + 5, FieldEvaluation, FieldRemarks, FieldUrl, FieldIcon
};

// The order of IDs compared without case (SQLite's NOCASE: ASCII letters
// folded, then the bytes, then the length).
int compareNoCase(const char *a, int na, const char *b, int nb)
{
    // Only ASCII A to Z are folded, and bytes compare unsigned. For example, "ab" against "AB1" is
    // equal over two bytes, so the shorter one sorts first and the result is -1.
    const int n = std::min(na, nb);
    for (int i = 0; i < n; ++i) {
        unsigned char ca = uchar(a[i]), cb = uchar(b[i]);
        if (ca >= 'A' && ca <= 'Z')
            ca = uchar(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = uchar(cb - 'A' + 'a');
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

// "5", or "5(2)" with unopened received messages; empty without messages.
QString naviCountText(qint64 total, qint64 unopened)
{
    // With no messages at all, the cell stays empty even if unopened is non-zero.
    if (total == 0)
        return QString();
    char text[48];
    // snprintf returns the length it wrote, which becomes the string length; 48 bytes holds two
    // 64-bit numbers with the parentheses. For example, total 5 and unopened 2 give "5(2)" with n
    // = 4.
    const int n = unopened != 0 ? std::snprintf(text, sizeof text, "%lld(%lld)", qlonglong(total), qlonglong(unopened))
                                : std::snprintf(text, sizeof text, "%lld", qlonglong(total));
    return QString::fromLatin1(text, n);
}

// Returns the first binding with that name, or a null QVariant when there is none.
QVariant boundValue(const BidListQuery &query, const QString &name)
{
    for (const auto &b : query.bindings)
        if (b.first == name)
            return b.second;
    return QVariant();
}

} // namespace

QVector<BidListRow> LoadBidRows(const BidListQuery &query, bool priceWithSeparators)
{
    return LoadBidRows(Db::MainConnection(), query, priceWithSeparators);
}

QVector<BidListRow> LoadBidRows(const QSqlDatabase &db, const BidListQuery &query, bool priceWithSeparators)
{
    return LoadBidRows(Db::SqliteHandle(db), query, priceWithSeparators);
}

QVector<BidListRow> LoadBidRows(sqlite3 *db, const BidListQuery &query, bool priceWithSeparators)
{
    // The auctions come in the order of their IDs, and so do the message
    // counts of the login: the counts are joined by walking both at once.
    ReadStatement bids(db, query.sql + QStringLiteral(" ORDER BY T_BidData.Aid"));
    for (const auto &b : query.bindings)
        bids.bind(b.first, b.second);
    ReadStatement counts(db, QStringLiteral(
        "SELECT Aid,Total,Unopened FROM T_NaviCount WHERE LoginId=:LOGIN_ID ORDER BY Aid"));
    counts.bind(QStringLiteral(":LOGIN_ID"), boundValue(query, QStringLiteral(":LOGIN_ID_1")));
    // countRow says whether the counts cursor still sits on a row. The cursor only moves forward,
    // so the merge depends on both result sets coming in the order compareNoCase gives.
    bool countRow = counts.next();
    SellerNames sellers(db);

    QVector<BidListRow> rows;
    while (bids.next()) {
        const int at = int(rows.size());
        rows.emplace_back();
        BidListRow &row = rows.last();
        // Texts that repeat from the row before (flags, marks, icons) share
        // its copy.
        const BidListRow *before = at > 0 ? &rows.at(at - 1) : nullptr;
        // For the first row there is no row before, so the plain text is read.
        auto repeated = [&](int field, int sub) {
            return before ? bids.text(field, before->sub[size_t(sub)]) : bids.text(field);
        };
        row.caption = bids.text(FieldIndex);
        row.iconPath = before ? bids.text(FieldIcon, before->iconPath) : bids.text(FieldIcon);
        auto &s = row.sub;
        s[BidColumn::Aid] = bids.text(FieldAid);
        s[BidColumn::Title] = bids.text(FieldTitle);
        s[BidColumn::Quantity] = repeated(FieldQuantity, BidColumn::Quantity);
        const QString price = bids.text(FieldPrice);
        // The price is formatted only when asked; otherwise it stays the stored text.
        s[BidColumn::Price] = priceWithSeparators ? WithThousandsSeparators(price) : price;
        s[BidColumn::EndTime] = bids.text(FieldEndTime);
        // Flag i of the five (FirstFlg at i = 0 to EndFlg at i = 4) reads column FieldFirstFlag +
        // i into sub-item FlagSub(i).
        for (int i = 0; i < 5; ++i)
            s[size_t(BidColumn::FlagSub(i))] = repeated(FieldFirstFlag + i, BidColumn::FlagSub(i));
        s[BidColumn::ContactMethod] = repeated(FieldContact, BidColumn::ContactMethod);
        s[BidColumn::EvaluationNeeded] = repeated(FieldEvaluation, BidColumn::EvaluationNeeded);
        s[BidColumn::Memo] = repeated(FieldRemarks, BidColumn::Memo);
        s[BidColumn::Url] = bids.text(FieldUrl);

        // Counts are merged only for an Aid stored as text; otherwise NaviCount stays empty and
        // the counts cursor does not move.
        if (bids.isText(FieldAid)) {
            int size = 0;
            const char *aid = bids.utf8(FieldAid, &size);
            int c = -1;
            // Count rows that sort before this auction are skipped, and the loop stops at the
            // first one that is equal or greater, so that row can serve a later auction. For
            // example, with counts A1 and A3 and the bid A2: A1 gives c < 0 and is skipped, A3
            // gives c > 0 and A2 gets no count. A following bid A3 then gets c == 0.
            while (countRow) {
                int countSize = 0;
                const char *countAid = counts.utf8(0, &countSize);
                c = compareNoCase(countAid, countSize, aid, size);
                if (c >= 0)
                    break;
                countRow = counts.next();
            }
            // On a match the cursor stays put, so auctions with the same ID all get the count.
            if (countRow && c == 0)
                s[BidColumn::NaviCount] = naviCountText(counts.integer(1), counts.integer(2));
        }
        // A seller ID stored as anything but text matches no seller.
        if (!bids.isText(FieldDisplayId)) {
            // Without a text ID, no name is looked up and the row gets no extra copies.
            s[BidColumn::DisplayId] = bids.text(FieldDisplayId);
            continue;
        }
        int size = 0;
        const char *sellerId = bids.utf8(FieldDisplayId, &size);
        // The row shows the ID as the seller record holds it, not the stored text.
        const SellerNames::Seller &seller = sellers.find(sellerId, size);
        s[BidColumn::DisplayId] = seller.id;
        if (seller.count > 0)
            s[BidColumn::Name] = sellers.name(seller.first);
        // Each further name adds a copy of the finished row, count and first name included, that
        // differs only in Name. One stored auction can therefore yield several rows.
        for (int k = 1; k < seller.count; ++k) {
            BidListRow again = rows.last();
            again.sub[BidColumn::Name] = sellers.name(seller.first + k);
            rows.append(std::move(again));
        }
    }
    return rows;
}

// Columns are found by name, so the order of SELECT * does not matter. RecFlg false gives icon 3;
// otherwise UnsealingFlg true gives 1 and false gives 0.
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

// Only the first matching row is read. The stored text goes through toInt, so "3" gives 3, while
// "x", an empty text or no row gives 0.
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

// Reads the first matching row's Url; with no row the result is empty.
QString StoredAuctionUrl(const QString &loginId, const QString &auctionId)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT Url FROM T_BidData WHERE LoginId=:DATA_LOGINID AND Aid=:DATA_AID"));
    q.bindValue(QStringLiteral(":DATA_LOGINID"), loginId);
    q.bindValue(QStringLiteral(":DATA_AID"), auctionId);
    Db::Exec(q);
    return q.next() ? q.value(0).toString() : QString();
}

// Every row of this login with that Aid is updated; the affected count is not checked.
void StoreEndTime(const QString &loginId, const QString &auctionId, const QString &endTime)
{
    QSqlQuery q = Db::CreateQuery(QStringLiteral(
        "UPDATE T_BidData SET EndDataTime=:DATA_ENDDATATIME WHERE Aid=:DATA_AID AND LoginId=:DATA_LOGINID"));
    q.bindValue(QStringLiteral(":DATA_ENDDATATIME"), endTime);
    q.bindValue(QStringLiteral(":DATA_AID"), auctionId);
    q.bindValue(QStringLiteral(":DATA_LOGINID"), loginId);
    Db::Exec(q);
}
