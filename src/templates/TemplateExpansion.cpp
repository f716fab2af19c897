/*
 * Fills a template's placeholders for one auction. ReadTemplateValues gathers the auction's row,
 * the seller's name and the user's personal data. ExpandPlaceholders replaces each keyword in one
 * left-to-right scan. kPlaceholders and valueOf share their index, so an entry added to one must
 * go at the same place in the other. A keyword with an error text and an empty value is left in
 * the text and reported as an error line.
 */
#include "templates/TemplateExpansion.h"

#include "core/TextUtils.h"
#include "storage/PersonalDataTable.h"
#include "storage/TemplateTables.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

struct Placeholder
{
    const char *keyword;
    // Text after the keyword in its error line; null when an empty value is
    // simply replaced by nothing.
    const char *errorText;
};

// In the order their error lines are reported.
const Placeholder kPlaceholders[] = {
    {"%aid%", nullptr},
    {"%title%", nullptr},
    {"%price%", nullptr},
    {"%price_em%", nullptr},
    {"%id%", nullptr},
    {"%name%", "(出品者氏名)が変換できませんでした。"},
    {"%myid%", nullptr},
    {"%myname%", "(名前)が変換できませんでした。"},
    {"%myname_kana%", "(なまえ)が変換できませんでした。"},
    {"%mypost%", "(郵便番号)が変換できませんでした。"},
    {"%myadd%", "(住所)が変換できませんでした。"},
    {"%mytel%", "(電話番号)が変換できませんでした。"},
    {"%mymail%", "(メール)が変換できませんでした。"},
};
// Derived from the table, so the arrays sized by it follow any added entry.
constexpr int kCount = int(sizeof(kPlaceholders) / sizeof(kPlaceholders[0]));

// i is a kPlaceholders index; an index outside the switch gives the empty text.
QString valueOf(int i, const TemplateValues &v, const QString &separatedPrice)
{
    switch (i) {
    case 0: return v.auctionId;
    case 1: return v.title;
    case 2: return separatedPrice;
    case 3: return ToFullWidth(separatedPrice);
    case 4: return v.sellerId;
    case 5: return v.sellerName;
    case 6: return v.loginId;
    case 7: return v.myName;
    case 8: return v.myNameKana;
    case 9: return v.myPost;
    case 10: return v.myAddress;
    case 11: return v.myTel;
    case 12: return v.myMail;
    }
    return QString();
}

// The placeholder that starts at `pos`, or -1.
int placeholderAt(QStringView text, qsizetype pos)
{
    const QStringView rest = text.mid(pos);
    // The first match in table order wins. %price% is no prefix of %price_em% because the closing
    // '%' differs from '_', so each is found.
    for (int i = 0; i < kCount; ++i) {
        if (rest.startsWith(QLatin1String(kPlaceholders[i].keyword)))
            return i;
    }
    return -1;
}

} // namespace

QString ExpandedText::ErrorText() const
{
    QString all;
    // Each line ends in "\n\r", the last one too.
    for (const QString &line : errorLines)
        all += line + QStringLiteral("\n\r");
    return all;
}

TemplateValues ReadTemplateValues(const QString &auctionId, const QString &loginId)
{
    TemplateValues v;
    v.auctionId = auctionId;
    v.loginId = loginId;

    QSqlQuery bid = TemplateTables::Run(
        QStringLiteral("SELECT DisplayId,Title,Price FROM T_BidData WHERE Aid=:DATA_AID AND LoginId=:DATA_LOGINID "
                       "ORDER BY rowid LIMIT 1"),
        {{QStringLiteral(":DATA_AID"), auctionId}, {QStringLiteral(":DATA_LOGINID"), loginId}});
    if (bid.next()) {
        v.sellerId = bid.value(0).toString();
        v.title = bid.value(1).toString();
        v.price = bid.value(2).toString();
    }

    // The seller is looked up only when the auction row gave an ID; otherwise sellerName stays
    // empty and %name% is reported.
    if (!v.sellerId.isEmpty()) {
        QSqlQuery seller = TemplateTables::Run(
            QStringLiteral("SELECT Name FROM T_DisplayMaster WHERE Id=:DATA_ID ORDER BY rowid LIMIT 1"),
            {{QStringLiteral(":DATA_ID"), v.sellerId}});
        if (seller.next())
            v.sellerName = seller.value(0).toString();
    }

    const PersonalDataTable::PersonalData me = PersonalDataTable::Read();
    v.myName = me.name;
    v.myNameKana = me.namePhonetic;
    v.myPost = me.post;
    v.myAddress = me.address1;
    v.myTel = me.tel;
    v.myMail = me.mail;
    return v;
}

ExpandedText ExpandPlaceholders(const QString &templateText, const TemplateValues &values)
{
    // The price is formatted once and shared by both price keywords.
    const QString separatedPrice = WithThousandsSeparators(values.price);
    QString filled[kCount];
    for (int i = 0; i < kCount; ++i)
        filled[i] = valueOf(i, values, separatedPrice);

    bool failed[kCount] = {};
    ExpandedText out;
    out.text.reserve(templateText.size());
    const QStringView text(templateText);
    qsizetype copied = 0;  // text before this position is in out.text already
    qsizetype pos = text.indexOf(QLatin1Char('%'));
    while (pos >= 0) {
        const int i = placeholderAt(text, pos);
        if (i < 0) {
            // A '%' that starts no keyword stays as text, and the search resumes one past it. So
            // "50%%aid%" still finds %aid% at the second '%'.
            pos = text.indexOf(QLatin1Char('%'), pos + 1);
            continue;
        }
        const qsizetype length = qsizetype(qstrlen(kPlaceholders[i].keyword));
        if (filled[i].isEmpty() && kPlaceholders[i].errorText) {
            // copied is not advanced, so the keyword is copied later together with the next
            // stretch of text.
            failed[i] = true;  // the keyword stays where it is
        } else {
            out.text += text.mid(copied, pos - copied);
            out.text += filled[i];
            copied = pos + length;
        }
        // The search resumes after the keyword, so its closing '%' never starts another. For
        // example, "%aid%title%" gives the auction ID followed by "title%".
        pos = text.indexOf(QLatin1Char('%'), pos + length);
    }
    out.text += text.mid(copied);

    // Error lines follow table order, one per keyword however often it occurs.
    for (int i = 0; i < kCount; ++i) {
        if (failed[i])
            out.errorLines << QLatin1String(kPlaceholders[i].keyword) + QString::fromUtf8(kPlaceholders[i].errorText);
    }
    out.error = !out.errorLines.isEmpty();
    return out;
}

ExpandedText ExpandTemplateText(const QString &templateText, const QString &auctionId, const QString &loginId)
{
    return ExpandPlaceholders(templateText, ReadTemplateValues(auctionId, loginId));
}
