/*
 * Reads T_DisplayMaster once, in ID order, into one list of names, with a span (first index and
 * count) for each case-folded ID. find then creates one Seller per exact stored ID on first use
 * and returns that same entry on every later call. Repeated IDs therefore share one QString and
 * one span lookup.
 */
#include "storage/SellerNames.h"

#include "storage/ReadStatement.h"

namespace {

// The ID with ASCII letters folded, as the database's NOCASE compares it.
void foldNoCase(const char *bytes, int size, std::string *key)
{
    // Only ASCII A to Z are folded; every other byte, including those of UTF-8 multibyte
    // characters, is kept as it is.
    key->assign(bytes, size_t(size));
    for (char &c : *key)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
}

} // namespace

SellerNames::SellerNames(sqlite3 *db)
{
    // In ID order: the names of one ID follow each other.
    ReadStatement q(db, QStringLiteral("SELECT Id,Name FROM T_DisplayMaster WHERE Id IS NOT NULL ORDER BY Id"));
    std::string key;
    while (q.next()) {
        int size = 0;
        const char *id = q.utf8(0, &size);
        foldNoCase(id, size, &key);
        // A new folded ID opens a span at the current end of m_names. A known one only increases
        // its span's count, so its names must arrive next to each other, as the ORDER BY delivers
        // them.
        const int span = m_spanOfId.find(key.data(), int(key.size()));
        if (span < 0) {
            m_spanOfId.insert(key.data(), int(key.size()), int(m_spans.size()));
            m_spans.push_back({int(m_names.size()), 1});
        } else {
            ++m_spans[size_t(span)].second;
        }
        m_names.push_back(q.text(1));
    }
}

const SellerNames::Seller &SellerNames::find(const char *id, int size)
{
    int at = m_sellerOfId.find(id, size);
    if (at < 0) {
        Seller seller;
        // An ID with no row in the table keeps first and count at 0, so it has no names.
        seller.id = size == 0 ? QString(QLatin1String("")) : QString::fromUtf8(id, size);
        foldNoCase(id, size, &m_folded);
        const int span = m_spanOfId.find(m_folded.data(), int(m_folded.size()));
        if (span >= 0) {
            seller.first = m_spans[size_t(span)].first;
            seller.count = m_spans[size_t(span)].second;
        }
        at = int(m_sellers.size());
        m_sellers.push_back(std::move(seller));
        // Keyed on the unfolded bytes, so "Ab" and "ab" get separate Seller entries, each with its
        // own id text, that point to the same span.
        m_sellerOfId.insert(id, size, at);
    }
    return m_sellers[size_t(at)];
}
