/*
 * Moves element records between the database and EntryElement values. The constructor looks the
 * fields up once; read and write_parameters first go to a record, and the kept references then act
 * on that one.
 */
#include "params/entry_tables.h"

EntryTables::EntryTables(dbase::Library& db, dbase::Table& elements, dbase::Table& wires)
    : db_(db), elements_(elements), wires_(wires) {
  xul_ = elements_.field("XUL");
  yul_ = elements_.field("YUL");
  kc_ = elements_.field("KC");
  dc_ = elements_.field("DC");
  ind_ = elements_.field("IND");
  const int first = elements_.field("PRM0").number();
  for (int i = 0; i < kParameterFields; ++i) prm_[static_cast<std::size_t>(i)] = elements_.field(first + i);
}

std::int32_t EntryTables::select_elements() {
  db_.select(&elements_);
  return elements_.count();
}

bool EntryTables::read(std::int32_t record, EntryElement& out) {
  // On false, out keeps its former contents.
  if (elements_.go(record) != dbase::Result::ok || elements_.deleted()) return false;
  out.xul = xul_.as_double();
  out.yul = yul_.as_double();
  out.kc = kc_.as_int();
  out.dc = dc_.as_int();
  out.ind = ind_.as_long();
  for (std::size_t i = 0; i < prm_.size(); ++i) out.prm[i] = prm_[i].text();
  return true;
}

void EntryTables::write_parameters(std::int32_t record, const EntryElement& element) {
  // A record that cannot be reached is skipped without a report. The position is not written back,
  // so changes to xul and yul are lost.
  if (elements_.go(record) != dbase::Result::ok) return;
  kc_.assign_int(element.kc);
  for (std::size_t i = 0; i < prm_.size(); ++i) prm_[i].assign(element.prm[i]);
  ind_.assign_long(element.ind);
  elements_.flush();
}

void EntryTables::empty() {
  elements_.zap();
  wires_.zap();
}
