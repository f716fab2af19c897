// tessaly-jetread FILE TABLE...
// Reads the asked tables of a Jet 4 (.mdb) file with Debian's libmdb and
// writes them to standard output in the form of core/JetReadProtocol.h.
// A process of its own: whatever a spoilt file does to the library, the
// program that asked only sees the stream end.
//
// Before any row is handed on, every data page a table's page map names must
// be a data page of that table, its row pointers must lie inside the page,
// and the rows read must be as many as the table's definition counts; a long
// text's pages must be long-value pages and give as many bytes as its row
// says. Anything else ends the stream with the problem found.
//
// libmdb turns Jet's UTF-16 text (plain or compressed) into the character
// set named by the environment (MDBICONV) from UCS-2; the reader replaces
// that conversion by UTF-16 LE to UTF-8, so characters beyond the basic plane
// come out whole and the environment cannot change the text.
#include "core/JetReadProtocol.h"

// mdbtools.h includes glib.h inside extern "C", where glib's C++ parts
// cannot stand: glib comes first.
#include <glib.h>
#include <iconv.h>
#include <mdbtools.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int PageSize = 4096;
// The definition of MSysObjects, the table of tables.
constexpr unsigned CatalogPage = 2;

// Bytes on their way out: a whole record is handed on at once, so that a
// problem found in the middle of a row never leaves half a row in the stream.
class Out
{
public:
    explicit Out(bool toStdout = true) : m_stdout(toStdout) {}
    ~Out() { flush(); }
    void bytes(const void *p, size_t n)
    {
        const char *c = static_cast<const char *>(p);
        m_buffer.insert(m_buffer.end(), c, c + n);
        if (m_stdout && m_buffer.size() > (1u << 20))
            flush();
    }
    void append(Out &other)
    {
        bytes(other.m_buffer.data(), other.m_buffer.size());
        other.m_buffer.clear();
    }
    void u8(std::uint8_t v) { bytes(&v, 1); }
    void u16(std::uint16_t v)
    {
        const unsigned char b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
        bytes(b, 2);
    }
    void u32(std::uint32_t v)
    {
        const unsigned char b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
        bytes(b, 4);
    }
    void str(const char *s, size_t n)
    {
        u32(std::uint32_t(n));
        bytes(s, n);
    }
    void str(const std::string &s) { str(s.data(), s.size()); }
    void flush()
    {
        if (m_stdout && !m_buffer.empty())
            std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout);
        m_buffer.clear();
        std::fflush(stdout);
    }

private:
    std::vector<char> m_buffer;
    bool m_stdout;
};

Out out;

[[noreturn]] void fail(JetRead::Problem p, const std::string &table = {}, std::uint32_t page = 0, std::uint32_t a = 0,
                       std::uint32_t b = 0)
{
    out.u8('X');
    out.u8(std::uint8_t(p));
    out.str(table);
    out.u32(page);
    out.u32(a);
    out.u32(b);
    out.flush();
    std::_Exit(3);
}

std::uint32_t get32(const unsigned char *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

unsigned get16(const unsigned char *p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

// What the first page says the file is; returns its page count.
std::uint32_t checkHeader(const char *path)
{
    struct stat st;
    if (::stat(path, &st) != 0)
        fail(JetRead::Problem::CannotRead, {}, 0, std::uint32_t(errno));
    FILE *f = std::fopen(path, "rb");
    if (!f)
        fail(JetRead::Problem::CannotRead, {}, 0, std::uint32_t(errno));
    unsigned char head[PageSize] = {};
    const size_t got = std::fread(head, 1, sizeof head, f);
    unsigned char third[PageSize] = {};
    const bool haveThird = std::fseek(f, 2 * PageSize, SEEK_SET) == 0 && std::fread(third, 1, PageSize, f) == PageSize;
    std::fclose(f);
    const bool jet = std::memcmp(head + 4, "Standard Jet DB", 16) == 0;
    const bool ace = std::memcmp(head + 4, "Standard ACE DB", 16) == 0;
    if (got < 0x20 || head[0] != 0 || (!jet && !ace))
        fail(JetRead::Problem::NotAccess);
    const std::uint32_t version = get32(head + 0x14);
    if (ace || version >= 2) {
        // The table list is always on page 2; an encrypted file shows no
        // table definition there.
        fail(haveThird && third[0] == 0x02 ? JetRead::Problem::Ace : JetRead::Problem::AceEncrypted);
    }
    if (version == 0)
        fail(JetRead::Problem::Jet3);
    if (st.st_size < 3 * PageSize || st.st_size % PageSize != 0)
        fail(JetRead::Problem::Truncated, {}, 0, std::uint32_t(st.st_size));
    return std::uint32_t(st.st_size / PageSize);
}

// Every page of the table's page map is one of its data pages, with its row
// pointers inside the page.
void checkPages(MdbHandle *mdb, MdbTableDef *table, std::uint32_t pageCount, const std::string &name)
{
    const unsigned char *map = table->usage_map;
    if (!map || table->map_sz < 5)
        fail(JetRead::Problem::DefinitionDamaged, name);
    if (map[0] == 0) {
        if (get32(map + 1) >= pageCount)
            fail(JetRead::Problem::DefinitionDamaged, name, get32(map + 1));
    } else if (map[0] == 1) {
        for (size_t at = 1; at + 4 <= table->map_sz; at += 4) {
            const std::uint32_t p = get32(map + at);
            if (p >= pageCount)
                fail(JetRead::Problem::DefinitionDamaged, name, p);
            if (p) {
                if (mdb_read_pg(mdb, p) != PageSize || mdb->pg_buf[0] != 0x05)
                    fail(JetRead::Problem::PageDamaged, name, p);
            }
        }
    } else {
        fail(JetRead::Problem::DefinitionDamaged, name);
    }
    const std::uint32_t owner = std::uint32_t(table->entry->table_pg);
    gint32 page = 0;
    while ((page = mdb_map_find_next(mdb, table->usage_map, unsigned(table->map_sz), guint32(page))) > 0) {
        if (std::uint32_t(page) >= pageCount)
            fail(JetRead::Problem::PageDamaged, name, std::uint32_t(page));
        if (mdb_read_pg(mdb, unsigned(page)) != PageSize)
            fail(JetRead::Problem::PageDamaged, name, std::uint32_t(page));
        const unsigned char *pg = mdb->pg_buf;
        if (pg[0] != 0x01 || get32(pg + 4) != owner)
            fail(JetRead::Problem::PageDamaged, name, std::uint32_t(page));
        const unsigned rows = get16(pg + 12);
        const unsigned first = 14 + 2 * rows;
        if (rows > 255 || first > PageSize)
            fail(JetRead::Problem::PageDamaged, name, std::uint32_t(page));
        unsigned end = PageSize;
        for (unsigned r = 0; r < rows; ++r) {
            const unsigned start = get16(pg + 14 + 2 * r) & 0x1fff;
            if (start < first || start >= end)
                fail(JetRead::Problem::PageDamaged, name, std::uint32_t(page));
            end = start;
        }
    }
    if (page < 0)
        fail(JetRead::Problem::DefinitionDamaged, name);
}

// The page of a long value's row: a long-value page holding that row.
void checkLongValuePage(MdbHandle *mdb, std::uint32_t pageRow, std::uint32_t pageCount, const std::string &name)
{
    const std::uint32_t page = pageRow >> 8;
    if (page == 0 || page >= pageCount || mdb_read_alt_pg(mdb, page) != PageSize)
        fail(JetRead::Problem::LongValueDamaged, name, page);
    const unsigned char *pg = mdb->alt_pg_buf;
    if (pg[0] != 0x01 || std::memcmp(pg + 4, "LVAL", 4) != 0 || (pageRow & 0xff) >= get16(pg + 12))
        fail(JetRead::Problem::LongValueDamaged, name, page);
}

// A memo column's text, through libmdb's long-value reads; false when the
// value is not what its row says.
void readMemo(MdbHandle *mdb, MdbColumn *col, std::uint32_t pageCount, const std::string &name,
              std::vector<char> &raw, std::vector<char> &chunk)
{
    raw.clear();
    if (col->cur_value_len < MDB_MEMO_OVERHEAD)
        fail(JetRead::Problem::PageDamaged, name, mdb->cur_pg);
    unsigned char head[MDB_MEMO_OVERHEAD];
    std::memcpy(head, mdb->pg_buf + col->cur_value_start, MDB_MEMO_OVERHEAD);
    const std::uint32_t word = get32(head);
    const std::uint32_t length = word & 0x3fffffff;
    if (!(word & 0x80000000u))
        checkLongValuePage(mdb, get32(head + 4), pageCount, name);
    col->bind_ptr = chunk.data();
    size_t n = mdb_ole_read(mdb, col, head, chunk.size());
    raw.insert(raw.end(), chunk.data(), chunk.data() + n);
    if (!(word & 0xC0000000u)) {
        while (raw.size() < length) {
            if (!col->cur_blob_pg_row)
                break;
            checkLongValuePage(mdb, col->cur_blob_pg_row, pageCount, name);
            n = mdb_ole_read_next(mdb, col, head);
            if (n == 0)
                break;
            raw.insert(raw.end(), chunk.data(), chunk.data() + n);
        }
    }
    col->bind_ptr = nullptr;
    if (raw.size() != length)
        fail(JetRead::Problem::LongValueDamaged, name, mdb->cur_pg, length, std::uint32_t(raw.size()));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tessaly-jetread FILE TABLE...\n");
        return 2;
    }
    const char *path = argv[1];
    out.bytes(JetRead::Magic, 4);
    const std::uint32_t pageCount = checkHeader(path);

    MdbHandle *mdb = mdb_open(path, MDB_NOFLAGS);
    if (!mdb)
        fail(JetRead::Problem::CannotOpen);
    // Text as written: UTF-16 LE (surrogate pairs included) to UTF-8.
    if (mdb->iconv_in != iconv_t(-1))
        iconv_close(mdb->iconv_in);
    mdb->iconv_in = iconv_open("UTF-8", "UTF-16LE");
    if (mdb->iconv_in == iconv_t(-1))
        fail(JetRead::Problem::CannotOpen);

    if (mdb_read_pg(mdb, CatalogPage) != PageSize || mdb->pg_buf[0] != 0x02)
        fail(JetRead::Problem::CatalogDamaged);
    if (!mdb_read_catalog(mdb, MDB_TABLE))
        fail(JetRead::Problem::CatalogDamaged);
    std::vector<MdbCatalogEntry *> tables;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            tables.push_back(entry);
    }
    out.u8('S');
    out.u32(std::uint32_t(tables.size()));
    for (MdbCatalogEntry *e : tables) {
        out.str(e->object_name, std::strlen(e->object_name));
        // The row count its definition holds (0 when it cannot be read: the
        // table's own turn reports that).
        std::uint32_t rows = 0;
        if (e->table_pg > 0 && e->table_pg < pageCount) {
            if (MdbTableDef *t = mdb_read_table(e)) {
                rows = t->num_rows;
                mdb_free_tabledef(t);
            }
        }
        out.u32(rows);
    }

    std::vector<char> raw, chunk(2 * PageSize), text;
    for (int a = 2; a < argc; ++a) {
        const std::string name = argv[a];
        MdbCatalogEntry *entry = nullptr;
        for (MdbCatalogEntry *e : tables) {
            if (name == e->object_name)
                entry = e;
        }
        if (!entry)
            continue;
        if (entry->table_pg == 0 || entry->table_pg >= pageCount)
            fail(JetRead::Problem::CatalogDamaged, name);
        MdbTableDef *table = mdb_read_table(entry);
        if (!table)
            fail(JetRead::Problem::DefinitionDamaged, name);
        if (!mdb_read_columns(table) || table->num_cols == 0 || table->num_cols > MDB_MAX_COLS)
            fail(JetRead::Problem::DefinitionDamaged, name);
        checkPages(mdb, table, pageCount, name);

        const unsigned n = table->num_cols;
        out.u8('T');
        out.str(name);
        out.u32(table->num_rows);
        out.u16(std::uint16_t(n));
        std::vector<MdbColumn *> cols(n);
        std::vector<std::vector<char>> bound(n);
        std::vector<int> lengths(n);
        for (unsigned c = 0; c < n; ++c) {
            cols[c] = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, c));
            out.str(cols[c]->name, std::strlen(cols[c]->name));
            out.u8(std::uint8_t(cols[c]->col_type));
            // Memo and binary values are read through the long-value calls.
            if (cols[c]->col_type != MDB_MEMO && cols[c]->col_type != MDB_OLE) {
                bound[c].assign(mdb->bind_size, '\0');
                mdb_bind_column(table, int(c + 1), bound[c].data(), &lengths[c]);
            }
        }
        std::vector<MdbField> fields(MDB_MAX_COLS);
        Out row(false);
        std::uint32_t rows = 0;
        mdb_rewind_table(table);
        while (mdb_fetch_row(table)) {
            // Which values are NULL: the row's own null mask (a bound value
            // gives the empty text for both).
            int start = 0;
            size_t size = 0;
            if (mdb_find_row(mdb, int(table->cur_row) - 1, &start, &size) != 0
                || mdb_crack_row(table, start & 0x1fff, size, fields.data()) < 0)
                fail(JetRead::Problem::PageDamaged, name, mdb->cur_pg);
            row.u8('R');
            for (unsigned c = 0; c < n; ++c) {
                MdbColumn *col = cols[c];
                const bool isNull = fields[c].is_null && col->col_type != MDB_BOOL;
                if (isNull || col->col_type == MDB_OLE) {
                    row.u32(JetRead::NullLength);
                } else if (col->col_type == MDB_MEMO) {
                    readMemo(mdb, col, pageCount, name, raw, chunk);
                    text.resize(raw.size() * 2 + 16);
                    const int len = raw.empty() ? 0
                        : mdb_unicode2ascii(mdb, raw.data(), raw.size(), text.data(), text.size() - 1);
                    row.str(text.data(), size_t(len));
                } else {
                    row.str(bound[c].data(), std::strlen(bound[c].data()));
                }
            }
            out.append(row);
            ++rows;
        }
        out.u8('E');
        out.u32(rows);
        if (rows != table->num_rows)
            fail(JetRead::Problem::RowsMissing, name, 0, table->num_rows, rows);
        mdb_free_tabledef(table);
    }
    out.u8('Z');
    out.flush();
    mdb_close(mdb);
    return 0;
}
