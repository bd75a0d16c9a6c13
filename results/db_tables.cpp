/*
 * Reads results by moving the record pointers of tables it borrows: a method selects a table,
 * positions it and takes fields from the record it then stands on. Calls therefore disturb each
 * other's positions, which is why methods take and return record numbers instead of relying on
 * where an earlier call stopped. Where positioning is checked, a failure comes back as 0, a zero
 * value or an empty text.
 */
#include "results/db_tables.h"

#include <string>

namespace results {

DbResultTables::DbResultTables(dbase::Library& db, dbase::Table& elements, dbase::Table& branches, dbase::Table& nodes)
    : db_(db), elements_(elements), branches_(branches), nodes_(nodes) {}

BranchRow DbResultTables::branch(std::int32_t record) {
  db_.select(&branches_);
  branches_.go(record);
  dbase::Table& t = branches_;
  auto number = [&t](const char* name) { return t.field(name).as_double(); };
  BranchRow b;
  b.record = record;
  b.rec0 = t.field("REC0").as_long();
  b.kc = t.field("KC").as_long();
  b.dc = t.field("DC").as_int();
  b.xc = number("XC");
  b.yc = number("YC");
  b.nb1 = t.field("NB1").as_long();
  b.ne1 = t.field("NE1").as_long();
  b.nb0 = t.field("NB0").as_long();
  b.ne0 = t.field("NE0").as_long();
  b.e = {number("ER"), number("EI")};
  b.z1 = {number("R1"), number("X1")};
  b.z2 = {number("R2"), number("X2")};
  b.z0 = {number("R0"), number("X0")};
  b.kt = {number("KTR"), number("KTI")};
  b.motor_e = {number("VAL3"), number("VAL4")};
  b.restore = {number("VAL5"), number("VAL6")};
  b.val8 = number("VAL8");
  b.val9 = number("VAL9");
  b.val10_11 = {number("VAL10"), number("VAL11")};
  return b;
}

std::int32_t DbResultTables::last_branch() {
  db_.select(&branches_);
  if (branches_.bottom() != dbase::Result::ok) return 0;
  return branches_.recno();
}

// Goes to the given record again before skipping, since other calls may have moved the table
// between two steps of a walk. The walk ends on 0.
std::int32_t DbResultTables::next_branch(std::int32_t record) {
  db_.select(&branches_);
  if (branches_.go(record) != dbase::Result::ok || branches_.skip() != dbase::Result::ok || branches_.eof()) return 0;
  return branches_.recno();
}

std::int32_t DbResultTables::branch_at(std::int32_t x, std::int32_t y) {
  db_.select(&branches_);
  // The handles are taken once and read whichever record the table stands on, so the loop need not
  // look the names up again.
  const dbase::Field xc = branches_.field("XC"), yc = branches_.field("YC");
  for (branches_.top(); !branches_.eof(); branches_.skip())
    if (xc.as_long() == x && yc.as_long() == y) return branches_.recno();
  return 0;
}

std::int32_t DbResultTables::node_records() { return nodes_.count(); }

// The count is a value stored in field 2 of the first record, not the number of records, which
// node_records gives.
int DbResultTables::node_count() {
  db_.select(&nodes_);
  if (nodes_.go(1) != dbase::Result::ok) return 0;
  return nodes_.field(2).as_long();
}

Complex DbResultTables::node_value(std::int32_t record) {
  db_.select(&nodes_);
  if (nodes_.go(record) != dbase::Result::ok) return {0, 0};
  return {nodes_.field("FR").as_double(), nodes_.field("FI").as_double()};
}

dbase::Field DbResultTables::element_field(std::int32_t record, int row) {
  db_.select(&elements_);
  if (elements_.go(record) != dbase::Result::ok) return {};
  // The row counts fields onward from PRM0: row 1 is the field right after it.
  return elements_.field(elements_.field("PRM0").number() + row);
}

std::string DbResultTables::element_text(std::int32_t record, int row) {
  const dbase::Field f = element_field(record, row);
  if (!f.valid()) return {};
  std::string text = f.text();
  // For a text of blanks the search gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

double DbResultTables::element_number(std::int32_t record, int row) {
  const dbase::Field f = element_field(record, row);
  return f.valid() ? f.as_double() : 0.0;
}

}  // namespace results
