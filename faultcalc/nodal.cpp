#include "faultcalc/nodal.h"

#include <algorithm>
#include <cstddef>

namespace faultcalc {

bool NodalMatrix::allocate(int n) {
  if (n < 0 || n > kMaxNodes) return false;
  a_.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n + 1), {0.0, 0.0});
  ends_.assign(static_cast<std::size_t>(n) + 1, 0);
  capacity_ = n;
  return true;
}

namespace {

// Entry (row, col) of the column-major n x (n + 1) matrix, both from 1.
Complex& entry(Complex* a, int n, int row, int col) {
  return a[static_cast<std::size_t>(col - 1) * static_cast<std::size_t>(n) + static_cast<std::size_t>(row - 1)];
}

void add_to(Complex& target, Complex v) { target = c_add(target, v); }
void subtract_from(Complex& target, Complex v) { target = c_sub(target, v); }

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
    const Complex y = c_div({1.0, 0.0}, z);
    const Complex kt = net.kt[k];
    Complex yk = y;
    Complex yc = y;
    Complex ykk = y;
    if (!(kt.re == 1.0 && kt.im == 0.0)) {
      yk = c_mul(y, kt);
      yc = c_mul(y, c_conj(kt));
      ykk = c_mul(y, c_mul(c_conj(kt), kt));
    }
    const Complex ye = c_mul(y, net.e[k]);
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
  std::int16_t ier = 0;
  solve_complex_system(n, a, ier);
  return ier;
}

void solve_complex_system(int n, Complex* a, std::int16_t& ier) {
  ier = 0;
  const int rhs = n + 1;
  for (int k = 1; k <= n; ++k) {
    int p = k;
    double best = c_abs(entry(a, n, k, k));
    for (int i = k + 1; i <= n; ++i) {
      const double m = c_abs(entry(a, n, i, k));
      if (m > best) {
        best = m;
        p = i;
      }
    }
    if (!(best > kPivotEpsilon)) {
      ier = static_cast<std::int16_t>(k);
      return;
    }
    if (p != k) {
      for (int j = k; j <= rhs; ++j) std::swap(entry(a, n, k, j), entry(a, n, p, j));
    }
    const Complex pivot = entry(a, n, k, k);
    for (int j = k; j <= rhs; ++j) entry(a, n, k, j) = c_div(entry(a, n, k, j), pivot);
    if (k == n) break;
    for (int i = k + 1; i <= n; ++i) {
      const Complex t = entry(a, n, i, k);
      if (!(c_abs(t) > kPivotEpsilon)) continue;
      for (int j = k; j <= rhs; ++j) entry(a, n, i, j) = c_sub(entry(a, n, i, j), c_mul(t, entry(a, n, k, j)));
    }
  }
  for (int r = n - 1; r >= 1; --r)
    for (int c = n; c >= r + 1; --c)
      entry(a, n, r, rhs) = c_sub(entry(a, n, r, rhs), c_mul(entry(a, n, r, c), entry(a, n, c, rhs)));
}

}  // namespace faultcalc
