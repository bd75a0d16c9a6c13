/*
 * Copies element records between the table and EntryElement: each transfer first moves to the
 * record, then works through field references that follow the current one. The library and tables
 * are held by reference and must outlive the object.
 */
#include "params/entry_tables.h"

namespace params {

EntryTables::EntryTables(dbase::Library& db, dbase::Table& elements, dbase::Table& wires)
    : db_(db), elements_(elements), wires_(wires), el_(elements) {}

std::int32_t EntryTables::select_elements() {
  db_.select(&elements_);
  return elements_.count();
}

bool EntryTables::read(std::int32_t record, EntryElement& out) {
  // On false, out keeps its old contents.
  if (elements_.go(record) != dbase::Result::ok || elements_.deleted()) return false;
  out.xul = el_.xul.as_double();
  out.yul = el_.yul.as_double();
  out.kc = el_.kc.as_int();
  out.dc = el_.dc.as_int();
  out.ind = el_.ind.as_long();
  for (std::size_t i = 0; i < el_.prm.size(); ++i) out.prm[i] = el_.prm[i].text();
  return true;
}

void EntryTables::write_parameters(std::int32_t record, const EntryElement& element) {
  // A record that cannot be reached is skipped silently. Position and DC are not written back.
  if (elements_.go(record) != dbase::Result::ok) return;
  el_.kc.assign_int(element.kc);
  for (std::size_t i = 0; i < el_.prm.size(); ++i) el_.prm[i].assign(element.prm[i]);
  el_.ind.assign_long(element.ind);
  elements_.flush();
}

void EntryTables::empty() {
  elements_.zap();
  wires_.zap();
}

}  // namespace params
