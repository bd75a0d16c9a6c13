// The element and wire tables as the parameter entry reads and writes them: whole element
// records (position, KC, DC, the 15 parameter fields, IND), the write-back of the parameters,
// and the emptying of both tables for a new task.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/dbase/dbase.h"
#include "scheme/scheme_tables.h"

namespace params {

struct EntryElement {
  double xul = 0;
  double yul = 0;
  std::int16_t kc = 0;
  std::int16_t dc = 0;
  std::int32_t ind = 0;
  std::array<std::string, scheme::kParameterFields> prm;  // full field width, blank-padded
};

class EntryTables {
 public:
  // Both tables open in db; the field references are taken once.
  EntryTables(dbase::Library& db, dbase::Table& elements, dbase::Table& wires);

  // Selects the element table; its record count.
  std::int32_t select_elements();
  // Record r (1 .. count) into out; false when it is marked deleted or cannot be read.
  bool read(std::int32_t record, EntryElement& out);
  // KC, the 15 parameter fields and IND of record r, written to the file at once.
  void write_parameters(std::int32_t record, const EntryElement& element);
  // Removes every record of both tables.
  void empty();

 private:
  dbase::Library& db_;
  dbase::Table& elements_;
  dbase::Table& wires_;
  scheme::ElementFields el_;
};

}  // namespace params
