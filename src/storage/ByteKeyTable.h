#pragma once
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// A hash table from byte strings to numbers, kept in a few flat arrays: a list of 100,000 rows
// looks up a seller per row, and a table of scattered nodes would cost a
// cache miss at every step.
class ByteKeyTable
{
public:
    // The number stored under the key, or -1.
    int find(const char *key, int size) const
    {
        if (m_slots.empty())
            return -1;
        const quint32 h = hashOf(key, size);
        for (size_t i = h & m_mask;; i = (i + 1) & m_mask) {
            const int e = m_slots[i];
            if (e < 0)
                return -1;
            const Entry &entry = m_entries[size_t(e)];
            if (entry.hash == h && entry.size == size
                && std::memcmp(m_keys.data() + entry.offset, key, size_t(size)) == 0)
                return entry.value;
        }
    }
    // Stores a key that is not in the table yet.
    void insert(const char *key, int size, int value)
    {
        if ((m_entries.size() + 1) * 2 > m_slots.size())
            grow();
        const quint32 h = hashOf(key, size);
        m_entries.push_back({h, quint32(m_keys.size()), size, value});
        m_keys.append(key, size_t(size));
        place(int(m_entries.size()) - 1);
    }

private:
    struct Entry
    {
        quint32 hash;
        quint32 offset;
        int size;
        int value;
    };
    static quint32 hashOf(const char *key, int size)
    {
        quint64 h = 1469598103934665603ULL;   // FNV-1a
        for (int i = 0; i < size; ++i)
            h = (h ^ uchar(key[i])) * 1099511628211ULL;
        return quint32(h ^ (h >> 32));
    }
    void place(int e)
    {
        size_t i = m_entries[size_t(e)].hash & m_mask;
        while (m_slots[i] >= 0)
            i = (i + 1) & m_mask;
        m_slots[i] = e;
    }
    void grow()
    {
        m_slots.assign(std::max<size_t>(64, m_slots.size() * 2), -1);
        m_mask = m_slots.size() - 1;
        for (int e = 0; e < int(m_entries.size()); ++e)
            place(e);
    }

    std::vector<int> m_slots;
    std::vector<Entry> m_entries;
    std::string m_keys;
    size_t m_mask = 0;
};
