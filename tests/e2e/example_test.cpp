// The worked example of the user's guide: the guide's own input script, run headless through the
// launcher, reads the archived example task in through the set-up menu, opens a parameter form,
// runs the calculation and shows the results of the fault point, the transformer and the motor.
// The currents in the protocol must be those of the network computed here from the example's
// parameters alone, and the README and the Russian guide netshort.doc must show the same numbers
// (and the README every picture of the script).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>

#include "platform/common/cp866.h"
#include "tests/support/module_tree.h"

namespace {

using Complex = std::complex<double>;

std::string read_source(const std::string& name) {
  std::ifstream in(std::string(NETSHORT_SOURCE) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Complex polar_degrees(double magnitude, double degrees) {
  return std::polar(magnitude, degrees * std::numbers::pi / 180.0);
}
double degrees(Complex z) { return std::arg(z) * 180.0 / std::numbers::pi; }
std::string fixed(double v, int width, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
  return buf;
}

// The example's network under the three-phase fault at К1, referred to the 11 kV side of Т1.
// Series chain: the power system (|Z| = U/(√3·I3) at 115 kV, R/X from κ = 1 + e^(−π·R/X)) and the
// line (r + jx per km times the length) referred through the ratio 115/11; the transformer
// (|Z| = uk·U2²/S, R = Pk·U2²/S²); the reactor (X, R = P/I² per phase); the cable. The system's
// EMF on the 11 kV side is (115/√3)/(115/11), turned by the Y0/D group's 30°. The motor:
// Z = (r + jx)·U²/S with r and x from its slip, starting current and torque, EMF U/√3 at its
// 30°, decayed over the fault duration t by e^(−t/T).
struct Example {
  double ratio = 115.0 / 11.0;
  Complex system_emf = polar_degrees(115.0 / std::sqrt(3.0) / ratio, 30.0);
  Complex chain, motor, motor_emf = polar_degrees(10.0 / std::sqrt(3.0), 30.0);
  double decay = std::exp(-0.1 / 0.05);
  Example() {
    const double r_over_x = -std::log(1.8 - 1.0) / std::numbers::pi;
    const Complex source = Complex(r_over_x, 1.0) / std::abs(Complex(r_over_x, 1.0)) * (115.0 / std::sqrt(3.0) / 10.0);
    const Complex line = Complex(0.162, 0.413) * 20.0;
    const double zt = 0.105 * 11.0 * 11.0 / 16.0, rt = 0.085 * 11.0 * 11.0 / (16.0 * 16.0);
    const Complex transformer(rt, std::sqrt(zt * zt - rt * rt));
    const Complex reactor(1000.0 * 3.5 / (630.0 * 630.0), 0.4);
    const Complex cable = Complex(0.167, 0.073) * 1.2;
    chain = (source + line) / (ratio * ratio) + transformer + reactor + cable;
    const double slip = 0.01, starting = 5.5, torque = 1.0, efficiency = 0.96, cos_phi = 0.89;
    const double r = slip + 1.0368 * torque * efficiency / (starting * starting * (1.0 - slip));
    const double x = std::sqrt(1.0 / (starting * starting) - r * r);
    const double base = 10.0 * 10.0 / (1600.0 / 1000.0 / (efficiency * cos_phi));  // U²/S, ohm
    motor = Complex(r, x) * base;
  }
  Complex system_current() const { return system_emf / chain; }      // 11 kV side, kA
  Complex motor_initial() const { return motor_emf / motor; }        // kA
  Complex motor_current() const { return decay * motor_initial(); }  // after t
  Complex fault_current() const { return system_current() + motor_current(); }
  // The 110 kV side of the transformer: the ratio and the group's 30° back.
  Complex line_side() const { return system_current() / ratio * polar_degrees(1.0, -30.0); }
};

class WorkedExample : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = std::make_unique<ns_test::ModuleTree>("example", ns_test::ModuleTree::Whole{});
    tree_->write_text("guide-script.txt", read_source("doc/guide-script.txt"));
    ns_test::Command c;
    c.program = "netshort";
    c.input = tree_->file("guide-script.txt").string();
    c.message_log = "messages.txt";
    c.own_machine = true;
    c.environment = {{"NETSHORT_PRINTER", ""}};
    status_ = ns_test::ModuleTree::exit_code(tree_->spawn(c));
  }
  static void TearDownTestSuite() { tree_.reset(); }
  static std::string diagnostics() {
    return tree_->read_text("errors.txt") + cp866::to_utf8(tree_->read_text("messages.txt"));
  }

  static std::unique_ptr<ns_test::ModuleTree> tree_;
  static int status_;
};
std::unique_ptr<ns_test::ModuleTree> WorkedExample::tree_;
int WorkedExample::status_ = -1;

TEST_F(WorkedExample, TheGuideScriptRunsToTheEndAndMakesEveryPicture) {
  EXPECT_EQ(status_, 0) << diagnostics();
  EXPECT_EQ(tree_->read_text("errors.txt"), "");
  const std::string script = read_source("doc/guide-script.txt");
  const std::string readme = read_source("README.md");
  const std::regex shot("^shot (\\S+)$", std::regex::multiline);
  int shots = 0;
  for (auto it = std::sregex_iterator(script.begin(), script.end(), shot); it != std::sregex_iterator();
       ++it, ++shots) {
    const std::string name = (*it)[1];
    EXPECT_TRUE(std::filesystem::exists(tree_->file(name))) << name;
    EXPECT_NE(readme.find("(doc/images/" + name + ")"), std::string::npos) << name << " is not shown in README.md";
  }
  EXPECT_GT(shots, 5);
  // The task read in is the archive's example.
  EXPECT_NE(cp866::to_utf8(tree_->read_text("netshort.rem")).find("example"), std::string::npos);
}

TEST_F(WorkedExample, ProtocolAndReadmeHoldTheCurrentsOfTheNetwork) {
  const Example n;
  const std::string protocol = cp866::to_utf8(tree_->read_text("netshort.prt"));
  const std::string readme = read_source("README.md");
  const std::string guide = cp866::to_utf8(tree_->read_text("netshort.doc"));
  struct Row {
    const char* element;
    const char* readme_label;
    Complex current;
  };
  const Row rows[] = {{"К1", "fault point К1, Iк(3)", n.fault_current()},
                      {"Т1", "transformer Т1, 110 kV side", n.line_side()},
                      {"М1", "motor М1 at t = 0.1 s", n.motor_current()}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.element);
    const std::string value = fixed(std::abs(r.current), 6, 2) + "/" + fixed(degrees(r.current), 5, 0);
    const std::string head = std::string("       К1   3М        ") + r.element;
    const std::size_t at = protocol.find(head);
    ASSERT_NE(at, std::string::npos) << diagnostics() << protocol;
    EXPECT_NE(protocol.find("Ia1=" + value + " \r\n", at), std::string::npos) << value << "\n" << protocol.substr(at);
    EXPECT_NE(protocol.find("Iк =" + value + " \r\n", at), std::string::npos) << value << "\n" << protocol.substr(at);
    const std::string line = std::string("| ") + r.readme_label + " | " + fixed(std::abs(r.current), 0, 2) + " kA | " +
                             fixed(degrees(r.current), 0, 0) + "° |";
    EXPECT_NE(readme.find(line), std::string::npos) << line;
    const std::string guide_line = fixed(std::abs(r.current), 0, 2) + " кА   " + fixed(degrees(r.current), 0, 0) + "°";
    EXPECT_NE(guide.find(guide_line), std::string::npos) << guide_line;
  }
  // The shares the README names besides: the system's on the 10 kV side, the motor's at the start.
  for (const Complex share : {n.system_current(), n.motor_initial()}) {
    EXPECT_NE(readme.find(fixed(std::abs(share), 0, 2) + " kA"), std::string::npos) << std::abs(share);
    EXPECT_NE(guide.find(fixed(std::abs(share), 0, 2) + " кА"), std::string::npos) << std::abs(share);
  }
}

}  // namespace
