// netshort.004, netshort.005 and netshort.006 on block files in a temporary copy of the
// installation, the viewer driven headless by an input script.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "circuit/installation.h"
#include "platform/common/cp866.h"

namespace {

const std::map<int, std::string> kSource = {{0, "С1"}, {2, "115"}, {3, "0"}, {4, "10"}, {6, "8"}, {13, "1.8"}};
const std::map<int, std::string> kLine = {{0, "W1"}, {1, "АС-120"}, {2, "120"}, {3, "70"}, {4, "25"}, {5, "0.5"},
                                          {6, "10"}, {9, "0.12"}, {10, "0.4"}, {11, "0.3"}, {12, "1.2"}, {13, "2"}};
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
  t.add(3, 100, 140, 1, {{0, "T1"}, {1, "ТДН"}, {2, "10"}, {3, "115"}, {4, "11"}, {6, "10.5"}, {7, "60"},
                         {8, "Y0/D"}, {13, "0"}, {14, "0"}});
  t.add(63, 100, 150, 0, kMarker);
  return t;
}

// The viewer's installation: the calculation's modules run first; the viewer is copied in.
class ViewerRun {
 public:
  explicit ViewerRun(const MemoryBuilderTables& scheme) {
    in.copy_in("netshort.006");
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

// Ik(3) = 66.395 kV / |0.4704 + 1.2 + j(6.6229 + 4)| = 6.174 kA at -81.06 degrees; X/R = 6.36
// gives Ta = 0.0202 s, iy = √2·6.174·(e^(-0.01/Ta) + 1) = 14.06 kA, Bk = I²·(t + Ta) = 8.4.
TEST(ResultsViewer, FaultPointAtStartAndALineClickedAppendTheirLines) {
  ViewerRun run(radial_scheme());
  ASSERT_EQ(run.view("move 300 300\n" + shot("results_start.png") + key("Enter") + click(298, 160) +
                     "move 300 300\n" + shot("results_line.png") + key("Enter") + kExit),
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

TEST(ResultsViewer, TransformerWindingsChosenInThePopup) {
  ViewerRun run(transformer_scheme());
  ASSERT_EQ(run.view(key("Enter") + click(298, 200) + "text НН\n" + key("Enter") + key("Enter") + "move 300 300\n" +
                     shot("results_transformer.png") + key("Enter") + kExit),
            0)
      << run.in.errors();
  const std::string appended = run.appended();
  auto fault_current = [&appended](std::size_t from) {
    const std::size_t at = appended.find("Iк =", from);
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? 0.0 : std::atof(appended.c_str() + at + 6);
  };
  const std::size_t high = appended.find("T1       Ток   кА/град. \r\n");
  ASSERT_NE(high, std::string::npos) << appended;
  const std::size_t low = appended.find("T1       Ток   кА/град. \r\n", high + 1);
  ASSERT_NE(low, std::string::npos) << appended;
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
  ASSERT_EQ(run.view(key("Enter") + click(298, 200) + "move 300 300\n" + shot("results_cable.png") + key("Enter") +
                     kExit),
            0)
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
  ASSERT_EQ(run.view(key("Enter") + click(620, 380) + key("y") + click(620, 380, "right") + key("n") + kExit), 0)
      << run.in.errors();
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

TEST(ResultsViewer, ProtocolThatCannotBeArchivedStaysAndTheUserIsTold) {
  const struct {
    const char* archive;
    const char* task;
  } cases[] = {{"NOARCH", "TASK1"},  // no such directory
               {"ARCH", "..\\x"}};  // a name that leads out of the archive
  for (const auto& c : cases) {
    SCOPED_TRACE(c.task);
    ViewerRun run(radial_scheme());
    std::filesystem::create_directory(run.in.file("ARCH"));
    std::strcpy(run.in.block().archiveDir, c.archive);
    std::strcpy(run.in.block().taskName, c.task);
    ASSERT_EQ(run.view(key("Enter") + click(620, 380) + key("y") + key("Enter") + kExit), 0) << run.in.messages();
    EXPECT_NE(run.in.messages().find("Ошибка DOS!"), std::string::npos) << run.in.messages();
    EXPECT_TRUE(run.in.read_text("netshort.prt").starts_with(run.protocol_before));
    EXPECT_NE(run.appended(), "");
    EXPECT_FALSE(std::filesystem::exists(run.in.file("x.prt")));
  }
}

TEST(ResultsViewer, MissingTablesSendTheRunBackToTheEditor) {
  ViewerRun run(radial_scheme());
  std::filesystem::remove(run.in.file("netshort.db3"));
  ASSERT_EQ(run.view(key("Enter")), 0) << run.in.errors();
  EXPECT_EQ(run.in.block().flag, chain_flag::kProtocolRead);
  EXPECT_EQ(chain::module_path(run.in.block()), "netshort.002");
  EXPECT_NE(run.in.messages().find("message 0x1a (-1,-1): Невозможно инициировать базу данных!"), std::string::npos)
      << run.in.messages();
}

TEST(ResultsViewer, ZoomStaysWithinItsLevelsAroundTheWindowCentreAndPanMovesByTheZoom) {
  ViewerRun run(radial_scheme());
  std::string script = key("Enter");
  for (int i = 0; i < 8; ++i) script += click(620, 60, "right");  // zoom out past level 8
  script += click(620, 100) + click(620, 140, "right");            // pan: x + 160, y - 160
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
