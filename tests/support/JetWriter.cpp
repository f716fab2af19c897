/*
 * Builds a Jet 4 database file for tests, one page at a time. PageFile hands out page numbers on
 * request and writes pages in any order. Write reserves the first pages in a fixed order. For each
 * table it then encodes rows with encodeRow into DataPage objects, sends long memo texts through
 * LongValues, and writes a definition page whose used and free maps point at rows of one shared
 * map page. After the tables it writes the MSysObjects catalog, the map rows, any map pages, a
 * global map and, last, the header.
 */
#include "JetWriter.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace JetWriter {
namespace {

constexpr int DataHeader = 14;       // type, 1, free space, owner, 4 unknown, row count
constexpr int MaxRowsPerPage = 255;  // a row pointer keeps the row number in one byte
constexpr int MapRowBytes = 64;      // an inline page map as Jet writes it
constexpr int InlineMemoBytes = 512; // longer memo texts go to long-value pages
// Worked: 4096 minus the 14-byte header, the 2-byte pointer of the page's single row and the row's
// 4-byte next-row pointer leaves 4076 bytes of text per chain row.
constexpr int LongValueChunk = PageSize - DataHeader - 2 - 4;  // one row of a chain
constexpr int CatalogPage = 2;       // MSysObjects' definition, where readers begin

// put16 and put32 overwrite bytes at a given offset, so the array must already be long enough;
// append16 and append32 grow it instead.
void put16(QByteArray &b, int at, quint32 v) { qToLittleEndian<quint16>(quint16(v), b.data() + at); }
void put32(QByteArray &b, int at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); }
void append16(QByteArray &b, quint32 v) { b.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); }
void append32(QByteArray &b, quint32 v)
{
    // The low half goes first, so the four bytes come out little-endian.
    append16(b, v & 0xffff);
    append16(b, v >> 16);
}

// Writes each QChar as two little-endian bytes; characters outside the BMP arrive as two surrogate
// QChars and are written as they are.
QByteArray utf16(const QString &s)
{
    QByteArray raw;
    raw.reserve(s.size() * 2);
    for (QChar c : s)
        append16(raw, c.unicode());
    return raw;
}

// Jet 4 text: UTF-16 LE, or, where it is shorter, the compressed form: 0xFF
// 0xFE, then one byte per character below U+0100, with a 0x00 byte switching
// to two-byte characters and back. A character whose low byte is 0 (U+3000,
// U+4E00 ...) cannot appear in that form, so such text stays uncompressed.
QByteArray encodeText(const QString &s, bool compress)
{
    const QByteArray raw = utf16(s);
    if (!compress)
        return raw;
    // Packing starts in one-byte mode right after the marker, so a text that begins with a wide
    // character first gets a switch byte.
    QByteArray packed("\xff\xfe", 2);
    bool narrow = true;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if ((u & 0xff) == 0)
            return raw;
        if (u < 0x100) {
            if (!narrow) {
                packed.append('\0');
                narrow = true;
            }
            packed.append(char(u));
        } else {
            if (narrow) {
                packed.append('\0');
                narrow = false;
            }
            append16(packed, u);
        }
    }
    // Worked: "ab" gives 4 raw bytes and 2+2 packed bytes, which is not shorter, so raw is kept;
    // "abc" gives 6 raw bytes and 5 packed bytes, so the packed form is used.
    return packed.size() < raw.size() ? packed : raw;
}

bool isFixed(Type t)
{
    // Only Text and Memo are variable-length; Bool, Byte, Int and Long all go through the fixed
    // path.
    return t != Type::Text && t != Type::Memo;
}

int fixedSize(Type t)
{
    switch (t) {
    case Type::Byte: return 1;
    case Type::Int: return 2;
    case Type::Long: return 4;
    default: return 0;   // Bool lives in the null mask
    }
}

// The file, written page by page: a page number is handed out when asked and
// the page written whenever it is ready.
class PageFile
{
public:
    explicit PageFile(const QString &path) : m_file(path) {}
    // Truncate empties any existing file at the path before pages are written.
    bool open() { return m_file.open(QIODevice::ReadWrite | QIODevice::Truncate); }
    // Only hands out the next number; nothing reaches the file until write is called for it.
    int reserve() { return m_next++; }
    int count() const { return m_next; }
    void write(int page, QByteArray bytes)
    {
        // The page is taken by value, so padding or cutting it to exactly one page leaves the
        // caller's array untouched.
        bytes.resize(PageSize, '\0');
        // The qint64 product keeps offsets past 2 GiB from overflowing int.
        if (!m_file.seek(qint64(page) * PageSize) || m_file.write(bytes) != PageSize)
            throw std::runtime_error(m_file.errorString().toStdString());
    }
    void finish()
    {
        // Sizes the file to every reserved page, so a reserved page that was never written reads
        // as zeros.
        if (!m_file.resize(qint64(m_next) * PageSize))
            throw std::runtime_error(m_file.errorString().toStdString());
        m_file.close();
    }

private:
    QFile m_file;
    int m_next = 0;
};

// A data page (or a long-value page) being filled from its end downwards.
class DataPage
{
public:
    DataPage(quint32 owner, bool longValues) : m_owner(owner), m_longValues(longValues) {}
    int rows() const { return m_rows.size(); }
    // Counts a pointer for the row about to be added (rows()+1). Worked: an empty page has
    // 4096-14-2 = 4080 bytes available.
    int freeSpace() const { return PageSize - DataHeader - 2 * (rows() + 1) - m_used; }
    bool fits(int bytes) const { return rows() < MaxRowsPerPage && freeSpace() >= bytes; }
    // Adds a row and returns its number on the page.
    int add(const QByteArray &row, bool deleted = false)
    {
        m_rows.append({row, deleted});
        m_used += row.size();
        return rows() - 1;
    }
    QByteArray bytes() const
    {
        QByteArray page(PageSize, '\0');
        page[0] = 0x01;
        page[1] = 0x01;
        // The free space stored on the page counts only the pointers that exist, so it is 2 bytes
        // more than freeSpace() reports.
        put16(page, 2, quint32(PageSize - DataHeader - 2 * rows() - m_used));
        if (m_longValues)
            std::memcpy(page.data() + 4, "LVAL", 4);
        else
            put32(page, 4, m_owner);
        put16(page, 12, quint32(rows()));
        // Rows are packed downward from the page end in the order they were added. Worked: a
        // 100-byte first row starts at 3996, and the pointer at offset 14 holds 3996.
        int end = PageSize;
        for (int i = 0; i < rows(); ++i) {
            const QByteArray &r = m_rows[i].bytes;
            const int start = end - int(r.size());
            std::memcpy(page.data() + start, r.constData(), size_t(r.size()));
            // Jet marks a deleted row with both high bits of its pointer.
            put16(page, DataHeader + 2 * i, quint32(start) | (m_rows[i].deleted ? 0xC000u : 0u));
            end = start;
        }
        return page;
    }

private:
    struct Stored
    {
        QByteArray bytes;
        bool deleted;
    };
    quint32 m_owner;
    bool m_longValues;
    QVector<Stored> m_rows;
    int m_used = 0;
};

// The long values of one table: memo texts too long to sit in their row.
class LongValues
{
public:
    // Holds references to the file and the table's layout, so it must not outlive either.
    LongValues(PageFile &file, TableLayout &layout) : m_file(file), m_layout(layout) {}
    ~LongValues() = default;

    // The 12 bytes a row keeps for a memo, with the text inline or on pages.
    QByteArray store(const QByteArray &text)
    {
        // The top bits of the length tell where the text is: 0x80000000 means inline after the
        // head, 0x40000000 means one row on a shared page, no flag means a chain.
        QByteArray head(12, '\0');
        const quint32 length = quint32(text.size());
        if (text.size() <= InlineMemoBytes) {
            put32(head, 0, length | 0x80000000u);
            return head + text;
        }
        // A text that fits in one long-value row shares a page with others through place(); head
        // bytes 4 to 7 hold that row's page<<8|row pointer.
        if (text.size() <= LongValueChunk + 4) {
            put32(head, 0, length | 0x40000000u);
            put32(head, 4, place(text));
            return head;
        }
        // A chain: each row holds the pointer to the next row, then its part.
        quint32 next = 0;
        // The chain is built from its last chunk to its first, so each row can carry the already
        // known pointer to the row after it. Worked: 9000 bytes gives chunks at 8152, 4076 and 0,
        // and the row at 8152 holds next = 0.
        for (int at = int((text.size() - 1) / LongValueChunk) * LongValueChunk; at >= 0; at -= LongValueChunk) {
            QByteArray row(4, '\0');
            put32(row, 0, next);
            row += text.mid(at, LongValueChunk);
            // Each chain row gets a page of its own, written at once, so chains never share the
            // current shared page.
            next = placeAlone(row);
        }
        put32(head, 0, length);
        put32(head, 4, next);
        return head;
    }
    // Must run after the table's last store; otherwise the partly filled shared page, whose number
    // is already recorded in longValuePages, is never written.
    void flush()
    {
        if (m_page) {
            m_file.write(m_pageNumber, m_page->bytes());
            m_page.reset();
        }
    }

private:
    quint32 place(const QByteArray &row)
    {
        // A row that does not fit closes the current page; the next row then opens a new one.
        if (m_page && !m_page->fits(int(row.size())))
            flush();
        if (!m_page) {
            m_page.reset(new DataPage(0, true));
            m_pageNumber = m_file.reserve();
            m_layout.longValuePages.append(m_pageNumber);
        }
        const int r = m_page->add(row);
        // Page number in the upper bits and row number in the low byte, the same pointer form the
        // map rows use.
        return quint32(m_pageNumber) << 8 | quint32(r);
    }
    quint32 placeAlone(const QByteArray &row)
    {
        DataPage page(0, true);
        page.add(row);
        const int number = m_file.reserve();
        m_layout.longValuePages.append(number);
        m_file.write(number, page.bytes());
        // The single row on its own page is always row 0.
        return quint32(number) << 8;
    }

    PageFile &m_file;
    TableLayout &m_layout;
    std::unique_ptr<DataPage> m_page;
    int m_pageNumber = 0;
};

// Row layout: the column count, fixed values in column order, variable values, then the
// variable-column offsets from last to first, the count of variable columns, and a null mask with
// one bit per column.
QByteArray encodeRow(const Table &t, const Row &values, LongValues &longValues)
{
    const int n = int(t.columns.size());
    QByteArray row;
    append16(row, quint32(n));
    // One bit per column, rounded up; for example, 9 columns need 2 bytes.
    QByteArray nullMask((n + 7) / 8, '\0');
    for (int c = 0; c < n; ++c) {
        const Column &col = t.columns[c];
        // Values missing at the end of a short Row are treated as NULL.
        const QVariant &v = c < values.size() ? values[c] : QVariant();
        if (col.type == Type::Bool) {
            // A Bool's value is its mask bit alone, so false and NULL are written the same.
            if (!v.isNull() && v.toBool())
                nullMask[c / 8] = char(nullMask[c / 8] | (1 << (c % 8)));
            continue;
        }
        if (!isFixed(col.type))
            continue;
        // A NULL fixed value still takes its bytes, zeroed, so later fixed columns keep their
        // offsets; only its mask bit stays clear.
        const qint64 x = v.isNull() ? 0 : v.toLongLong();
        // Stores the low bytes of the value, little-endian; for example, Int 70000 keeps only
        // 0x1170.
        for (int k = 0; k < fixedSize(col.type); ++k)
            row.append(char((x >> (8 * k)) & 0xff));
        if (!v.isNull())
            nullMask[c / 8] = char(nullMask[c / 8] | (1 << (c % 8)));
    }
    QVector<quint32> offsets;
    for (int c = 0; c < n; ++c) {
        const Column &col = t.columns[c];
        if (isFixed(col.type))
            continue;
        // The offset is recorded even for NULL, so a NULL variable column has zero length: its
        // offset equals the next one.
        offsets.append(quint32(row.size()));
        const QVariant &v = c < values.size() ? values[c] : QVariant();
        if (v.isNull())
            continue;
        nullMask[c / 8] = char(nullMask[c / 8] | (1 << (c % 8)));
        const QString text = v.toString();
        if (col.type == Type::Text)
            row += encodeText(text, t.compressText);
        else
            row += longValues.store(encodeText(text, t.compressText && text.size() <= 1024));
    }
    // This extra entry makes each column's length the next offset minus its own.
    offsets.append(quint32(row.size()));   // the end of the variable part
    for (int i = int(offsets.size()) - 1; i >= 0; --i)
        append16(row, offsets[i]);
    // One less than the offsets, which is the number of variable columns.
    append16(row, quint32(offsets.size() - 1));
    return row + nullMask;
}

// A table's definition page (Jet 4, no indexes).
QByteArray definitionPage(const QVector<Column> &columns, quint32 rows, quint32 usedMap, quint32 freeMap,
                          bool system)
{
    // A fixed 63-byte head, then 25 bytes per column, then the length-prefixed column names and a
    // 0xffff terminator.
    QByteArray d(63, '\0');
    d[0] = 0x02;
    d[1] = 0x01;
    put32(d, 16, rows);
    // The flag chooses the byte stored for a system table or a user table.
    d[40] = char(system ? 0x53 : 0x4e);
    int varCols = 0;
    for (const Column &c : columns)
        varCols += isFixed(c.type) ? 0 : 1;
    put16(d, 41, quint32(columns.size()));
    put16(d, 43, quint32(varCols));
    put16(d, 45, quint32(columns.size()));
    put32(d, 47, 0);
    put32(d, 51, 0);
    // The used and free maps are page<<8|row pointers into the shared map page.
    put32(d, 55, usedMap);
    put32(d, 59, freeMap);
    int fixedOffset = 0, varIndex = 0;
    for (int i = 0; i < columns.size(); ++i) {
        const Column &c = columns[i];
        QByteArray e(25, '\0');
        e[0] = char(c.type);
        put16(e, 5, quint32(i));
        put16(e, 9, quint32(i));
        if (c.type == Type::Text || c.type == Type::Memo) {
            put16(e, 11, 0x0411);  // sort order: Japanese
            e[16] = 0x01;          // compressed text allowed
        }
        if (isFixed(c.type)) {
            e[15] = 0x03;
            // Bool adds 0 to fixedOffset because fixedSize is 0 for it, although its size field
            // reads 1.
            put16(e, 21, quint32(fixedOffset));
            put16(e, 23, quint32(c.type == Type::Bool ? 1 : fixedSize(c.type)));
            fixedOffset += fixedSize(c.type);
        } else {
            e[15] = 0x02;
            put16(e, 7, quint32(varIndex++));
            // Text's maximum is in bytes, at two per character; for example, 255 characters give
            // 510. Memo stores 0.
            put16(e, 23, quint32(c.type == Type::Text ? 2 * c.textChars : 0));
        }
        d += e;
    }
    for (const Column &c : columns) {
        const QByteArray name = utf16(c.name);
        append16(d, quint32(name.size()));
        d += name;
    }
    append16(d, 0xffff);
    // Checked before the lengths are written, which assume the whole definition fits in one page.
    if (d.size() > PageSize)
        throw std::runtime_error("table definition larger than a page");
    // The length field counts every byte after the first 8.
    put32(d, 8, quint32(d.size() - 8));
    put16(d, 2, quint32(PageSize - d.size()));
    return d;
}

// The page map of a table: inline when the pages lie close together, else
// a list of map pages (each page after the first four bytes maps 32,736
// pages from page 0 on).
QByteArray pageMap(PageFile &file, QVector<int> pages, QVector<QPair<int, QByteArray>> &mapPages)
{
    // Sorting makes first and last the range ends the inline test needs.
    std::sort(pages.begin(), pages.end());
    QByteArray map(MapRowBytes, '\0');
    // Inline covers a span below 59*8 = 472 pages. Worked: pages 5 to 400 fit inline, while pages
    // 5 and 600 need map pages.
    if (pages.isEmpty() || pages.last() - pages.first() < (MapRowBytes - 5) * 8) {
        // A table with no data pages gets an inline map with start 0 and no bits set.
        const int first = pages.isEmpty() ? 0 : pages.first();
        put32(map, 1, quint32(first));
        for (int p : pages)
            map[5 + (p - first) / 8] = char(map[5 + (p - first) / 8] | (1 << ((p - first) % 8)));
        return map;
    }
    // (4096-4)*8 = 32736 pages per map page.
    constexpr int bitsPerMapPage = (PageSize - 4) * 8;
    // Byte 1 followed by one 4-byte page number per map page.
    map = QByteArray(1, '\x01');
    QHash<int, QByteArray> byIndex;
    for (int p : pages) {
        QByteArray &m = byIndex[p / bitsPerMapPage];
        if (m.isEmpty()) {
            m = QByteArray(PageSize, '\0');
            m[0] = 0x05;
            m[1] = 0x01;
        }
        const int bit = p % bitsPerMapPage;
        m[4 + bit / 8] = char(m[4 + bit / 8] | (1 << (bit % 8)));
    }
    const int last = pages.last() / bitsPerMapPage;
    // Every index up to the last gets an entry; an index with no pages gets page 0 and no map
    // page.
    for (int i = 0; i <= last; ++i) {
        quint32 number = 0;
        if (byIndex.contains(i)) {
            // Map pages are reserved here but written by the caller from mapPages.
            number = quint32(file.reserve());
            mapPages.append({int(number), byIndex.value(i)});
        }
        append32(map, number);
    }
    return map;
}

QVector<Column> catalogColumns()
{
    // Each catalog row must give its values in this column order.
    return {{QStringLiteral("Id"), Type::Long},     {QStringLiteral("ParentId"), Type::Long},
            {QStringLiteral("Name"), Type::Text, 128}, {QStringLiteral("Type"), Type::Int},
            {QStringLiteral("Flags"), Type::Long},  {QStringLiteral("LvProp"), Type::Memo}};
}

void rc4(const quint8 *key, int keyLength, char *data, int length)
{
    quint8 s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = quint8(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % keyLength]) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (int k = 0, i = 0, j = 0; k < length; ++k) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[k] = char(quint8(data[k]) ^ s[(s[i] + s[j]) & 0xff]);
    }
}

QByteArray headerPage(const Options &o)
{
    QByteArray h(PageSize, '\0');
    h[1] = 0x01;
    // The format value selects which 16-byte signature is copied.
    std::memcpy(h.data() + 4, o.version >= 2 ? "Standard ACE DB" : "Standard Jet DB", 16);
    put32(h, 0x14, quint32(o.version));
    // The masked area: code page, database key (0: pages are not encoded),
    // the database password, sort order, creation date.
    put16(h, 0x3c, 0);
    put32(h, 0x3e, 0);
    put32(h, 0x6e, 0x0411);
    const double created = 45292.5;   // a day in 2024, as Jet counts days
    std::memcpy(h.data() + 0x72, &created, 8);
    // Cut to 20 characters, which is 40 UTF-16 bytes, and zero-padded; an empty password still
    // yields 40 masked bytes.
    QByteArray password = utf16(o.databasePassword.left(20));
    password.resize(40, '\0');
    // Jet 4 masks the password with the creation date's whole days.
    const qint32 days = qint32(created);
    for (int i = 0; i < 40; ++i)
        password[i] = char(quint8(password[i]) ^ quint8((days >> (8 * (i % 4))) & 0xff));
    std::memcpy(h.data() + 0x42, password.constData(), 40);
    const quint8 key[4] = {0xc7, 0xda, 0x39, 0x6b};
    // Runs last so the fixed-key encoding covers every field set above; version 0 encodes 126
    // bytes, every other version 128.
    rc4(key, 4, h.data() + 0x18, o.version == 0 ? 126 : 128);
    return h;
}

} // namespace

bool Write(const QString &path, const QVector<Table> &tables, const Options &options, Layout *layoutOut,
           QString *error)
{
    // Every failure is thrown as an exception and turned into false with the message in *error.
    try {
        PageFile file(path);
        if (!file.open())
            throw std::runtime_error(("cannot write " + path).toStdString());
        Layout layout;
        // Reserving in this order fixes pages 0 to 4; the assert checks that the catalog
        // definition lands on page 2.
        const int header = file.reserve();
        const int globalMap = file.reserve();
        const int catalogDefinition = file.reserve();
        const int mapRows = file.reserve();
        const int catalogData = file.reserve();
        Q_ASSERT(catalogDefinition == CatalogPage);
        Q_UNUSED(header);

        // One data page holds two map rows per table plus two for the catalog; their row numbers
        // go into the definition pages.
        DataPage maps(0, false);
        QVector<QPair<int, QByteArray>> mapPages;
        QVector<Row> catalog;
        for (const Table &t : tables) {
            TableLayout &tl = layout.tables[t.name];
            // The definition page is reserved before any of its data or long-value pages.
            tl.definitionPage = file.reserve();
            LongValues longValues(file, tl);
            std::unique_ptr<DataPage> page;
            // A data page's number is reserved only when it is written, so each table's data page
            // numbers rise in order.
            auto flush = [&] {
                if (!page)
                    return;
                const int number = file.reserve();
                tl.dataPages.append(number);
                file.write(number, page->bytes());
                page.reset();
            };
            // Deleted flags exist only for stored rows; produced rows are never marked deleted.
            QVector<bool> deleted(int(t.producedRows ? 0 : t.rows.size()), false);
            for (int i : t.deleted)
                deleted[i] = true;
            const qint64 count = t.produce ? t.producedRows : t.rows.size();
            quint32 live = 0;
            Row produced;
            for (qint64 i = 0; i < count; ++i) {
                // produce refills the same `produced` Row for each index.
                const Row *values = &produced;
                if (t.produce)
                    t.produce(i, &produced);
                else
                    values = &t.rows[int(i)];
                const QByteArray row = encodeRow(t, *values, longValues);
                // A row must fit an empty page with its one pointer: 4080 bytes.
                if (row.size() > PageSize - DataHeader - 2)
                    throw std::runtime_error(("row too long for a page in " + t.name).toStdString());
                if (page && !page->fits(int(row.size())))
                    flush();
                if (!page)
                    page.reset(new DataPage(quint32(tl.definitionPage), false));
                const bool gone = !t.produce && deleted[int(i)];
                page->add(row, gone);
                // Only rows not marked deleted are counted in the definition page's row count.
                live += gone ? 0 : 1;
            }
            flush();
            longValues.flush();
            // Built after the final flush so that the map includes every data page.
            const int used = maps.add(pageMap(file, tl.dataPages, mapPages));
            const int free = maps.add(QByteArray(MapRowBytes, '\0'));
            file.write(tl.definitionPage,
                       definitionPage(t.columns, live, quint32(mapRows) << 8 | quint32(used),
                                      quint32(mapRows) << 8 | quint32(free), false));
            // Id is the table's definition page; LvProp stays NULL.
            catalog.append({tl.definitionPage, 0x0F000001, t.name, 1, 0, QVariant()});
        }

        // The catalog: MSysObjects itself (a system table) and every table.
        Table objects{QStringLiteral("MSysObjects"), catalogColumns(), {}, {}, false, 0, {}};
        // MSysObjects' own row comes first, with Id pointing at its definition page.
        objects.rows.append({CatalogPage, 0x0F000001, QStringLiteral("MSysObjects"), 1, int(0x80000002), QVariant()});
        objects.rows += catalog;
        TableLayout catalogLayout;
        // The catalog's only Memo column is always NULL here, so `none` never stores anything.
        LongValues none(file, catalogLayout);
        DataPage catalogPage(quint32(CatalogPage), false);
        for (const Row &r : std::as_const(objects.rows)) {
            const QByteArray bytes = encodeRow(objects, r, none);
            // The whole catalog must fit on its single data page.
            if (!catalogPage.fits(int(bytes.size())))
                throw std::runtime_error("too many tables for one catalog page");
            catalogPage.add(bytes);
        }
        file.write(catalogData, catalogPage.bytes());
        const int used = maps.add(pageMap(file, {catalogData}, mapPages));
        const int free = maps.add(QByteArray(MapRowBytes, '\0'));
        file.write(CatalogPage, definitionPage(objects.columns, quint32(objects.rows.size()),
                                               quint32(mapRows) << 8 | quint32(used),
                                               quint32(mapRows) << 8 | quint32(free), true));
        // Written only after every table and the catalog have added their map rows.
        file.write(mapRows, maps.bytes());
        for (const auto &m : std::as_const(mapPages))
            file.write(m.first, m.second);

        // The global map: every page is in use.
        QByteArray global(PageSize, '\0');
        global[0] = 0x05;
        global[1] = 0x01;
        // Marks pages 0 to count-1; pages beyond what one page's bits can hold are left unmarked.
        for (int p = 0; p < file.count() && 4 + p / 8 < PageSize; ++p)
            global[4 + p / 8] = char(global[4 + p / 8] | (1 << (p % 8)));
        file.write(globalMap, global);
        // The header is written last and depends only on the options.
        file.write(0, headerPage(options));
        layout.pageCount = file.count();
        file.finish();
        if (layoutOut)
            *layoutOut = layout;
        return true;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
}

bool SpoilPage(const QString &path, int page, const QByteArray &bytes)
{
    QFile f(path);
    // Opens without Truncate, so every other page keeps its bytes.
    if (!f.open(QIODevice::ReadWrite) || !f.seek(qint64(page) * PageSize))
        return false;
    QByteArray b = bytes;
    b.resize(PageSize, '\0');
    return f.write(b) == PageSize;
}

QVector<Column> LayoutColumns(const QString &table)
{
    // Text columns default to 255 characters.
    const auto text = [](const char *name, int chars = 255) { return Column{QString::fromLatin1(name), Type::Text, chars}; };
    const auto memo = [](const char *name) { return Column{QString::fromLatin1(name), Type::Memo}; };
    const auto yesNo = [](const char *name) { return Column{QString::fromLatin1(name), Type::Bool}; };
    const auto longInt = [](const char *name) { return Column{QString::fromLatin1(name), Type::Long}; };
    // The five flag columns that both template tables share.
    const auto flags = [&] {
        return QVector<Column>{yesNo("FirstFlg"), yesNo("PaymentFlg"), yesNo("ReceiptFlg"), yesNo("EvaluationFlg"),
                               yesNo("EndFlg")};
    };
    if (table == QLatin1String("T_BidData"))
        return {text("Aid"), text("Title"), text("DisplayId"), text("Price"), text("Quantity"),
                text("EndDataTime"), text("Url"), longInt("Index"), yesNo("UpdateFlg"), yesNo("DeleteFlg"),
                text("LoginId"), text("TabId"), text("FirstFlg", 10), text("PaymentFlg", 10),
                text("ReceiptFlg", 10), text("EvaluationFlg", 10), text("EndFlg", 10),
                text("ContactMethod", 50), text("EvaluationUnnecessary", 50), text("Remarks"),
                text("IconFilePath")};
    if (table == QLatin1String("T_DisplayMaster"))
        return {text("Id"), text("Name"), text("MailMain"), text("Post"), text("Address"), text("Tel")};
    if (table == QLatin1String("T_Navi"))
        return {text("Aid"), text("WriteId"), longInt("Number"), text("Subject"), memo("Message"),
                text("WriteDate"), yesNo("RecFlg"), yesNo("NewFlg"), yesNo("UnsealingFlg"), text("FolderID"),
                text("LoginId"), text("DisplayId")};
    if (table == QLatin1String("T_NaviFolderMaster"))
        return {text("ID"), text("Name"), longInt("ImageIndex"), longInt("SelectImageIndex"),
                longInt("StateIndex"), longInt("SortNumber"), yesNo("ExpandFlg"), text("LoginId"),
                text("UniqueIdName")};
    if (table == QLatin1String("T_NaviTemplate"))
        return QVector<Column>{text("SaveName"), longInt("Subject"), memo("Message")} + flags()
            + QVector<Column>{text("NaviTemplateId"), text("ParentId"), yesNo("FolderFlg"), longInt("SortNumber"),
                              longInt("SerialSortNumber"), yesNo("ExpandFlg"), text("IconFilePath")};
    if (table == QLatin1String("T_EvaluationTemplate"))
        return QVector<Column>{text("SaveName"), longInt("Evaluation"), memo("Message"), longInt("SortNumber")}
            + flags();
    if (table == QLatin1String("T_TabMaster"))
        return {text("TabId"), text("TabName"), text("LoginId"), longInt("SortNumber")};
    if (table == QLatin1String("T_LoginId"))
        return {text("LoginId"), text("PassWord"), yesNo("Main")};
    if (table == QLatin1String("T_PersonalData"))
        return {text("Name"), text("NamePhonetic"), text("Post"), text("Address1"), text("Tel"), text("Mail")};
    // An unknown table name gives an empty column list.
    return {};
}

QVector<Table> EmptyLayout()
{
    QVector<Table> tables;
    // Each table gets its name and columns from LayoutColumns, no rows and the default
    // compressText.
    for (const char *name : {"T_BidData", "T_DisplayMaster", "T_Navi", "T_NaviFolderMaster", "T_NaviTemplate",
                             "T_EvaluationTemplate", "T_TabMaster", "T_LoginId", "T_PersonalData"}) {
        Table t;
        t.name = QString::fromLatin1(name);
        t.columns = LayoutColumns(t.name);
        tables.append(t);
    }
    return tables;
}

} // namespace JetWriter
