// The launcher runs headless in a copy of the installation tree, driven by one input script
// along the main road (and, for an installation deep on the host, on through the editor
// launcher and the set-up menu's archive): the start-up, the scheme editor (a power system, a line, a reactor, the
// fault marker and the wires between them), the parameter entry (their forms), the builder and
// the fault calculation, the results viewer (the line's results into the protocol), and back
// to the editor, which ends the run. The tables and the protocol must hold what was entered
// and the physically right currents. The same road is gone by the mouse and by the keys alone
// without a mouse driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "platform/common/cp866.h"
#include "platform/dbase/dbase.h"
#include "platform/screen/testing/test_support.h"
#include "tests/e2e/main_road.h"
#include "tests/support/module_tree.h"

namespace {

using ns_test::at;
using ns_test::click;
using ns_test::palette;
using ns_test::panel;
using namespace ns_test::road;
using Complex = std::complex<double>;

double number(const std::string& s) { return std::stod(s); }

// The marker left without parameters: the calculation says so and sends the scheme back to the
// parameter entry's pass over the elements without them, which goes on to the calculation.
std::string batch_script() {
  return drawing<MouseRoad>() + entry<MouseRoad>(false) + MouseRoad::click(panel(6)) + "move 300 300\nkey Enter\n" +
         shot("batch_form.png") + MouseRoad::form(kMarker) + viewing<MouseRoad>();
}

// The pixels of a picture's rectangle [x0, x1) x [y0, y1), row by row.
std::vector<std::uint32_t> pixels_of(const std::filesystem::path& png, int x0, int y0, int x1, int y1) {
  screen::Picture p;
  EXPECT_TRUE(screen::test::read_png(png.string(), p)) << png;
  std::vector<std::uint32_t> out;
  for (int y = y0; y < y1 && y < p.height; ++y)
    for (int x = x0; x < x1 && x < p.width; ++x) out.push_back(p.pixels[static_cast<std::size_t>(y * p.width + x)]);
  return out;
}

struct Record {
  std::map<std::string, std::string> fields;  // trimmed texts
  bool deleted = false;
  double value(const std::string& name) const { return number(fields.at(name)); }
};
std::vector<Record> read_table(const std::filesystem::path& file) {
  std::vector<Record> out;
  dbase::Library db;
  dbase::Table* t = db.open(file.string(), dbase::Access::shared);
  for (t->top(); !t->eof(); t->skip()) {
    Record r;
    for (int f = 1; f <= t->field_count(); ++f)
      r.fields[std::string(t->field(f).name())] = ns_test::trimmed(t->field(f).text());
    for (auto& [name, text] : r.fields) text.erase(0, text.find_first_not_of(' '));
    r.deleted = t->deleted();
    out.push_back(r);
  }
  return out;
}

// A number as the protocol prints it: width and decimals.
std::string fixed(double v, int width, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
  return buf;
}
// "3.53/  -74": a current's magnitude and its angle in degrees.
std::string polar(double magnitude, double degrees) { return fixed(magnitude, 6, 2) + "/" + fixed(degrees, 5, 0); }

template <class Road>
class Session : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = std::make_unique<ns_test::ModuleTree>(std::string("e2e-") + Road::kName, ns_test::ModuleTree::Whole{});
    status_ = run_session(*tree_, session_script<Road>(), Road::environment());
    const std::filesystem::path artefacts = std::filesystem::path(NETSHORT_ARTEFACTS) / Road::kName;
    for (const char* name : {"start.png", "drawn.png", "line_form.png", "entered.png", "fault_point.png",
                             "line_results.png", "line_single_phase.png", "editor_again.png", "setup_menu.png"})
      if (std::filesystem::exists(tree_->file(name))) tree_->keep(name, artefacts);
  }
  static void TearDownTestSuite() { tree_.reset(); }

  static std::string diagnostics() {
    return tree_->read_text("errors.txt") + cp866::to_utf8(tree_->read_text("messages.txt"));
  }

  static std::unique_ptr<ns_test::ModuleTree> tree_;
  static int status_;
};
template <class Road>
std::unique_ptr<ns_test::ModuleTree> Session<Road>::tree_;
template <class Road>
int Session<Road>::status_ = -1;

using Roads = ::testing::Types<MouseRoad, KeyRoad>;
struct RoadName {
  template <class Road>
  static std::string GetName(int) {
    return Road::kName;
  }
};
TYPED_TEST_SUITE(Session, Roads, RoadName);

TYPED_TEST(Session, RunEndsCleanly) { EXPECT_EQ(this->status_, 0) << this->diagnostics(); }

// The element and wire tables hold the drawn scheme, and the entered parameters once `entered`
// (before that no row is marked as entered).
void expect_scheme(const ns_test::ModuleTree& tree, bool entered) {
  const std::vector<Record> el = read_table(tree.file("netshort.db0"));
  ASSERT_EQ(el.size(), 4u) << tree.read_text("errors.txt");
  struct Expected {
    double x, y;
    int kc, dc;
    std::vector<int> rows;
    const std::vector<std::string>* values;
    int mask;
  };
  const Expected expected[] = {{100, 40, 0x0100, 1, {0, 2, 3, 4, 6, 13}, &kSource, 8285},
                               {100, 80, 0x0200, 1, {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13}, &kLine, 15999},
                               {100, 120, 0x0800, 1, {0, 1, 2, 3, 4}, &kReactor, 31},
                               {100, 150, 0x3F00, 0, {0, 2}, &kMarker, 5}};
  const char* const prm = "0123456789ABCDE";
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Record& r = el[i];
    const Expected& e = expected[i];
    EXPECT_FALSE(r.deleted);
    EXPECT_EQ(r.value("XUL"), e.x);
    EXPECT_EQ(r.value("YUL"), e.y);
    EXPECT_EQ(r.value("KC"), e.kc);
    EXPECT_EQ(r.value("DC"), e.dc);
    if (entered) {
      for (std::size_t k = 0; k < e.rows.size(); ++k)
        EXPECT_EQ(r.fields.at(std::string("PRM") + prm[e.rows[k]]), cp866::from_utf8((*e.values)[k]))
            << "row " << e.rows[k];
    }
    // The mask of the rows entered; bit 15 once the builder has printed the element.
    const long mask = r.fields.at("IND").empty() ? 0 : static_cast<long>(r.value("IND"));
    EXPECT_EQ(mask & 0x7FFF, entered ? e.mask : 0);
  }
  // The wires as drawn, the last one split by the marker.
  const std::vector<Record> wi = read_table(tree.file("netshort.db1"));
  const double wires[][4] = {{110, 60, 110, 80}, {110, 100, 110, 120}, {110, 140, 110, 160}, {110, 160, 110, 180}};
  ASSERT_EQ(wi.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_FALSE(wi[i].deleted);
    EXPECT_EQ((std::vector<double>{wi[i].value("XB"), wi[i].value("YB"), wi[i].value("XE"), wi[i].value("YE")}),
              std::vector<double>(wires[i], wires[i] + 4))
        << "wire " << i;
  }
}

TYPED_TEST(Session, TablesHoldTheDrawnSchemeAndTheEnteredParameters) { expect_scheme(*this->tree_, true); }

// The network from the entered values alone. A power system of short-circuit current I3 at the
// average voltage U has |Z| = U / (√3·I3) and R/X from its peak factor κ = 1 + e^(−π·R/X); the
// line r + jx per km times the length over its circuits; the reactor X and R = P / I² per phase.
// Zero sequence: the power system gives its single-phase current I1 = 3E / |2·Z1 + Z0| at its
// own terminal with Z0 of the same angle; the line r0 + jx0 per km; the reactor as for Z1.
struct Network {
  double u = number(kSource[1]);
  double e = u / std::sqrt(3.0);
  Complex source, line, reactor, source0, line0;
  Network() {
    const double r_over_x = -std::log(number(kSource[5]) - 1.0) / std::numbers::pi;
    const Complex angle = Complex(r_over_x, 1.0) / std::abs(Complex(r_over_x, 1.0));
    source = angle * (e / number(kSource[3]));
    source0 = angle * (3.0 * e / number(kSource[4]) - 2.0 * std::abs(source));
    const double length = number(kLine[6]) / number(kLine[11]);
    line = Complex(number(kLine[7]), number(kLine[8])) * length;
    line0 = Complex(number(kLine[9]), number(kLine[10])) * length;
    const double amps = number(kReactor[2]);
    reactor = {1000.0 * number(kReactor[4]) / (amps * amps), number(kReactor[3])};
  }
  Complex total() const { return source + line + reactor; }
  Complex total0() const { return source0 + line0 + reactor; }
  Complex fault_current() const { return e / total(); }  // kA
  // Each sequence current of the single-phase fault, kA.
  Complex sequence_current() const { return e / (2.0 * total() + total0()); }
};

// Relative agreement to four significant figures.
void expect_four_figures(double actual, double expected, const char* what) {
  EXPECT_NEAR(actual, expected, 5e-5 * std::abs(expected)) << what;
}

TYPED_TEST(Session, NodeResultsGiveTheFaultCurrentsOfTheEnteredNetwork) {
  const Network n;
  const std::vector<Record> branches = read_table(this->tree_->file("netshort.db2"));
  ASSERT_EQ(branches.size(), 4u) << this->diagnostics();
  std::map<std::string, const Record*> by_name;
  for (const Record& b : branches) by_name[cp866::to_utf8(b.fields.at("NAME"))] = &b;
  ASSERT_TRUE(by_name.count("W1") && by_name.count("К1"));
  const Record& line = *by_name["W1"];
  const int fault_node = static_cast<int>(by_name["К1"]->value("NE1"));

  std::map<std::pair<std::string, int>, Complex> voltage;  // (case, node) -> kV
  for (const Record& r : read_table(this->tree_->file("netshort.db3")))
    if (!r.fields.at("CASE").empty())
      voltage[{r.fields.at("CASE"), static_cast<int>(r.value("NODE"))}] = {r.value("FR"), r.value("FI")};
  ASSERT_TRUE(voltage.count({"1M3", fault_node})) << this->diagnostics();
  // Before the fault every node is at the source's EMF; under the three-phase fault the fault node is at 0.
  for (int node = 1; node <= 3; ++node) expect_four_figures(std::abs(voltage[{"1M0", node}]), n.e, "pre-fault voltage");
  EXPECT_LT(std::abs(voltage[{"1M3", fault_node}]), 1e-9);
  // The current through the line, from its node voltages and its own impedance.
  const Complex through_line = (voltage[{"1M3", static_cast<int>(line.value("NB1"))}] -
                                voltage[{"1M3", static_cast<int>(line.value("NE1"))}]) /
                               n.line;
  const double expected = n.u / (std::sqrt(3.0) * std::abs(n.total()));
  expect_four_figures(std::abs(through_line), expected, "|I(3)| through the line");
  expect_four_figures(std::arg(through_line), std::arg(n.fault_current()), "angle of I(3)");
  // Under the single-phase fault the zero-sequence current through the line is a third of the
  // fault current.
  ASSERT_TRUE(voltage.count({"0M1", static_cast<int>(line.value("NB0"))})) << this->diagnostics();
  const Complex zero_through_line = (voltage[{"0M1", static_cast<int>(line.value("NB0"))}] -
                                     voltage[{"0M1", static_cast<int>(line.value("NE0"))}]) /
                                    n.line0;
  expect_four_figures(std::abs(zero_through_line), std::abs(n.sequence_current()), "|I0| through the line");
  expect_four_figures(std::arg(zero_through_line), std::arg(n.sequence_current()), "angle of I0");
}

TYPED_TEST(Session, ProtocolHoldsTheSourceDataAndTheResultsOfFaultPointAndLine) {
  const Network n;
  const std::string bytes = this->tree_->read_text("netshort.prt");
  for (std::size_t at_lf = bytes.find('\n'); at_lf != std::string::npos; at_lf = bytes.find('\n', at_lf + 1))
    ASSERT_TRUE(at_lf > 0 && bytes[at_lf - 1] == '\r') << "a line without CR at byte " << at_lf;
  const std::string protocol = cp866::to_utf8(bytes);
  EXPECT_NE(protocol.find("NETSHORT-1.11"), std::string::npos);
  for (const char* row :
       {"*Имя     С1", " Iк(3),кА 12.5", "*Имя     W1", " L,км     24.5", "*Имя     LR1", "*Имя     К1"})
    EXPECT_NE(protocol.find(row), std::string::npos) << row << "\n" << protocol;
  const std::size_t results = protocol.find("Точка КЗ  Вид КЗ  Элемент");
  ASSERT_NE(results, std::string::npos) << protocol;
  const std::string tail = protocol.substr(results);

  const Complex i = n.fault_current();
  const double degrees = std::arg(i) * 180.0 / std::numbers::pi;
  // The aperiodic time constant Ta = X / (ωR) of the fault loop gives the peak current
  // iy = √2·I·(1 + e^(−0.01/Ta)) and the thermal pulse Bk = I²·(t + Ta).
  const double ta = n.total().imag() / (100.0 * std::numbers::pi * n.total().real());
  const double peak = std::sqrt(2.0) * std::abs(i) * (1.0 + std::exp(-0.01 / ta));
  const double pulse = std::norm(i) * (number(kMarker[1]) + ta);
  const std::string lines = "Iк =" + polar(std::abs(i), degrees) + " \r\n" + "\t\t\t     iy =" + fixed(peak, 6, 2) +
                            "       \r\n";
  for (const char* element : {"К1", "W1"}) {
    SCOPED_TRACE(element);
    const std::string head = std::string("       К1   3М        ") + element + "     " +
                             "Ia1=" + polar(std::abs(i), degrees) + " \r\n" + "\t\t\t     ";
    const std::size_t at_head = tail.find(head);
    ASSERT_NE(at_head, std::string::npos) << tail;
    EXPECT_EQ(tail.substr(at_head + head.size(), lines.size()), lines) << tail;
    EXPECT_NE(tail.find("Bk =" + fixed(pulse, 6, 1) + " kA2*c \r\n", at_head), std::string::npos) << tail;
  }
  // The line under the single-phase fault: its three sequence currents are equal.
  const Complex i0 = n.sequence_current();
  const std::string value = polar(std::abs(i0), std::arg(i0) * 180.0 / std::numbers::pi) + " \r\n";
  const std::string single = "       К1   1М        W1     Ia1=" + value + "\t\t\t     Ia2=" + value +
                             "\t\t\t     Ia0=" + value;
  EXPECT_NE(tail.find(single), std::string::npos) << single << "\n" << tail;
}

// The keys' road in steps, each its own run of the launcher that the editor ends: the tables
// after each, and the task file (the block's lasting part) as it was after the last.
TEST(KeyboardSteps, EachStepLeavesTheTablesAsItShould) {
  const ns_test::ModuleTree tree("e2e-steps", ns_test::ModuleTree::Whole{});
  const std::string task = tree.read_text("netshort.rem");
  // A run from the editor's start; the editor's last row ends it.
  auto run = [&](const std::string& step) {
    return run_session(tree, step + KeyRoad::click(panel(10)), KeyRoad::environment());
  };
  const std::string again = KeyRoad::name_box();
  ASSERT_EQ(run(drawing<KeyRoad>()), 0) << tree.read_text("errors.txt");
  expect_scheme(tree, false);

  ASSERT_EQ(run(again + entry<KeyRoad>(true)), 0) << tree.read_text("errors.txt");
  expect_scheme(tree, true);

  // The calculation and the viewer's fault point; its exit returns to the editor.
  ASSERT_EQ(
      run(again + KeyRoad::click(panel(6)) + KeyRoad::aside() + "key Enter\n" + KeyRoad::click(panel(10)) + again), 0)
      << tree.read_text("errors.txt");
  expect_scheme(tree, true);
  EXPECT_EQ(read_table(tree.file("netshort.db2")).size(), 4u);
  EXPECT_FALSE(read_table(tree.file("netshort.db3")).empty());
  EXPECT_NE(cp866::to_utf8(tree.read_text("netshort.prt")).find("       К1   3М        К1     Ia1="),
            std::string::npos);

  ASSERT_EQ(run(again + KeyRoad::setup_and_back()), 0) << tree.read_text("errors.txt");
  expect_scheme(tree, true);
  EXPECT_EQ(tree.read_text("netshort.rem"), task);
}

TEST(BatchSession, MarkerWithoutParametersIsAskedForAndTheCalculationGoesOn) {
  const ns_test::ModuleTree tree("e2e-batch", ns_test::ModuleTree::Whole{});
  ASSERT_EQ(run_session(tree, batch_script()), 0) << tree.read_text("errors.txt");
  const std::string messages = tree.read_text("messages.txt");
  EXPECT_NE(messages.find("Схема содержит не (полность`) параметризованные элементы!"), std::string::npos) << messages;
  const std::vector<Record> el = read_table(tree.file("netshort.db0"));
  ASSERT_EQ(el.size(), 4u);
  EXPECT_EQ(el[3].fields.at("PRM0"), cp866::from_utf8(kMarker[0]));
  EXPECT_EQ(el[3].fields.at("PRM2"), kMarker[1]);
  EXPECT_EQ(static_cast<long>(el[3].value("IND")) & 0x7FFF, 5);
  // The calculation's "Ждите! Выполняется расчет" at the upper left is gone when the pass asks:
  // the scheme there is as the editor showed it before the calculation.
  EXPECT_TRUE(pixels_of(tree.file("batch_form.png"), 8, 14, 240, 34) ==
              pixels_of(tree.file("entered.png"), 8, 14, 240, 34));
  const Complex i = Network().fault_current();
  const std::string protocol = cp866::to_utf8(tree.read_text("netshort.prt"));
  EXPECT_NE(
      protocol.find("       К1   3М        W1     Ia1=" + polar(std::abs(i), std::arg(i) * 180.0 / std::numbers::pi)),
      std::string::npos)
      << protocol;
}

// ---- Headless runs and their input script ------------------------------------------------------

// Without a window and without a script nothing could answer the editor: the run says so and
// ends instead of waiting for ever.
TEST(HeadlessRun, WithoutAnInputScriptItSaysSoAndEnds) {
  const ns_test::ModuleTree tree("e2e-noscript", ns_test::ModuleTree::Whole{});
  ns_test::Command c;
  c.program = "netshort";
  c.own_machine = true;
  c.cleared = {"NETSHORT_INPUT", "DISPLAY", "WAYLAND_DISPLAY"};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ns_test::ModuleTree::exit_code(ns_test::spawn_in(tree.dir(), c)), 3);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  const std::string errors = tree.read_text("errors.txt");
  EXPECT_NE(errors.find("needs an input script (NETSHORT_INPUT)"), std::string::npos) << errors;
}

// A script named relative to where the user stands is found there, though the run works in a
// task directory elsewhere.
TEST(HeadlessRun, ARelativeScriptIsNamedFromTheStartingDirectory) {
  const ns_test::ModuleTree tree("e2e-relscript", ns_test::ModuleTree::Whole{});
  const std::filesystem::path start = tree.dir() / "start", task = tree.dir();
  std::filesystem::create_directories(start);
  std::ofstream(start / "script.txt") << "move 5 5\nmove 6 6\n" << click(panel(10));
  ns_test::Command c;
  c.program = (tree.dir() / "netshort").string();
  c.args = {task.string()};
  c.input = "script.txt";
  c.error_file = (tree.dir() / "errors.txt").string();
  c.own_machine = true;
  EXPECT_EQ(ns_test::ModuleTree::exit_code(ns_test::spawn_in(start, c)), 0) << tree.read_text("errors.txt");
  EXPECT_FALSE(std::filesystem::exists(task / "script.txt"));
}

// ---- An installation deep on the host ---------------------------------------------------------

// The set-up menu's bar: item n from the first, then entry e (throwaway moves before each wait).
std::string setup_entry(int item, int e) {
  const std::string settle = "move 1 1\nmove 2 2\nmove 3 3\n";
  std::string s = settle + "key Esc\n" + settle;
  for (int i = 0; i < item; ++i) s += "key Right\n";
  s += "key Enter\n" + settle;
  for (int i = 0; i < e; ++i) s += "key Down\n";
  return s + "key Enter\n" + settle;
}

// The main road on to the results, the protocol to the editor launcher and back, then the
// set-up menu: archive, read back, copy into a new directory OUT, and the end of the run.
std::string whole_road_script() {
  std::string s = drawing<MouseRoad>() + entry<MouseRoad>(true) + click(panel(6)) + "move 300 300\nkey Enter\n";
  s += click(panel(8)) + "move 300 300\nkey Enter\n" + click(panel(10));
  s += "move 300 300\n" + click(panel(0));
  s += setup_entry(2, 0);
  s += setup_entry(2, 1) + "key Enter\nmove 4 4\nmove 5 5\nkey N\n";
  s += setup_entry(2, 3) + "key Enter\nmove 4 4\nkey End\n";
  for (int i = 0; i < 14; ++i) s += "key Backspace\n";
  s += "text OUT\nkey Enter\nmove 5 5\nmove 6 6\nkey Y\n";
  return s + setup_entry(5, 1);
}

// The installation copied under a host path of more than 150 characters with dots in its folder
// names, run with the drives of a real run, from its own directory and from a task directory of
// its own that holds the data files; the editor records the file it is given.
class DeepInstallation : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/netshort-deep-XXXXXX";
    root_ = ::mkdtemp(pattern);
    install_ = root_ / ("ns-1.11." + std::string(60, 'd')) / ("x.y" + std::string(60, 'e')) / "inst";
    ASSERT_GE(install_.string().size(), 150u);
    std::filesystem::create_directories(install_);
    const char* home = std::getenv("NETSHORT_HOME");
    std::filesystem::copy(home ? home : "build/netshort", install_, std::filesystem::copy_options::recursive);
    // The archive holds only what the road archives, so that reading takes its first entry.
    for (const char* example : {"example.tsk", "example.db0", "example.db1"})
      std::filesystem::remove(install_ / "TASKS" / example);
    work_ = GetParam() ? install_ : root_ / "work.d";
    std::filesystem::create_directories(work_);
    if (!GetParam())
      for (const auto& e : std::filesystem::directory_iterator(install_)) {
        const std::string name = e.path().filename().string();
        const bool module = name.size() == 12 && name.rfind("netshort.", 0) == 0 &&
                            std::all_of(name.begin() + 9, name.end(), [](char ch) { return std::isdigit(ch) != 0; });
        if (module || name == "netshort" || name == "netshort-screen") continue;  // the programs stay there
        std::filesystem::copy(e.path(), work_ / name, std::filesystem::copy_options::recursive);
      }
    std::ofstream(work_ / "record.sh") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > edited.txt\ncp \"$1\" edited.prt\n";
    std::filesystem::permissions(work_ / "record.sh", std::filesystem::perms::owner_all);
    std::ofstream(work_ / "netshort.cnf", std::ios::binary) << "editor = record.sh\r\n";
  }
  void TearDown() override {
    if (std::getenv("NETSHORT_KEEP") == nullptr) std::filesystem::remove_all(root_);
  }
  static std::string text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  std::filesystem::path root_, install_, work_;
};

TEST_P(DeepInstallation, TheWholeRoadRunsAndEveryFileStaysInTheTaskDirectory) {
  std::ofstream(work_ / "script.txt") << whole_road_script();
  ns_test::Command c;
  c.program = std::filesystem::relative(install_ / "netshort", work_).string();
  c.input = (work_ / "script.txt").string();
  c.error_file = (work_ / "errors.txt").string();
  c.own_machine = true;
  c.cleared = {"NETSHORT_DRIVES"};
  c.environment = {{"NETSHORT_PRINTER", ""}};
  ASSERT_EQ(ns_test::ModuleTree::exit_code(ns_test::spawn_in(work_, c)), 0) << text(work_ / "errors.txt");
  EXPECT_EQ(text(work_ / "errors.txt"), "");
  // The editor launcher gave the task directory's protocol to the editor (reading the task
  // back deleted it since).
  EXPECT_EQ(text(work_ / "edited.txt"), (std::filesystem::canonical(work_) / "netshort.prt").string() + "\n");
  EXPECT_NE(cp866::to_utf8(text(work_ / "edited.prt")).find("*Имя     W1"), std::string::npos);
  // Archived, read back and copied: the same tables everywhere.
  const std::string elements = text(work_ / "netshort.db0");
  EXPECT_EQ(read_table(work_ / "netshort.db0").size(), 4u);
  for (const char* copy : {"TASKS/sample.db0", "OUT/sample.db0"}) EXPECT_EQ(text(work_ / copy), elements) << copy;
  for (const char* copy : {"TASKS/sample.tsk", "OUT/sample.tsk", "OUT/sample.db1"})
    EXPECT_TRUE(std::filesystem::exists(work_ / copy)) << copy;
  if (!GetParam()) {
    for (const char* name : {"netshort.prt", "OUT", "edited.txt"})
      EXPECT_FALSE(std::filesystem::exists(install_ / name)) << "written beside the modules: " << name;
    const char* home = std::getenv("NETSHORT_HOME");
    EXPECT_EQ(text(install_ / "netshort.db0"),
              text(std::filesystem::path(home ? home : "build/netshort") / "netshort.db0"));
    EXPECT_FALSE(std::filesystem::exists(install_ / "TASKS" / "sample.db0"));
  }
}

std::string started_from(const ::testing::TestParamInfo<bool>& param) {
  return param.param ? "ItsOwnDirectory" : "ATaskDirectory";
}
INSTANTIATE_TEST_SUITE_P(StartedFrom, DeepInstallation, ::testing::Values(true, false), started_from);

}  // namespace
