#include "faultcalc/nodal.h"

#include <gtest/gtest.h>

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
  const auto net = network({{0, 1, z, e, kOne}, {1, 0, z, kNone, kOne}});
  EXPECT_EQ(assemble_admittance_matrix(net, 1, m), 0);
  EXPECT_NEAR(m.voltage(1).re, 5.0, 1e-12);
  EXPECT_NEAR(m.voltage(1).im, 2.5, 1e-12);
}

TEST(Nodal, FloatingPairIsRegularisedAndSolvesToZero) {
  NodalMatrix m;
  ASSERT_TRUE(m.allocate(2));
  const auto net = network({{1, 2, {0, 5}, kNone, kOne}});
  EXPECT_EQ(assemble_admittance_matrix(net, 2, m), 0);
  EXPECT_EQ(m.voltage(1).re, 0.0);
  EXPECT_EQ(m.voltage(2).im, 0.0);
}

TEST(Nodal, NodeWithOnlyAbsentBranchesFailsAtItsColumn) {
  NodalMatrix m;
  ASSERT_TRUE(m.allocate(2));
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
  EXPECT_LE(63u * 64u * sizeof(Complex), 65535u);
  EXPECT_FALSE(m.allocate(64));
  EXPECT_EQ(kPivotEpsilon, 1.0000000031710769e-30);
}
