#include "circuit/db_tables.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "model/field_fit.h"
#include "platform/dbase/numbers.h"

namespace {

constexpr const char* kBranchIndex = "netshort.in2";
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

ElementRecordData DbBuilderTables::read_element(int record) {
  db_.select(&elements_);
  elements_.go(record);
  ElementRecordData e;
  e.xul = elements_.field("XUL").as_long();
  e.yul = elements_.field("YUL").as_long();
  e.kc = elements_.field("KC").as_int();
  e.dc = elements_.field("DC").as_int();
  const int first = elements_.field("PRM0").number();
  for (int n = 0; n < kParameterRows; ++n) e.prm[static_cast<std::size_t>(n)] = elements_.field(first + n).text();
  e.ind = elements_.field("IND").as_long();
  return e;
}

void DbBuilderTables::write_ind(int record, std::int32_t ind) {
  elements_.go(record);
  dbase::Field field = elements_.field("IND");
  // A record that already holds these bytes is not written again.
  std::string text(static_cast<std::size_t>(std::max(field.width(), 0)), ' ');
  const bool formatted =
      field.type() == dbase::Type::character
          ? dbase::numbers::put_shortest(text.data(), field.width(), ind)
          : (field.type() == dbase::Type::numeric || field.type() == dbase::Type::floating) &&
                dbase::numbers::put_fixed(text.data(), field.width(), std::int64_t{ind}, field.decimals());
  if (formatted && field.raw() == text) return;
  field.assign_long(ind);
  elements_.flush();
}

std::vector<WireRecord> DbBuilderTables::read_wires() {
  db_.select(&wires_);
  std::vector<WireRecord> wires;
  const dbase::Field xb = wires_.field("XB"), yb = wires_.field("YB"), xe = wires_.field("XE"), ye = wires_.field("YE");
  for (wires_.top(); !wires_.eof(); wires_.skip())
    wires.push_back({xb.as_int(), yb.as_int(), xe.as_int(), ye.as_int(), wires_.deleted()});
  return wires;
}

namespace {

using NumberFields = std::array<std::pair<const char*, double>, 19>;

NumberFields number_fields(const BranchRecordData& b) {
  const BranchSlot& s = b.slot;
  return {{{"R1", s.r1}, {"X1", s.x1}, {"R2", s.r2}, {"X2", s.x2}, {"R0", s.r0}, {"X0", s.x0},
           {"ER", s.er}, {"EI", s.ei}, {"KTR", s.ktr}, {"KTI", s.kti}, {"VAL0", b.val[0]}, {"VAL1", b.val[1]},
           {"VAL2", b.val[2]}, {"VAL3", b.val[3]}, {"VAL4", b.val[4]}, {"VAL5", b.val[5]}, {"VAL6", b.val[6]},
           {"VAL7", b.val[7]}, {"VAL8", b.val[8]}}};
}

}  // namespace

bool DbBuilderTables::append_branches(std::span<const BranchRecordData> records) {
  db_.select(&branches_);
  for (const BranchRecordData& b : records)
    for (const auto& [name, value] : number_fields(b))
      if (!fits_field(branches_.field(name), value)) return false;
  for (const BranchRecordData& b : records) {
    branches_.blank();
    branches_.field("REC0").assign_long(b.rec0);
    branches_.field("NAME").assign(b.name);
    branches_.field("XC").assign_long(b.xc);
    branches_.field("YC").assign_long(b.yc);
    branches_.field("KC").assign_long(b.kc);
    branches_.field("DC").assign_int(b.dc);
    for (const auto& [name, value] : number_fields(b)) branches_.field(name).assign_double(value);
    branches_.append();
  }
  return true;
}

void DbBuilderTables::write_branch_nodes(int record, std::int32_t nb1, std::int32_t ne1, std::int32_t nb0,
                                         std::int32_t ne0) {
  branches_.go(record);
  if (branches_.deleted()) return;
  branches_.field("NB1").assign_long(nb1);
  branches_.field("NE1").assign_long(ne1);
  branches_.field("NB0").assign_long(nb0);
  branches_.field("NE0").assign_long(ne0);
  branches_.flush();
}

void DbBuilderTables::create_index() {
  db_.select(&branches_);
  branches_.top();
  branches_.create_index(kBranchIndex, kBranchKey);
}
