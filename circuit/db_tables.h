// The builder's tables on disk: the element table, the wire table and the branch table.
#pragma once

#include <array>
#include <optional>

#include "circuit/builder.h"
#include "platform/dbase/dbase.h"

namespace circuit {

// Empties the branch table together with its index, which stays open so that the records
// appended afterwards go into it: however the run ends, the two files stay in step.
void empty_branch_table(dbase::Table& branches);

class DbBuilderTables : public BuilderTables {
 public:
  DbBuilderTables(dbase::Library& db, dbase::Table& elements, dbase::Table& wires, dbase::Table& branches);
  int element_count() override { return elements_.count(); }
  ElementRecordData read_element(int record) override;
  void write_ind(int record, std::int32_t ind) override;
  void write_inds(std::span<const std::pair<int, std::int32_t>> inds) override;
  std::vector<WireRecord> read_wires() override;
  bool branches_fit(std::span<const BranchRecordData> branches) override;
  void append_branches(std::span<const BranchRecordData> branches) override;
  int branch_count() override { return branches_.count(); }
  void create_index() override;

 private:
  // The field of a slot, looked up by name once it is found (a missing field fails at each use).
  dbase::Field field(dbase::Table& table, std::size_t slot, const char* name);

  dbase::Library& db_;
  dbase::Table& elements_;
  dbase::Table& wires_;
  dbase::Table& branches_;
  std::array<dbase::Field, 48> fields_{};
  // Per number of a branch record, the bound below which a value fits its field by its size.
  std::array<std::optional<double>, 19> size_bound_{};
};

}  // namespace circuit
