// netshort.004, netshort.005 and netshort.006 on block files in a temporary copy of the
// installation, the viewer driven headless by an input script.
#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <zlib.h>

#include "tests/support/circuit/installation.h"
#include "platform/common/cp866.h"

namespace {

const std::map<int, std::string> kSource = {{0, "С1"}, {2, "115"}, {3, "0"}, {4, "10"}, {6, "8"}, {13, "1.8"}};
const std::map<int, std::string> kLine = {{0, "W1"}, {1, "АС-120"}, {2, "120"},  {3, "70"},   {4, "25"},   {5, "0.5"},
                                          {6, "10"}, {9, "0.12"},   {10, "0.4"}, {11, "0.3"}, {12, "1.2"}, {13, "2"}};
const std::map<int, std::string> kMarker = {{0, "К1"}, {2, "0.2"}};

// A source, two lines down to the fault marker at (110, 160); the window is centred on it, so
// the first line's centre (110, 130) lies at pixel (298, 160).
MemoryBuilderTables radial_scheme() {
  MemoryBuilderTables t;
  t.add(1, 100, 100, 1, kSource);
  t.add(2, 100, 120, 1, kLine);
  t.add(2, 100, 140, 1, kLine);
  t.add(63, 100, 150, 0, kMarker);
  return t;
}

// A source, a line, a 115/11 kV transformer and the fault marker on its low-voltage side; the
// transformer's centre (110, 150) lies at pixel (298, 200).
MemoryBuilderTables transformer_scheme() {
  MemoryBuilderTables t;
  t.add(1, 100, 100, 1, kSource);
  t.add(2, 100, 120, 1, kLine);
  t.add(3, 100, 140, 1,
        {{0, "T1"},
         {1, "ТДН"},
         {2, "10"},
         {3, "115"},
         {4, "11"},
         {6, "10.5"},
         {7, "60"},
         {8, "Y0/D"},
         {9, "0"},
         {10, "0"},
         {13, "0"},
         {14, "0"}});
  t.add(63, 100, 150, 0, kMarker);
  return t;
}

// The viewer's installation: the calculation's modules run first; the viewer is copied in.
class ViewerRun {
 public:
  // prepare: changes to the installation before the calculation runs.
  explicit ViewerRun(const MemoryBuilderTables& scheme, const std::function<void(const Installation&)>& prepare = {}) {
    in.copy_in("netshort.006");
    if (prepare) prepare(in);
    in.write_scheme(scheme);
    EXPECT_EQ(in.run("netshort.004"), 0);
    EXPECT_EQ(in.run("netshort.005"), 0);
    protocol_before = in.read_text("netshort.prt");
  }

  // Runs the viewer with the script (one event a line); the screenshots it names land in the
  // artefacts folder.
  int view(const std::string& script) {
    {
      std::ofstream out(in.file("keys.txt"));
      out << script;
    }
    chain::set_module_path(in.block(), "netshort.006");
    in.block().windowWidth = 280;
    in.block().windowHeight = 220;
    for (int i = 0; i < kToolCount; ++i) in.block().toolCodes[i] = static_cast<std::int16_t>(-kDefaultToolCodes[i]);
    return in.run("netshort.006");
  }
  // What the viewer appended to the protocol (UTF-8).
  std::string appended() const {
    const std::string now = in.read_text("netshort.prt");
    EXPECT_EQ(now.substr(0, protocol_before.size()), protocol_before);
    return cp866::to_utf8(now.substr(std::min(protocol_before.size(), now.size())));
  }

  Installation in;
  std::string protocol_before;
};

// Script lines. Every key and click comes after a pointer move: the module empties the keyboard
// buffer before it waits, and that emptying takes the move from the script, not the key.
std::string key(const char* name) { return std::string("move 300 300\nkey ") + name + "\n"; }
std::string click(int x, int y, const char* button = "left") {
  return ns_test::click(std::to_string(x) + " " + std::to_string(y), button);
}
// A screenshot of what the screen shows when the next event is taken.
std::string shot(const char* name) { return std::string("shot ") + NETSHORT_ARTEFACTS + "/" + name + "\n"; }

const std::string kExit = click(620, 420);

}  // namespace

// A 10.5 kV source, a cable to a bus with 2000 kW motors and an overhead line on to the fault
// marker; or the motor at the fault point itself. Centres on the screen: the line (110, 150) at
// pixel (298, 200), the cable (110, 130) at (298, 160), the bus motors (100, 140) at (277, 180)
// and (120, 140) at (320, 180), the motor at the fault point (100, 160) at (277, 220).
const std::map<int, std::string> kSource10 = {{0, "С1"}, {2, "10.5"}, {3, "0"}, {4, "10"}, {6, "8"}, {13, "1.8"}};
const std::map<int, std::string> kCable10 = {{0, "KL1"}, {1, "ААБ"}, {2, "120"},   {3, "70"},   {4, "25"},   {5, "0.5"},
                                             {6, "1"},   {9, "0.2"}, {10, "0.08"}, {11, "0.6"}, {12, "0.3"}, {13, "1"}};
const std::map<int, std::string> kLine10 = {{0, "W1"}, {1, "АС-120"}, {2, "120"},  {3, "70"},   {4, "25"},   {5, "0.5"},
                                            {6, "2"},  {9, "0.12"},   {10, "0.4"}, {11, "0.3"}, {12, "1.2"}, {13, "1"}};
std::map<int, std::string> motor_2000(const char* name) {
  return {{0, name},  {1, "А"},   {2, "2000"}, {3, "10.5"}, {4, "2"},    {5, "95"},
          {6, "0.9"}, {7, "5.5"}, {8, "1.2"},  {9, "0"},    {10, "0.05"}};
}

enum class MotorPlace { bus, bus_two, fault };

MemoryBuilderTables motor_scheme(MotorPlace place, const char* t) {
  MemoryBuilderTables s;
  s.add(1, 100, 100, 1, kSource10);
  s.add(10, 100, 120, 1, kCable10);
  s.add(2, 100, 140, 1, kLine10);
  if (place == MotorPlace::fault) {
    s.add(11, 90, 150, 2, motor_2000("M1"));
  } else {
    s.add(11, 90, 130, 2, motor_2000("M1"));
    if (place == MotorPlace::bus_two) s.add(11, 110, 130, 4, motor_2000("M2"));
  }
  s.add(63, 100, 150, 0, {{0, "К1"}, {2, t}});
  return s;
}

// The same scheme worked out by hand from the element parameters: the impedances of the models,
// the bus voltage with the fault point grounded, the currents when the fault starts (undecayed
// motor EMFs) and at t (EMFs decayed by B = e^(-t/T'), T' raised by the line's resistance when a
// motor feeds through it), and the popup values they give.
struct HandSolution {
  using C = std::complex<double>;
  static constexpr double kPi = 3.1415926, kOmega = 314.15926;
  C e = std::polar(10.5 / std::sqrt(3.0), 0.0);  // every EMF, angle 0: no pre-fault current
  C zs, zc{0.2, 0.08}, zl{0.24, 0.8}, zm;
  int motors;
  bool at_fault;
  double t;

  HandSolution(MotorPlace place, double duration)
      : motors(place == MotorPlace::bus_two ? 2 : 1), at_fault(place == MotorPlace::fault), t(duration) {
    const double k = std::sqrt(std::pow(std::log(0.8) / kPi, 2) + 1);
    const double xs = 10.5 / (std::sqrt(3.0) * k * 10);
    zs = {-xs * std::log(0.8) / kPi, xs};
    const double r = 0.02 + 1.0368 * 1.2 * 0.9 / (5.5 * 5.5 * 0.98);
    const double x = std::sqrt(1 / (5.5 * 5.5) - r * r);
    const double base = 10 * 10.5 * 10.5 * 95 * 0.9 / 2000;
    zm = {r * base, x * base};
  }
  double decay() const {
    const double tp = at_fault ? 0.05 : 0.05 * (1 + zl.real() / zm.real());
    return std::exp(-t / tp);
  }
  // Bus voltage and the currents of the line and of one motor, with the motor EMFs times b.
  C bus(double b) const {
    const C zsc = zs + zc;
    if (at_fault) return e * (1.0 / zsc) / (1.0 / zsc + 1.0 / zl);
    return (e / zsc + double(motors) * b * e / zm) / (1.0 / zsc + double(motors) / zm + 1.0 / zl);
  }
  C line(double b) const { return bus(b) / zl; }
  C motor(double b) const { return at_fault ? b * e / zm : (b * e - bus(b)) / zm; }
  // Ta from the initial current's angle (the pre-fault voltage is at angle 0), then iy and Bk.
  static double ta(C initial) { return std::fabs(std::tan(std::arg(initial)) / kOmega); }
  static double peak(C initial) { return std::sqrt(2.0) * std::abs(initial) * (1 + std::exp(-0.01 / ta(initial))); }
  double impulse(C initial) const {
    const double a = ta(initial);
    return std::norm(initial) * (t + a * (1 - std::exp(-2 * t / a)));
  }
};

// The number after a label in the protocol lines of the element (the first popup of it).
double protocol_value(const std::string& appended, const std::string& element, const std::string& label) {
  const std::size_t at = appended.find("3М  " + std::string(8 - cp866::from_utf8(element).size(), ' ') + element);
  EXPECT_NE(at, std::string::npos) << element << "\n" << appended;
  if (at == std::string::npos) return NAN;
  const std::size_t end = appended.find("\r\n\r\n", at);
  const std::size_t v = appended.find(label, at);
  EXPECT_LT(v, end) << element << " " << label << "\n" << appended;
  if (v >= end) return NAN;
  return std::atof(appended.c_str() + v + label.size());
}

// Each line of the appended protocol holds a finite number wherever it holds one.
void expect_finite_lines(const std::string& appended) {
  for (const char* bad : {"nan", "inf", "NAN", "INF"}) EXPECT_EQ(appended.find(bad), std::string::npos) << appended;
}

// Ik(3) = 66.395 kV / |0.4704 + 1.2 + j(6.6229 + 4)| = 6.174 kA at -81.06 degrees; X/R = 6.36
// gives Ta = 0.0202 s, iy = √2·6.174·(e^(-0.01/Ta) + 1) = 14.06 kA, Bk = I²·(t + Ta) = 8.4.
TEST(ResultsViewer, FaultPointAtStartAndALineClickedAppendTheirLines) {
  ViewerRun run(radial_scheme());
  ASSERT_EQ(run.view("move 300 300\n" + shot("results_start.png") + key("Enter") + click(298, 160) + "move 300 300\n" +
                     shot("results_line.png") + key("Enter") + kExit),
            0)
      << run.in.errors();
  EXPECT_EQ(run.in.block().flag, chain_flag::kBackToEditor);
  EXPECT_EQ(chain::module_path(run.in.block()), "netshort.002");
  for (int i = 0; i < kToolCount; ++i) EXPECT_EQ(run.in.block().toolCodes[i], kDefaultToolCodes[i]);
  const std::string checks =
      "\t\t\t     iy = 14.06       \r\n"
      "\t\t\t     ia =  0.00       \r\n"
      "\t\t\t     ik =  8.73       \r\n"
      "\t\t\t     ----------------\r\n"
      "\t\t\t     Beta =     0%   \r\n"
      "\t\t\t     Bk =   8.4 kA2*c \r\n"
      "\r\n";
  EXPECT_EQ(run.appended(),
            "       К1   3М        К1     Ia1=  6.17/  -81 \r\n"
            "\t\t\t     Iк =  6.17/  -81 \r\n" +
                checks +
                "       К1   3М        W1     Ia1=  6.17/  -81 \r\n"
                "\t\t\t     Iк =  6.17/  -81 \r\n" +
                checks);
}

TEST(ResultsViewer, VoltagesUnderSinglePhaseFaultWithoutAppendingThenProtocolToTheEditor) {
  ViewerRun run(radial_scheme());
  ASSERT_EQ(run.view(key("Enter") + click(620, 220, "right") + click(620, 180) + click(400, 460) + click(298, 220) +
                     "move 300 300\n" + shot("results_voltages.png") + key("Enter") + click(620, 340)),
            0)
      << run.in.errors();
  EXPECT_EQ(run.in.block().flag, chain_flag::kProtocolRead);
  EXPECT_EQ(chain::module_path(run.in.block()), "netshort.010");
  const std::string appended = run.appended();
  // The start popup's lines, then only the empty line of the voltage popup.
  EXPECT_TRUE(appended.starts_with("       К1   3М        К1     Ia1=  6.17/  -81 \r\n"));
  EXPECT_TRUE(appended.ends_with("Bk =   8.4 kA2*c \r\n\r\n\r\n")) << appended;
}

// The winding typed is shown at its one Enter; each popup's protocol lines name their winding,
// in the columns the other elements' names leave blank.
TEST(ResultsViewer, TransformerWindingsChosenInThePopup) {
  ViewerRun run(transformer_scheme());
  ASSERT_EQ(run.view(key("Enter") + click(298, 200) + "text НН\n" + key("Enter") + "move 300 300\n" +
                     shot("results_transformer.png") + key("Enter") + kExit),
            0)
      << run.in.errors();
  const std::string appended = run.appended();
  auto fault_current = [&appended](std::size_t from) {
    const std::size_t at = appended.find("Iк =", from);
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? 0.0 : std::atof(appended.c_str() + at + 6);
  };
  const std::size_t high = appended.find("       К1   3М        T1 ВН    Ток   кА/град. \r\n");
  ASSERT_NE(high, std::string::npos) << appended;
  const std::size_t low = appended.find("       К1   3М        T1 НН    Ток   кА/град. \r\n", high + 1);
  ASSERT_NE(low, std::string::npos) << appended;
  EXPECT_EQ(appended.find("T1", low + 30), std::string::npos) << "one popup a winding\n" << appended;
  const double at_fault = fault_current(0), hv = fault_current(high), lv = fault_current(low);
  // The radial fault current flows through the low-voltage winding; the high-voltage side
  // carries it divided by the ratio 115/11.
  EXPECT_NEAR(lv, at_fault, 0.006);
  EXPECT_NEAR(hv * 115 / 11, lv, 0.06);
  EXPECT_GT(hv, 0.1);
}

TEST(ResultsViewer, CableShowsItsEndTemperature) {
  MemoryBuilderTables t;
  t.add(1, 100, 100, 1, kSource);
  std::map<int, std::string> cable = kLine;
  cable[0] = "KL1";
  cable[1] = "ААБ";
  t.add(2, 100, 120, 1, kLine);
  t.add(10, 100, 140, 1, cable);
  t.add(63, 100, 150, 0, kMarker);
  ViewerRun run(t);
  // The cable's centre (110, 150) lies at pixel (298, 200).
  ASSERT_EQ(
      run.view(key("Enter") + click(298, 200) + "move 300 300\n" + shot("results_cable.png") + key("Enter") + kExit), 0)
      << run.in.errors();
  const std::string appended = run.appended();
  const std::size_t at = appended.find("KL1");
  ASSERT_NE(at, std::string::npos) << appended;
  // The cable carries the whole fault current, 6.174 kA with Ta = 0.0202 s: B = I²·(t + Ta) = 8.40,
  // x = 45.65·B/120² = 0.0266 for aluminium, Tн = (70 - 25)·0.5² + 25 = 36.25,
  // Tk = (Tн + 228)·e^x - 228 = 43.4.
  EXPECT_NE(appended.find("\t\t\t     Tk,°C =  43(36)\r\n\r\n", at), std::string::npos) << appended;
}

TEST(ResultsViewer, ProtocolArchivedAndDeleted) {
  ViewerRun run(radial_scheme());
  std::filesystem::create_directory(run.in.file("ARCH"));
  std::strcpy(run.in.block().archiveDir, "ARCH");
  std::strcpy(run.in.block().taskName, "TASK1");
  const std::string before = run.protocol_before;
  ASSERT_EQ(
      run.view(key("Enter") + click(620, 380) + key("y") + key("Enter") + click(620, 380, "right") + key("n") + kExit),
      0)
      << run.in.errors();
  // The user is told that the protocol was archived, and where: its host path.
  EXPECT_NE(run.in.messages().find("Протокол записан: "), std::string::npos) << run.in.messages();
  EXPECT_NE(run.in.messages().find("ARCH/TASK1.prt"), std::string::npos) << run.in.messages();
  EXPECT_FALSE(std::filesystem::exists(run.in.file("netshort.prt")));
  const std::string archived = run.in.read_text("ARCH/TASK1.prt");
  EXPECT_TRUE(archived.starts_with(before));
  EXPECT_TRUE(cp866::to_utf8(archived).ends_with("kA2*c \r\n\r\n"));

  // Deleting with 'Y' also stops appending: the next popup writes only its empty line.
  ViewerRun again(radial_scheme());
  ASSERT_EQ(again.view(key("Enter") + click(620, 380, "right") + key("Y") + click(298, 220) + key("Enter") + kExit), 0)
      << again.in.errors();
  EXPECT_EQ(again.in.read_text("netshort.prt"), "\r\n");
}

// "Сохр" with 24 KB free on the archive's disk and a protocol of 88 KB: the archived protocol of
// the task stays as it was, and the user is told.
TEST(ResultsViewer, ProtocolArchivedOnANearlyFullDiskKeepsTheArchivedOne) {
  ViewerRun run(radial_scheme());
  std::filesystem::create_directory(run.in.file("ARCH"));
  const ns_test::SmallDisk disk(run.in.file("ARCH"), 64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs to be had here";
  std::strcpy(run.in.block().archiveDir, "ARCH");
  std::strcpy(run.in.block().taskName, "TASK1");
  const std::string old_copy(11200, 'o');
  run.in.write_text("ARCH/TASK1.prt", old_copy);
  disk.fill_to(24 * 1024);
  run.in.write_text("netshort.prt", run.protocol_before + std::string(88 * 1024, 'p'));
  ASSERT_EQ(run.view(key("Enter") + click(620, 380) + key("y") + key("Enter") + kExit), 0) << run.in.errors();
  EXPECT_NE(run.in.messages().find("Недостаточно места на диске!"), std::string::npos) << run.in.messages();
  const std::string archived = run.in.read_text("ARCH/TASK1.prt");
  EXPECT_TRUE(archived == old_copy) << archived.size() << " bytes";
  EXPECT_TRUE(std::filesystem::exists(run.in.file("netshort.prt")));
  EXPECT_FALSE(std::filesystem::exists(run.in.file("ARCH/TASK1.~pr")));
}

// A fault at each write of the lines a popup appends to the protocol (a full disk): the user is
// told, once, that the protocol could not be written.
TEST(ResultsViewer, AProtocolWriteThatFailsIsTold) {
  if (!ns_test::strace_available()) GTEST_SKIP() << "strace cannot trace here";
  // A spare key after each popup for the message that may follow it.
  const std::string script = key("Enter") + key("Space") + click(298, 160) + key("Enter") + key("Space") +
                             click(298, 220) + key("Enter") + key("Space") + kExit;
  int writes = 0;
  {
    ViewerRun count(radial_scheme());
    count.in.strace = {
        "-o", count.in.file("writes.txt").string(), "-P", count.in.file("netshort.prt").string(), "-e", "trace=write"};
    ASSERT_EQ(count.view(script), 0) << count.in.errors();
    std::ifstream log(count.in.file("writes.txt"));
    for (std::string line; std::getline(log, line);) writes += line.find(" = ") != std::string::npos;
  }
  ASSERT_GE(writes, 2);
  for (int k = 1; k <= writes; ++k) {
    SCOPED_TRACE("ENOSPC at protocol write " + std::to_string(k));
    ViewerRun run(radial_scheme());
    run.in.strace = {"-P", run.in.file("netshort.prt").string(), "-e",
                     "inject=write:error=ENOSPC:when=" + std::to_string(k)};
    ASSERT_EQ(run.view(script), 0) << run.in.errors();
    const std::string& said = run.in.messages();
    const std::size_t told = said.find("Не удалось записать протокол netshort.prt!");
    EXPECT_NE(told, std::string::npos) << said;
    EXPECT_EQ(said.find("Не удалось записать протокол", told + 1), std::string::npos) << "once: " << said;
  }
}

TEST(ResultsViewer, ProtocolThatCannotBeArchivedStaysAndTheUserIsTold) {
  const struct {
    const char* archive;
    const char* task;
    const char* told;
  } cases[] = {{"NOARCH", "TASK1", "Нет директории архива NOARCH!"},  // the directory named
               {"ARCH", "..\\x", "Ошибка DOS!"}};                     // a name that leads out of the archive
  for (const auto& c : cases) {
    SCOPED_TRACE(c.task);
    ViewerRun run(radial_scheme());
    std::filesystem::create_directory(run.in.file("ARCH"));
    std::strcpy(run.in.block().archiveDir, c.archive);
    std::strcpy(run.in.block().taskName, c.task);
    ASSERT_EQ(run.view(key("Enter") + click(620, 380) + key("y") + key("Enter") + kExit), 0) << run.in.messages();
    EXPECT_NE(run.in.messages().find(c.told), std::string::npos) << run.in.messages();
    EXPECT_TRUE(run.in.read_text("netshort.prt").starts_with(run.protocol_before));
    EXPECT_NE(run.appended(), "");
    EXPECT_FALSE(std::filesystem::exists(run.in.file("x.prt")));
  }
}

TEST(ResultsViewer, MissingTablesSendTheRunBackToTheEditor) {
  // A damaged table or index is taken as a missing one.
  for (const auto& [name, damaged] :
       {std::pair{"netshort.db3", false}, std::pair{"netshort.db2", true}, std::pair{"netshort.in2", true}}) {
    SCOPED_TRACE(name);
    ViewerRun run(radial_scheme());
    if (damaged) std::filesystem::resize_file(run.in.file(name), 100);
    else std::filesystem::remove(run.in.file(name));
    ASSERT_EQ(run.view(key("Enter")), 0) << run.in.errors();
    EXPECT_EQ(run.in.block().flag, chain_flag::kProtocolRead);
    EXPECT_EQ(chain::module_path(run.in.block()), "netshort.002");
    EXPECT_NE(run.in.messages().find("message 0x1a (-1,-1): Невозможно инициировать базу данных!"), std::string::npos)
        << run.in.messages();
  }
}

TEST(ResultsViewer, ZoomStaysWithinItsLevelsAroundTheWindowCentreAndPanMovesByTheZoom) {
  ViewerRun run(radial_scheme());
  std::string script = key("Enter");
  for (int i = 0; i < 8; ++i) script += click(620, 60, "right");  // zoom out past level 8
  script += click(620, 100) + click(620, 140, "right");           // pan: x + 160, y - 160
  ASSERT_EQ(run.view(script + "move 300 300\n" + shot("results_zoom8.png") + kExit), 0) << run.in.errors();
  const ChainBlock& b = run.in.block();
  EXPECT_EQ(b.zoom, 8);
  EXPECT_EQ(b.windowWidth, 2240);
  EXPECT_EQ(b.windowHeight, 1760);
  // Centred on the marker (110, 160): origin (-30, 50), then 7 steps of (140, 110) outward.
  EXPECT_EQ(b.originX, -30 - 7 * 140 + 160);
  EXPECT_EQ(b.originY, 50 - 7 * 110 - 160);
}

TEST(ResultsViewer, EscapeInTheWindingRowLeavesThePopupWithoutProtocolLines) {
  ViewerRun run(transformer_scheme());
  ASSERT_EQ(run.view(key("Enter") + click(298, 200) + key("Esc") + kExit), 0) << run.in.errors();
  const std::string appended = run.appended();
  EXPECT_TRUE(appended.ends_with("kA2*c \r\n\r\n")) << appended;
  EXPECT_EQ(appended.find("T1"), std::string::npos);
}

// The decayed motors' initial contribution: each element's peak current and thermal impulse
// are those of the currents when the fault starts, the line's peak between the source's alone
// and the source's with the motors' undecayed currents added; the sum ik takes the current at t.
TEST(ResultsViewer, DecayedMotorsOnABusGiveTheirInitialContribution) {
  struct Case {
    MotorPlace place;
    const char* t;
  };
  for (const Case c : {Case{MotorPlace::bus, "0.5"}, Case{MotorPlace::bus, "0.2"}, Case{MotorPlace::bus_two, "0.5"}}) {
    SCOPED_TRACE(std::string(c.t) + (c.place == MotorPlace::bus_two ? " two motors" : " one motor"));
    ViewerRun run(motor_scheme(c.place, c.t));
    std::string script = key("Enter") + click(298, 200) + key("Enter") + click(277, 180) + key("Enter");
    if (c.place == MotorPlace::bus_two) script += click(320, 180) + key("Enter");
    ASSERT_EQ(run.view(script + kExit), 0) << run.in.errors();
    const std::string appended = run.appended();
    expect_finite_lines(appended);

    const HandSolution hand(c.place, std::atof(c.t));
    using C = HandSolution::C;
    const double b = hand.decay();
    const C line0 = hand.line(1), line_t = hand.line(b), motor0 = hand.motor(1), motor_t = hand.motor(b);
    // The line: peak and impulse of the initial current, ik from the current at t.
    const double iy = protocol_value(appended, "W1", "iy =");
    EXPECT_NEAR(iy, HandSolution::peak(line0), 0.006);
    EXPECT_NEAR(protocol_value(appended, "W1", "Bk ="), hand.impulse(line0), 0.06);
    EXPECT_NEAR(protocol_value(appended, "W1", "Iк ="), std::abs(line_t), 0.006);
    // Between the source alone and the source with the motors' undecayed currents added, with
    // the peak factors of the two paths.
    const C source_only = hand.e / (hand.zs + hand.zc + hand.zl);
    const C motor_only = hand.e / (hand.zm + hand.zl);
    const double kappa_low = std::min(1 + std::exp(-0.01 / HandSolution::ta(source_only)),
                                      1 + std::exp(-0.01 / HandSolution::ta(motor_only)));
    const double kappa_high = std::max(1 + std::exp(-0.01 / HandSolution::ta(source_only)),
                                       1 + std::exp(-0.01 / HandSolution::ta(motor_only)));
    // The fault marker, with the motor sums of the calculation, within the same bounds.
    for (const double peak : {iy, protocol_value(appended, "К1", "iy =")}) {
      EXPECT_GT(peak, std::sqrt(2.0) * std::abs(source_only) * kappa_low);
      EXPECT_LT(peak, std::sqrt(2.0) * (std::abs(source_only) + hand.motors * std::abs(motor_only)) * kappa_high);
    }
    // Each motor: the peak of its initial contribution.
    for (const char* m : {"M1", "M2"}) {
      if (std::string(m) == "M2" && c.place != MotorPlace::bus_two) continue;
      EXPECT_NEAR(protocol_value(appended, m, "iy ="), HandSolution::peak(motor0), 0.006) << m;
      EXPECT_NEAR(protocol_value(appended, m, "Ia1="), std::abs(motor_t), 0.006) << m;
    }
  }
}

// A motor at the fault point on a long fault: its EMF has decayed to 10^-9 and 10^-18 of its
// value, and its peak and impulse are still those of its initial current.
TEST(ResultsViewer, MotorAtTheFaultPointKeepsItsInitialContributionOnLongFaults) {
  for (const char* t : {"1", "2"}) {
    SCOPED_TRACE(t);
    ViewerRun run(motor_scheme(MotorPlace::fault, t));
    ASSERT_EQ(run.view(key("Enter") + click(277, 220) + key("Enter") + kExit), 0) << run.in.errors();
    const std::string appended = run.appended();
    expect_finite_lines(appended);
    const HandSolution hand(MotorPlace::fault, std::atof(t));
    const HandSolution::C initial = hand.motor(1);
    const double iy = protocol_value(appended, "M1", "iy =");
    EXPECT_GT(iy, 1.0);
    EXPECT_NEAR(iy, HandSolution::peak(initial), 0.006);
    EXPECT_NEAR(protocol_value(appended, "M1", "Bk ="), hand.impulse(initial), 0.06);
    EXPECT_GT(protocol_value(appended, "M1", "Bk ="), 0.4);
  }
}

// Without a fault duration nothing decays: the motor scheme shows what it showed before the
// decayed motors' initial contribution was taken into account.
TEST(ResultsViewer, MotorsWithoutDecayKeepTheirValues) {
  ViewerRun run(motor_scheme(MotorPlace::bus_two, "0"));
  ASSERT_EQ(run.view(key("Enter") + click(298, 200) + key("Enter") + click(277, 180) + key("Enter") + click(320, 180) +
                     key("Enter") + kExit),
            0)
      << run.in.errors();
  auto popup = [](const char* element, const char* currents, const char* checks) {
    return std::string("       К1   3М  ") + element + "     Ia1=" + currents + " \r\n\t\t\t     Iк =" + currents +
           " \r\n" + checks +
           "\t\t\t     ----------------\r\n\t\t\t     Beta =   100%   \r\n\t\t\t     Bk =   0.0 kA2*c \r\n\r\n";
  };
  const char* network =
      "\t\t\t     iy =  8.03       \r\n\t\t\t     ia =  5.89       \r\n\t\t\t     ik = 11.78       \r\n";
  const char* motor =
      "\t\t\t     iy =  0.59       \r\n\t\t\t     ia =  0.43       \r\n\t\t\t     ik =  0.85       \r\n";
  EXPECT_EQ(run.appended(), popup("      К1", "  4.16/  -72", network) + popup("      W1", "  4.16/  -72", network) +
                                popup("      M1", "  0.30/  -73", motor) + popup("      M2", "  0.30/  -73", motor));
}

// Esc leaves a popup without its lines in the protocol, the start popup as any other; Enter
// appends them.
TEST(ResultsViewer, EscapeLeavesAnyPopupOutOfTheProtocol) {
  ViewerRun run(radial_scheme());
  ASSERT_EQ(run.view(key("Esc") + click(298, 160) + key("Esc") + click(298, 160) + key("Enter") + kExit), 0)
      << run.in.errors();
  const std::string appended = run.appended();
  EXPECT_TRUE(appended.starts_with("       К1   3М        W1     Ia1=  6.17/  -81 \r\n")) << appended;
  EXPECT_EQ(appended.find("W1", 30), std::string::npos) << appended;
  EXPECT_TRUE(appended.ends_with("Bk =   8.4 kA2*c \r\n\r\n")) << appended;
}

// The pixels of a screenshot (8-bit RGB, rows unfiltered, as the shots are written).
struct Shot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  explicit Shot(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string file(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(file.data(), static_cast<std::streamsize>(file.size()));
    auto be32 = [&file](std::size_t at) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(file[at])) << 24 |
             static_cast<std::uint32_t>(static_cast<unsigned char>(file[at + 1])) << 16 |
             static_cast<std::uint32_t>(static_cast<unsigned char>(file[at + 2])) << 8 |
             static_cast<std::uint32_t>(static_cast<unsigned char>(file[at + 3]));
    };
    std::string packed;
    for (std::size_t at = 8; at + 8 <= file.size();) {
      const std::uint32_t n = be32(at);
      const std::string type = file.substr(at + 4, 4);
      if (type == "IHDR") {
        width = static_cast<int>(be32(at + 8));
        height = static_cast<int>(be32(at + 12));
      } else if (type == "IDAT") {
        packed += file.substr(at + 8, n);
      }
      at += 12 + n;
    }
    std::vector<unsigned char> raw(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
    uLongf size = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size()), Z_OK);
    for (int y = 0; y < height; ++y) {
      const auto row = raw.begin() + static_cast<std::ptrdiff_t>(y) * (1 + 3 * width) + 1;
      rgb.insert(rgb.end(), row, row + 3 * width);
    }
  }
  std::array<unsigned char, 3> at(int x, int y) const {
    const std::size_t i = 3 *
                          (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// A fault current above 999.99 kA: the popup's lines that would run past its frame are marked
// within it, and nothing of them is drawn right of the frame; the protocol has them whole.
TEST(ResultsViewer, PopupLinesTooWideStayWithinTheFrame) {
  MemoryBuilderTables t;
  std::map<int, std::string> source = kSource, line = kLine;
  source[4] = "2000";  // kA
  line[6] = "0.01";    // km
  t.add(1, 100, 100, 1, source);
  t.add(2, 100, 120, 1, line);
  t.add(2, 100, 140, 1, line);
  t.add(63, 100, 150, 0, kMarker);
  // A parameter file whose limits let a source of 2000 kA through.
  ViewerRun run(t, [](const Installation& in) {
    std::string table = in.read_text("netshort.tbl");
    const std::size_t at = table.find("%8.3f|0.001 999", table.find("box 1 "));
    ASSERT_NE(at, std::string::npos);
    table.replace(at, 15, "%8.3f|0.001 9999");
    in.write_text("netshort.tbl", table);
  });
  ASSERT_EQ(run.view(key("Enter") + click(298, 160) + "move 300 300\n" + shot("results_wide_lines.png") + key("Enter") +
                     "move 300 300\n" + shot("results_wide_lines_closed.png") + kExit),
            0)
      << run.in.errors();
  const std::string appended = run.appended();
  EXPECT_NE(appended.find("     W1     Ia1=1780.81/  -85 \r\n\t\t\t     Iк =1780.81/  -85 \r\n"), std::string::npos)
      << appended;
  EXPECT_NE(appended.find("\t\t\t     Bk =739728.1 kA2*c \r\n"), std::string::npos) << appended;
  EXPECT_EQ(appended.find("**"), std::string::npos) << appended;

  // The popup lies at the right of the scheme area (the line is on its left half), its leader
  // line runs from its left edge. Its frame's right edge is the rightmost column of the frame
  // colour; right of it the picture is the same as once the popup has gone.
  const Shot open(std::string(NETSHORT_ARTEFACTS) + "/results_wide_lines.png");
  const Shot closed(std::string(NETSHORT_ARTEFACTS) + "/results_wide_lines_closed.png");
  ASSERT_EQ(open.width, closed.width);
  ASSERT_EQ(open.height, closed.height);
  const int view_width = run.in.block().viewWidth, view_height = run.in.block().viewHeight;
  int frame_right = -1;
  for (int x = view_width - 1; x > view_width / 2 && frame_right < 0; --x) {
    int run_length = 0;
    for (int y = 0; y < view_height; ++y) {
      run_length = open.at(x, y) != closed.at(x, y) && open.at(x, y) == open.at(x, y + 1) ? run_length + 1 : 0;
      if (run_length > 100) frame_right = x;
    }
  }
  ASSERT_GT(frame_right, view_width / 2);
  int drawn_beyond = 0;
  for (int x = frame_right + 1; x < view_width; ++x)
    for (int y = 0; y < view_height; ++y) drawn_beyond += open.at(x, y) != closed.at(x, y);
  EXPECT_EQ(drawn_beyond, 0) << "frame at x = " << frame_right;
}

// Voltages under (1) and (1,1): angles that round to zero show "0", never "-0".
TEST(ResultsViewer, AnglesThatRoundToZeroShowNoSign) {
  struct Case {
    int tab_x;
    const char* line;
  };
  for (const Case c :
       {Case{400, "       К1   1М        W1\t\t\t Ua1= 53.7/    0 \r\n"},
        Case{560, "       К1  11М        К1\t\t\t Ua1= 27.1/    0 \r\n\t\t\t\t\t\t Ua2= 27.1/    0 \r\n"}}) {
    ViewerRun run(radial_scheme());
    ASSERT_EQ(run.view(key("Enter") + click(620, 220, "right") + click(c.tab_x, 460) + click(298, 200) + key("Enter") +
                       click(298, 220) + key("Enter") + kExit),
              0)
        << run.in.errors();
    const std::string appended = run.appended();
    EXPECT_NE(appended.find(c.line), std::string::npos) << appended;
    EXPECT_EQ(appended.find("-0 "), std::string::npos) << appended;
  }
}
