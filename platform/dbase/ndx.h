// NDX index files (dBASE III), numeric keys. Internal to the library.
//
// 512-byte blocks, little-endian. Block 0, the header:
//   OFFSET  SIZE  MEANING
//   0       4     root block
//   4       4     number of blocks, the header included (the next free block)
//   8       4     reserved (written 0; never read)
//   12      2     key length: 8 for numeric keys
//   14      2     maximum keys per block: 31
//   16      2     key type: 1 numeric (IEEE double keys, compared as numbers)
//   18      2     group length: key length + 8 rounded up to 4 = 16
//   20      3     reserved, 0
//   23      1     unique flag (written 0: duplicates allowed)
//   24      ...   key expression, NUL-terminated
// Other blocks, the nodes: 4 bytes key count N, then N groups [child block 4][record 4][key 8].
// A leaf has child 0 and a record number in each group; an interior node has N keys and N + 1
// children, the last in a key-less group at 4 + 16 N. A key of an interior node is the highest
// key below its child. Equal keys run in record number order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dbase::ndx {

inline constexpr std::size_t kBlock = 512;
inline constexpr std::size_t kKeyLength = 8;
inline constexpr std::size_t kGroup = 16;
inline constexpr std::size_t kMaxKeys = (kBlock - 8) / kGroup;  // room for the last child too

struct Entry {
  double key;
  std::uint32_t record;
};

struct Contents {
  std::string expression;
  std::vector<Entry> entries;  // in key order
};

// Reads and checks an index of a table of `record_count` records: every record must appear
// exactly once. Throws format::FormatError with the reason.
Contents parse(std::string_view bytes, std::uint32_t record_count);

// Sorts entries by key, equal keys by record number.
void sort(std::vector<Entry>& entries);

// The bytes of an index holding `entries` (sorted).
std::string build(std::string_view expression, const std::vector<Entry>& entries);

}  // namespace dbase::ndx
