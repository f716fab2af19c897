/*
 * Collects distinct IDs under a case-folded key so that each gets one position, then fetches one
 * text per position with either a per-ID query or one full scan. add fills m_seen, m_positions and
 * m_keys together, and texts only reads them, so every add should come before texts.
 */
#include "storage/DistinctIds.h"

#include "storage/BoundQuery.h"
#include "storage/Database.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {

// Up to this many IDs are looked up one by one; more are read in one pass.
constexpr int OneByOneLimit = 200;

} // namespace

QString DistinctIds::Caseless(const QString &id)
{
    const auto upper = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    if (std::none_of(id.cbegin(), id.cend(), upper))
        return id;  // shares the text, no copy
    QString folded = id;
    // Only A to Z are folded (adding 32 gives a to z); other letters, non-ASCII ones included,
    // keep their case.
    for (QChar &c : folded)
        if (upper(c))
            c = QChar(c.unicode() + 32);
    return folded;
}

int DistinctIds::add(const QString &id)
{
    const auto it = m_seen.constFind(id);  // mostly met again in the same spelling
    if (it != m_seen.cend())
        return it.value();
    const QString key = Caseless(id);
    // A new spelling of a known ID, such as "ab12" after "AB12", finds position 0 here and only
    // gains an m_seen entry.
    int position = m_positions.value(key, -1);
    if (position < 0) {
        position = int(m_keys.size());
        m_keys.append(key);
        m_positions.insert(key, position);
    }
    m_seen.insert(id, position);
    return position;
}

QVector<QString> DistinctIds::texts(const QString &allSql, const QString &oneSql, const QString &loginId) const
{
    QVector<QString> texts(m_keys.size());
    QVector<bool> found(m_keys.size(), false);
    if (m_keys.isEmpty())
        return texts;
    // With 200 or fewer keys there are up to 200 single look-ups. From 201 keys on, one pass over
    // allSql is made, and its rows for IDs not listed are skipped below.
    const bool oneByOne = m_keys.size() <= OneByOneLimit;
    QSqlQuery q = Db::CreateQuery(oneByOne ? oneSql : allSql);
    if (!loginId.isNull())
        BoundQuery::Bind(q, {{":DATA_LOGINID", loginId}});
    auto readRows = [&] {
        Db::Exec(q);
        while (q.next()) {
            const int position = m_positions.value(Caseless(q.value(0).toString()), -1);
            if (position >= 0 && !found.at(position)) {
                found[position] = true;
                const QVariant text = q.value(1);
                texts[position] = text.isNull() ? QString() : text.toString();
            }
        }
        // finish() releases the result so that the same prepared query can be bound and run again
        // for the next key.
        q.finish();
    };
    if (oneByOne) {
        for (const QString &key : m_keys) {
            BoundQuery::Bind(q, {{":ID", key}});
            readRows();
        }
    } else {
        readRows();
    }
    return texts;
}
