// The branch table (walked in the order of its index) and the node result table on disk.
#pragma once

#include <vector>

#include "faultcalc/branch_store.h"
#include "platform/dbase/dbase.h"

namespace faultcalc {

// The records are read once; a write goes to the record on disk and to the copy in memory as the
// field holds it (rounded to its decimals), so that a later read sees what the table holds.

class DbBranchStore : public BranchStore {
 public:
  // The table with its index open: the records are taken in key order once.
  explicit DbBranchStore(dbase::Table& table);
  int count() override { return static_cast<int>(records_.size()); }
  BranchValues read(int k) override;
  const std::vector<BranchValues>& read_all() override { return values_; }
  bool write(int k, std::initializer_list<FieldValue> values) override;

 private:
  dbase::Field& field(BranchField f) { return written_[static_cast<std::size_t>(f)]; }
  BranchValues current();  // the fields of the record buffer
  // The member of BranchValues that holds field f, or nullptr when the calculation does not read it.
  static double BranchValues::*member(BranchField f);

  dbase::Table& table_;
  std::vector<std::int32_t> records_;
  std::vector<BranchValues> values_;
  dbase::Field kc_, nb1_, ne1_, nb0_, ne0_, r1_, x1_, r2_, x2_, r0_, x0_, er_, ei_, ktr_, kti_, val1_, val2_, val7_;
  std::vector<dbase::Field> written_;  // by BranchField
};

class DbNodeResultStore : public NodeResultStore {
 public:
  explicit DbNodeResultStore(dbase::Library& db) : db_(db) {}
  bool open() override;
  void reset(int node_count) override;
  bool select() override;
  int header_count() override;
  bool append(std::string_view key, int node, Complex v) override;

 private:
  dbase::Library& db_;
  dbase::Table* table_ = nullptr;
  dbase::Field fr_, fi_;  // of table_, once looked up
};

}  // namespace faultcalc
