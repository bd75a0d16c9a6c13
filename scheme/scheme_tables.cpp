/*
 * Turns records of the element and wire tables into the plain structures that the scheme redraw
 * works on. A select call makes its table the current one, looks up the fields and returns the
 * record count; the record readers then use those stored fields, so the matching select call must
 * come first. A count of 0 stands for an empty table as well as for one that is absent, cannot be
 * selected or lacks a field.
 */
#include "scheme/scheme_tables.h"

ElementFields::ElementFields(dbase::Table& elements)
    : xul(elements.field("XUL")),
      yul(elements.field("YUL")),
      kc(elements.field("KC")),
      dc(elements.field("DC")),
      ind(elements.field("IND")) {
  // Looks up PRM0 by name and the others by number, so the 15 fields must stay next to each other
  // in the table.
  const int first = elements.field("PRM0").number();
  for (int i = 0; i < kParameterFields; ++i) prm[static_cast<std::size_t>(i)] = elements.field(first + i);
}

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

// False means that the record cannot be reached or is marked deleted; out is then left as it was,
// and a caller should go on to the next record.
bool SchemeDataTables::element(std::int32_t record, SchemeElement& out) {
  if (elements_->go(record) != dbase::Result::ok || elements_->deleted()) return false;
  out = {xul_.as_double(), yul_.as_double(), kc_.as_int(), dc_.as_int(), prm0_.raw()};
  return true;
}

bool SchemeDataTables::wire(std::int32_t record, SchemeWire& out) {
  if (wires_->go(record) != dbase::Result::ok || wires_->deleted()) return false;
  out = {xb_.as_double(), yb_.as_double(), xe_.as_double(), ye_.as_double()};
  return true;
}

SchemeTableSet sch_open_scheme_tables(dbase::Library& db) {
  // Must live until the last open has returned, so that a table that fails leaves a null entry,
  // which complete() reports, and the others are still tried.
  const dbase::NonFatalScope opening(db);
  SchemeTableSet set;
  set.elements = db.open("netshort.db0", dbase::Access::shared);
  set.wires = db.open("netshort.db1", dbase::Access::shared);
  set.branches = db.open("netshort.db2", dbase::Access::shared);
  return set;
}
