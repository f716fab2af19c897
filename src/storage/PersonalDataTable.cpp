/*
 * Reads and replaces the single row of T_PersonalData, and finds the first field that holds a line
 * break. Read takes the row with the lowest rowid and leaves every field empty when the table has
 * no row. Replace clears the table before it inserts, so the table is left with one row when the
 * caller commits both statements together.
 */
#include "storage/PersonalDataTable.h"

#include "storage/BoundQuery.h"
#include "storage/Database.h"

#include <QSqlQuery>
#include <QVariant>

namespace PersonalDataTable {

PersonalData Read()
{
    // Ordering by rowid with LIMIT 1 picks the oldest row when more than one is stored.
    QSqlQuery q = Db::CreateQuery(
        QStringLiteral("SELECT Name,NamePhonetic,Post,Address1,Tel,Mail FROM T_PersonalData ORDER BY rowid LIMIT 1"));
    Db::Exec(q);
    PersonalData d;
    if (q.next()) {
        d.name = q.value(0).toString();
        d.namePhonetic = q.value(1).toString();
        d.post = q.value(2).toString();
        d.address1 = q.value(3).toString();
        d.tel = q.value(4).toString();
        d.mail = q.value(5).toString();
    }
    return d;
}

void Replace(const PersonalData &data)
{
    BoundQuery::Run(QStringLiteral("DELETE FROM T_PersonalData"), {});
    BoundQuery::Run(QStringLiteral("INSERT INTO T_PersonalData(Name,NamePhonetic,Post,Address1,Tel,Mail) "
                                   "VALUES(:DATA_NAME,:DATA_NAME_PHONETIC,:DATA_POST,:DATA_ADDRESS1,:DATA_TEL,:DATA_MAIL)"),
                    {{":DATA_NAME", data.name},
                     {":DATA_NAME_PHONETIC", data.namePhonetic},
                     {":DATA_POST", data.post},
                     {":DATA_ADDRESS1", data.address1},
                     {":DATA_TEL", data.tel},
                     {":DATA_MAIL", data.mail}});
}

QString FieldWithLineBreak(const PersonalData &data)
{
    // The check runs in this table's order, so the phonetic name is reported before the name when
    // both hold a break.
    const std::pair<const QString *, const char16_t *> fields[] = {
        {&data.namePhonetic, u"なまえ"}, {&data.name, u"名前"},   {&data.post, u"郵便番号"},
        {&data.address1, u"住所"},       {&data.tel, u"電話番号"}, {&data.mail, u"メール"},
    };
    for (const auto &f : fields) {
        // A lone carriage return counts as a break too, not only '\n'.
        if (f.first->contains(QLatin1Char('\n')) || f.first->contains(QLatin1Char('\r')))
            return QString::fromUtf16(f.second);
    }
    return QString();
}

} // namespace PersonalDataTable
