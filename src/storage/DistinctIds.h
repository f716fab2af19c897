#pragma once
// The distinct auction or seller IDs met while a list is read, each with a
// text looked up for it afterwards (an auction's title, a seller's name): one
// look-up per ID instead of one per row.
#include <QHash>
#include <QString>
#include <QVector>

class DistinctIds
{
public:
    // An ID as the database compares it: ASCII letters without case.
    static QString Caseless(const QString &id);

    // The position of `id` among the distinct IDs (IDs that differ only in
    // case share one).
    int add(const QString &id);
    int size() const { return int(m_keys.size()); }

    // The text of every distinct ID, by position ("" where there is none),
    // from a two-column query (ID, text): one pass over all rows of `allSql`
    // when many IDs are wanted, one look-up per ID with `oneSql` (":ID") when
    // few are. ":DATA_LOGINID" is bound unless loginId is null. The first row
    // of an ID wins.
    QVector<QString> texts(const QString &allSql, const QString &oneSql, const QString &loginId) const;

private:
    QHash<QString, int> m_seen;       // as met -> position
    QHash<QString, int> m_positions;  // caseless -> position
    QVector<QString> m_keys;          // caseless, by position
};
