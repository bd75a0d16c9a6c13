#include "faultcalc/nodal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace faultcalc;

struct Branch {
  int b, e;
  Complex z, e_mf, kt;
};

SequenceNetwork network(std::initializer_list<Branch> branches) {
  SequenceNetwork net;
  net.resize(branches.size());
  std::size_t k = 0;
  for (const Branch& br : branches) {
    net.nb[k] = static_cast<std::int16_t>(br.b);
    net.ne[k] = static_cast<std::int16_t>(br.e);
    net.z[k] = br.z;
    net.e[k] = br.e_mf;
    net.kt[k] = br.kt;
    ++k;
  }
  return net;
}

constexpr Complex kOne{1, 0};
constexpr Complex kNone{0, 0};

}  // namespace

TEST(Nodal, SourceAndLoadGiveHalfTheEmf) {
  const Complex z{1, 2};
  const Complex e{10, 5};
  NodalMatrix m;
  ASSERT_TRUE(m.allocate(1));
  // The two equal admittances y give 2y V(1) = y E, so V(1) = E / 2 = 5 + j2.5.
  const auto net = network({{0, 1, z, e, kOne}, {1, 0, z, kNone, kOne}});
  EXPECT_EQ(assemble_admittance_matrix(net, 1, m), 0);
  EXPECT_NEAR(m.voltage(1).re, 5.0, 1e-12);
  EXPECT_NEAR(m.voltage(1).im, 2.5, 1e-12);
}

TEST(Nodal, FloatingPairIsRegularisedAndSolvesToZero) {
  NodalMatrix m;
  ASSERT_TRUE(m.allocate(2));
  // Each node has one branch end, so both diagonals grow by a factor of 1 + 1e-6 and the pivots
  // stay usable; without an EMF the right side is zero.
  const auto net = network({{1, 2, {0, 5}, kNone, kOne}});
  EXPECT_EQ(assemble_admittance_matrix(net, 2, m), 0);
  EXPECT_EQ(m.voltage(1).re, 0.0);
  EXPECT_EQ(m.voltage(2).im, 0.0);
}

TEST(Nodal, NodeWithOnlyAbsentBranchesFailsAtItsColumn) {
  NodalMatrix m;
  ASSERT_TRUE(m.allocate(2));
  // The zero-impedance branch counts as an end at node 2 but adds no admittance, and scaling a
  // zero diagonal leaves it zero.
  const auto net = network({{0, 1, {0, 1}, {1, 0}, kOne}, {1, 2, kNone, kNone, kOne}});
  EXPECT_EQ(assemble_admittance_matrix(net, 2, m), 2);
}

TEST(Nodal, TransformerRatioEntersRowsAsKAndKSquared) {
  // A near-ideal source holds V(1) = 1; a ratio-2 branch of 1 ohm feeds a 1-ohm load at node 2.
  // Node 2: (4y + y) V(2) - 2y V(1) = 0, so V(2) = 0.4.
  NodalMatrix m;
  ASSERT_TRUE(m.allocate(2));
  const auto net = network(
      {{0, 1, {1e-9, 0}, {1, 0}, kOne}, {1, 2, {1, 0}, kNone, {2, 0}}, {2, 0, {1, 0}, kNone, kOne}});
  EXPECT_EQ(assemble_admittance_matrix(net, 2, m), 0);
  EXPECT_NEAR(m.voltage(1).re, 1.0, 1e-6);
  EXPECT_NEAR(m.voltage(2).re, 0.4, 1e-6);
}

TEST(Nodal, PivotTiesKeepTheEarlierRowAndTinyPivotsFail) {
  // Column-major 2 x 3: rows [1 1 | 3], [1 -1 | 1] -> x = 2, y = 1; |A(2,1)| = |A(1,1)|.
  std::vector<Complex> a = {{1, 0}, {1, 0}, {1, 0}, {-1, 0}, {3, 0}, {1, 0}};
  std::int16_t ier = -1;
  solve_complex_system(2, a.data(), ier);
  EXPECT_EQ(ier, 0);
  EXPECT_DOUBLE_EQ(a[4].re, 2.0);
  EXPECT_DOUBLE_EQ(a[5].re, 1.0);
  std::vector<Complex> tiny = {{1e-31, 0}, {5, 0}};
  solve_complex_system(1, tiny.data(), ier);
  EXPECT_EQ(ier, 1);
  std::vector<Complex> one = {{0, 2}, {4, 0}};
  solve_complex_system(1, one.data(), ier);
  EXPECT_EQ(ier, 0);
  EXPECT_DOUBLE_EQ(one[1].im, -2.0);
}

TEST(Nodal, MatrixHoldsAtMost63Nodes) {
  NodalMatrix m;
  EXPECT_TRUE(m.allocate(63));
  // 63 * 64 * 16 = 64,512 bytes fit; 64 nodes would take 66,560.
  EXPECT_LE(63u * 64u * sizeof(Complex), 65535u);
  EXPECT_FALSE(m.allocate(64));
  // The threshold is a float constant widened to double, so it is not exactly 1e-30.
  EXPECT_EQ(kPivotEpsilon, 1.0000000031710769e-30);
}

namespace {

// The elimination as a row-by-row sequence of the out-of-line routines: the order of operations
// per entry that the solver must keep, whatever order it visits the entries in.
void reference_solve(int n, std::vector<Complex>& a, std::int16_t& ier) {
  auto at = [&](int r, int c) -> Complex& { return a[static_cast<std::size_t>((c - 1) * n + r - 1)]; };
  ier = 0;
  for (int k = 1; k <= n; ++k) {
    int p = k;
    double best = c_abs(at(k, k));
    for (int i = k + 1; i <= n; ++i)
      if (c_abs(at(i, k)) > best) best = c_abs(at(p = i, k));
    if (!(best > kPivotEpsilon)) {
      ier = static_cast<std::int16_t>(k);
      return;
    }
    for (int j = k; j <= n + 1 && p != k; ++j) std::swap(at(k, j), at(p, j));
    const Complex pivot = at(k, k);
    for (int j = k; j <= n + 1; ++j) at(k, j) = c_div(at(k, j), pivot);
    for (int i = k + 1; i <= n; ++i) {
      const Complex t = at(i, k);
      if (!(c_abs(t) > kPivotEpsilon)) continue;
      for (int j = k; j <= n + 1; ++j) at(i, j) = c_sub(at(i, j), c_mul(t, at(k, j)));
    }
  }
  for (int r = n - 1; r >= 1; --r)
    for (int c = n; c >= r + 1; --c) at(r, n + 1) = c_sub(at(r, n + 1), c_mul(at(r, c), at(c, n + 1)));
}

// Random entries with exact zeros, negative zeros and negligible ones among them.
std::vector<Complex> random_system(int n, std::uint32_t seed) {
  std::vector<Complex> a(static_cast<std::size_t>(n * (n + 1)));
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % 2000u) - 1000;
  };
  for (Complex& c : a) {
    const int kind = next() % 7;
    if (kind == 0) c = {0.0, 0.0};
    else if (kind == 1) c = {-0.0, -0.0};
    else if (kind == 2) c = {1e-33, 0.0};
    else c = {next() / 7.0, next() / 3.0};
  }
  return a;
}

bool same_bits(const std::vector<Complex>& a, const std::vector<Complex>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Complex)) == 0;
}

}  // namespace

TEST(Nodal, SolverGivesTheBitsOfTheRowByRowElimination) {
  for (const int n : {1, 2, 5, 17, 63}) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
      std::vector<Complex> mine = random_system(n, seed * 977u + static_cast<std::uint32_t>(n));
      std::vector<Complex> reference = mine;
      std::int16_t ier = -1;
      std::int16_t reference_ier = -1;
      solve_complex_system(n, mine.data(), ier);
      reference_solve(n, reference, reference_ier);
      EXPECT_EQ(ier, reference_ier) << n << " " << seed;
      EXPECT_TRUE(same_bits(mine, reference)) << n << " " << seed;
    }
  }
}

TEST(Nodal, SameCoefficientsSolvedAgainGiveWhatAFreshSolveGives) {
  // A source of EMF E behind z into a load z: V(1) = E / 2 for every E, built anew or only
  // with the new EMF (also as the first solve); then the load doubled, V(1) = 2E / 3, which a
  // reused elimination of the first coefficients would miss.
  const Complex z{1, 2};
  NodalMatrix m;
  ASSERT_TRUE(m.allocate(1));
  const Complex emfs[] = {{10, 5}, {-4, 8}, {10, 5}};
  for (const bool again : {true, false}) {
    for (const Complex e : emfs) {
      const auto net = network({{0, 1, z, e, kOne}, {1, 0, z, kNone, kOne}});
      ASSERT_EQ(again ? solve_admittance_matrix_again(net, 1, m) : assemble_admittance_matrix(net, 1, m), 0);
      EXPECT_NEAR(m.voltage(1).re, e.re / 2, 1e-12);
      EXPECT_NEAR(m.voltage(1).im, e.im / 2, 1e-12);
    }
  }
  ASSERT_EQ(assemble_admittance_matrix(network({{0, 1, z, {9, 3}, kOne}, {1, 0, {2, 4}, kNone, kOne}}), 1, m), 0);
  EXPECT_NEAR(m.voltage(1).re, 6.0, 1e-12);
  EXPECT_NEAR(m.voltage(1).im, 2.0, 1e-12);

  // On a larger network the second right-hand side comes out bit for bit as from a new matrix.
  std::vector<Branch> branches;
  for (int k = 1; k <= 20; ++k) {
    branches.push_back({k, k % 20 + 1, {0.1 * k, 1.0 + 0.01 * k}, kNone, k % 3 == 0 ? Complex{1.1, 0.05} : kOne});
    if (k % 4 == 1) branches.push_back({0, k, {0.01, 0.2}, {1.0, 0.1 * k}, kOne});
  }
  auto net = [&](double scale) {
    SequenceNetwork s = network({});
    s.resize(branches.size());
    for (std::size_t k = 0; k < branches.size(); ++k) {
      s.nb[k] = static_cast<std::int16_t>(branches[k].b);
      s.ne[k] = static_cast<std::int16_t>(branches[k].e);
      s.z[k] = branches[k].z;
      s.e[k] = {branches[k].e_mf.re * scale, branches[k].e_mf.im * scale};
      s.kt[k] = branches[k].kt;
    }
    return s;
  };
  NodalMatrix reused;
  NodalMatrix fresh;
  ASSERT_TRUE(reused.allocate(20));
  ASSERT_TRUE(fresh.allocate(20));
  ASSERT_EQ(assemble_admittance_matrix(net(1.0), 20, reused), 0);
  ASSERT_EQ(assemble_admittance_matrix(net(-0.3), 20, reused), 0);
  ASSERT_EQ(assemble_admittance_matrix(net(-0.3), 20, fresh), 0);
  for (int node = 1; node <= 20; ++node) {
    EXPECT_EQ(reused.voltage(node).re, fresh.voltage(node).re) << node;
    EXPECT_EQ(reused.voltage(node).im, fresh.voltage(node).im) << node;
  }
  ASSERT_EQ(solve_admittance_matrix_again(net(2.5), 20, reused), 0);
  ASSERT_EQ(assemble_admittance_matrix(net(2.5), 20, fresh), 0);
  for (int node = 1; node <= 20; ++node) {
    EXPECT_EQ(reused.voltage(node).re, fresh.voltage(node).re) << node;
    EXPECT_EQ(reused.voltage(node).im, fresh.voltage(node).im) << node;
  }
}

TEST(Nodal, SolvesSharingLeadingColumnsGiveTheBitsOfSeparateSolves) {
  // Each system after the first differs from one before it from some column on; whatever an
  // earlier solve lends, the matrix must come out as from a solve of its own.
  for (const int n : {1, 2, 7, 30}) {
    const std::size_t size = static_cast<std::size_t>(n * (n + 1));
    const std::vector<Complex> base = random_system(n, 11u + static_cast<std::uint32_t>(n));
    const std::vector<Complex> other = random_system(n, 99u + static_cast<std::uint32_t>(n));
    auto changed_from = [&](const std::vector<Complex>& from, int column) {
      std::vector<Complex> a = from;
      for (std::size_t i = static_cast<std::size_t>(column * n); i < size; ++i) a[i] = other[i];
      return a;
    };
    auto zero_column = [&](int column) {
      std::vector<Complex> a = base;
      std::fill_n(a.begin() + column * n, n, Complex{0.0, 0.0});
      return a;
    };
    const std::vector<std::vector<Complex>> systems = {
        base,
        changed_from(base, n),           // the right-hand side only
        changed_from(base, n - 1),       // the last column
        changed_from(base, n / 2),       // from the middle
        base,                            // the same again
        other,                           // nothing in common
        zero_column(n - 1),              // fails at the last column
        changed_from(base, n - 1),       // after a failure
        changed_from(zero_column(0), 1)  // fails at once
    };
    NodalMatrix m;
    ASSERT_TRUE(m.allocate(n));
    m.set_size(n);
    for (std::size_t s = 0; s < systems.size(); ++s) {
      std::vector<Complex> expected = systems[s];
      std::int16_t expected_ier = -1;
      solve_complex_system(n, expected.data(), expected_ier);
      std::copy(systems[s].begin(), systems[s].end(), m.data());
      EXPECT_EQ(m.solve(), expected_ier) << n << " " << s;
      EXPECT_EQ(std::memcmp(m.data(), expected.data(), size * sizeof(Complex)), 0) << n << " " << s;
      EXPECT_EQ(m.solved(), expected_ier == 0);
      if (expected_ier != 0) continue;
      // The same matrix with another right-hand side.
      std::vector<Complex> again = changed_from(systems[s], n);
      solve_complex_system(n, again.data(), expected_ier);
      std::copy(other.end() - n, other.end(), m.data() + n * n);
      m.solve_right_hand_side();
      EXPECT_EQ(std::memcmp(m.data(), again.data(), size * sizeof(Complex)), 0) << n << " " << s;
    }
  }
}
