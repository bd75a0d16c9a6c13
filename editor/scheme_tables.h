// The element table netshort.db0 and the wire table netshort.db1 as the editor reads and writes
// them: the records the scheme redraw walks, and the record writes of the editing operations.
// Every write goes to the file at once, so a drawn element or wire survives the module's end
// whatever way it ends.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dbase/dbase.h"
#include "scheme/redraw.h"
#include "scheme/scheme_tables.h"

namespace editor {

struct ElementRecord {
  double xul = 0;
  double yul = 0;
  std::int16_t kc = 0;
  std::int16_t dc = 0;
  std::string name;  // PRM0
};

struct WireRecord {
  double xb = 0, yb = 0, xe = 0, ye = 0;
};

class EditorTables {
 public:
  // Both tables open in db; the field references are taken once.
  EditorTables(dbase::Library& db, dbase::Table& elements, dbase::Table& wires);

  // The scheme redraw's view of the tables.
  scheme::SchemeTables& scheme() { return reader_; }

  std::int32_t element_count() const { return elements_.count(); }
  std::int32_t wire_count() const { return wires_.count(); }
  // Record r (1 .. count) into out; false when it is marked deleted.
  bool read_element(std::int32_t record, ElementRecord& out);
  bool read_wire(std::int32_t record, WireRecord& out);

  // A placed element as record r (count + 1 appends): position, KC, DC, the 15 parameter fields
  // the integer 0, IND 0, live.
  void write_placed_element(std::int32_t record, double xul, double yul, std::int16_t kc, std::int16_t dc);
  void delete_element(std::int32_t record);

  void append_wire(const WireRecord& wire);
  // The end of record r moved to (xe, ye).
  void write_wire_end(std::int32_t record, double xe, double ye);
  void delete_wire(std::int32_t record);

  // Removes every record of both tables.
  void empty();

 private:
  void select(dbase::Table& table);

  dbase::Library& db_;
  dbase::Table& elements_;
  dbase::Table& wires_;
  scheme::SchemeDataTables reader_;
  scheme::ElementFields el_;
  dbase::Field xb_, yb_, xe_, ye_;
};

}  // namespace editor
