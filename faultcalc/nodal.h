// Nodal equations of one sequence network and their solution.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/complex.h"

namespace faultcalc {

// One sequence network: one entry per branch, in the order the branch table was loaded.
// Nodes run 1 ... N, 0 is ground. A branch runs from its begin node through Z (and its EMF E,
// acting towards the end node) and an ideal transformer of ratio KT to its end node.
struct SequenceNetwork {
  std::vector<std::int16_t> nb;
  std::vector<std::int16_t> ne;
  std::vector<Complex> z;
  std::vector<Complex> e;
  std::vector<Complex> kt;

  void resize(std::size_t m) {
    nb.assign(m, 0);
    ne.assign(m, 0);
    z.assign(m, {0.0, 0.0});
    e.assign(m, {0.0, 0.0});
    kt.assign(m, {1.0, 0.0});
  }
  std::size_t size() const { return nb.size(); }
};

// The augmented nodal matrix: N rows, N + 1 columns, column by column; column N + 1 is the
// injected current and, after a solve, the node voltage.
inline constexpr int kMaxNodes = 63;  // N * (N + 1) * 16 bytes must stay within 65,535
inline constexpr double kPivotEpsilon = static_cast<double>(1.0E-30F);

class NodalMatrix {
 public:
  // Room for n nodes; false when n is beyond kMaxNodes.
  bool allocate(int n);
  int capacity() const { return capacity_; }
  Complex* data() { return a_.data(); }
  std::int16_t* end_counters() { return ends_.data(); }
  // The solved voltage of node 1 ... n of the last build (column n + 1); 0 + j0 for ground.
  Complex voltage(int node) const {
    if (node <= 0 || node > size_) return {0.0, 0.0};
    return a_[static_cast<std::size_t>(size_) * static_cast<std::size_t>(size_) + static_cast<std::size_t>(node - 1)];
  }
  void set_size(int n) { size_ = n; }
  int size() const { return size_; }
  // Solves the matrix of size() nodes in place as solve_complex_system does; 0 or the failing
  // column. The steps of an elimination depend only on the columns left of the step, and a
  // column is final once its step is done; so when the first columns are bit for bit those of
  // an earlier solve, they are taken from it and only the other columns are eliminated: the
  // same numbers come out. The sequence networks of one scheme differ mostly in the fault
  // point's column.
  std::int16_t solve();
  // Whether the last solve succeeded, so that its matrix can take another right-hand side.
  bool solved() const { return last_.head >= 0; }
  // Column size() + 1, formed anew, through the steps of the last successful solve.
  void solve_right_hand_side();

  // The steps of one elimination from some step on, indices from 0.
  struct Elimination {
    std::vector<int> pivot_row;        // by step: the row swapped into the step's row
    std::vector<Complex> pivot;        // by step
    std::vector<int> step_begin;       // by step: its first row update; last: the end
    std::vector<int> rows;             // row i updated ...
    std::vector<Complex> multipliers;  // ... by subtracting this times the step's row
  };

 private:
  // A solve that took nothing from an earlier one: its coefficients as assembled and after the
  // elimination, and its steps. One for each sequence network.
  struct Solved {
    int size = 0;  // 0: none
    std::uint64_t used = 0;
    std::vector<Complex> assembled;
    std::vector<Complex> eliminated;
    Elimination steps;
  };
  static constexpr int kSolvedKept = 3;
  // The steps of the last successful solve: steps 0 ... kept - 1 of solved_[head], the rest,
  // when kept < size(), in unkept_steps_.
  struct LastSolve {
    int head = -1;  // -1: none
    int kept = 0;
  };

  std::vector<Complex> a_;
  std::vector<std::int16_t> ends_;
  int capacity_ = 0;
  int size_ = 0;
  std::uint64_t solves_ = 0;
  Solved solved_[kSolvedKept];
  Elimination unkept_steps_;  // the steps of a solve that started from an earlier one
  LastSolve last_;
};

// Builds the matrix of the n-node network from its branches and solves it. Returns 0 (column
// n + 1 then holds the node voltages) or the column 1 ... n without a usable pivot. The node
// numbers of net must lie within 0 ... n; n must not exceed the matrix's capacity.
std::int16_t assemble_admittance_matrix(const SequenceNetwork& net, int n, NodalMatrix& matrix);

// Solves the matrix of the last successful build again for the right-hand side of net, whose
// branches must be those of that build apart from their EMFs: only column n + 1 is formed and
// eliminated. Without such a build of n nodes, the same as assemble_admittance_matrix.
std::int16_t solve_admittance_matrix_again(const SequenceNetwork& net, int n, NodalMatrix& matrix);

// Gaussian elimination with partial pivoting in place; ier receives 0 or the failing column.
void solve_complex_system(int n, Complex* a, std::int16_t& ier);

}  // namespace faultcalc
