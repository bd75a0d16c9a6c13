/*
 * Turns the bytes of a table header into a Layout and back, under one set of field rules for both
 * directions. A reader passes the prologue to header_bytes_needed to learn how much to fetch, then
 * gives the bytes and the file size to parse_header. For a new table, layout_of builds the Layout
 * from specs and encode_header writes it out. Both builders place fields by a running sum of
 * widths and send them through check_field and check_names, so a broken rule surfaces as
 * FormatError before a Layout is returned.
 */
#include "platform/dbase/format.h"

#include <cstring>
#include <ctime>

namespace dbase::format {

std::uint16_t get16(const char* p) {
  // Read as unsigned: where char is signed, a byte of 0x80 or more would extend its sign over the
  // higher bits of the result.
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>(u[0] | (u[1] << 8));
}

std::uint32_t get32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  return static_cast<std::uint32_t>(u[0]) | (static_cast<std::uint32_t>(u[1]) << 8) |
         (static_cast<std::uint32_t>(u[2]) << 16) | (static_cast<std::uint32_t>(u[3]) << 24);
}

void put16(char* p, std::uint16_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}

void put32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

bool names_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    // Folds only a to z, so bytes from 0x80 up must match exactly, whatever the locale.
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string upper(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

NameKey name_key(std::string_view name) {
  // The zero fill makes equal short names give equal keys: "kc" becomes 'K', 'C' and eight zeros.
  // Characters after the tenth are ignored, so uniqueness rests on the length limit in
  // check_names.
  char bytes[10] = {};
  for (std::size_t i = 0; i < name.size() && i < 10; ++i)
    bytes[i] = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 32) : name[i];
  NameKey k;
  // Copied in the host's byte order, which is enough for equality but gives no alphabetical order.
  std::memcpy(&k.head, bytes, 8);
  std::memcpy(&k.tail, bytes + 8, 2);
  return k;
}

namespace {

bool known_type(char t) { return t == 'C' || t == 'N' || t == 'F' || t == 'L' || t == 'D'; }

// Width and decimals rules shared by reading and creating.
void check_field(const FieldDesc& f) {
  const std::string& n = f.name;
  const char t = static_cast<char>(f.type);
  if (!known_type(t)) throw FormatError("field " + n + " has the unknown type '" + std::string(1, t) + "'");
  if (f.width < 1 || f.width > 254) throw FormatError("field " + n + " has the width " + std::to_string(f.width));
  const bool numeric = f.type == Type::numeric || f.type == Type::floating;
  if (!numeric && f.decimals != 0) throw FormatError("field " + n + " is not numeric but has decimals");
  // Leaves at least one place beside the decimals for the point: width 19 with 9 decimals passes,
  // width 5 with 5 is refused.
  if (numeric && f.decimals != 0 && f.decimals >= f.width)
    throw FormatError("field " + n + " has " + std::to_string(f.decimals) + " decimals in a width of " +
                      std::to_string(f.width));
  if (f.type == Type::logical && f.width != 1) throw FormatError("logical field " + n + " is not 1 wide");
  if (f.type == Type::date && f.width != 8) throw FormatError("date field " + n + " is not 8 wide");
}

void check_names(const std::vector<FieldDesc>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string& n = fields[i].name;
    if (n.empty()) throw FormatError("field " + std::to_string(i + 1) + " has no name");
    if (n.size() > kMaxName) throw FormatError("field name " + n + " is longer than 10");
    for (char c : n)
      if (static_cast<unsigned char>(c) <= ' ')
        throw FormatError("field name " + n + " holds a blank or control character");
    // Compares without regard to case, so "kc" after "KC" is a repeat. Both callers limit the
    // fields to 128 first, which keeps this at 8128 comparisons or fewer.
    for (std::size_t j = 0; j < i; ++j)
      if (names_equal(fields[j].name, n)) throw FormatError("field name " + n + " is repeated");
  }
}

}  // namespace

std::size_t header_bytes_needed(std::string_view prologue) {
  if (prologue.size() < kPrologue) return kPrologue;
  // Straight from the file and unchecked, so anything from 0 to 65535; parse_header judges it.
  return get16(prologue.data() + 8);
}

Layout parse_header(std::string_view h, std::uint64_t file_size) {
  if (file_size < kPrologue || h.size() < kPrologue) throw FormatError("the file is shorter than a table header");
  const auto version = static_cast<unsigned char>(h[0]);
  if (version != kVersion) throw FormatError("unknown version byte " + std::to_string(version));
  Layout l;
  l.count = get32(h.data() + 4);
  l.header_length = get16(h.data() + 8);
  l.record_length = get16(h.data() + 10);
  // The least is 65: prologue, one descriptor and the terminator.
  if (l.header_length < kPrologue + kDescriptor + 1)
    throw FormatError("header length " + std::to_string(l.header_length) + " leaves no room for a field");
  if (l.header_length > file_size)
    throw FormatError("header length " + std::to_string(l.header_length) + " lies beyond the end of the file");
  // From here on every position below header_length lies inside h, which the loop relies on.
  if (h.size() < l.header_length) throw FormatError("the header could not be read whole");

  std::size_t pos = kPrologue;
  std::size_t offset = 0;
  for (;;) {
    if (pos >= l.header_length) throw FormatError("the field descriptors have no terminator");
    // The list ends at the terminator even when header_length goes further, so longer headers are
    // accepted.
    if (static_cast<unsigned char>(h[pos]) == kTerminator) break;
    if (pos + kDescriptor > l.header_length) throw FormatError("the field descriptors have no terminator");
    if (l.fields.size() == kMaxFields) throw FormatError("more than 128 fields");
    const char* d = h.data() + pos;
    // A NUL within these 11 bytes also proves that the name has at most 10 characters.
    const void* nul = std::memchr(d, '\0', 11);
    if (nul == nullptr) throw FormatError("a field name is not terminated");
    FieldDesc f;
    f.name.assign(d, static_cast<std::size_t>(static_cast<const char*>(nul) - d));
    f.type = static_cast<Type>(d[11]);
    // Through unsigned char, so that widths of 128 to 254 do not turn negative.
    f.width = static_cast<unsigned char>(d[16]);
    f.decimals = static_cast<unsigned char>(d[17]);
    f.key = upper(f.name);
    f.packed = name_key(f.name);
    f.offset = static_cast<int>(offset);
    check_field(f);
    offset += static_cast<std::size_t>(f.width);
    l.fields.push_back(std::move(f));
    pos += kDescriptor;
  }
  if (l.fields.empty()) throw FormatError("the table has no fields");
  check_names(l.fields);
  // Widths 8 and 6 sum to 14 and need a record length of 15, the extra byte being the deletion
  // mark.
  if (l.record_length != offset + 1)
    throw FormatError("record length " + std::to_string(l.record_length) +
                      " differs from the field widths' sum plus one, " + std::to_string(offset + 1));
  if (l.record_length > kMaxRecord)
    throw FormatError("record length " + std::to_string(l.record_length) + " exceeds 4000");
  // Computed in 64 bits: 1,100,000 records of 4000 bytes already exceed 32. A file longer than
  // needed passes, as with a 0x1A after the last record.
  const std::uint64_t needed = static_cast<std::uint64_t>(l.header_length) +
                               static_cast<std::uint64_t>(l.count) * static_cast<std::uint64_t>(l.record_length);
  if (needed > file_size)
    throw FormatError("record count " + std::to_string(l.count) + " needs " + std::to_string(needed) +
                      " bytes but the file holds " + std::to_string(file_size));
  return l;
}

Layout layout_of(const std::vector<FieldSpec>& specs) {
  Layout l;
  std::size_t offset = 0;
  if (specs.empty()) throw FormatError("the table has no fields");
  if (specs.size() > kMaxFields) throw FormatError("more than 128 fields");
  for (const FieldSpec& s : specs) {
    FieldDesc f{s.name, upper(s.name), name_key(s.name), s.type, s.width, s.decimals, static_cast<int>(offset)};
    check_field(f);
    offset += static_cast<std::size_t>(f.width);
    l.fields.push_back(std::move(f));
  }
  check_names(l.fields);
  l.record_length = offset + 1;
  if (l.record_length > kMaxRecord)
    throw FormatError("record length " + std::to_string(l.record_length) + " exceeds 4000");
  // Six fields give 32 + 192 + 1 = 225; the largest, 128 fields, gives 4129 and still fits the
  // 16-bit header field.
  l.header_length = kPrologue + kDescriptor * l.fields.size() + 1;
  return l;
}

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_year counts from 1900 and tm_mon from 0, so 5 March 2024 gives the bytes 124, 3, 5.
  return {static_cast<char>(tm.tm_year & 0xFF), static_cast<char>(tm.tm_mon + 1), static_cast<char>(tm.tm_mday)};
}

std::string encode_date_and_count(std::string_view date, std::uint32_t count) {
  std::string out(date.substr(0, 3));
  out.resize(7, '\0');
  put32(out.data() + 3, count);
  return out;
}

std::string encode_header(const Layout& l) {
  // The zero fill supplies the reserved bytes and the NUL padding of the names.
  std::string h(l.header_length, '\0');
  h[0] = static_cast<char>(kVersion);
  const std::string dc = encode_date_and_count(today(), l.count);
  std::memcpy(h.data() + 1, dc.data(), dc.size());
  put16(h.data() + 8, static_cast<std::uint16_t>(l.header_length));
  put16(h.data() + 10, static_cast<std::uint16_t>(l.record_length));
  std::size_t pos = kPrologue;
  for (const FieldDesc& f : l.fields) {
    char* d = h.data() + pos;
    // Stores the upper-case key. It must be at most 10 long, so that the eleventh byte stays NUL
    // and parse_header can find the end.
    std::memcpy(d, f.key.data(), f.key.size());
    d[11] = static_cast<char>(f.type);
    d[16] = static_cast<char>(f.width);
    d[17] = static_cast<char>(f.decimals);
    pos += kDescriptor;
  }
  h[pos] = static_cast<char>(kTerminator);
  return h;
}

}  // namespace dbase::format
