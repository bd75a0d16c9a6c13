#include "faultcalc/nodal.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace faultcalc {

bool NodalMatrix::allocate(int n) {
  if (n < 0 || n > kMaxNodes) return false;
  a_.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n + 1), {0.0, 0.0});
  ends_.assign(static_cast<std::size_t>(n) + 1, 0);
  const auto coefficients = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  last_size_ = 0;
  last_assembled_.reserve(coefficients);
  last_eliminated_.reserve(coefficients);
  last_steps_.pivot_row.reserve(static_cast<std::size_t>(n));
  last_steps_.pivot.reserve(static_cast<std::size_t>(n));
  last_steps_.step_begin.reserve(static_cast<std::size_t>(n));
  last_steps_.rows.reserve(coefficients / 2);
  last_steps_.multipliers.reserve(coefficients / 2);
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

// Gaussian elimination with partial pivoting of the column-major n x (n + 1) matrix, its steps
// kept in `steps` (indices from 0); 0 or the column without a usable pivot. Within a step the
// updates of different entries are independent, so they go column by column, down the column.
std::int16_t eliminate(int n, Complex* a, NodalMatrix::Elimination& steps) {
  const auto un = static_cast<std::size_t>(n);
  steps.pivot_row.clear();
  steps.pivot.clear();
  steps.step_begin.clear();
  steps.rows.clear();
  steps.multipliers.clear();
  for (int k = 0; k < n; ++k) {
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

// The right-hand side b through the steps of an elimination of the same coefficients.
void eliminate_again(int n, Complex* b, const NodalMatrix::Elimination& steps) {
  for (int k = 0; k < n; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    const auto p = static_cast<std::size_t>(steps.pivot_row[uk]);
    if (p != uk) std::swap(b[uk], b[p]);
    b[uk] = divide(b[uk], steps.pivot[uk]);
    if (k == n - 1) break;
    const Complex r = b[uk];
    const auto end = static_cast<std::size_t>(steps.step_begin[uk + 1]);
    for (auto q = static_cast<std::size_t>(steps.step_begin[uk]); q < end; ++q)
      b[steps.rows[q]] = subtract(b[steps.rows[q]], multiply(steps.multipliers[q], r));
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

}  // namespace

void solve_complex_system(int n, Complex* a, std::int16_t& ier) {
  NodalMatrix::Elimination steps;
  ier = eliminate(n, a, steps);
  if (ier == 0) back_substitute(n, a);
}

std::int16_t NodalMatrix::solve() {
  const int n = size_;
  Complex* a = a_.data();
  const std::size_t coefficients = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  if (n > 0 && n == last_size_ && std::memcmp(a, last_assembled_.data(), coefficients * sizeof(Complex)) == 0) {
    eliminate_again(n, a + coefficients, last_steps_);
    std::copy(last_eliminated_.begin(), last_eliminated_.end(), a);
    back_substitute(n, a);
    return 0;
  }
  last_size_ = 0;
  last_assembled_.assign(a, a + coefficients);
  const std::int16_t ier = eliminate(n, a, last_steps_);
  if (ier != 0) return ier;
  last_eliminated_.assign(a, a + coefficients);
  last_size_ = n;
  back_substitute(n, a);
  return 0;
}

}  // namespace faultcalc
