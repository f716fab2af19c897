#pragma once
// What the Jet file reader (tessaly-jetread, a process of its own around
// Debian's libmdb) writes on its standard output, and the import reads.
// Plain C++, no Qt: the reader links nothing of the program.
//
//   "TJR1"                                   the stream begins
//   'S' u32 n, n × (str, u32 rows)           every user table of the file, with
//                                            the row count its definition holds
//   'T' str table, u32 rows, u16 n,          a table follows: the row count its
//       n × (str column, u8 type)            definition holds, its columns
//   'R' n × value                            one row; value = u32 length and
//                                            UTF-8 bytes, or NullLength
//   'E' u32 rows                             the rows read from the table
//   'X' u8 problem, str table, u32 page,     the file cannot be read as it is
//       u32 a, u32 b                         (then the stream ends)
//   'Z'                                      every asked table was read
//
// Numbers are little-endian; str is u32 length + UTF-8 bytes. A Yes/No
// column gives "1" or "0", integers their decimal text.
#include <cstdint>

namespace JetRead {

constexpr char Magic[4] = {'T', 'J', 'R', '1'};
constexpr std::uint32_t NullLength = 0xFFFFFFFFu;

enum class Problem : std::uint8_t {
    NotAccess = 1,        // no Access database at all
    Jet3 = 2,             // Access 97 (Jet 3)
    Ace = 3,              // Access 2007 or later (.accdb), readable
    AceEncrypted = 4,     // Access 2007 or later, encrypted with a password
    Truncated = 5,        // a = the file's size: not whole pages
    CannotOpen = 6,       // the reader refused the file
    CatalogDamaged = 7,   // the list of tables cannot be read
    DefinitionDamaged = 8,// table: its definition cannot be read
    PageDamaged = 9,      // table, page: a data page is not the table's
    RowsMissing = 10,     // table: a = rows its definition holds, b = rows read
    LongValueDamaged = 11,// table, page: a long text's page is not one
    CannotRead = 12,      // the file cannot be read (no such file, no access)
};

} // namespace JetRead
