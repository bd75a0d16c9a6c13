#include "faultcalc/nodal.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace faultcalc {

namespace {

// Room for the steps of an elimination of n columns; forgets the steps held.
void make_room(NodalMatrix::Elimination& steps, std::size_t n) {
  steps.pivot_row.clear();
  steps.pivot.clear();
  steps.step_begin.clear();
  steps.rows.clear();
  steps.multipliers.clear();
  steps.pivot_row.reserve(n);
  steps.pivot.reserve(n);
  steps.step_begin.reserve(n);
  steps.rows.reserve(n * n / 2);
  steps.multipliers.reserve(n * n / 2);
}

}  // namespace

bool NodalMatrix::allocate(int n) {
  if (n < 0 || n > kMaxNodes) return false;
  a_.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n + 1), {0.0, 0.0});
  ends_.assign(static_cast<std::size_t>(n) + 1, 0);
  const auto un = static_cast<std::size_t>(n);
  last_ = {};
  make_room(unkept_steps_, un);
  for (Solved& s : solved_) {
    s.size = 0;
    s.assembled.reserve(un * un);
    s.eliminated.reserve(un * un);
    make_room(s.steps, un);
  }
  capacity_ = n;
  return true;
}

namespace {

// Entry (row, col) of the column-major n x (n + 1) matrix, both from 1.
Complex& entry(Complex* a, int n, int row, int col) {
  return a[static_cast<std::size_t>(col - 1) * static_cast<std::size_t>(n) + static_cast<std::size_t>(row - 1)];
}

void add_to(Complex& target, Complex v) { target = complex_value::add(target, v); }
void subtract_from(Complex& target, Complex v) { target = complex_value::subtract(target, v); }

// Row b states that the current leaving node b into branch k is y (V(b) - KT V(e) + E); row e
// receives conj(KT) times that current. A branch of impedance 0 + j0 is absent (open). With
// `coefficients` false only column n + 1 is formed.
void add_branches(const SequenceNetwork& net, int n, Complex* a, std::int16_t* ends, bool coefficients) {
  const int rhs = n + 1;
  for (std::size_t k = 0; k < net.size(); ++k) {
    const int b = net.nb[k];
    const int e = net.ne[k];
    if (coefficients) {
      if (b != 0) ++ends[b];
      if (e != 0) ++ends[e];
    }
    const Complex z = net.z[k];
    if (c_is_zero(z)) continue;
    using complex_value::multiply;
    const Complex y = complex_value::divide({1.0, 0.0}, z);
    const Complex ye = multiply(y, net.e[k]);
    if (b != 0) subtract_from(entry(a, n, b, rhs), ye);
    if (e != 0) add_to(entry(a, n, e, rhs), ye);
    if (!coefficients) continue;
    const Complex kt = net.kt[k];
    Complex yk = y;
    Complex yc = y;
    Complex ykk = y;
    if (!(kt.re == 1.0 && kt.im == 0.0)) {
      yk = multiply(y, kt);
      yc = multiply(y, c_conj(kt));
      ykk = multiply(y, multiply(c_conj(kt), kt));
    }
    if (b != 0) {
      add_to(entry(a, n, b, b), y);
      if (e != 0) subtract_from(entry(a, n, b, e), yk);
    }
    if (e != 0) {
      add_to(entry(a, n, e, e), ykk);
      if (b != 0) subtract_from(entry(a, n, e, b), yc);
    }
  }
}

}  // namespace

std::int16_t assemble_admittance_matrix(const SequenceNetwork& net, int n, NodalMatrix& matrix) {
  matrix.set_size(n);
  Complex* a = matrix.data();
  std::int16_t* ends = matrix.end_counters();
  std::fill(ends, ends + n + 1, std::int16_t{0});
  std::fill(a, a + static_cast<std::size_t>(n) * static_cast<std::size_t>(n + 1), Complex{0.0, 0.0});
  add_branches(net, n, a, ends, true);
  // A node with a single branch end gets a slightly larger diagonal, so that a dangling
  // branch does not leave the system singular.
  for (int node = 1; node <= n; ++node) {
    if (ends[node] == 1) {
      Complex& d = entry(a, n, node, node);
      d.re = d.re * (1.0 + 1.0e-6);
      d.im = d.im * (1.0 + 1.0e-6);
    }
  }
  return matrix.solve();
}

std::int16_t solve_admittance_matrix_again(const SequenceNetwork& net, int n, NodalMatrix& matrix) {
  if (!matrix.solved() || matrix.size() != n) return assemble_admittance_matrix(net, n, matrix);
  Complex* b = matrix.data() + static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  std::fill(b, b + n, Complex{0.0, 0.0});
  add_branches(net, n, matrix.data(), nullptr, false);
  matrix.solve_right_hand_side();
  return 0;
}

namespace {

using complex_value::divide;

// target - a b in the operations of complex_value::subtract(target, multiply(a, b)), both
// parts at once: (t.re - (a.re b.re + a.im (-b.im)), t.im - (a.im b.re + a.re b.im)), where
// x + (-y) is x - y and a.im (-b.im) is -(a.im b.im) exactly.
using Pair = double __attribute__((vector_size(16)));
struct Factor {
  Pair re;  // (b.re, b.re)
  Pair im;  // (-b.im, b.im)
};
Factor factor(Complex b) { return {Pair{b.re, b.re}, Pair{-b.im, b.im}}; }
void subtract_product(Complex& target, Complex a, const Factor& b) {
  Pair t;
  std::memcpy(&t, &target, sizeof t);
  t = t - (Pair{a.re, a.im} * b.re + Pair{a.im, a.re} * b.im);
  std::memcpy(&target, &t, sizeof t);
}

// Gaussian elimination with partial pivoting of the column-major n x (n + 1) matrix from step
// `first` on (the steps before it done), those steps appended to `steps`; 0 or the column
// without a usable pivot. Within a step the updates of different entries are independent, so
// they go column by column, down the column.
std::int16_t eliminate(int n, Complex* a, NodalMatrix::Elimination& steps, int first) {
  const auto un = static_cast<std::size_t>(n);
  for (int k = first; k < n; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    const Complex* column = a + uk * un;
    int p = k;
    double best = c_abs(column[k]);
    for (int i = k + 1; i < n; ++i) {
      const double m = c_abs(column[i]);
      if (m > best) {
        best = m;
        p = i;
      }
    }
    if (!(best > kPivotEpsilon)) return static_cast<std::int16_t>(k + 1);
    const auto up = static_cast<std::size_t>(p);
    if (p != k) {
      for (std::size_t j = uk; j <= un; ++j) std::swap(a[j * un + uk], a[j * un + up]);
    }
    const Complex pivot = column[k];
    for (std::size_t j = uk; j <= un; ++j) a[j * un + uk] = divide(a[j * un + uk], pivot);
    steps.pivot_row.push_back(p);
    steps.pivot.push_back(pivot);
    if (k == n - 1) break;
    const std::size_t begin = steps.rows.size();
    steps.step_begin.push_back(static_cast<int>(begin));
    for (int i = k + 1; i < n; ++i) {
      const Complex t = column[i];
      if (!(c_abs(t) > kPivotEpsilon)) continue;
      steps.rows.push_back(i);
      steps.multipliers.push_back(t);
    }
    const int* rows = steps.rows.data() + begin;
    const Complex* t = steps.multipliers.data() + begin;
    const std::size_t count = steps.rows.size() - begin;
    for (std::size_t j = uk; j <= un; ++j) {
      Complex* col = a + j * un;
      const Factor r = factor(col[k]);
      for (std::size_t q = 0; q < count; ++q) subtract_product(col[rows[q]], t[q], r);
    }
  }
  steps.step_begin.push_back(static_cast<int>(steps.rows.size()));
  return 0;
}

// One column through steps first ... last - 1 of an elimination whose steps from `first` on
// `steps` holds, as eliminate() takes it.
void eliminate_again(int n, Complex* col, const NodalMatrix::Elimination& steps, int first, int last) {
  for (int k = first; k < last; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    const auto s = static_cast<std::size_t>(k - first);
    const auto p = static_cast<std::size_t>(steps.pivot_row[s]);
    if (p != uk) std::swap(col[uk], col[p]);
    col[uk] = divide(col[uk], steps.pivot[s]);
    if (k == n - 1) break;
    const Factor r = factor(col[uk]);
    const auto end = static_cast<std::size_t>(steps.step_begin[s + 1]);
    for (auto q = static_cast<std::size_t>(steps.step_begin[s]); q < end; ++q)
      subtract_product(col[steps.rows[q]], steps.multipliers[q], r);
  }
}

// Column n + 1 from the upper triangle: each row's products in falling column order. A
// column's value is final once the columns right of it are done, so they go column by column.
void back_substitute(int n, Complex* a) {
  const auto un = static_cast<std::size_t>(n);
  Complex* b = a + un * un;
  for (std::size_t c = un; c-- > 1;) {
    const Factor x = factor(b[c]);
    const Complex* col = a + c * un;
    for (std::size_t r = 0; r < c; ++r) subtract_product(b[r], col[r], x);
  }
}

// How many leading columns of the n x n coefficients a and b hold the same bits.
int same_columns(int n, const Complex* a, const Complex* b) {
  const auto un = static_cast<std::size_t>(n);
  int c = 0;
  while (c < n && std::memcmp(a + static_cast<std::size_t>(c) * un, b + static_cast<std::size_t>(c) * un,
                              un * sizeof(Complex)) == 0)
    ++c;
  return c;
}

}  // namespace

void solve_complex_system(int n, Complex* a, std::int16_t& ier) {
  NodalMatrix::Elimination steps;
  ier = eliminate(n, a, steps, 0);
  if (ier == 0) back_substitute(n, a);
}

std::int16_t NodalMatrix::solve() {
  const int n = size_;
  const auto un = static_cast<std::size_t>(n);
  Complex* a = a_.data();
  last_ = {};
  if (n == 0) return 0;
  // The earlier solve with the most leading columns in common.
  Solved* from = nullptr;
  int kept = 0;
  for (Solved& s : solved_) {
    if (s.size != n) continue;
    const int c = same_columns(n, a, s.assembled.data());
    if (c > kept) {
      kept = c;
      from = &s;
    }
  }
  std::int16_t ier = 0;
  if (from == nullptr) {
    // Nothing in common: a solve the later ones can start from, in place of the one used
    // longest ago.
    Solved* into = &solved_[0];
    for (Solved& s : solved_)
      if (s.used < into->used) into = &s;
    into->size = 0;
    into->used = ++solves_;
    into->assembled.assign(a, a + un * un);
    make_room(into->steps, un);
    ier = eliminate(n, a, into->steps, 0);
    if (ier != 0) return ier;
    into->size = n;
    into->eliminated.assign(a, a + un * un);
    last_ = {static_cast<int>(into - solved_), n};
  } else {
    // Columns kept + 1 ... n + 1 through the steps before step kept + 1, the others as they
    // came out; from that step on as a new elimination.
    from->used = ++solves_;
    for (std::size_t j = static_cast<std::size_t>(kept); j <= un; ++j)
      eliminate_again(n, a + j * un, from->steps, 0, kept);
    std::copy(from->eliminated.begin(), from->eliminated.begin() + static_cast<std::ptrdiff_t>(un) * kept, a);
    make_room(unkept_steps_, un);
    if (kept < n) ier = eliminate(n, a, unkept_steps_, kept);
    if (ier != 0) return ier;
    last_ = {static_cast<int>(from - solved_), kept};
  }
  back_substitute(n, a);
  return 0;
}

void NodalMatrix::solve_right_hand_side() {
  const int n = size_;
  Complex* b = a_.data() + static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  eliminate_again(n, b, solved_[last_.head].steps, 0, last_.kept);
  if (last_.kept < n) eliminate_again(n, b, unkept_steps_, last_.kept, n);
  back_substitute(n, a_.data());
}

}  // namespace faultcalc
