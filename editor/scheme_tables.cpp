/*
 * Copies element and wire records between two dBase tables and plain structs. Reads go through
 * reader_, which works on the same two tables; writes fill the record buffer through field
 * references taken once in the constructor and then store it. The record operations share one
 * current selection in db_, so each selects its own table first and calls on elements and wires
 * can alternate freely.
 */
#include "editor/scheme_tables.h"

namespace editor {

using scheme::SchemeElement;
using scheme::SchemeWire;

EditorTables::EditorTables(dbase::Library& db, dbase::Table& elements, dbase::Table& wires)
    : db_(db), elements_(elements), wires_(wires), reader_(db, &elements, &wires), el_(elements) {
  reader_.select_elements();
  reader_.select_wires();
  xb_ = wires_.field("XB");
  yb_ = wires_.field("YB");
  xe_ = wires_.field("XE");
  ye_ = wires_.field("YE");
}

void EditorTables::select(dbase::Table& table) { db_.select(&table); }

bool EditorTables::read_element(std::int32_t record, ElementRecord& out) {
  select(elements_);
  SchemeElement e{};
  // On failure out keeps its former content.
  if (!reader_.element(record, e)) return false;
  out = {e.x, e.y, e.kc, e.dc, std::string(e.name)};
  return true;
}

bool EditorTables::read_wire(std::int32_t record, WireRecord& out) {
  select(wires_);
  SchemeWire w{};
  if (!reader_.wire(record, w)) return false;
  out = {w.xb, w.yb, w.xe, w.ye};
  return true;
}

void EditorTables::write_placed_element(std::int32_t record, double xul, double yul, std::int16_t kc, std::int16_t dc) {
  select(elements_);
  // Changes still pending in the buffer go out before blank() replaces its content.
  elements_.flush();
  elements_.blank();
  el_.xul.assign_double(xul);
  el_.yul.assign_double(yul);
  el_.kc.assign_int(kc);
  el_.dc.assign_int(dc);
  for (dbase::Field& f : el_.prm) f.assign_int(0);
  el_.ind.assign_long(0);
  elements_.write(record);
}

void EditorTables::delete_element(std::int32_t record) {
  select(elements_);
  // remove() acts on the current record, so a failed go() must not reach it.
  if (elements_.go(record) == dbase::Result::ok) elements_.remove();
}

void EditorTables::append_wire(const WireRecord& w) {
  select(wires_);
  wires_.flush();
  wires_.blank();
  xb_.assign_double(w.xb);
  yb_.assign_double(w.yb);
  xe_.assign_double(w.xe);
  ye_.assign_double(w.ye);
  wires_.append();
}

void EditorTables::write_wire_end(std::int32_t record, double xe, double ye) {
  select(wires_);
  // Moving to the record first keeps its begin point, since only XE and YE are assigned
  // afterwards.
  if (wires_.go(record) != dbase::Result::ok) return;
  xe_.assign_double(xe);
  ye_.assign_double(ye);
  wires_.flush();
}

void EditorTables::delete_wire(std::int32_t record) {
  select(wires_);
  if (wires_.go(record) == dbase::Result::ok) wires_.remove();
}

void EditorTables::empty() {
  select(elements_);
  elements_.zap();
  select(wires_);
  wires_.zap();
}

}  // namespace editor
