// The element checks against values worked out by hand.
#include "results/element_checks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/common/cp866.h"

namespace {

using namespace results;

Complex polar(double magnitude, double degrees) {
  const double r = degrees * std::acos(-1.0) / 180.0;
  return {magnitude * std::cos(r), magnitude * std::sin(r)};
}

// The current lags the voltage so that Ta = X/(ωR) = 0.05 s.
CheckInputs three_phase_line() {
  CheckInputs in;
  in.fault_kind = 3;
  in.kind = 2;
  in.current = 10;
  in.upre = {6.35, 0};
  in.i1 = polar(10, -std::atan(0.05 * 314.15926) * 180.0 / std::acos(-1.0));
  in.i0 = in.i1;
  in.t = 0.1;
  return in;
}

std::vector<std::string> texts(const CheckResult& r) {
  std::vector<std::string> out;
  for (const CheckLine& l : r.lines) out.push_back(cp866::to_utf8(l.text));
  return out;
}

}  // namespace

TEST(TimeConstant, AngleBetweenVoltageAndCurrentLessWholeThirtyDegreeSteps) {
  bool warning = true;
  EXPECT_NEAR(time_constant({1, 0}, polar(1, -80), true, &warning), 0.0180522510, 1e-9);
  EXPECT_FALSE(warning);
  // A voltage 30 degrees ahead (a Y/D winding) and the current 80 degrees behind it.
  EXPECT_NEAR(time_constant(polar(1, 30), polar(1, -50), true, &warning), 0.0180522510, 1e-9);
  EXPECT_FALSE(warning);
  EXPECT_EQ(time_constant({1, 0}, {1, 0}, true, nullptr), 1e-6);
  EXPECT_EQ(time_constant({1, 0}, {1, 0}, false, nullptr), 0.0);

  struct Case {
    double degrees;
    bool warning;
  };
  for (const Case c : {Case{44, false}, Case{45, true}, Case{60, true}, Case{-60, false}, Case{-170, false}}) {
    time_constant(polar(1, c.degrees), {1, 0}, true, &warning);
    EXPECT_EQ(warning, c.warning) << c.degrees;
  }
}

TEST(TimeConstant, LimitsOfTheDecayTerms) {
  EXPECT_EQ(decay_factor(0.1, 0.0), 0.0);
  EXPECT_EQ(decay_factor(0.1, INFINITY), 1.0);
  EXPECT_EQ(decay_factor(0.0, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(decay_factor(0.1, 0.05), std::exp(-2.0));
  EXPECT_EQ(decay_integral(0.0, 0.2), 0.0);
  EXPECT_EQ(decay_integral(INFINITY, 0.2), 0.2);
  // T·(1 - e^(-a/T)) tends to a for a long time constant, without cancellation.
  EXPECT_NEAR(decay_integral(1e13, 0.2), 0.2, 1e-12);
  // A negative time constant (motors with a negative X/R sum) keeps the formulas: e^0.5 and
  // -0.02·(1 - e^10).
  EXPECT_DOUBLE_EQ(decay_factor(0.01, -0.02), std::exp(0.5));
  EXPECT_NEAR(decay_integral(-0.02, 0.2), 440.5093158961, 1e-9);
  EXPECT_EQ(decay_factor(0.2, -1e-4), INFINITY);
}

TEST(ElementChecks, PeakAperiodicSumShareAndThermalImpulse) {
  const CheckResult r = element_checks(three_phase_line());
  EXPECT_NEAR(r.ta, 0.05, 1e-9);
  EXPECT_EQ(texts(r), (std::vector<std::string>{"iy = 25.72       ", "ia =  1.91       ", "ik = 16.06       ",
                                                "----------------", "Beta =    14%   ", "Bk =  14.9 kA2*c "}));
  EXPECT_TRUE(r.messages.empty());
  const bool keep[] = {true, true, true, false, false, true};
  for (std::size_t i = 0; i < r.lines.size(); ++i) EXPECT_EQ(r.lines[i].keep_rule, keep[i]) << i;
}

TEST(ElementChecks, DecayedMotorsInitialContributionDrivesPeakAperiodicTermAndImpulseUnderThreePhaseOnly) {
  CheckInputs in = three_phase_line();
  in.initial = 12.5;  // 10 kA at t, 12.5 kA when the fault starts
  // iy = √2·12.5·(e^-0.2 + 1) = 32.15, ia = √2·12.5·e^-2 = 2.39, ik = √2·10 + ia = 16.53,
  // Beta = 100·ia/(√2·10) = 17, Bk = 12.5²·(0.1 + 0.05·(1 - e^-4)) = 23.3.
  EXPECT_EQ(texts(element_checks(in)),
            (std::vector<std::string>{"iy = 32.15       ", "ia =  2.39       ", "ik = 16.53       ", "----------------",
                                      "Beta =    17%   ", "Bk =  23.3 kA2*c "}));
  in.fault_kind = 1;
  EXPECT_EQ(texts(element_checks(in)),
            (std::vector<std::string>{"iy = 25.72       ", "ia =  1.91       ", "ik = 16.06       ", "----------------",
                                      "Beta =    14%   ", "Bk =  14.9 kA2*c "}));
}

// A branch that carries nothing at t and only the motors' share at the start (a load on the
// decayed motors' side): every line stays, its share of nothing 0 %.
TEST(ElementChecks, BranchCarryingNothingAtTheFaultDurationKeepsItsShareLine) {
  CheckInputs in = three_phase_line();
  in.current = 0.0;
  in.initial = 1e-9;
  const std::vector<std::string> lines = texts(element_checks(in));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[4], "Beta =     0%   ");
}

TEST(ElementChecks, ZeroAngleGivesTheShortTimeConstant) {
  CheckInputs in = three_phase_line();
  in.i1 = {10, 0};
  in.t = 0.001;
  EXPECT_EQ(texts(element_checks(in)),
            (std::vector<std::string>{"iy = 14.14       ", "ia =  0.00       ", "ik = 14.14       ", "----------------",
                                      "Beta =     0%   ", "Bk =   0.1 kA2*c "}));
}

TEST(ElementChecks, WindingMessageForAVoltageFortyFiveDegreesAhead) {
  CheckInputs in = three_phase_line();
  in.upre = polar(6.35, 50);
  const CheckResult r = element_checks(in);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(cp866::to_utf8(r.messages[0]), "Проверьте схемы соединения обмоток (авто)трансформаторов!");
  EXPECT_EQ(r.message_flags[0], 0x1B);
  EXPECT_EQ(r.lines.size(), 6u);
}

TEST(ElementChecks, FaultMarkerWithDecayingMotors) {
  CheckInputs in;
  in.fault_kind = 3;
  in.kind = 63;
  in.current = 9.0;  // replaced by |In + Im|
  in.upre = {10, 0};
  in.i1 = {0, -9};
  in.t = 0.1;
  in.marker = {{10, 0}, {0.1, 1}, {0, -2}, {0, -2.5}, 0.03, 0.04};
  const CheckResult r = element_checks(in);
  EXPECT_NEAR(r.ta, 0.02223042687883623, 1e-12);
  EXPECT_NEAR(r.bk, 10.352976459827143, 1e-9);
  EXPECT_EQ(texts(r), (std::vector<std::string>{"iy = 24.20       ", "ia =  0.16       ", "ik = 14.94       ",
                                                "----------------", "Beta =     1%   ", "Bk =  10.4 kA2*c "}));
  // No fault duration: the motor terms are skipped and the impulse is 0.
  in.t = 0;
  EXPECT_EQ(texts(element_checks(in))[5], "Bk =   0.0 kA2*c ");
}

TEST(ElementChecks, ZeroDenominatorsLeaveLinesOutInsteadOfShowingNonsense) {
  CheckInputs in;
  in.fault_kind = 3;
  in.kind = 63;
  in.current = 9;
  in.upre = {10, 0};
  in.i1 = {0, -9};
  in.t = 0.2;
  in.marker.upre = {10, 0};  // Z1 = 0: no network current can be formed
  EXPECT_EQ(texts(element_checks(in)), (std::vector<std::string>{"----------------"}));

  // A network without resistance: the aperiodic current does not decay.
  in.marker.z1 = {0, 1};
  EXPECT_EQ(texts(element_checks(in)),
            (std::vector<std::string>{"iy = 28.28       ", "ia = 14.14       ", "ik = 28.28       ", "----------------",
                                      "Beta =   100%   ", "Bk =  60.0 kA2*c "}));
}

TEST(CableTemperature, EndTemperatureByConductorMaterial) {
  struct Case {
    const char* mark;
    const char* line;
    bool message;
  };
  const Case cases[] = {
      {"ААБ", "Tk,°C = 382(36)", false}, {" АСБ", "Tk,°C = 382(36)", false},
      {"СБ", "Tk,°C = 150(36)", false},  {"ВВГ", "Tk,°C = 150(36)", false},
      {"ПвП", "Tk,°C = 150(36)", false}, {"ASB", "Tk,°C =  41(36)", true},  // Latin A
      {"", "Tk,°C =  41(36)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    CheckInputs in;
    in.fault_kind = 3;
    in.kind = 10;
    in.current = 2;
    in.upre = {6.35, 0};
    in.i1 = {0, -2};
    in.i0 = {0, -2};
    in.t = 0.2;
    in.fault_node = 3;
    in.nb1 = 2;
    in.ne1 = 3;
    in.marker.upre = {6.35, 0};
    in.marker.z1 = {0, 0.5};  // Ik = -j12.7; through the cable for a fault at its begin 10.7 kA
    in.cable = {cp866::from_utf8(c.mark), 50, 70, 25, 0.5};
    const CheckResult r = element_checks(in);
    ASSERT_EQ(r.lines.size(), 7u);
    EXPECT_EQ(cp866::to_utf8(r.lines[6].text), c.line);
    EXPECT_FALSE(r.lines[6].keep_rule);
    EXPECT_EQ(r.messages.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(cp866::to_utf8(r.messages[0]), "Неизвестный тип кабеля: первая буква не А,В,С,П");
      EXPECT_EQ(r.message_flags[0], 0x1A);
    }
  }
}

TEST(CableTemperature, NoLineWithoutSectionOrUnderOtherFaultsABoundedOneBeyondTheRange) {
  CheckInputs in;
  in.fault_kind = 3;
  in.kind = 10;
  in.current = 2;
  in.upre = {6.35, 0};
  in.i1 = {0, -2};
  in.i0 = {0, -2};
  in.t = 0.2;
  in.marker.upre = {6.35, 0};
  in.marker.z1 = {0, 0.5};
  in.cable = {"\x80", 0, 70, 25, 0.5};
  EXPECT_EQ(element_checks(in).lines.size(), 6u);
  in.cable.section = 1e-3;  // e^x beyond the range of a double: the line says the most it shows
  ASSERT_EQ(element_checks(in).lines.size(), 7u);
  EXPECT_EQ(cp866::to_utf8(element_checks(in).lines[6].text), "Tk,°C =99999(36)");
  in.cable.section = 0.5;  // a finite temperature above what the line shows
  ASSERT_EQ(element_checks(in).lines.size(), 7u);
  EXPECT_EQ(cp866::to_utf8(element_checks(in).lines[6].text), "Tk,°C =99999(36)");
  in.cable.section = 50;
  in.fault_kind = 1;
  EXPECT_EQ(element_checks(in).lines.size(), 6u);
  // A fault at neither end: the cable's own current.
  in.fault_kind = 3;
  in.fault_node = 7;
  const double b = 4 * (0.2 + 0.2);  // Ta of the row: the current 90 degrees behind
  const double x = b / 2500 * 45.65;
  char expected[64];
  std::snprintf(expected, sizeof expected, "Tk,°C =%4.0f(36)", (36.25 + 228) * std::exp(x) - 228);
  EXPECT_EQ(cp866::to_utf8(element_checks(in).lines[6].text), expected);
}
