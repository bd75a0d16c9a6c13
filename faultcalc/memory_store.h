// Branch and node result tables held in memory: the calculation's tests run on these.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "faultcalc/branch_store.h"
#include "faultcalc/fault_messages.h"

namespace faultcalc {

// Only v goes back to the calculation through read(). The values beside it are written by the
// calculation and looked at by the tests, whereas val7 sits inside v and is read back.
struct MemoryBranch {
  BranchValues v;
  double val3 = 0, val4 = 0, val5 = 0, val6 = 0, val8 = 0, val9 = 0, val10 = 0, val11 = 0;
};

class MemoryBranchStore : public BranchStore {
 public:
  std::vector<MemoryBranch> rows;  // in index order
  // Counts accepted writes; a refused one leaves it unchanged.
  int writes = 0;

  int count() override { return static_cast<int>(rows.size()); }
  // Rows count from 0. The caller gets a copy, so a change reaches the table only through write().
  BranchValues read(int k) override { return rows.at(static_cast<std::size_t>(k)).v; }
  double limit = 1e300;  // values beyond it do not fit
  bool write(int k, std::initializer_list<FieldValue> values) override {
    // All values are checked before the first is stored, so a refused write leaves the row as it
    // was. The negated comparison also refuses NaN and a value equal to the limit.
    for (const auto& fv : values)
      if (!(std::abs(fv.second) < limit)) return false;
    MemoryBranch& r = rows.at(static_cast<std::size_t>(k));
    ++writes;
    for (const auto& [field, value] : values) {
      switch (field) {
        case BranchField::R1: r.v.r1 = value; break;
        case BranchField::X1: r.v.x1 = value; break;
        case BranchField::R2: r.v.r2 = value; break;
        case BranchField::X2: r.v.x2 = value; break;
        case BranchField::R0: r.v.r0 = value; break;
        case BranchField::X0: r.v.x0 = value; break;
        case BranchField::ER: r.v.er = value; break;
        case BranchField::EI: r.v.ei = value; break;
        case BranchField::VAL3: r.val3 = value; break;
        case BranchField::VAL4: r.val4 = value; break;
        case BranchField::VAL5: r.val5 = value; break;
        case BranchField::VAL6: r.val6 = value; break;
        case BranchField::VAL7: r.v.val7 = value; break;
        case BranchField::VAL8: r.val8 = value; break;
        case BranchField::VAL9: r.val9 = value; break;
        case BranchField::VAL10: r.val10 = value; break;
        case BranchField::VAL11: r.val11 = value; break;
      }
    }
    return true;
  }
};

struct MemoryNodeResult {
  std::string key;
  int node;
  Complex v;
};

// Clearing present makes open() fail; clearing selectable makes select() fail on a table that did
// open.
class MemoryNodeResultStore : public NodeResultStore {
 public:
  bool present = true;
  bool opened = false;
  bool selectable = true;
  std::vector<MemoryNodeResult> records;  // record 1 is the header

  bool open() override { return opened = present; }
  // Drops earlier results and puts the node count into the header, from which group_voltage()
  // takes its group size.
  void reset(int node_count) override {
    records.clear();
    records.push_back({"", node_count, {0, 0}});
  }
  bool select() override { return opened && selectable; }
  int header_count() override { return records.empty() ? 0 : records.front().node; }
  bool append(std::string_view key, int node, Complex v) override {
    records.push_back({std::string(key), node, v});
    return true;
  }
  // The voltage of node n in group g (record 1 + g*N + n).
  Complex group_voltage(int g, int n) const {
    // Needs complete groups in node order: with three nodes, group 4 and node 3 give index 15. An
    // index past the end throws.
    const int count = header_count_const();
    return records.at(static_cast<std::size_t>(g * count + n)).v;
  }
  int header_count_const() const { return records.empty() ? 0 : records.front().node; }
};

// The message boxes the module would show, kept as their texts; as the calculation's report it
// keeps what the module says of each problem.
class RecordingMessenger : public Messenger, public FaultReport {
 public:
  std::vector<std::string> texts;  // CP866
  void show(int, int, int, std::string_view text) override { texts.emplace_back(text); }
  void report(FaultProblem problem) override { texts.emplace_back(fault_problem_text(problem)); }
};

}  // namespace faultcalc
