// The element table netshort.db0 and the wire table netshort.db1, opened by the module, as
// the scheme redraw reads them.
//
//   dbase::Library db;
//   dbase::Table* el = db.open("netshort.db0");
//   dbase::Table* wires = db.open("netshort.db1");
//   SchemeDataTables tables(db, el, wires);
//   sch_use_tables(tables);
#pragma once

#include <string>

#include <array>

#include "platform/dbase/dbase.h"
#include "scheme/redraw.h"

namespace scheme {

// PRM0 … PRM9, PRMA … PRME: 15 consecutive fields, row i the i-th after PRM0.
inline constexpr int kParameterFields = 15;

// The fields of an element table's record, looked up once: position, KC, DC, IND and the 15
// parameter fields.
struct ElementFields {
  explicit ElementFields(dbase::Table& elements);

  dbase::Field xul, yul, kc, dc, ind;
  std::array<dbase::Field, kParameterFields> prm;
};

// The element, wire and branch tables of the scheme modules, opened shared. A damaged table is
// taken as one that cannot be opened, so that the module shows its own message for it.
struct SchemeTableSet {
  dbase::Table* elements = nullptr;
  dbase::Table* wires = nullptr;
  dbase::Table* branches = nullptr;
  const char* failed = nullptr;  // the first table that could not be opened
  bool complete() const { return elements != nullptr && wires != nullptr && branches != nullptr; }
};
// Opens the element, wire and branch tables shared. The tables the calculation makes from the
// scheme (netshort.db2 with its index netshort.in2, netshort.db3) are made again, empty, when they
// are missing or damaged; the user's own tables never are.
SchemeTableSet sch_open_scheme_tables(dbase::Library& db);
// "Невозможно инициировать базу данных!", with the table named when the set names one (CP866).
std::string sch_tables_failure_text(const SchemeTableSet& set);

class SchemeDataTables final : public SchemeTables {
 public:
  // The tables stay the module's; they must outlive this object.
  SchemeDataTables(dbase::Library& db, dbase::Table* elements, dbase::Table* wires)
      : db_(db), elements_(elements), wires_(wires) {}

  std::int32_t select_elements() override;
  std::int32_t select_wires() override;
  bool element(std::int32_t record, SchemeElement& out) override;
  bool wire(std::int32_t record, SchemeWire& out) override;

 private:
  dbase::Library& db_;
  dbase::Table* elements_;
  dbase::Table* wires_;
  dbase::Field xul_, yul_, kc_, dc_, prm0_;
  dbase::Field xb_, yb_, xe_, ye_;
};

}  // namespace scheme
