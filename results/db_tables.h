// The results viewer's tables on disk: the branch table with its index, the node result table
// and the element table as the element results read them, and the element and wire tables as
// the scheme redraw reads them.
#pragma once

#include "platform/dbase/dbase.h"
#include "results/element_results.h"
#include "scheme/redraw.h"

class DbResultTables final : public ResultTables {
 public:
  // The tables stay the module's; the branch table has its index open.
  DbResultTables(dbase::Library& db, dbase::Table& elements, dbase::Table& branches, dbase::Table& nodes);

  BranchRow branch(std::int32_t record) override;
  std::int32_t last_branch() override;
  std::int32_t next_branch(std::int32_t record) override;
  std::int32_t node_records() override;
  int node_count() override;
  Complex node_value(std::int32_t record) override;
  std::string element_text(std::int32_t record, int row) override;
  double element_number(std::int32_t record, int row) override;

  // The first record in index order whose centre is (x, y); 0 when none.
  std::int32_t branch_at(std::int32_t x, std::int32_t y);

 private:
  dbase::Field element_field(std::int32_t record, int row);

  dbase::Library& db_;
  dbase::Table& elements_;
  dbase::Table& branches_;
  dbase::Table& nodes_;
};

// The element and wire tables for the scheme redraw.
class DbSchemeTables final : public SchemeTables {
 public:
  DbSchemeTables(dbase::Library& db, dbase::Table* elements, dbase::Table* wires) : db_(db), elements_(elements), wires_(wires) {}
  std::int32_t select_elements() override;
  std::int32_t select_wires() override;
  bool element(std::int32_t record, SchemeElement& out) override;
  bool wire(std::int32_t record, SchemeWire& out) override;

 private:
  dbase::Library& db_;
  dbase::Table* elements_;
  dbase::Table* wires_;
  std::string name_;
};
