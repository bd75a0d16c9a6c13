/*
 * Opens the scheme's database tables and reads elements and wires from them for the redraw. A
 * select call makes its table current, looks up the field handles and returns the record count;
 * element() and wire() then move to a record and read through those handles, so the matching
 * select must come first. Opening collects the tables in a set that remembers the first failure,
 * and remakes only the derived ones.
 */
#include "scheme/scheme_tables.h"

#include "platform/common/cp866.h"
#include "tools/mktables/system_tables.h"

namespace scheme {

ElementFields::ElementFields(dbase::Table& elements)
    : xul(elements.field("XUL")), yul(elements.field("YUL")), kc(elements.field("KC")), dc(elements.field("DC")),
      ind(elements.field("IND")) {
  // The parameter fields are found by number from PRM0 on, so they must stay consecutive in the
  // table: prm[10] is the tenth field after PRM0.
  const int first = elements.field("PRM0").number();
  for (int i = 0; i < kParameterFields; ++i) prm[static_cast<std::size_t>(i)] = elements.field(first + i);
}

namespace {

// Field::as_double, read here at once for the whole numbers positions are (blanks, a minus,
// at most 15 digits, a blank or the end): any other text goes to the library. A double holds
// such a number exactly, as the library's reading gives it, and no negative zero either.
double position(const dbase::Field& f) {
  const std::string_view t = f.raw();
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  const bool negative = i < t.size() && t[i] == '-';
  if (negative) ++i;
  const std::size_t first = i;
  std::int64_t v = 0;
  while (i < t.size() && i - first < 15 && t[i] >= '0' && t[i] <= '9') v = v * 10 + (t[i++] - '0');
  // No digits, or a stop at anything but a blank, goes to the library: "12.50" stops at the point,
  // and a 16th digit stops the loop too. "15  x" stops at a blank and is read here as 15.
  if (i == first || (i < t.size() && t[i] != ' ')) return f.as_double();
  // Negating a double zero would give -0.0, so "-0" is caught first.
  if (v == 0) return 0.0;
  return negative ? -static_cast<double>(v) : static_cast<double>(v);
}

}  // namespace

// Returns 0 for a null table, a failed select or a missing field. A caller must then read no
// record, because element() uses the pointer and handles unchecked.
std::int32_t SchemeDataTables::select_elements() {
  if (elements_ == nullptr || db_.select(elements_) != dbase::Result::ok) return 0;
  xul_ = elements_->field("XUL");
  yul_ = elements_->field("YUL");
  kc_ = elements_->field("KC");
  dc_ = elements_->field("DC");
  prm0_ = elements_->field("PRM0");
  if (!xul_.valid() || !yul_.valid() || !kc_.valid() || !dc_.valid() || !prm0_.valid()) return 0;
  return elements_->count();
}

std::int32_t SchemeDataTables::select_wires() {
  if (wires_ == nullptr || db_.select(wires_) != dbase::Result::ok) return 0;
  xb_ = wires_->field("XB");
  yb_ = wires_->field("YB");
  xe_ = wires_->field("XE");
  ye_ = wires_->field("YE");
  if (!xb_.valid() || !yb_.valid() || !xe_.valid() || !ye_.valid()) return 0;
  return wires_->count();
}

bool SchemeDataTables::element(std::int32_t record, SchemeElement& out) {
  if (elements_->go(record) != dbase::Result::ok || elements_->deleted()) return false;
  out = {position(xul_), position(yul_), kc_.as_int(), dc_.as_int(), prm0_.raw()};
  return true;
}

bool SchemeDataTables::wire(std::int32_t record, SchemeWire& out) {
  if (wires_->go(record) != dbase::Result::ok || wires_->deleted()) return false;
  out = {position(xb_), position(yb_), position(xe_), position(ye_)};
  return true;
}

namespace {

constexpr char kBranchIndex[] = "netshort.in2";
constexpr char kBranchKey[] = "KC/256";

// Judges the library's last error, so it must run straight after the failed call. Any other error
// leaves the existing file alone.
bool missing_or_damaged(const dbase::Library& db) {
  const dbase::Result r = db.last_error().code;
  return r == dbase::Result::not_found || r == dbase::Result::bad_file;
}

// A derived table opened shared; when it is missing or damaged, made again empty first (with the
// branch table its index).
dbase::Table* open_derived(dbase::Library& db, const char* name, const std::vector<dbase::FieldSpec>& fields,
                           bool indexed) {
  if (dbase::Table* t = db.open(name, dbase::Access::shared)) {
    if (!indexed) return t;
    // The index is opened only to test it; the table is handed back with it closed.
    if (t->open_index(kBranchIndex) == dbase::Result::ok) {
      t->close_index();
      return t;
    }
    if (!missing_or_damaged(db)) return t;  // the index is for the builder to make, then
    t->create_index(kBranchIndex, kBranchKey);
    t->close_index();
    return t;
  }
  if (!missing_or_damaged(db)) return nullptr;
  dbase::Table* made = db.create(name, fields);
  if (made == nullptr) return nullptr;
  if (indexed && made->create_index(kBranchIndex, kBranchKey) != dbase::Result::ok) return nullptr;
  // Closed and opened again so that the caller gets a new table in shared mode, like an existing
  // one.
  db.close(made);
  return db.open(name, dbase::Access::shared);
}

}  // namespace

SchemeTableSet sch_open_scheme_tables(dbase::Library& db) {
  // In force before the first open and until the return, as the null tests below need failures to
  // come back as results.
  const dbase::NonFatalScope opening(db);
  SchemeTableSet set;
  set.elements = db.open("netshort.db0", dbase::Access::shared);
  if (set.elements == nullptr) set.failed = "netshort.db0";
  set.wires = db.open("netshort.db1", dbase::Access::shared);
  if (set.wires == nullptr && set.failed == nullptr) set.failed = "netshort.db1";
  set.branches = open_derived(db, "netshort.db2", system_tables::branch_table(), true);
  if (set.branches == nullptr && set.failed == nullptr) set.failed = "netshort.db2";
  // The result table is only made sure of and closed again; it is not in the set, and a failure
  // here is not recorded in it.
  if (dbase::Table* results = open_derived(db, "netshort.db3", system_tables::node_result_table(), false))
    db.close(results);
  return set;
}

std::string sch_tables_failure_text(const SchemeTableSet& set) {
  std::string text("Невозможно инициировать базу данных!"_cp.view());
  if (set.failed != nullptr) text += std::string(" (") + set.failed + ")";
  return text;
}

}  // namespace scheme
