// On-disk layout of dBASE III tables and their checks. Internal to the library.
//
// .dbf, little-endian:
//   OFFSET  SIZE    MEANING
//   0       1       version 0x03
//   1       3       date of the last update: YY (year - 1900), MM, DD
//   4       4       record count
//   8       2       header length = offset of the first record (32 n + 33, or more)
//   10      2       record length, the deletion byte included
//   12      20      reserved, written 0
//   32      32 n    field descriptors:
//                     0  11  name, NUL-padded (at most 10 characters)
//                     11  1  type C N F L D
//                     12  4  reserved (written 0)
//                     16  1  width
//                     17  1  decimals
//                     18 14  reserved (written 0)
//   32 n + 32  1    0x0D
//   header length   records: deletion byte ' ' or '*', then the fields without separators
//   after the last record: 0x1A (written, not required)
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbase/dbase.h"

namespace dbase::format {

inline constexpr std::uint8_t kVersion = 0x03;
inline constexpr std::size_t kPrologue = 32;
inline constexpr std::size_t kDescriptor = 32;
inline constexpr std::uint8_t kTerminator = 0x0D;
inline constexpr std::uint8_t kEndOfFile = 0x1A;
inline constexpr std::size_t kMaxFields = 128;
inline constexpr std::size_t kMaxRecord = 4000;
inline constexpr std::size_t kMaxName = 10;
inline constexpr std::size_t kCountOffset = 4;

// A structural fault of a file: the reason in English. Thrown by the parsers, turned into an
// ErrorInfo at the library's surface.
struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A field name in upper case packed into two integers, for quick lookups.
struct NameKey {
  std::uint64_t head = 0;  // characters 1 to 8
  std::uint16_t tail = 0;  // characters 9 and 10
  bool operator==(const NameKey&) const = default;
};
// The key of a name of at most 10 characters, matched without regard to case.
NameKey name_key(std::string_view name);

struct FieldDesc {
  std::string name;
  std::string key;  // the name in upper case
  NameKey packed;
  Type type = Type::character;
  int width = 0;
  int decimals = 0;
  int offset = 0;  // within the record, after the deletion byte
};

struct Layout {
  std::uint32_t count = 0;
  std::size_t header_length = 0;
  std::size_t record_length = 0;
  std::vector<FieldDesc> fields;
};

// Checks the header bytes (at least the prologue; the whole header when it is longer) against
// the file size. `header` may hold more than the header. Throws FormatError.
Layout parse_header(std::string_view header, std::uint64_t file_size);
// How many bytes of a file parse_header needs once it knows the prologue.
std::size_t header_bytes_needed(std::string_view prologue);

// Checks field specs for a new table (names, types, widths); throws FormatError.
Layout layout_of(const std::vector<FieldSpec>& specs);
// Header bytes for a layout with the given record count and today's date.
std::string encode_header(const Layout& layout);
// Today as the header stores it: YY MM DD.
std::string today();
// The 7 bytes at offset 1: date and count, rewritten after every change.
std::string encode_date_and_count(std::string_view date, std::uint32_t count);

bool names_equal(std::string_view a, std::string_view b);  // ASCII, case-insensitive
std::string upper(std::string_view name);                  // ASCII letters

std::uint16_t get16(const char* p);
std::uint32_t get32(const char* p);
void put16(char* p, std::uint16_t v);
void put32(char* p, std::uint32_t v);

}  // namespace dbase::format
