#include "faultcalc/nodal.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace faultcalc {

bool NodalMatrix::allocate(int n) {
  if (n < 0 || n > kMaxNodes) return false;
  a_.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n + 1), {0.0, 0.0});
  ends_.assign(static_cast<std::size_t>(n) + 1, 0);
  const auto un = static_cast<std::size_t>(n);
  assembled_.reserve(un * un);
  unkept_steps_.pivot_row.reserve(un);
  unkept_steps_.pivot.reserve(un);
  unkept_steps_.step_begin.reserve(un);
  unkept_steps_.rows.reserve(un * un / 2);
  unkept_steps_.multipliers.reserve(un * un / 2);
  for (Solved& s : solved_) {
    s.size = 0;
    s.assembled.reserve(un * un);
    s.eliminated.reserve(un * un);
    s.steps.pivot_row.reserve(un);
    s.steps.pivot.reserve(un);
    s.steps.step_begin.reserve(un);
    s.steps.rows.reserve(un * un / 2);
    s.steps.multipliers.reserve(un * un / 2);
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

}  // namespace

// Row b states that the current leaving node b into branch k is y (V(b) - KT V(e) + E); row e
// receives conj(KT) times that current. A branch of impedance 0 + j0 is absent (open).
std::int16_t assemble_admittance_matrix(const SequenceNetwork& net, int n, NodalMatrix& matrix) {
  matrix.set_size(n);
  Complex* a = matrix.data();
  std::int16_t* ends = matrix.end_counters();
  std::fill(ends, ends + n + 1, std::int16_t{0});
  std::fill(a, a + static_cast<std::size_t>(n) * static_cast<std::size_t>(n + 1), Complex{0.0, 0.0});
  const int rhs = n + 1;
  for (std::size_t k = 0; k < net.size(); ++k) {
    const int b = net.nb[k];
    const int e = net.ne[k];
    if (b != 0) ++ends[b];
    if (e != 0) ++ends[e];
    const Complex z = net.z[k];
    if (c_is_zero(z)) continue;
    using complex_value::multiply;
    const Complex y = complex_value::divide({1.0, 0.0}, z);
    const Complex kt = net.kt[k];
    Complex yk = y;
    Complex yc = y;
    Complex ykk = y;
    if (!(kt.re == 1.0 && kt.im == 0.0)) {
      yk = multiply(y, kt);
      yc = multiply(y, c_conj(kt));
      ykk = multiply(y, multiply(c_conj(kt), kt));
    }
    const Complex ye = multiply(y, net.e[k]);
    if (b != 0) {
      subtract_from(entry(a, n, b, rhs), ye);
      add_to(entry(a, n, b, b), y);
      if (e != 0) subtract_from(entry(a, n, b, e), yk);
    }
    if (e != 0) {
      add_to(entry(a, n, e, rhs), ye);
      add_to(entry(a, n, e, e), ykk);
      if (b != 0) subtract_from(entry(a, n, e, b), yc);
    }
  }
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

namespace {

using complex_value::divide;
using complex_value::multiply;
using complex_value::subtract;

// Gaussian elimination with partial pivoting of the column-major n x (n + 1) matrix from step
// `first` on (the steps before it done and kept in `steps`), its steps appended to `steps`; 0 or
// the column without a usable pivot. Within a step the updates of different entries are
// independent, so they go column by column, down the column.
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
      const Complex r = col[k];
      for (std::size_t q = 0; q < count; ++q) col[rows[q]] = subtract(col[rows[q]], multiply(t[q], r));
    }
  }
  steps.step_begin.push_back(static_cast<int>(steps.rows.size()));
  return 0;
}

// One column through the first `count` steps of an elimination, as eliminate() takes it.
void eliminate_again(int n, Complex* col, const NodalMatrix::Elimination& steps, int count) {
  for (int k = 0; k < count; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    const auto p = static_cast<std::size_t>(steps.pivot_row[uk]);
    if (p != uk) std::swap(col[uk], col[p]);
    col[uk] = divide(col[uk], steps.pivot[uk]);
    if (k == n - 1) break;
    const Complex r = col[uk];
    const auto end = static_cast<std::size_t>(steps.step_begin[uk + 1]);
    for (auto q = static_cast<std::size_t>(steps.step_begin[uk]); q < end; ++q)
      col[steps.rows[q]] = subtract(col[steps.rows[q]], multiply(steps.multipliers[q], r));
  }
}

// Column n + 1 from the upper triangle: each row's products in falling column order. A
// column's value is final once the columns right of it are done, so they go column by column.
void back_substitute(int n, Complex* a) {
  const auto un = static_cast<std::size_t>(n);
  Complex* b = a + un * un;
  for (std::size_t c = un; c-- > 1;) {
    const Complex x = b[c];
    const Complex* col = a + c * un;
    for (std::size_t r = 0; r < c; ++r) b[r] = subtract(b[r], multiply(col[r], x));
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
  if (from != nullptr) from->used = ++solves_;
  // A solve that takes most of its columns from an earlier one is not kept: what the solves to
  // come share with it they share mostly with that one too. A kept one replaces the one used
  // longest ago.
  Solved* into = nullptr;
  if (from == nullptr || kept <= n / 2) {
    into = from == &solved_[0] ? &solved_[1] : &solved_[0];
    for (Solved& s : solved_)
      if (&s != from && s.used < into->used) into = &s;
    into->size = 0;
    into->used = ++solves_;
    assembled_.assign(a, a + un * un);
  }
  Elimination& steps = into != nullptr ? into->steps : unkept_steps_;
  if (from != nullptr && into != nullptr) {
    const Elimination& old = from->steps;
    const auto k = static_cast<std::ptrdiff_t>(kept);
    const std::ptrdiff_t end = old.step_begin[static_cast<std::size_t>(kept)];
    steps.pivot_row.assign(old.pivot_row.begin(), old.pivot_row.begin() + k);
    steps.pivot.assign(old.pivot.begin(), old.pivot.begin() + k);
    steps.step_begin.assign(old.step_begin.begin(), old.step_begin.begin() + k);
    steps.rows.assign(old.rows.begin(), old.rows.begin() + end);
    steps.multipliers.assign(old.multipliers.begin(), old.multipliers.begin() + end);
  } else {
    steps.pivot_row.clear();
    steps.pivot.clear();
    steps.step_begin.clear();
    steps.rows.clear();
    steps.multipliers.clear();
  }
  if (from != nullptr) {
    // Columns kept + 1 ... n + 1 through the steps before step kept + 1, the others as they
    // came out; from that step on as a new elimination.
    for (std::size_t j = static_cast<std::size_t>(kept); j <= un; ++j)
      eliminate_again(n, a + j * un, from->steps, kept);
    std::copy(from->eliminated.begin(), from->eliminated.begin() + static_cast<std::ptrdiff_t>(un) * kept, a);
  }
  if (kept < n) {
    const std::int16_t ier = eliminate(n, a, steps, kept);
    if (ier != 0) return ier;
  }
  if (into != nullptr) {
    into->size = n;
    into->assembled.swap(assembled_);
    into->eliminated.assign(a, a + un * un);
  }
  back_substitute(n, a);
  return 0;
}

}  // namespace faultcalc
