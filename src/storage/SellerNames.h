#pragma once
struct sqlite3;
#include <QString>

#include <string>
#include <utility>
#include <vector>

#include "storage/ByteKeyTable.h"

// Every seller's name, read once for a list of many rows, found by the stored
// seller ID compared without case the way the database compares IDs. A seller
// stored twice has both names, as a join would give (one list row each). Rows
// of one seller also share one copy of the seller ID's text.
class SellerNames
{
public:
    struct Seller
    {
        QString id;        // the ID as the rows store it
        int first = 0;     // its names: name(first) .. name(first + count - 1)
        int count = 0;
    };

    // Reads every seller of T_DisplayMaster on `db`.
    explicit SellerNames(sqlite3 *db);
    // The seller of a row's stored seller ID (UTF-8 text).
    const Seller &find(const char *id, int size);
    const QString &name(int at) const { return m_names[size_t(at)]; }

private:
    ByteKeyTable m_spanOfId;                  // folded ID -> m_spans
    std::vector<std::pair<int, int>> m_spans; // first name, count
    std::vector<QString> m_names;
    ByteKeyTable m_sellerOfId;                // stored ID -> m_sellers
    std::vector<Seller> m_sellers;
    std::string m_folded;
};
