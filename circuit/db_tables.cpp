#include "circuit/db_tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "model/field_fit.h"
#include "platform/dbase/numbers.h"

namespace circuit {

namespace {

constexpr const char* kBranchIndex = "netshort.in2";
// KC holds the kind in its high byte, so the index orders branches by kind: 0x0400 / 256 = 4.
constexpr const char* kBranchKey = "KC/256";

}  // namespace

void empty_branch_table(dbase::Table& branches) {
  // Every build makes the branch table and its index again: their files are not synced.
  branches.set_derived(true);
  branches.zap();
  branches.create_index(kBranchIndex, kBranchKey);
}

DbBuilderTables::DbBuilderTables(dbase::Library& db, dbase::Table& elements, dbase::Table& wires,
                                 dbase::Table& branches)
    : db_(db), elements_(elements), wires_(wires), branches_(branches) {}

namespace {

// Slots of the fields the builder uses; the branch table's numbers follow kBranchNumbers.
enum Slot : std::size_t {
  kXul,
  kYul,
  kKcElement,
  kDcElement,
  kPrm0,
  kInd,
  kXb,
  kYb,
  kXe,
  kYe,
  kRec0,
  kName,
  kXc,
  kYc,
  kKcBranch,
  kDcBranch,
  kNb1,
  kNe1,
  kNb0,
  kNe0,
  kBranchNumbers
};

}  // namespace

namespace {

// The value as_int or as_long gives a field that holds a plain integer (blanks, an optional sign,
// at most 9 digits, blanks), read without the general number reader. Any other text, or a value
// beyond Int, is read by the library (which reports one beyond Int).
template <class Int>
Int whole_number(const dbase::Field& f) {
  const std::string_view text = f.raw();
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::int64_t v = 0;
  int digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits <= 9; ++i, ++digits)
    v = v * 10 + (text[i] - '0');
  std::size_t end = i;
  while (end < text.size() && text[end] == ' ') ++end;
  if (negative) v = -v;
  if (digits > 0 && digits <= 9 && end == text.size() && v >= std::numeric_limits<Int>::min() &&
      v <= std::numeric_limits<Int>::max())
    return static_cast<Int>(v);
  if constexpr (sizeof(Int) == sizeof(std::int16_t)) return f.as_int();
  else return f.as_long();
}

}  // namespace

dbase::Field DbBuilderTables::field(dbase::Table& table, std::size_t slot, const char* name) {
  dbase::Field& f = fields_[slot];
  if (!f.valid()) f = table.field(name);
  return f;
}

ElementRecordData DbBuilderTables::read_element(int record) {
  db_.select(&elements_);
  elements_.go(record);
  ElementRecordData e;
  e.xul = whole_number<std::int32_t>(field(elements_, kXul, "XUL"));
  e.yul = whole_number<std::int32_t>(field(elements_, kYul, "YUL"));
  e.kc = whole_number<std::int16_t>(field(elements_, kKcElement, "KC"));
  e.dc = whole_number<std::int16_t>(field(elements_, kDcElement, "DC"));
  const int first = field(elements_, kPrm0, "PRM0").number();
  // Without their trailing blanks, which every reader of the texts takes as the end of the text:
  // most then need no allocation.
  for (int n = 0; n < kParameterRows; ++n) {
    const std::string_view text = elements_.field(first + n).raw();
    e.prm[static_cast<std::size_t>(n)].assign(text.substr(0, text.find_last_not_of(' ') + 1));
  }
  e.ind = whole_number<std::int32_t>(field(elements_, kInd, "IND"));
  return e;
}

void DbBuilderTables::write_ind(int record, std::int32_t ind) {
  elements_.go(record);
  dbase::Field f = field(elements_, kInd, "IND");
  // A record that already holds these bytes is not written again.
  std::string text(static_cast<std::size_t>(std::max(f.width(), 0)), ' ');
  const bool formatted = f.type() == dbase::Type::character
                             ? dbase::numbers::put_shortest(text.data(), f.width(), ind)
                             : (f.type() == dbase::Type::numeric || f.type() == dbase::Type::floating) &&
                                   dbase::numbers::put_fixed(text.data(), f.width(), std::int64_t{ind}, f.decimals());
  if (formatted && f.raw() == text) return;
  f.assign_long(ind);
  elements_.flush();
}

void DbBuilderTables::write_inds(std::span<const std::pair<int, std::int32_t>> inds) {
  // One write for the lot once they are all in the records, not one a record.
  elements_.hold_writes(true);
  for (const auto& [record, ind] : inds) write_ind(record, ind);
  elements_.hold_writes(false);
}

std::vector<WireRecord> DbBuilderTables::read_wires() {
  db_.select(&wires_);
  std::vector<WireRecord> wires;
  const dbase::Field xb = field(wires_, kXb, "XB"), yb = field(wires_, kYb, "YB"), xe = field(wires_, kXe, "XE"),
                     ye = field(wires_, kYe, "YE");
  for (wires_.top(); !wires_.eof(); wires_.skip())
    wires.push_back({whole_number<std::int16_t>(xb), whole_number<std::int16_t>(yb), whole_number<std::int16_t>(xe),
                     whole_number<std::int16_t>(ye), wires_.deleted()});
  return wires;
}

namespace {

constexpr std::array<const char*, 19> kNumberNames = {"R1",   "X1",   "R2",   "X2",   "R0",   "X0",   "ER",
                                                      "EI",   "KTR",  "KTI",  "VAL0", "VAL1", "VAL2", "VAL3",
                                                      "VAL4", "VAL5", "VAL6", "VAL7", "VAL8"};
static_assert(kBranchNumbers + kNumberNames.size() <= 48);

std::array<double, 19> number_values(const BranchRecordData& b) {
  const BranchSlot& s = b.slot;
  return {s.r1,     s.x1,     s.r2,     s.x2,     s.r0,     s.x0,     s.er,     s.ei,     s.ktr,   s.kti,
          b.val[0], b.val[1], b.val[2], b.val[3], b.val[4], b.val[5], b.val[6], b.val[7], b.val[8]};
}

// A value that fits a numeric field by its size alone: below 10^(width - decimals - 2) - 1 its
// text with every decimal has room for a sign, the integer digits (also once rounded) and the
// point. The bound of the field (0 when it has none: others are formatted to see).
double size_bound(const dbase::Field& f) {
  if (f.type() != dbase::Type::numeric && f.type() != dbase::Type::floating) return 0;
  const int digits = f.width() - f.decimals() - 2;
  if (digits < 1 || digits > 15) return 0;
  double bound = 1;
  for (int d = 0; d < digits; ++d) bound *= 10;
  return bound - 1;
}

}  // namespace

bool DbBuilderTables::branches_fit(std::span<const BranchRecordData> records) {
  db_.select(&branches_);
  const BranchRecordData* previous = nullptr;
  for (const BranchRecordData& b : records) {
    const std::array<double, 19> values = number_values(b);
    const std::array<double, 19> before = previous ? number_values(*previous) : std::array<double, 19>{};
    for (std::size_t k = 0; k < values.size(); ++k) {
      const dbase::Field f = field(branches_, kBranchNumbers + k, kNumberNames[k]);
      // A value equal to the one the record before checked fits as that one did.
      if (previous && std::memcmp(&values[k], &before[k], sizeof(double)) == 0) continue;
      if (!size_bound_[k]) size_bound_[k] = size_bound(f);
      if (!(std::abs(values[k]) < *size_bound_[k]) && !fits_field(f, values[k])) return false;
    }
    previous = &b;
  }
  return true;
}

void DbBuilderTables::append_branches(std::span<const BranchRecordData> records) {
  db_.select(&branches_);
  // After an append the buffer still holds the record appended: a number equal to the one the
  // record before wrote there is already in place, and the record is not blanked. A value that
  // is not written leaves its field as it was: then the field is made blank, as on a blank
  // record.
  const BranchRecordData* previous = nullptr;
  std::array<double, 19> before{};
  for (const BranchRecordData& b : records) {
    const std::array<double, 19> values = number_values(b);
    if (previous == nullptr || previous->numbered != b.numbered) {
      branches_.blank();
      previous = nullptr;
    }
    const bool blanked = previous == nullptr;
    bool written = true;
    auto put = [&](std::size_t slot, const char* name, auto assign) {
      dbase::Field f = field(branches_, slot, name);
      if (assign(f) == dbase::Result::ok) return;
      written = false;
      if (!blanked) f.assign({});
    };
    put(kRec0, "REC0", [&](dbase::Field& f) { return f.assign_long(b.rec0); });
    put(kName, "NAME", [&](dbase::Field& f) { return f.assign(b.name); });
    put(kXc, "XC", [&](dbase::Field& f) { return f.assign_long(b.xc); });
    put(kYc, "YC", [&](dbase::Field& f) { return f.assign_long(b.yc); });
    put(kKcBranch, "KC", [&](dbase::Field& f) { return f.assign_long(b.kc); });
    put(kDcBranch, "DC", [&](dbase::Field& f) { return f.assign_int(b.dc); });
    for (std::size_t k = 0; k < values.size(); ++k)
      if (blanked || std::memcmp(&values[k], &before[k], sizeof(double)) != 0)
        put(kBranchNumbers + k, kNumberNames[k], [&](dbase::Field& f) { return f.assign_double(values[k]); });
    if (b.numbered) {
      put(kNb1, "NB1", [&](dbase::Field& f) { return f.assign_long(b.nb1); });
      put(kNe1, "NE1", [&](dbase::Field& f) { return f.assign_long(b.ne1); });
      put(kNb0, "NB0", [&](dbase::Field& f) { return f.assign_long(b.nb0); });
      put(kNe0, "NE0", [&](dbase::Field& f) { return f.assign_long(b.ne0); });
    }
    // A failed append leaves the buffer as the library has it: the next record starts blank.
    written = branches_.append() == dbase::Result::ok && written;
    previous = written ? &b : nullptr;
    before = values;
  }
}

void DbBuilderTables::create_index() {
  db_.select(&branches_);
  branches_.top();
  branches_.create_index(kBranchIndex, kBranchKey);
}

}  // namespace circuit
