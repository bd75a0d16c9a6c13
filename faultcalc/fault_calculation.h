// The fault calculation over the branch table: the pre-fault state and the faults of kinds
// 3, 2, 1 and 11 by symmetrical components, with the node voltages of every pass stored in the
// node result table and the fault-point values in the fault marker's branch record.
#pragma once

#include <cstdint>
#include <vector>

#include "faultcalc/branch_store.h"
#include "faultcalc/nodal.h"

namespace faultcalc {

// faultKind codes
inline constexpr int kPreFault = 0;
inline constexpr int kThreePhase = 3;
inline constexpr int kTwoPhase = 2;
inline constexpr int kSinglePhase = 1;
inline constexpr int kTwoPhaseEarth = 11;
// sequence codes
inline constexpr int kPositive = 1;
inline constexpr int kNegative = 2;
inline constexpr int kZero = 0;

inline constexpr int kFaultPointKind = 63;
inline constexpr int kMotorKind = 11;
inline constexpr double kOmega = 314.1593;

// Where the chain goes after the calculation.
enum class FaultOutcome {
  results,  // .006, flag unchanged
  editor,   // .002, flag unchanged
  stop,     // flag 0
};

// What stopped or troubled a calculation; the module says it (fault_messages.h).
enum class FaultProblem {
  no_memory,                    // for the network of the branch table
  too_few_nodes,                // fewer than 3 nodes
  bad_fault_point,              // fewer than two branch ends at the fault point
  no_matrix_memory,             // for the nodal matrix
  no_result_table,              // the node result table cannot be opened
  result_table_unselectable,    // it cannot be selected (the calculation goes on)
  data_error,                   // the data cannot be computed
  zero_sequence_too_few_nodes,  // its network has fewer than 3 nodes
};

// Told each problem when it happens.
class FaultReport {
 public:
  virtual ~FaultReport() = default;
  virtual void report(FaultProblem problem) = 0;
};

class FaultCalculation {
 public:
  FaultCalculation(BranchStore& branches, NodeResultStore& results, FaultReport& report)
      : branches_(branches), results_(results), report_(report) {}

  // From the record count of the branch table to the last fault kind.
  FaultOutcome run_fault_calculation();

  // Fills the network arrays for one sequence from the branch table in index order. Returns
  // the largest node number, or -1 when the data cannot be computed (the problem reported).
  int load_sequence_network(int fault_kind, int sequence);
  // 0: every pass solved and stored; -1: zero-sequence network below 3 nodes; 1: a failure.
  int compute_fault_kind(int fault_kind);
  // 0, or the solver's error code after reporting the data error.
  int solve_sequence(int fault_kind, int sequence);
  // 0; -1 when the node result table cannot be selected; kValueTooLarge when a value does not
  // fit its field (the calculation then stops as on a data error).
  int store_node_voltages(int fault_kind, int sequence);
  static constexpr int kValueTooLarge = -2;

  // State exposed for tests.
  const SequenceNetwork& network() const { return net_; }
  const NodalMatrix& matrix() const { return matrix_; }
  Complex z1() const { return z1_; }
  Complex z2() const { return z2_; }
  Complex z0() const { return z0_; }
  Complex pre_fault_voltage() const { return u_pre_; }
  void set_decay(bool on, double t) {
    decay_on_ = on;
    decay_time_ = t;
  }
  void set_fault(int fault_node, int fault_branch) {
    fault_node_ = fault_node;
    fb_ = fault_branch;
  }

 private:
  struct FaultEnd {
    int branch;
    int end;  // 0: the begin node is F, 1: the end node is F
  };
  bool motor_pass();
  bool store_motor_restoration();
  void data_error();
  // Builds and solves the loaded network of n nodes: 0, or the failing column (also when a
  // voltage comes out beyond the range of a double). With emf_only only the EMFs differ from
  // the network solved last, whose matrix then takes the new right-hand side.
  int solve_loaded(int n, bool emf_only = false);
  Complex v(int node) const { return matrix_.voltage(node); }
  // The current of branch k from its begin node, by the node voltages solved last.
  Complex current_of(std::size_t k) const;
  // The current into F from the branches at it other than the fault branch, likewise.
  Complex fault_inflow() const;

  BranchStore& branches_;
  NodeResultStore& results_;
  FaultReport& report_;
  SequenceNetwork net_;
  NodalMatrix matrix_;
  // The records of the last load, as the store holds them: what the calculation reads of them
  // (kinds, node numbers, a motor's VAL1, ER and EI) it never writes.
  const std::vector<BranchValues>* rows_ = nullptr;
  const BranchValues& row(std::size_t k) const { return (*rows_)[k]; }
  std::vector<FaultEnd> fault_list_;
  std::vector<std::int16_t> zero_map_;  // positive node -> zero-sequence node, index 0 unused
  int fault_node_ = 0;
  int fb_ = 0;
  int nodes_ = 0;
  int loaded_nodes_ = 0;
  bool decay_on_ = false;
  double decay_time_ = 0.0;
  Complex u_pre_{0.0, 0.0};
  Complex z1_{0.0, 0.0};
  Complex z2_{0.0, 0.0};
  Complex z0_{0.0, 0.0};
  Complex zc_{0.0, 0.0};
  // The network's impedance at F when the fault starts (after the three-phase kind); 0 before.
  Complex z1_initial_{0.0, 0.0};
};

}  // namespace faultcalc
