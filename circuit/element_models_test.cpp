/*
 * Checks the branch values that build_element_branches gives for one element at a time, against
 * fixed figures or formulas written out again in the tests. Parameter texts become an input
 * through element(), which also has the numbers and the finite mask read from them; build() then
 * runs the model, asserts the result code and hands back the branch set for the detailed checks.
 * The tests share no state. Cells 11, 12 and 13 show in the expectations which terminal a branch
 * end came from, with 0 for ground. The models work on numbers read earlier, so a test that edits
 * a text has to read them again before building.
 */
#include "circuit/element_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <map>

#include "platform/common/cp866.h"

namespace {

using namespace circuit;

// An element of the given kind with its terminal cells 1, 2, 3 (as many as it has) and the
// parameter texts by row.
ElementInput element(int kind, std::uint16_t ind, std::map<int, std::string> rows, int terminals = 1) {
  ElementInput in;
  in.kind = kind;
  in.ind = ind;
  // Row numbers index the text array directly, so they must stay within 0 to 14. The mask is
  // passed apart from the texts: a row can hold text with its bit clear, or be marked as entered
  // and stay empty.
  for (const auto& [r, t] : rows) in.text[static_cast<std::size_t>(r)] = t;
  read_parameter_numbers(in);
  in.terminals = terminals;
  // All three cells are filled even for one terminal, so a model that looked past the terminal
  // count would show up as an unexpected 12 or 13.
  in.cell = {11, 12, 13};
  return in;
}

// Checks only the result code. The set comes back after a refusal too, but its contents mean
// nothing then, and the losses flag is dropped: a test that needs the flag calls
// build_element_branches itself.
BranchSet build(const ElementInput& in, ModelResult expected = ModelResult::ok) {
  BranchSet set;
  EXPECT_EQ(build_element_branches(in, set).result, expected);
  return set;
}

}  // namespace

TEST(ElementModels, ParameterTextsReadAsNumbers) {
  EXPECT_EQ(parameter_number(""), 0.0);
  EXPECT_EQ(parameter_number("   115   "), 115.0);
  EXPECT_EQ(parameter_number("-1.5e1"), -15.0);
  EXPECT_EQ(parameter_number("+0.25"), 0.25);
  EXPECT_EQ(parameter_number("АС-120"), 0.0);
  // The comma is no decimal point here: reading stops at it and the 5 is lost without an error.
  // Only the finite mask can tell such a text from a whole number.
  EXPECT_EQ(parameter_number("1,5"), 1.0);
  EXPECT_EQ(parameter_number("--1"), 0.0);
}

TEST(ElementModels, ParameterTextsReadWithTheirFiniteMask) {
  // Each row's number is the nearest double to its text, and the mask has the rows that hold
  // one finite number with nothing but blanks around it.
  const double inf = std::numeric_limits<double>::infinity();
  // Case r goes into parameter row r, and the 15 cases fill all kParameterRows rows. One more case
  // would write past the end of the text array, so it needs a second pass.
  const struct {
    const char* text;
    double value;
    bool finite;
  } cases[] = {
      {"0.1", 0.1, true},
      {"  10.5   ", 10.5, true},
      {"\t-0.3", -0.3, true},
      {"+.5", 0.5, true},
      {"5.", 5.0, true},
      {"123456789012345", 123456789012345.0, true},
      {"1234567.89012345", 1234567.89012345, true},
      {"0.0000000000000001", 1e-16, true},  // more digits than an exact quotient takes
      {"1e3", 1000.0, true},
      {"1.5x", 1.5, false},
      {"1.2.3", 1.2, false},
      {"- 1", 0.0, false},
      {"", 0.0, false},
      {" \t ", 0.0, false},
      {"inf", inf, false},
  };
  ElementInput in;
  for (std::size_t r = 0; r < std::size(cases); ++r) in.text[r] = cases[r].text;
  read_parameter_numbers(in);
  for (std::size_t r = 0; r < std::size(cases); ++r) {
    // Exact comparison on purpose: a reading that is off by one unit in the last place must fail.
    EXPECT_EQ(in.p[r], cases[r].value) << cases[r].text;
    EXPECT_EQ((in.finite >> r & 1u) != 0, cases[r].finite) << cases[r].text;
  }
  // A negative zero keeps its sign, as the general reading gives it.
  in.text[0] = "-0";
  read_parameter_numbers(in);
  // The sign bit is tested because -0.0 == 0.0 holds, so an equality check would pass with the
  // sign lost.
  EXPECT_TRUE(std::signbit(in.p[0]));
}

TEST(ElementModels, PowerSystemFromShortCircuitCurrents) {
  const auto in = element(1, 0x57, {{2, "115"}, {4, "10"}, {6, "8"}, {13, "1.8"}});
  const BranchSet s = build(in);
  const BranchSlot& b = s.slots[0];
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(b.nb1, 0);
  EXPECT_EQ(b.ne1, 11);
  // 115 / sqrt(3) = 66.395 kV, the phase value. Over 10 kA it gives Z1 = 6.640 ohm, which is then
  // split into R and X.
  EXPECT_NEAR(b.er, 66.395, 0.001);
  EXPECT_EQ(b.ei, 0.0);
  EXPECT_NEAR(b.x1, 6.623, 0.0005);
  EXPECT_EQ(b.x2, b.x1);
  // Z0 = 3 * 66.395 / 8 - 2 * 6.640 = 11.619 ohm, split in the same proportion as Z1.
  EXPECT_NEAR(b.x0, 11.590, 0.0005);
  // X1 / R1 is 14.08, which is 314.1593 times the time constant 0.01 / ln(1 / (1.8 - 1)) = 0.0448
  // s.
  EXPECT_NEAR(b.r1, 0.4704, 0.00005);
  EXPECT_NEAR(b.r0, 0.8232, 0.00005);
  EXPECT_EQ(s.val[7], 1.0);

  // 0x5F is 0x57 with bit 3 added, so the 30 degrees of row 3 count: 66.395 kV splits into 57.50
  // and 33.20. Without that bit the EMF above lies on the real axis.
  const auto turned = element(1, 0x5F, {{2, "115"}, {3, "30"}, {4, "10"}, {6, "8"}, {13, "1.8"}});
  const BranchSlot t = build(turned).slots[0];
  EXPECT_NEAR(t.er, 57.50, 0.005);
  EXPECT_NEAR(t.ei, 33.20, 0.005);

  // The texts are those of the first case; only the mask differs, with bit 4 clear and bit 5 set.
  // The refusal therefore comes from the mask and not from a missing value.
  build(element(1, 0x67, {{2, "115"}, {4, "10"}, {6, "8"}, {13, "1.8"}}), ModelResult::data_error);
  // A current left at 0 would make X infinite: refused as a data error.
  build(element(1, 0x57, {{2, "115"}, {6, "8"}, {13, "1.8"}}), ModelResult::data_error);
  // I(1) above 1.5 I(3) gives a negative X0 (and R0): no network has it.
  build(element(1, 0x57, {{2, "115"}, {4, "10"}, {6, "20"}, {13, "1.8"}}), ModelResult::data_error);
  // The bound itself is accepted: 3 * 66.395 / 15 equals 2 * 6.640, so Z0 is zero up to rounding,
  // hence the tolerance.
  const BranchSlot at_bound = build(element(1, 0x57, {{2, "115"}, {4, "10"}, {6, "15"}, {13, "1.8"}})).slots[0];
  EXPECT_NEAR(at_bound.x0, 0.0, 1e-9);
}

TEST(ElementModels, LinePerKilometreValues) {
  const std::map<int, std::string> rows = {{6, "10"}, {13, "2"}, {9, "0.12"}, {10, "0.4"}, {11, "0.3"}, {12, "1.2"}};
  for (int kind : {2, 10}) {
    const BranchSet s = build(element(kind, 0x3E41, rows, 2));
    const BranchSlot& b = s.slots[0];
    EXPECT_EQ(b.nb1, 11);
    EXPECT_EQ(b.ne1, 12);
    // Length 10 times 0.12 ohm per km, divided by the 2 of row 13, gives 0.6; the other three
    // values follow the same pattern.
    EXPECT_DOUBLE_EQ(b.r1, 0.6);
    EXPECT_DOUBLE_EQ(b.r2, 0.6);
    EXPECT_DOUBLE_EQ(b.x1, 2.0);
    EXPECT_DOUBLE_EQ(b.r0, 1.5);
    EXPECT_DOUBLE_EQ(b.x0, 6.0);
    EXPECT_EQ(b.ktr, 1.0);
    // 0x2E41 clears bit 12 alone. Row 12 still holds 1.2, but a row not marked as entered is
    // refused.
    build(element(kind, 0x2E41, rows, 2), ModelResult::data_error);
  }
}

TEST(ElementModels, GeneratorEmfAndRowChecks) {
  const auto in = element(7, 0x047D, {{2, "100"}, {3, "10.5"}, {4, "0.8"}, {5, "0.2"}, {6, "0.25"}, {10, "0.3"}});
  const BranchSlot b = build(in).slots[0];
  // With a power factor of 0.8 the sine is 0.6, and the reactance 0.2 adds to it: e = sqrt(0.8^2 +
  // (0.6 + 0.2)^2) per unit.
  const double e = std::sqrt(0.64 + 0.8 * 0.8);
  EXPECT_NEAR(e, 1.1314, 0.00005);
  EXPECT_NEAR(std::hypot(b.er, b.ei), e * 10.5 / std::sqrt(3.0), 1e-9);
  // No angle is entered, so the EMF takes kDefaultEmfAngle.
  EXPECT_NEAR(std::atan2(b.ei, b.er), 0.5235987666666667, 1e-12);
  EXPECT_NEAR(b.x1, 0.2 * 10.5 * 10.5 * 0.8 / 100, 1e-12);
  EXPECT_NEAR(b.r1, b.x2 / (314.1593 * 0.3), 1e-12);
  // kOpenFactor at work: a thousandfold resistance practically opens the zero sequence.
  EXPECT_NEAR(b.r0, 1000 * b.r1, 1e-9);
  build(element(7, 0x067D, {{2, "100"}, {3, "10.5"}, {4, "0.8"}, {5, "0.2"}, {10, "0.3"}}), ModelResult::data_error);
}

TEST(ElementModels, ReactorsAndSplitReactorTriangle) {
  const BranchSlot r = build(element(8, 0x1D, {{2, "1000"}, {3, "0.35"}, {4, "5"}}, 2)).slots[0];
  EXPECT_DOUBLE_EQ(r.x0, 0.35);
  EXPECT_DOUBLE_EQ(r.r1, 1000.0 * 5 / 1e6);

  const BranchSet s = build(element(9, 0x3D, {{2, "1000"}, {3, "0.5"}, {4, "4"}, {5, "0.5"}}, 3));
  EXPECT_EQ(s.count, 3);
  for (int slot : {0, 2}) {
    EXPECT_DOUBLE_EQ(s.slots[static_cast<std::size_t>(slot)].x1, 0.25);
    EXPECT_DOUBLE_EQ(s.slots[static_cast<std::size_t>(slot)].x0, 0.25);
  }
  // The coupled halves form a star with -0.5 * 0.5 = -0.25 in the common arm and 0.5 * (1 + 0.5) =
  // 0.75 in each of the others. As a triangle, the side between the two outer ends is 0.75 + 0.75
  // + 0.75 * 0.75 / -0.25 = -0.75, while the sides at the common terminal are 0.25. The negative
  // sign is genuine and must not be clamped.
  EXPECT_DOUBLE_EQ(s.slots[1].x1, -0.75);
  EXPECT_DOUBLE_EQ(s.slots[1].x0, -0.75);
  EXPECT_DOUBLE_EQ(s.slots[1].r2, -1.5 * 1000.0 * 4 / (4 * 1e6));
  EXPECT_EQ(s.slots[1].nb1, 12);
  EXPECT_EQ(s.slots[1].ne1, 13);
  EXPECT_EQ(s.slots[2].nb1, 11);
  EXPECT_EQ(s.slots[2].ne1, 13);
}

TEST(ElementModels, MotorHasNoZeroSequencePath) {
  const auto in = element(
      11, 0x05FD, {{2, "1000"}, {3, "6"}, {4, "2"}, {5, "90"}, {6, "0.95"}, {7, "6"}, {8, "1.2"}, {10, "0.05"}});
  const BranchSet s = build(in);
  const BranchSlot& b = s.slots[0];
  EXPECT_EQ(s.val[1], 0.05);
  EXPECT_EQ(b.nb0, 0);
  EXPECT_EQ(b.ne0, 0);
  EXPECT_EQ(b.ne1, 11);
  // 0.02 is the slip of row 4 (2 percent), and 0.98 is what remains of 1. The 36 here is the
  // square of row 7, whereas the 36 in the base below is the voltage of row 3 squared; both rows
  // happen to hold 6.
  const double r = 0.02 + 1.0368 * 1.2 * 0.95 / (36 * 0.98);
  const double base = 10 * 36 * 90 * 0.95 / 1000;
  EXPECT_NEAR(base, 30.78, 1e-9);
  EXPECT_NEAR(b.r1, r * base, 1e-9);
  // The total impedance is 1/6 per unit, so the reactance is what remains of its square after the
  // resistance, about 0.158 per unit or 4.86 ohm.
  EXPECT_NEAR(b.x1, std::sqrt(1.0 / 36 - r * r) * base, 1e-9);
  EXPECT_NEAR(b.x0, 1000 * b.x1, 1e-6);
  EXPECT_NEAR(std::atan2(b.ei, b.er), 0.5235987666666667, 1e-12);
}

TEST(ElementModels, SynchronousMachinesAndPerUnitElement) {
  const BranchSlot m =
      build(element(12, 0x44FD,
                    {{2, "1000"}, {3, "6"}, {4, "0.9"}, {5, "0.2"}, {6, "0.2"}, {7, "95"}, {10, "0.1"}, {14, "0"}}))
          .slots[0];
  EXPECT_NEAR(m.x1, 10 * 0.2 * 36 * 0.9 * 95 / 1000, 1e-9);
  EXPECT_NEAR(m.er, std::sqrt(0.81 + std::pow(std::sqrt(0.19) + 0.2, 2)) * 6 / std::sqrt(3.0), 1e-9);
  // Row 14 is entered as 0, and an entered zero angle is kept instead of being replaced by the
  // default 30 degrees.
  EXPECT_EQ(m.ei, 0.0);

  const BranchSlot c =
      build(element(13, 0x046D, {{2, "1000"}, {3, "10"}, {5, "0.2"}, {6, "0.25"}, {10, "0.1"}})).slots[0];
  EXPECT_NEAR(c.x1, 1000 * 0.2 * 100 / 1000, 1e-9);
  // No power factor is entered for this kind. The factor 1.2 is 1 + 0.2, the reactance added in
  // full to the voltage.
  EXPECT_NEAR(std::hypot(c.er, c.ei), 1.2 * 10 / std::sqrt(3.0), 1e-9);

  const BranchSlot u = build(element(14, 0x1FED,
                                     {{2, "100"},
                                      {3, "10"},
                                      {5, "0.01"},
                                      {6, "0.1"},
                                      {7, "0.01"},
                                      {8, "0.1"},
                                      {9, "0.03"},
                                      {10, "0.3"},
                                      {11, "1.05"},
                                      {12, "90"}}))
                           .slots[0];
  // The base impedance is 10^2 / 100 = 1 ohm, so per-unit values and ohms coincide here.
  EXPECT_DOUBLE_EQ(u.x0, 0.3);
  EXPECT_NEAR(u.ei, 1.05 * 10 / std::sqrt(3.0), 1e-6);
}

TEST(ElementModels, FaultPointAndUnmodelledKinds) {
  const BranchSet f = build(element(63, 0x5, {{2, "0.2"}}));
  EXPECT_EQ(f.val[2], 0.2);
  EXPECT_EQ(f.slots[0].x1, 0.0);
  EXPECT_EQ(f.slots[0].ne1, 11);
  // A kind without a model keeps the start values: ends from the two terminals and a ratio of 1.
  // With one terminal, as for kind 63 above, the branch runs from ground to cell 11.
  const BranchSet x = build(element(15, 0, {}, 2));
  EXPECT_EQ(x.count, 1);
  EXPECT_EQ(x.slots[0].nb1, 11);
  EXPECT_EQ(x.slots[0].ne1, 12);
  EXPECT_EQ(x.slots[0].ktr, 1.0);
}

namespace {

ElementInput transformer(const char* scheme, const char* uk = "10.5") {
  return element(3, 0x61DF,
                 {{2, "40"}, {3, "115"}, {4, "10.5"}, {6, uk}, {7, "170"}, {8, scheme}, {13, "1"}, {14, "2"}}, 2);
}

}  // namespace

TEST(TransformerModels, TwoWindingSchemes) {
  const BranchSlot y0d = build(transformer("Y0/D")).slots[0];
  // R = 0.170 * 115^2 / 40^2 = 1.405 ohm and Z = 0.105 * 115^2 / 40 = 34.716 ohm; X is the root of
  // the difference of their squares.
  EXPECT_NEAR(y0d.r1, 1.4052, 0.00005);
  EXPECT_NEAR(y0d.x1, 34.687, 0.0005);
  EXPECT_NEAR(y0d.ktr, 9.4850, 0.00005);
  EXPECT_NEAR(y0d.kti, -5.4762, 0.00005);
  // Rows 13 and 14 hold the neutral's 1 and 2 ohm. Three times the neutral impedance is added,
  // since the zero-sequence currents of all three phases return through it.
  EXPECT_NEAR(y0d.r0, y0d.r1 + 3, 1e-12);
  EXPECT_NEAR(y0d.x0, y0d.x1 + 6, 1e-12);
  EXPECT_EQ(y0d.nb0, 11);
  EXPECT_EQ(y0d.ne0, 0);

  const BranchSlot dy0 = build(transformer("D/Y0")).slots[0];
  EXPECT_NEAR(dy0.kti, 5.4762, 0.00005);
  EXPECT_EQ(dy0.nb0, 0);
  EXPECT_EQ(dy0.ne0, 12);
  // Here the neutral impedance does not enter the zero sequence.
  EXPECT_EQ(dy0.r0, dy0.r1);

  const BranchSlot small = build(transformer("y0/d")).slots[0];
  EXPECT_EQ(small.kti, y0d.kti);
  EXPECT_EQ(small.ne0, 0);
  // The Russian notation, as a Russian keyboard types it: Ун/Д is Y0/D.
  const BranchSlot russian = build(transformer(cp866::from_utf8("Ун/Д").c_str())).slots[0];
  EXPECT_EQ(russian.kti, y0d.kti);
  EXPECT_EQ(russian.nb0, 11);
  EXPECT_EQ(russian.ne0, 0);

  // k counts turns of 330 degrees: 1 for Y/D, -1 for D/Y, 0 when the ratio stays real. The flags
  // say which zero-sequence end is ground instead of the terminal's cell.
  struct Row {
    const char* scheme;
    bool begin_grounded, end_grounded;
    int k;
  };
  for (const Row& row :
       {Row{"D/D", true, true, 0}, Row{"D/Y", true, true, -1}, Row{"Y/D", true, true, 1}, Row{"Y/Y", true, true, 0},
        Row{"Y/Y0", true, false, 0}, Row{"Y0/Y", false, true, 0}, Row{"Y0/Y0", false, false, 0}}) {
    SCOPED_TRACE(row.scheme);
    const BranchSlot b = build(transformer(row.scheme)).slots[0];
    EXPECT_EQ(b.nb0, row.begin_grounded ? 0 : 11);
    EXPECT_EQ(b.ne0, row.end_grounded ? 0 : 12);
    // remainder brings 330 degrees to -30, the range of atan2. The shortened pi has to match kPi:
    // with M_PI in its place the angle would differ by about 1e-7, beyond the tolerance.
    EXPECT_NEAR(std::atan2(b.kti, b.ktr), std::remainder(row.k * 11 * 3.1415926 / 6, 2 * M_PI), 1e-9);
  }

  BranchSet s;
  // At 0.1 percent Z is only 0.331 ohm, below the 1.405 ohm from the losses. The square of X turns
  // negative, X becomes 0 and the flag is raised, while the result stays ok.
  const ModelOutcome o = build_element_branches(transformer("Y0/D", "0.1"), s);
  EXPECT_EQ(o.result, ModelResult::ok);
  EXPECT_TRUE(o.losses_exceed_impedance);
  EXPECT_EQ(s.slots[0].x1, 0.0);
}

// R0 and X0 in milliohm (rows 9 and 10) replace Z = Z1 in the zero sequence; 0 and 0 leave the
// default Z0 = Z1. The neutral impedance counts three times on top in both cases.
TEST(TransformerModels, TwoWindingZeroSequenceFromItsRows) {
  ElementInput in = element(3, 0x67DF,
                            {{2, "40"},
                             {3, "115"},
                             {4, "10.5"},
                             {6, "10.5"},
                             {7, "170"},
                             {8, "Y0/Y0"},
                             {9, "2500"},
                             {10, "350000"},
                             {13, "1"},
                             {14, "2"}},
                            2);
  const BranchSlot given = build(in).slots[0];
  EXPECT_NEAR(given.r0, 2.5 + 3, 1e-12);
  EXPECT_NEAR(given.x0, 350 + 6, 1e-12);
  in.text[9] = in.text[10] = "0";
  read_parameter_numbers(in);
  const BranchSlot unset = build(in).slots[0];
  EXPECT_NEAR(unset.r0, unset.r1 + 3, 1e-12);
  EXPECT_NEAR(unset.x0, unset.x1 + 6, 1e-12);
}

TEST(TransformerModels, SplitWinding) {
  const auto in = element(4, 0x7BF,
                          {{2, "25"}, {3, "115"}, {4, "10.5"}, {5, "6.3"}, {7, "10.5"}, {9, "120"}, {10, "Y0/D/D"}}, 3);
  const BranchSet s = build(in);
  EXPECT_EQ(s.count, 6);
  // 1.3125 + 18.375 / 2 = 10.5, so the common arm in series with the two halves in parallel gives
  // back the percentage of row 7.
  const double xa = 1.3125 * 0.01 * 115 * 115 / 25;
  const double xb = 18.375 * 0.01 * 115 * 115 / 25;
  EXPECT_NEAR(xa, 6.943, 0.0005);
  EXPECT_NEAR(xb, 97.204, 0.0005);
  const double rho = 0.001 * 120 * 115 * 115 / (625 * (xa + 0.5 * xb));
  // The triangle side is 2 * xa + xb = 13.89 + 97.20 ohm, because the two lower arms are equal.
  EXPECT_NEAR(std::hypot(s.slots[0].r1, s.slots[0].x1), 111.09, 0.005);
  const double z1 = 2 * xb + xb * xb / xa;
  EXPECT_NEAR(z1, 1555.26, 0.005);
  // Slot 1 joins the lower windings, so its impedance is referred from 115 kV to 6.3 kV by the
  // square of the ratio.
  const double f = (6.3 / 115) * (6.3 / 115);
  EXPECT_NEAR(s.slots[1].x1, std::sqrt(1 - rho * rho) * z1 * f, 1e-9);
  EXPECT_NEAR(s.slots[3].x0, 1000 * std::sqrt(1 - rho * rho) * z1, 1e-6);
  EXPECT_NEAR(s.slots[4].x1, 1000 * s.slots[1].x1, 1e-6);
  EXPECT_EQ(s.slots[0].ne0, 0);
  EXPECT_EQ(s.slots[1].nb0, 0);
  EXPECT_EQ(s.slots[1].ne0, 0);
  EXPECT_EQ(s.slots[0].x0, s.slots[0].x1);
  EXPECT_NEAR(s.slots[2].ktr, 115 / 6.3 * std::cos(11 * 3.1415926 / 6), 1e-9);
  EXPECT_DOUBLE_EQ(s.slots[1].ktr, 6.3 / 10.5);
  EXPECT_EQ(s.slots[5].ktr, 1.0);
  EXPECT_EQ(s.slots[3].nb1, 11);
  EXPECT_EQ(s.slots[3].ne1, 0);

  auto same_halves = in;
  same_halves.text[5] = "10.5";
  // Needed after each change of a text: the model would otherwise still see 6.3 in the numbers.
  read_parameter_numbers(same_halves);
  const BranchSet h = build(same_halves);
  EXPECT_EQ(h.slots[1].ktr, 1.0);
  EXPECT_EQ(h.slots[1].kti, 0.0);

  auto unknown = in;
  unknown.text[10] = "Y0/Y/D";
  build(unknown, ModelResult::unknown_scheme);
}

TEST(TransformerModels, ThreeWindingAndAutotransformer) {
  const std::map<int, std::string> rows = {{2, "40"}, {3, "115"}, {4, "38.5"}, {5, "11"},      {7, "10.5"},
                                           {8, "17"}, {9, "6.5"}, {10, "200"}, {11, "Y0/Y0/D"}};
  const BranchSet s = build(element(5, 0xFBF, rows, 3));
  // b = 0.005 (10.5 + 6.5 - 17) = 0: the star point lies on terminal 2, Z01 = Za, Z12 = Zc and
  // Z02 = Za + Zc + Za Zc / Zb is open (0 + j0, left out of the network).
  const double za = 0.005 * (10.5 + 17 - 6.5) * 115 * 115 / 40;
  const double zc = 0.005 * (17 + 6.5 - 10.5) * 115 * 115 / 40;
  EXPECT_EQ(s.slots[2].r1, 0.0);
  EXPECT_EQ(s.slots[2].x1, 0.0);
  EXPECT_EQ(s.slots[2].x0, 0.0);
  EXPECT_NEAR(std::hypot(s.slots[0].r1, s.slots[0].x1), za, 1e-9);
  EXPECT_NEAR(std::hypot(s.slots[1].r1, s.slots[1].x1), zc * (38.5 / 115) * (38.5 / 115), 1e-9);
  EXPECT_NEAR(s.slots[0].ktr, 115 / 38.5, 1e-12);
  EXPECT_NEAR(s.slots[1].kti, 38.5 / 11 * std::sin(11 * 3.1415926 / 6), 1e-12);
  EXPECT_EQ(s.slots[1].ne0, 0);
  EXPECT_EQ(s.slots[2].ne0, 0);
  EXPECT_EQ(s.slots[0].x0, s.slots[0].x1);
  const double rho = 0.001 * 200 * 115 * 115 / (1600 * za);
  EXPECT_NEAR(s.slots[0].r1, rho * za, 1e-9);
  // No shunts at the terminals, in any sequence, and no zero-sequence ends of their own.
  for (std::size_t j = 3; j < 6; ++j) {
    SCOPED_TRACE(j);
    const BranchSlot& shunt = s.slots[j];
    for (const double v : {shunt.r1, shunt.x1, shunt.r2, shunt.x2, shunt.r0, shunt.x0}) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(shunt.nb0, 0);
    EXPECT_EQ(shunt.ne0, 0);
  }

  auto y_y0_d = rows;
  y_y0_d[11] = "Y/Y0/D";
  build(element(5, 0xFBF, y_y0_d, 3), ModelResult::unknown_scheme);
  auto y0_d_d = rows;
  y0_d_d[11] = "Y0/D/D";
  // Kind 6 has its own result code for a scheme it does not know, apart from the one of kinds 4
  // and 5.
  build(element(6, 0xFBF, y0_d_d, 3), ModelResult::unknown_auto_scheme);
  const BranchSet a = build(element(6, 0xFBF, rows, 3));
  EXPECT_NEAR(a.slots[2].kti, 115 / 11.0 * std::sin(11 * 3.1415926 / 6), 1e-12);

  // Kind 5, Y0/Y/D: the zero sequence of slot 2 keeps the path through the arms at t0 and t2.
  auto y0_y_d = rows;
  // With 18, b = 0.005 * (10.5 + 6.5 - 18) = -0.005 and no arm is zero, so slot 2 is no longer the
  // open side it was with 17.
  y0_y_d[8] = "18";
  y0_y_d[11] = "Y0/Y/D";
  const BranchSet t = build(element(5, 0xFBF, y0_y_d, 3));
  const double a5 = 0.005 * (10.5 + 18 - 6.5) * 115 * 115 / 40;
  const double c5 = 0.005 * (18 + 6.5 - 10.5) * 115 * 115 / 40;
  // The ungrounded star at terminal 2 carries no zero-sequence current, which leaves the other two
  // arms in series: 36.37 + 23.14 ohm.
  EXPECT_NEAR(std::hypot(t.slots[2].r0, t.slots[2].x0), a5 + c5, 1e-9);
  EXPECT_NEAR(t.slots[0].x0, 10000 * t.slots[0].x1, 1e-3);

  // An arm of 0 at any terminal opens the side opposite it: a = 0.005 (10.5 + 17 - 27.5) = 0
  // leaves Z12 open, Z01 = Zb and Z02 = Zc.
  auto zero_arm = rows;
  zero_arm[9] = "27.5";
  const BranchSet z = build(element(5, 0xFBF, zero_arm, 3));
  const double zb0 = 0.005 * (10.5 + 27.5 - 17) * 115 * 115 / 40;
  const double zc0 = 0.005 * (17 + 27.5 - 10.5) * 115 * 115 / 40;
  EXPECT_EQ(z.slots[1].x1, 0.0);
  EXPECT_NEAR(std::hypot(z.slots[0].r1, z.slots[0].x1), zb0, 1e-9);
  EXPECT_NEAR(std::hypot(z.slots[2].r1, z.slots[2].x1), zc0, 1e-9);
}
