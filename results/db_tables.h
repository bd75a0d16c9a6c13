// The results viewer's tables on disk: the branch table with its index, the node result table
// and the element table as the element results read them (the scheme redraw reads the element
// and wire tables through SchemeDataTables).
#pragma once

#include "platform/dbase/dbase.h"
#include "results/element_results.h"

namespace results {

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

}  // namespace results
