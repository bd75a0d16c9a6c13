#include "faultcalc/fault_calculation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "faultcalc/memory_store.h"
#include "platform/common/cp866.h"

namespace {

using namespace faultcalc;

// One branch row in short form: the nodes of the positive and zero sequence, then the impedances.
// EMF, val1 and val2 default to zero, so plain lines can leave them out. Motor rows carry their
// time constant in val1, and the marker carries the fault duration in val2.
struct Rec {
  int kind;
  int nb1, ne1, nb0, ne0;
  Complex z1, z0;
  Complex e{0, 0};
  double val1 = 0, val2 = 0;
};

// The kind goes into the high byte of kc, so kind 63 becomes 16128. z1 fills both r1/x1 and r2/x2,
// which makes the negative sequence equal to the positive one in these schemes.
MemoryBranch branch(const Rec& r) {
  MemoryBranch b;
  b.v.kc = r.kind * 256;
  b.v.nb1 = static_cast<std::int16_t>(r.nb1);
  b.v.ne1 = static_cast<std::int16_t>(r.ne1);
  b.v.nb0 = static_cast<std::int16_t>(r.nb0);
  b.v.ne0 = static_cast<std::int16_t>(r.ne0);
  b.v.r1 = b.v.r2 = r.z1.re;
  b.v.x1 = b.v.x2 = r.z1.im;
  b.v.r0 = r.z0.re;
  b.v.x0 = r.z0.im;
  b.v.er = r.e.re;
  b.v.ei = r.e.im;
  b.v.val1 = r.val1;
  b.v.val2 = r.val2;
  return b;
}

// calc keeps references to the three members above it, so they must be declared first and a
// Fixture must be built in place. A copied Fixture would have a calc that still works on the
// tables of its source.
struct Fixture {
  MemoryBranchStore branches;
  MemoryNodeResultStore results;
  RecordingMessenger messages;
  FaultCalculation calc{branches, results, messages};

  explicit Fixture(std::initializer_list<Rec> recs) {
    for (const Rec& r : recs) branches.rows.push_back(branch(r));
  }
  FaultOutcome run() { return calc.run_fault_calculation(); }
  // Skips the header at index 0 and folds runs of equal keys: 30 voltage records of a three-node
  // scheme give ten keys. A key that returned after a different one would be listed again.
  std::vector<std::string> keys() const {
    std::vector<std::string> k;
    for (std::size_t i = 1; i < results.records.size(); ++i)
      if (k.empty() || k.back() != results.records[i].key) k.push_back(results.records[i].key);
    return k;
  }
};

const Complex kEmf{66.395, 0};  // 115 kV / sqrt(3)
const Complex kZs{0.47, 6.62};
const Complex kZs0{0.82, 11.59};
const Complex kZl{0.6, 2.0};
const Complex kZl0{1.5, 6.0};

// Source at node 1, lines 1-2 and 2-3, the fault marker at node `fault`.
Fixture two_lines(int fault) {
  // The marker's duration of 0.2 has no effect here, because the scheme has no motors whose EMF
  // could decay.
  return Fixture({{1, 0, 1, 0, 1, kZs, kZs0, kEmf},
                  {2, 1, 2, 1, 2, kZl, kZl0},
                  {2, 2, 3, 2, 3, kZl, kZl0},
                  {63, 0, fault, 0, fault, {0, 0}, {0, 0}, {0, 0}, 0, 0.2}});
}

double abs(Complex c) { return std::hypot(c.re, c.im); }
Complex add(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }

}  // namespace

TEST(FaultCalculation, FaultTwoLinesAwayFromASource) {
  Fixture f = two_lines(3);
  EXPECT_EQ(f.run(), FaultOutcome::results);
  EXPECT_TRUE(f.messages.texts.empty());
  const int n = 3;
  ASSERT_EQ(f.results.records.size(), 1u + 10u * n);
  EXPECT_EQ(f.results.records[0].node, n);
  EXPECT_EQ(f.keys(),
            (std::vector<std::string>{"1M0", "1M3", "2M2", "1M2", "0M1", "2M1", "1M1", "0M11", "2M11", "1M11"}));
  for (int g = 0; g < 10; ++g)
    for (int i = 1; i <= n; ++i) EXPECT_EQ(f.results.records[static_cast<std::size_t>(g * n + i)].node, i);

  const Complex z1 = add(kZs, add(kZl, kZl));
  const Complex z0 = add(kZs0, add(kZl0, kZl0));
  const MemoryBranch& marker = f.branches.rows.back();
  EXPECT_NEAR(marker.v.r1, z1.re, 1e-4 * abs(z1));
  EXPECT_NEAR(marker.v.x1, z1.im, 1e-4 * abs(z1));
  EXPECT_NEAR(marker.v.x2, z1.im, 1e-4 * abs(z1));
  EXPECT_NEAR(marker.v.r0, z0.re, 1e-4 * abs(z0));
  EXPECT_NEAR(marker.v.x0, z0.im, 1e-4 * abs(z0));
  EXPECT_NEAR(marker.v.er, kEmf.re, 1e-4 * kEmf.re);

  // Pre-fault: every node at the source's EMF; three-phase: the voltage falls linearly.
  const double i3 = abs(kEmf) / abs(z1);
  for (int i = 1; i <= n; ++i) EXPECT_NEAR(abs(f.results.group_voltage(0, i)), abs(kEmf), 1e-3);
  EXPECT_NEAR(abs(f.results.group_voltage(1, 1)), i3 * 2 * abs(kZl), 1e-3);
  EXPECT_NEAR(abs(f.results.group_voltage(1, 2)), i3 * abs(kZl), 1e-3);
  EXPECT_NEAR(abs(f.results.group_voltage(1, 3)), 0.0, 1e-9);

  // Single-phase fault: the fault current 3 I0 = 3 U / |Z1 + Z2 + Z0|; at F, U0 = -Z0 I0.
  const Complex sum = add(add(z1, z1), z0);
  const double i0 = abs(kEmf) / abs(sum);
  EXPECT_NEAR(abs(f.results.group_voltage(4, 3)), i0 * abs(z0), 1e-3 * i0 * abs(z0));
  // Positive-sequence voltage at F in the single-phase fault: U - Z1 I1 = (Z2 + Z0) I1.
  EXPECT_NEAR(abs(f.results.group_voltage(6, 3)), i0 * abs(add(z1, z0)), 1e-3 * i0 * abs(z0));
}

TEST(FaultCalculation, FailurePathsStopWithTheirMessages) {
  struct Case {
    const char* name;
    Fixture fixture;
    FaultOutcome outcome;
    std::string message;  // empty: none
    std::vector<std::string> keys;
  };
  const std::vector<std::string> none;
  Case cases[] = {
      {"marker on its own",
       Fixture({{1, 0, 1, 0, 1, kZs, kZs0, kEmf},
                {2, 1, 2, 1, 2, kZl, kZl0},
                {2, 2, 3, 2, 3, kZl, kZl0},
                {63, 0, 4, 0, 4, {0, 0}, {0, 0}}}),
       FaultOutcome::editor, std::string("Точка КЗ задана не верно!"_cp), none},
      {"two nodes",
       Fixture({{1, 0, 1, 0, 1, kZs, kZs0, kEmf}, {2, 1, 2, 1, 2, kZl, kZl0}, {63, 0, 2, 0, 2, {0, 0}, {0, 0}}}),
       FaultOutcome::editor, std::string("Схема должна иметь не менее 3-х узлов!"_cp), none},
      {"zero sequence of two nodes",
       Fixture({{1, 0, 1, 0, 1, kZs, kZs0, kEmf},
                {2, 1, 2, 1, 2, kZl, kZl0},
                {2, 2, 3, 0, 0, kZl, kZl0},
                {63, 0, 2, 0, 2, {0, 0}, {0, 0}}}),
       FaultOutcome::editor,
       std::string("На схеме нулевой последовательности менее 3-х узлов!"_cp),
       {"1M0", "1M3", "2M2", "1M2"}},
      {"no source",
       Fixture({{1, 0, 1, 0, 1, kZs, kZs0},
                {2, 1, 2, 1, 2, kZl, kZl0},
                {2, 2, 3, 2, 3, kZl, kZl0},
                {63, 0, 3, 0, 3, {0, 0}, {0, 0}}}),
       FaultOutcome::results,
       std::string("Ошибка в исходных данных!"_cp),
       {"1M0"}},
      {"node held only by an absent branch",
       Fixture({{1, 0, 1, 0, 1, kZs, kZs0, kEmf},
                {2, 1, 2, 1, 2, kZl, kZl0},
                {2, 2, 3, 2, 3, {0, 0}, {0, 0}},
                {63, 0, 2, 0, 2, {0, 0}, {0, 0}}}),
       FaultOutcome::results, std::string("Ошибка в исходных данных!"_cp), none},
      {"last record not the marker",
       Fixture({{1, 0, 1, 0, 1, kZs, kZs0, kEmf}, {2, 1, 2, 1, 2, kZl, kZl0}, {2, 2, 3, 2, 3, kZl, kZl0}}),
       FaultOutcome::results, "", none},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.fixture.run(), c.outcome);
    if (c.message.empty()) {
      EXPECT_TRUE(c.fixture.messages.texts.empty());
    } else {
      ASSERT_EQ(c.fixture.messages.texts.size(), 1u);
      EXPECT_EQ(c.fixture.messages.texts[0], c.message);
    }
    EXPECT_EQ(c.fixture.keys(), c.keys);
    if (c.keys.empty()) {
      EXPECT_LE(c.fixture.results.records.size(), 1u);
    }
    for (const MemoryBranch& b : c.fixture.branches.rows) {
      for (double v : {b.v.r1, b.v.x1, b.v.r2, b.v.x2, b.v.r0, b.v.x0, b.v.er, b.v.ei, b.val3, b.val4, b.v.val7, b.val8,
                       b.val9, b.val10, b.val11})
        EXPECT_TRUE(std::isfinite(v));
    }
    for (const MemoryNodeResult& r : c.fixture.results.records)
      EXPECT_TRUE(std::isfinite(r.v.re) && std::isfinite(r.v.im));
  }
}

TEST(FaultCalculation, SixtyFourNodesAreTooMany) {
  Fixture f({{1, 0, 1, 0, 1, kZs, kZs0, kEmf}});
  // The last of these 63 lines ends at node 64, the largest node number.
  for (int i = 1; i < 64; ++i) f.branches.rows.push_back(branch({2, i, i + 1, i, i + 1, kZl, kZl0}));
  f.branches.rows.push_back(branch({63, 0, 1, 0, 1, {0, 0}, {0, 0}}));
  EXPECT_EQ(f.run(), FaultOutcome::editor);
  EXPECT_EQ(f.messages.texts, std::vector<std::string>{std::string(" Недостаточно памяти!"_cp)});
  // The size is refused before open() is called on the node result table.
  EXPECT_FALSE(f.results.opened);
}

TEST(FaultCalculation, MissingNodeResultTableStopsTheChain) {
  Fixture f = two_lines(3);
  f.results.present = false;
  EXPECT_EQ(f.run(), FaultOutcome::stop);
  EXPECT_EQ(f.messages.texts, std::vector<std::string>{std::string(" Нет файла netshort.db3!"_cp)});
}

// A node result table that cannot be selected: every store shows the message and waits, the
// calculation goes on through all ten passes and still writes Z1, Z2 and Z0 onto the marker.
TEST(FaultCalculation, UnselectableNodeResultTableIsReportedAtEveryStore) {
  Fixture f = two_lines(3);
  // Opening still succeeds and reset() writes the header; only select() fails, once for each of
  // the ten passes.
  f.results.selectable = false;
  EXPECT_EQ(f.run(), FaultOutcome::results);
  EXPECT_EQ(f.messages.texts, std::vector<std::string>(10, "Error select netshort.db3!"));
  EXPECT_EQ(f.results.records.size(), 1u);
  const BranchValues marker = f.branches.rows.back().v;
  EXPECT_NE(marker.x1, 0.0);
  EXPECT_NE(marker.x2, 0.0);
  EXPECT_NE(marker.x0, 0.0);
}

TEST(FaultCalculation, MotorsFeedingTheFaultDecay) {
  const Complex zm{2.0, 20.0};
  const Complex em{3.4641, 2.0};
  const double t = 0.1;
  const double tm = 0.05;
  // Source at node 1, a line 1-2, a motor directly at the fault node 2, a motor behind the
  // line 2-3 at node 3, a motor two lines away at node 4 (via 3-4), the marker at node 2.
  Fixture f({{1, 0, 1, 0, 1, kZs, kZs0, kEmf},
             {2, 1, 2, 1, 2, kZl, kZl0},
             {11, 0, 2, 0, 0, zm, {2000, 20000}, em, tm},
             {2, 2, 3, 2, 3, kZl, kZl0},
             {11, 0, 3, 0, 0, zm, {2000, 20000}, em, tm},
             {2, 3, 4, 3, 4, kZl, kZl0},
             {11, 0, 4, 0, 0, zm, {2000, 20000}, em, tm},
             {63, 0, 2, 0, 2, {0, 0}, {0, 0}, {0, 0}, 0, t}});
  EXPECT_EQ(f.run(), FaultOutcome::results);
  EXPECT_TRUE(f.messages.texts.empty());
  const auto& rows = f.branches.rows;
  const double b_direct = std::exp(-t / tm);
  const double tp = tm * (1 + kZl.re / zm.re);
  const double b_line = std::exp(-t / tp);
  EXPECT_NEAR(rows[2].v.val7, 1 / b_direct, 1e-9);
  EXPECT_NEAR(rows[4].v.val7, 1 / b_line, 1e-9);
  EXPECT_NEAR(rows[3].v.val7, 1 / b_line, 1e-9);  // the line through which motor 2 feeds
  EXPECT_EQ(rows[6].v.val7, 1.0);                 // two branches away: no decay
  EXPECT_EQ(rows[1].v.val7, 1.0);
  EXPECT_NEAR(rows[2].val3, em.re * b_direct, 1e-9);
  EXPECT_NEAR(rows[4].val4, em.im * b_line, 1e-9);
  EXPECT_EQ(rows[6].val3, em.re);

  const Complex i1 = c_div(em, zm);
  const Complex i2 = c_div(em, add(zm, kZl));
  const MemoryBranch& marker = rows.back();
  EXPECT_NEAR(marker.val10, i1.re + i2.re, 1e-9);
  EXPECT_NEAR(marker.val11, i1.im + i2.im, 1e-9);
  EXPECT_NEAR(marker.val3, b_direct * i1.re + b_line * i2.re, 1e-9);
  EXPECT_NEAR(marker.val9, abs(i1) * tm + abs(i2) * tp, 1e-9);
  EXPECT_NEAR(marker.val8,
              abs(i1) * zm.im / (kOmega * zm.re) + abs(i2) * (zm.im + kZl.im) / (kOmega * (zm.re + kZl.re)), 1e-9);
}

// What the decay took from each branch, against the network solved by hand with only the
// motors' lost EMFs E - B·E acting and the fault node grounded (same scheme as above).
TEST(FaultCalculation, BranchesGetTheShareOfTheMotorsInitialContributionTheDecayTook) {
  using C = std::complex<double>;
  const C zm{2.0, 20.0}, em{3.4641, 2.0}, zl{kZl.re, kZl.im};
  const double t = 0.1, tm = 0.05;
  Fixture f({{1, 0, 1, 0, 1, kZs, kZs0, kEmf},
             {2, 1, 2, 1, 2, kZl, kZl0},
             {11, 0, 2, 0, 0, {zm.real(), zm.imag()}, {2000, 20000}, {em.real(), em.imag()}, tm},
             {2, 2, 3, 2, 3, kZl, kZl0},
             {11, 0, 3, 0, 0, {zm.real(), zm.imag()}, {2000, 20000}, {em.real(), em.imag()}, tm},
             {2, 3, 4, 3, 4, kZl, kZl0},
             {11, 0, 4, 0, 0, {zm.real(), zm.imag()}, {2000, 20000}, {em.real(), em.imag()}, tm},
             {63, 0, 2, 0, 2, {0, 0}, {0, 0}, {0, 0}, 0, t}});
  ASSERT_EQ(f.run(), FaultOutcome::results);
  const C lost_direct = em * (1 - std::exp(-t / tm));
  const C lost_line = em * (1 - std::exp(-t / (tm * (1 + zl.real() / zm.real()))));
  // Node 3: the line to the grounded fault node, motor 2 with its lost EMF, the line to node 4
  // and motor 3 behind it; nodes 1 and 4 see no EMF of their own.
  const C v3 = (lost_line / zm) / (1.0 / zl + 1.0 / zm + 1.0 / (zl + zm));
  const C v4 = v3 * zm / (zl + zm);
  // The fault marker gets what the fault current lacks: the lost currents into node 2.
  const C expected[] = {
      0, 0, lost_direct / zm, -v3 / zl, (lost_line - v3) / zm, (v3 - v4) / zl, -v4 / zm, lost_direct / zm + v3 / zl};
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    SCOPED_TRACE(k);
    const MemoryBranch& b = f.branches.rows[k];
    EXPECT_NEAR(b.val5, expected[k].real(), 1e-12);
    EXPECT_NEAR(b.val6, expected[k].imag(), 1e-12);
  }

  // Without a decay nothing is written.
  Fixture none = two_lines(3);
  ASSERT_EQ(none.run(), FaultOutcome::results);
  for (const MemoryBranch& b : none.branches.rows) EXPECT_TRUE(b.val5 == 0 && b.val6 == 0);
}

// The resistance divides both in T' and in X / (omega R), so zero has to be caught. This happens
// after the pre-fault group is stored, and the motor's factor ends at 1.
TEST(FaultCalculation, MotorWithoutResistanceIsADataError) {
  Fixture f({{1, 0, 1, 0, 1, kZs, kZs0, kEmf},
             {2, 1, 2, 1, 2, kZl, kZl0},
             {2, 2, 3, 2, 3, kZl, kZl0},
             {11, 0, 2, 0, 0, {0, 20}, {0, 20000}, {3, 2}, 0.05},
             {63, 0, 2, 0, 2, {0, 0}, {0, 0}, {0, 0}, 0, 0.1}});
  EXPECT_EQ(f.run(), FaultOutcome::results);
  EXPECT_EQ(f.messages.texts, std::vector<std::string>{std::string("Ошибка в исходных данных!"_cp)});
  EXPECT_EQ(f.keys(), std::vector<std::string>{"1M0"});
  EXPECT_EQ(f.branches.rows[3].v.val7, 1.0);
}

TEST(FaultCalculation, FaultDurationZeroDecaysNothing) {
  Fixture f({{1, 0, 1, 0, 1, kZs, kZs0, kEmf},
             {2, 1, 2, 1, 2, kZl, kZl0},
             {2, 2, 3, 2, 3, kZl, kZl0},
             {11, 0, 2, 0, 0, {0, 20}, {0, 20000}, {3, 2}, 0.05},
             {63, 0, 2, 0, 2, {0, 0}, {0, 0}}});
  EXPECT_EQ(f.run(), FaultOutcome::results);
  EXPECT_TRUE(f.messages.texts.empty());
  const MemoryBranch& marker = f.branches.rows.back();
  for (double v : {marker.val3, marker.val4, marker.val8, marker.val9, marker.val10, marker.val11}) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(f.branches.rows[3].val3, 3.0);
}

// The ratio 0.5 + j0.866 becomes its conjugate in the negative sequence and its modulus, about 1,
// in the zero sequence. The source's EMF drops out of the zero sequence although its row holds
// 66.395.
TEST(FaultCalculation, SequenceRatiosAreConjugateAndModulus) {
  Fixture f = two_lines(3);
  f.branches.rows[1].v.ktr = 0.5;
  f.branches.rows[1].v.kti = 0.866;
  ASSERT_GE(f.calc.load_sequence_network(kTwoPhase, kNegative), 3);
  EXPECT_EQ(f.calc.network().kt[1].im, -0.866);
  ASSERT_GE(f.calc.load_sequence_network(kSinglePhase, kZero), 3);
  EXPECT_NEAR(f.calc.network().kt[1].re, 1.0, 1e-4);
  EXPECT_EQ(f.calc.network().kt[1].im, 0.0);
  EXPECT_EQ(f.calc.network().e[0].re, 0.0);
}

TEST(FaultCalculation, DecayFactorBeyondItsFieldIsADataError) {
  // t / T' = 40: 1/B = e^40, beyond the store's limit.
  Fixture f({{1, 0, 1, 0, 1, kZs, kZs0, kEmf},
             {2, 1, 2, 1, 2, kZl, kZl0},
             {2, 2, 3, 2, 3, kZl, kZl0},
             {11, 0, 2, 0, 0, {2, 20}, {2000, 20000}, {3, 2}, 0.01},
             {63, 0, 2, 0, 2, {0, 0}, {0, 0}, {0, 0}, 0, 0.4}});
  // e^40 is about 2.4e17, which the default limit of 1e300 would accept. The refused write then
  // ends the run as a data error after the pre-fault group.
  f.branches.limit = 1e11;
  EXPECT_EQ(f.run(), FaultOutcome::results);
  EXPECT_EQ(f.messages.texts, std::vector<std::string>{std::string("Ошибка в исходных данных!"_cp)});
  EXPECT_EQ(f.keys(), std::vector<std::string>{"1M0"});
}
