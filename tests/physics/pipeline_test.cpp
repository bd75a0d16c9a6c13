// The builder and the fault calculation together, on schemes with known answers.
#include <gtest/gtest.h>

#include "platform/common/cp866.h"

#include <cmath>
#include <cstdlib>

#include "tests/support/circuit/large_scheme.h"
#include "tests/support/circuit/pipeline_support.h"
#include "faultcalc/fault_calculation.h"
#include "faultcalc/memory_store.h"

namespace {

using namespace circuit;
using namespace faultcalc;

using Rows = std::map<int, std::string>;

Rows source(const std::string& u, const std::string& i3, const std::string& i1) {
  return {{0, "C"}, {2, u}, {3, "0"}, {4, i3}, {6, i1}, {13, "1.8"}};
}
const Rows kLine = {{0, "W"},  {1, "AC"},   {2, "120"},  {3, "70"},   {4, "25"},   {5, "0.5"},
                    {6, "10"}, {9, "0.12"}, {10, "0.4"}, {11, "0.3"}, {12, "1.2"}, {13, "1"}};
const Rows kMarker = {{0, "K"}, {2, "0.2"}};

struct Calculated {
  MemoryBranchStore branches;
  MemoryNodeResultStore results;
  RecordingMessenger messages;
  FaultOutcome outcome{};
  const MemoryBranch& marker() const { return branches.rows.back(); }
  Complex v(int group, int node) const { return results.group_voltage(group, node); }
};

// Builds the circuit and runs the calculation over its records in index order.
Calculated calculate(MemoryBuilderTables& tables) {
  RecordedIo io;
  EXPECT_EQ(build_circuit(tables, shipped_parameter_file(), true, io.io()), BuilderOutcome::fault_calculation)
      << (io.messages.empty() ? "" : cp866::to_utf8(io.messages.back()));
  Calculated c;
  load_branch_store(tables, c.branches);
  FaultCalculation calc(c.branches, c.results, c.messages);
  c.outcome = calc.run_fault_calculation();
  EXPECT_EQ(c.outcome, FaultOutcome::results);
  EXPECT_TRUE(c.messages.texts.empty());
  return c;
}

double abs(Complex c) { return std::hypot(c.re, c.im); }
Complex add(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
void expect_4_figures(double actual, double expected) { EXPECT_NEAR(actual, expected, 5e-5 * std::abs(expected)); }

}  // namespace

// The source's own terminal: I(3) = |U_pre / Z1| and I(1) = |3 U_pre / (Z1 + Z2 + Z0)| give
// back the currents it was given. Two open lines hang on the terminal so that both networks
// have three nodes.
TEST(Pipeline, PowerSystemReproducesItsShortCircuitCurrents) {
  for (const auto& [u, i3, i1] : {std::tuple{"115", "10", "8"}, std::tuple{"10.5", "25", "30"}}) {
    SCOPED_TRACE(u);
    MemoryBuilderTables t;
    t.add(1, 100, 100, 1, source(u, i3, i1));  // terminal (110, 120)
    t.add(63, 100, 110, 0, kMarker);           // centre (110, 120)
    t.add(2, 100, 120, 1, kLine);              // (110, 120) - (110, 140)
    t.add(2, 100, 140, 1, kLine);              // (110, 140) - (110, 160)
    const Calculated c = calculate(t);
    const Complex upre{c.marker().v.er, c.marker().v.ei};
    const Complex z1{c.marker().v.r1, c.marker().v.x1};
    const Complex z2{c.marker().v.r2, c.marker().v.x2};
    const Complex z0{c.marker().v.r0, c.marker().v.x0};
    expect_4_figures(abs(upre), std::atof(u) / std::sqrt(3.0));
    expect_4_figures(abs(upre) / abs(z1), std::atof(i3));
    expect_4_figures(3 * abs(upre) / abs(add(add(z1, z2), z0)), std::atof(i1));
  }
}

// Behind a two-winding transformer the three-phase current on the low-voltage side is
// U_lv / (sqrt3 |Z_s / |KT|^2 + Z_T|), with the transformer's impedance referred to that side.
TEST(Pipeline, SourceBehindATransformer) {
  MemoryBuilderTables t;
  t.add(1, 100, 100, 1, source("115", "10", "8"));             // (110, 120)
  t.add(3, 100, 120, 1, sample::transformer_40("T", "10.5"));  // (110, 120) - (110, 140)
  t.add(63, 100, 130, 0, kMarker);                             // (110, 140)
  t.add(2, 100, 140, 1, kLine);                                // (110, 140) - (110, 160)
  const Calculated c = calculate(t);

  const double kt = 115 / 10.5;
  const Complex zs{t.branches[0].slot.r1, t.branches[0].slot.x1};
  const double rt = 0.001 * 170 * 10.5 * 10.5 / (40 * 40);
  const double zt = 0.01 * 10.5 * 10.5 * 10.5 / 40;
  const Complex ztl{rt, std::sqrt(zt * zt - rt * rt)};
  const Complex sum{zs.re / (kt * kt) + ztl.re, zs.im / (kt * kt) + ztl.im};
  const double i3 = 10.5 / (std::sqrt(3.0) * abs(sum));
  const Complex upre{c.marker().v.er, c.marker().v.ei};
  const Complex z1{c.marker().v.r1, c.marker().v.x1};
  expect_4_figures(abs(upre), 115 / std::sqrt(3.0) / kt);
  expect_4_figures(abs(upre) / abs(z1), i3);
  // The delta winding turns the low-voltage side by -330 degrees (+30).
  EXPECT_NEAR(std::atan2(upre.im, upre.re), -11 * 3.1415926 / 6 + 2 * M_PI, 1e-6);
}

// A fault two equal lines away from a source: in the three-phase fault the voltage falls
// linearly along the lines, from the source's terminal to 0 at the fault point.
TEST(Pipeline, VoltageFallsLinearlyAlongTwoEqualLines) {
  MemoryBuilderTables t;
  t.add(1, 100, 100, 1, source("115", "10", "8"));  // (110, 120)
  t.add(2, 100, 120, 1, kLine);                     // (110, 120) - (110, 140)
  t.add(2, 100, 140, 1, kLine);                     // (110, 140) - (110, 160)
  t.add(63, 100, 150, 0, kMarker);                  // (110, 160)
  const Calculated c = calculate(t);
  ASSERT_EQ(c.results.header_count_const(), 3);
  const double v1 = abs(c.v(1, 1));
  const double v2 = abs(c.v(1, 2));
  expect_4_figures(v2, v1 / 2);
  EXPECT_NEAR(abs(c.v(1, 3)), 0.0, 1e-9);
  const Complex zl{0.12 * 10, 0.4 * 10};
  const double i3 = abs({c.marker().v.er, c.marker().v.ei}) / abs({c.marker().v.r1, c.marker().v.x1});
  expect_4_figures(v2, i3 * abs(zl));
  ASSERT_EQ(c.results.records.size(), 1u + 10u * 3u);
}

TEST(Pipeline, LargeSchemeOf63Nodes) {
  MemoryBuilderTables t;
  add_large_scheme(t);
  EXPECT_GE(t.elements.size(), 115u);
  const Calculated c = calculate(t);
  EXPECT_EQ(c.results.header_count_const(), 63);
  EXPECT_EQ(c.results.records.size(), 1u + 10u * 63u);
}
