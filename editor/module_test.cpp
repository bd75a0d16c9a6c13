// netshort.002 runs alone on a block file in a copy of the installation tree with an input
// script; the tables, the block and the screenshots tell what the user's clicks did.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/editor/module_run.h"
#include "platform/graphics/graphics.h"
#include "platform/screen/picture/shot.h"

namespace {

using editor_test::at;
using editor_test::EditorRun;
using editor_test::Element;
using editor_test::palette;
using editor_test::panel;
using editor_test::Wire;

// The task name box waits for a movement before the first click counts (its emptying of the
// keyboard buffer takes the first move).
const std::string kDismissName = "move 5 5\nmove 6 6\n";
// A script event is taken whenever the module polls and finds nothing: the move before each
// click is what the emptying of the keyboard buffer at the start of a wait takes after a key.
std::string click(const std::string& where, const char* button = "left") {
  return "move " + where + "\nclick " + where + " " + button + "\n";
}
const std::string kEnd = click(panel(10));

std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

TEST(SchemeEditor, DrawsElementsWiresAndTheFaultMarker) {
  EditorRun run;
  ASSERT_EQ(run.run(kDismissName + click(palette(0)) + click(at(110, 110)) +     // a power system, box (100, 100)
                    click(palette(8)) + click(at(170, 110)) +                    // a reactor, box (160, 100)
                    click(palette(10)) + click(at(170, 110)) +                   // a motor replaces it
                    click(palette(14), "right") +                                // 63 -> 61: the wire tool
                    click(at(110, 130)) + click(at(110, 200)) +                  // a wire down from the source
                    click(at(110, 150)) + click(at(110, 180)) +                  // refused: its begin lies inside
                    click(at(60, 200)) + click(at(200, 200)) +                   // a cross wire
                    click(palette(14), "right") + click(palette(14), "right") +  // 62, 63
                    click(at(110, 160)) +                                        // the marker on the wire's middle
                    "shot drawn.png\n" + kEnd),
            0)
      << run.errors();
  EXPECT_EQ(run.elements(),
            (std::vector<Element>{{100, 100, 0x0100, 1}, {160, 100, 0x0B00, 1}, {100, 150, 0x3F00, 0}}));
  EXPECT_EQ(run.wires(), (std::vector<Wire>{{110, 130, 110, 160}, {60, 200, 200, 200}, {110, 160, 110, 200}}));
  // The replaced record's parameters are cleared again.
  for (const char* f : {"PRM0", "PRM9", "PRMA", "PRME", "IND"}) EXPECT_EQ(trimmed(run.element_field(2, f)), "0") << f;

  const ChainBlock& b = run.block();
  EXPECT_EQ(b.flag, 0);
  EXPECT_EQ(b.panelRow, 10);
  EXPECT_EQ(b.toolIndex, 14);
  EXPECT_EQ(b.toolCodes[14], -(63 + 64));
  EXPECT_EQ(b.toolCodes[0], -1);
  EXPECT_EQ(b.toolCodes[10], -11);
  run.keep_shot("drawn.png");
}

}  // namespace

namespace {

TEST(SchemeEditor, WaysOutNameTheSuccessor) {
  struct Case {
    const char* name;
    std::string script;
    std::uint8_t flag;
    const char* path;
    int panel_row;
  };
  const Case cases[] = {
      {"set-up menu", click(panel(0)), 0x80, "netshort.009", 0},
      {"parameter entry by hand", click(panel(5)), 0x80, "netshort.003", 5},
      {"parameter entry from the catalogue", click(panel(5), "right"), 0x90, "netshort.003", 5},
      {"calculation", click(panel(6), "right"), 0x80, "netshort.004", 6},
      {"protocol printing", click(panel(9)), 0x80, "netshort.008", 9},
      {"picture, yes", click(panel(9), "right") + "key y\n", 0x80, "netshort.007", 9},
      {"picture, no, then the end", click(panel(9), "right") + "key n\n" + kEnd, 0x00, "netshort", 10},
      {"picture, capital Y", click(panel(9), "right") + "key Y\n", 0x80, "netshort.007", 9},
      {"end of the run", kEnd, 0x00, "netshort.002", 10},
      {"rows 7 and 8 do nothing", click(panel(7)) + click(panel(8), "right") + kEnd, 0x00, "netshort.002", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRun run;
    ASSERT_EQ(run.run(kDismissName + c.script), 0) << run.errors();
    const ChainBlock& b = run.block();
    EXPECT_EQ(b.flag, c.flag);
    EXPECT_EQ(chain::module_path(b), c.path);
    EXPECT_EQ(b.panelRow, c.panel_row);
    if (c.panel_row == 5) {
      EXPECT_EQ(b.panelStates[5], c.script.find("right") != std::string::npos ? 4 : 2);
    }
    if (c.panel_row == 6) {
      EXPECT_EQ(b.panelStates[6], 2);
    }
    if (c.panel_row == 5 || c.panel_row == 6) {
      EXPECT_EQ(b.toolCodes[0], -1) << "the selected button is let go";
    }
  }
}

TEST(SchemeEditor, ZoomPanAndOrientation) {
  struct View {
    std::int16_t zoom;
    double x, y;
    std::int16_t orientation = 1;
  };
  struct Case {
    const char* name;
    View from;
    std::string script;
    View to;
  };
  const Case cases[] = {
      {"zoom out", {3, 0, 0}, click(panel(1), "right"), {4, -140, -110}},
      {"zoom out and back", {3, 0, 0}, click(panel(1), "right") + click(panel(1)), {3, 0, 0}},
      {"no zoom in beyond 1", {1, 0, 0}, click(panel(1)), {1, 0, 0}},
      {"no zoom out beyond 8", {8, -980, -770}, click(panel(1), "right"), {8, -980, -770}},
      {"pan", {2, 0, 0}, click(panel(2)) + click(panel(3), "right") + click(panel(3), "right"), {2, 40, -80}},
      {"orientation down", {1, 0, 0}, click(panel(4)), {1, 0, 0, 4}},
      {"orientation up", {1, 0, 0, 4}, click(panel(4), "right"), {1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRun run;
    ChainBlock& b = run.block();
    b.zoom = c.from.zoom;
    b.originX = c.from.x;
    b.originY = c.from.y;
    b.windowWidth = 280.0 * c.from.zoom;
    b.windowHeight = 220.0 * c.from.zoom;
    b.orientation = c.from.orientation;
    ASSERT_EQ(run.run(kDismissName + c.script + kEnd), 0) << run.errors();
    EXPECT_EQ(b.zoom, c.to.zoom);
    EXPECT_EQ(b.originX, c.to.x);
    EXPECT_EQ(b.originY, c.to.y);
    EXPECT_EQ(b.windowWidth, 280.0 * c.to.zoom);
    EXPECT_EQ(b.windowHeight, 220.0 * c.to.zoom);
    EXPECT_EQ(b.orientation, c.to.orientation);
    for (std::int16_t v : b.toolCodes) EXPECT_LT(v, 0) << "every button drawn";
  }
}

TEST(SchemeEditor, StartFailuresEndTheRun) {
  struct Case {
    const char* name;
    const char* missing;
    std::vector<std::string> environment;
    const char* damaged = nullptr;  // cut short: taken as one that cannot be opened
  };
  const Case cases[] = {
      {"no element table", "netshort.db0", {}},
      {"no font file", "netshort.FNT", {}},
      {"graphics mode not set", nullptr, {"NETSHORT_ADAPTER=ega"}},
      {"damaged element table", nullptr, {}, "netshort.db0"},
      {"damaged wire table", nullptr, {}, "netshort.db1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRun run;
    if (c.missing) std::filesystem::remove(run.file(c.missing));
    if (c.damaged) std::filesystem::resize_file(run.file(c.damaged), 100);
    ASSERT_EQ(run.run("shot refused.png\nmove 5 5\nkey Enter\n", c.environment), 0) << run.errors();
    EXPECT_EQ(run.block().flag, 0);
    EXPECT_EQ(chain::module_path(run.block()), "netshort.002");
    if (c.missing && std::string(c.missing) == "netshort.FNT") run.keep_shot("refused.png");
  }
}

// The tables the calculation makes from the scheme, missing or damaged, are made again: the editor
// starts and hands over to the builder. A table of the user's own that cannot be opened is named.
TEST(SchemeEditor, DerivedTablesAreMadeAgainAndAUserTableIsNamed) {
  const struct {
    const char* file;
    bool damaged;
  } derived[] = {{"netshort.db2", false},
                 {"netshort.db2", true},
                 {"netshort.in2", false},
                 {"netshort.in2", true},
                 {"netshort.db3", true}};
  for (const auto& c : derived) {
    SCOPED_TRACE(std::string(c.file) + (c.damaged ? " damaged" : " missing"));
    EditorRun run;
    if (c.damaged) std::filesystem::resize_file(run.file(c.file), 10);
    else std::filesystem::remove(run.file(c.file));
    ASSERT_EQ(run.run(kDismissName + click(panel(6))), 0) << run.errors();
    EXPECT_EQ(chain::module_path(run.block()), "netshort.004");
    dbase::Library db;
    db.set_errors_fatal(false);
    dbase::Table* branches = db.open(run.file("netshort.db2").string(), dbase::Access::shared);
    ASSERT_NE(branches, nullptr);
    EXPECT_EQ(branches->open_index(run.file("netshort.in2").string()), dbase::Result::ok);
    EXPECT_NE(db.open(run.file("netshort.db3").string(), dbase::Access::shared), nullptr);
  }
  for (const char* own : {"netshort.db0", "netshort.db1"}) {
    SCOPED_TRACE(own);
    EditorRun run;
    std::filesystem::resize_file(run.file(own), 10);
    const std::string log = run.file("messages.txt").string();
    ASSERT_EQ(run.run("move 5 5\nkey Enter\n", {"NETSHORT_MESSAGE_LOG=" + log}), 0) << run.errors();
    EXPECT_EQ(run.block().flag, 0);
    std::string said;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) said += line + "\n";
    EXPECT_NE(said.find(std::string("Невозможно инициировать базу данных! (") + own + ")"), std::string::npos) << said;
  }
}

// A code that another dBASE program wrote into the element table beyond a 16-bit integer ends
// the run through the data library's error, which names the table, the record and the field.
TEST(SchemeEditor, ACodeBeyondItsTypeIsNamedWithItsRecord) {
  EditorRun run;
  run.write_scheme({{100, 100, 0x0100, 1}, {140, 100, 0x0200, 1}, {180, 100, 0x0200, 1}}, {});
  {
    dbase::Library db;
    dbase::Table* t = db.open(run.file("netshort.db0").string(), dbase::Access::exclusive);
    t->go(3);
    t->field("KC").assign_long(65535);
  }
  EXPECT_EQ(run.run(kDismissName + kEnd + "key Enter\n"), 1);
  EXPECT_NE(run.errors().find("netshort.db0: record 3: field KC holds 65535"), std::string::npos) << run.errors();
}

// A damaged node result table is used for nothing, as a missing one.
TEST(SchemeEditor, NodeResultTableMayBeDamaged) {
  EditorRun run;
  std::filesystem::resize_file(run.file("netshort.db3"), 100);
  ASSERT_EQ(run.run(kDismissName + click(panel(6))), 0) << run.errors();
  EXPECT_EQ(chain::module_path(run.block()), "netshort.004");
}

TEST(SchemeEditor, NodeResultTableMayBeMissing) {
  EditorRun run;
  std::filesystem::remove(run.file("netshort.db3"));
  ASSERT_EQ(run.run(kDismissName + click(panel(6))), 0) << run.errors();
  EXPECT_EQ(chain::module_path(run.block()), "netshort.004");
}

TEST(SchemeEditor, NewTaskEmptiesTheTablesOnlyWhenAnsweredYes) {
  for (const char* answer : {"n", "y"}) {
    SCOPED_TRACE(answer);
    EditorRun run;
    run.write_scheme({{100, 100, 0x0100, 1}, {300, 300, 0x3F00, 0}}, {{0, 50, 40, 50}});
    std::ofstream(run.file("netshort.prt")) << "protocol\r\n";
    ChainBlock& b = run.block();
    b.zoom = 5;
    b.originX = 100;
    b.originY = 50;
    b.windowWidth = 1400;
    b.windowHeight = 1100;
    ASSERT_EQ(run.run(kDismissName + click(panel(10), "right") + "key " + answer + "\n" + kEnd), 0) << run.errors();
    const bool yes = answer[0] == 'y';
    EXPECT_EQ(run.elements().size(), yes ? 0u : 2u);
    EXPECT_EQ(run.wires().size(), yes ? 0u : 1u);
    EXPECT_EQ(std::filesystem::exists(run.file("netshort.prt")), !yes);
    EXPECT_EQ(b.zoom, yes ? 1 : 5);
    EXPECT_EQ(b.originX, yes ? 0 : 100);
    EXPECT_EQ(b.originY, yes ? 0 : 50);
    EXPECT_EQ(b.windowWidth, yes ? 280 : 1400);
    EXPECT_EQ(b.windowHeight, yes ? 220 : 1100);
  }
}

TEST(SchemeEditor, RightClicksDeleteAndTheNodeToolSplits) {
  EditorRun run;
  run.write_scheme({{100, 100, 0x0800, 1}, {200, 100, 0x0B00, 2}},
                   {{0, 50, 40, 50}, {100, 150, 100, 190}, {150, 30, 150, 70}, {130, 50, 170, 50}});
  run.block().toolCodes[14] = 62;
  ASSERT_EQ(run.run(kDismissName + click(palette(7)) + click(at(112, 108), "right") +  // the reactor goes
                    click(at(210, 110)) +                                              // a reactor over the motor
                    click(palette(14)) +                                               // the node tool
                    click(at(20, 50), "right") +                                       // the first wire goes
                    click(at(0, 50), "right") +                                        // nothing at its end
                    click(at(100, 170)) +                                              // split
                    click(at(150, 50)) +                                               // two crossing wires split
                    "shot split.png\n" + kEnd),
            0)
      << run.errors();
  EXPECT_EQ(run.elements(), (std::vector<Element>{{100, 100, 0x0800, 1, true}, {200, 100, 0x0800, 1}}));
  EXPECT_EQ(run.wires(), (std::vector<Wire>{{0, 50, 40, 50, true},
                                            {100, 150, 100, 170},
                                            {150, 30, 150, 50},
                                            {130, 50, 150, 50},
                                            {100, 170, 100, 190},
                                            {150, 50, 150, 70},
                                            {150, 50, 170, 50}}));
  run.keep_shot("split.png");
}

TEST(SchemeEditor, RubberBandByKeysCancelAndNothing) {
  EditorRun run;
  run.block().toolCodes[14] = 61;
  run.block().toolIndex = 14;
  ASSERT_EQ(run.run(kDismissName + click(at(50, 50)) +
                    "key Alt+Down\nkey Alt+Down\nkey Alt+Down\nkey Alt+Down\nkey Alt+Down\n"
                    "key Alt+Right\nkey Enter\n" +  // down 100 pixels: 50 units
                    click(at(150, 50)) +
                    "move " + at(150, 100) + "\nshot band.png\n" + click(at(150, 100), "right") +  // cancelled
                    click(at(200, 50)) + click(at(202, 51)) +  // ends where it began
                    click(at(200, 50)) + click(at(260, 53)) +  // to the right
                    "shot wires.png\n" + kEnd),
            0)
      << run.errors();
  EXPECT_EQ(run.wires(), (std::vector<Wire>{{50, 50, 50, 100}, {200, 50, 260, 50}}));
  run.keep_shot("wires.png");
  run.keep_shot("band.png");
}

TEST(SchemeEditor, ScreenRegionsOnTheEgaScreen) {
  EditorRun run;
  ChainBlock& b = run.block();
  b.videoMode = 16;
  b.viewHeight = 320;
  ASSERT_EQ(run.run(kDismissName + click("600 100") + click("597 100") + click("300 330") + "shot ega.png\n" +
                        click("618 310"),
                    {"NETSHORT_ADAPTER=ega"}),
            0)
      << run.errors();
  EXPECT_EQ(b.originY, 20) << "row 3";
  EXPECT_EQ(b.panelRow, 10);
  EXPECT_EQ(b.toolIndex, 7);
  EXPECT_EQ(b.toolCodes[7], -(8 + 64));
  EXPECT_EQ(run.elements().size(), 0u);
  run.keep_shot("ega.png");
}

TEST(SchemeEditor, PaletteCyclesCodes) {
  EditorRun run;
  ChainBlock& b = run.block();
  b.toolCodes[13] = 17;
  ASSERT_EQ(run.run(kDismissName + click(palette(14), "right") + click(palette(14), "right") +
                    click(palette(13), "right") + click(palette(2), "right") + click(palette(2)) + kEnd),
            0)
      << run.errors();
  EXPECT_EQ(b.toolCodes[14], -62);
  EXPECT_EQ(b.toolCodes[13], -1);
  EXPECT_EQ(b.toolCodes[2], -(4 + 64));
  EXPECT_EQ(b.toolIndex, 2);
}

}  // namespace

namespace {

TEST(SchemeEditor, FaultMarkerMovesOntoAWireAndSplitsIt) {
  EditorRun run;
  run.write_scheme({{300, 300, 0x3F00, 0}, {100, 100, 0x0100, 1}}, {{0, 100, 100, 100}});
  run.block().toolIndex = 14;
  ASSERT_EQ(run.run(kDismissName + click(at(50, 100)) + "shot marker.png\n" + kEnd), 0) << run.errors();
  EXPECT_EQ(run.elements(), (std::vector<Element>{{40, 90, 0x3F00, 0}, {100, 100, 0x0100, 1}}));
  EXPECT_EQ(run.wires(), (std::vector<Wire>{{0, 100, 50, 100}, {50, 100, 100, 100}}));
  run.keep_shot("marker.png");
}

// A block file whose window is not the zoom's (near zero, negative, a zoom beyond 1 … 8): the
// window is taken from the zoom, and the scheme is drawn as fast as at zoom 1.
TEST(SchemeEditor, ABlockWithABadWindowGetsTheWindowOfItsZoom) {
  const struct {
    int zoom;
    double width, height;
    int zoom_after;
  } cases[] = {{1, 1e-4, 1e-4, 1}, {1, -280, -220, 1}, {3, 0.5, 220, 3}, {0, 280, 220, 1}, {40, 280 * 40, 220 * 40, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EditorRun run;
    std::vector<Element> scheme;
    for (int kind = 1; kind <= 14; ++kind) scheme.push_back({0, 0, kind << 8, 1});
    run.write_scheme(scheme, {{0, 0, 100, 0}, {0, 0, 0, 100}});
    ChainBlock& b = run.block();
    b.zoom = static_cast<std::int16_t>(c.zoom);
    b.windowWidth = c.width;
    b.windowHeight = c.height;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run.run(kDismissName + kEnd), 0) << run.errors();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(b.zoom, c.zoom_after);
    EXPECT_EQ(b.windowWidth, 280.0 * c.zoom_after);
    EXPECT_EQ(b.windowHeight, 220.0 * c.zoom_after);
  }
}

TEST(SchemeEditor, ClicksAtZoom2LandOnTheWorldGrid) {
  EditorRun run;
  ChainBlock& b = run.block();
  b.zoom = 2;
  b.originX = -140;
  b.originY = 40;
  b.windowWidth = 560;
  b.windowHeight = 440;
  // Pixel (300, 300): 281.4 and 300 window units, on the grid 280 and 300.
  ASSERT_EQ(run.run(kDismissName + click(palette(6)) + click("300 300") + kEnd), 0) << run.errors();
  EXPECT_EQ(run.elements(), (std::vector<Element>{{-140 + 270, 40 + 290, 0x0700, 1}}));
}

}  // namespace

namespace {

// Under the launcher the block is changed in place, and the graphics mode is the one the
// module before left in force.
TEST(SchemeEditor, WorksOnTheLaunchersBlockInPlace) {
  {
    EditorRun run;
    ASSERT_EQ(run.run_in_machine("move 5 5\nkey Enter\n"), 0) << run.errors();
    EXPECT_EQ(run.block().flag, 0) << "text mode in force: the graphics-mode message";
  }
  ASSERT_EQ(gr_set_mode(kGrModeVga), 0);
  EditorRun run;
  ASSERT_EQ(run.run_in_machine(kDismissName + click(palette(3)) + click(panel(6))), 0) << run.errors();
  EXPECT_EQ(run.block().flag, 0x80);
  EXPECT_EQ(chain::module_path(run.block()), "netshort.004");
  EXPECT_EQ(run.block().toolIndex, 3);
  EXPECT_EQ(run.block().toolCodes[3], -4) << "let go before the hand-over";
  EXPECT_EQ(screen::devices(machine::the()).mouse.show_counter, -1);

  // A press that comes with the movement that last changed the rubber band.
  run.block().toolCodes[14] = 61;
  run.block().toolIndex = 14;
  ASSERT_EQ(run.run_in_machine(kDismissName + click(at(50, 50)) + "click " + at(50, 120) + " left\n" + click(panel(6))),
            0)
      << run.errors();
  EXPECT_EQ(run.wires().size(), 1u);
  EXPECT_EQ(screen::devices(machine::the()).mouse.show_counter, -1) << "the pointer is shown and hidden in pairs";
  gr_set_mode(kGrModeText);
}

// A write that the disk refuses ends the editor through the data library's error screen over
// the scheme: what failed and on which file, a key, status 1; the tables stay as they were.
TEST(SchemeEditor, AFullDiskEndsThroughTheErrorScreen) {
  ASSERT_EQ(gr_set_mode(kGrModeVga), 0);
  EditorRun run;
  run.write_scheme({{100, 100, 0x0100, 1}}, {{60, 200, 200, 200}});
  const std::vector<Element> elements = run.elements();
  const std::vector<Wire> wires = run.wires();
  run.file_size_limit = static_cast<long>(std::filesystem::file_size(run.file("netshort.db0")));
  EXPECT_EQ(run.run_in_machine(kDismissName + click(palette(8)) + click(at(170, 110)) + "key Enter\n"), 1)
      << run.errors();
  const std::vector<std::string> cells = ns_test::graphics_screen_cells(machine::the());
  EXPECT_TRUE(ns_test::shows(cells, "dBASE error")) << ::testing::PrintToString(cells);
  EXPECT_TRUE(ns_test::shows(cells, "netshort.db0")) << ::testing::PrintToString(cells);
  EXPECT_TRUE(ns_test::shows(cells, "File too large")) << ::testing::PrintToString(cells);
  EXPECT_TRUE(ns_test::shows(cells, "Press a key to end the program.")) << ::testing::PrintToString(cells);
  EXPECT_NE(run.errors().find("dBASE error: "), std::string::npos) << run.errors();
  EXPECT_EQ(screen::devices(machine::the()).script.next_event, 7u) << "the key was taken by the error screen";
  run.file_size_limit = 0;
  EXPECT_EQ(run.elements(), elements);
  EXPECT_EQ(run.wires(), wires);
  screen::write_screenshot(machine::the(), run.file("full.png").string());
  run.keep_shot("full.png");
  gr_set_mode(kGrModeText);
}

}  // namespace

namespace {

// The launcher runs the start-up module, which hands over to the editor; Enter places the
// first tool's element on the grid point under the pointer (the upper-left corner), and a break
// ends the run with the element already in the table.
TEST(SchemeEditor, StartedThroughTheLauncherAndBroken) {
  EditorRun run;
  run.run_launcher("move 5 5\nkey a\nmove 5 5\nkey Enter\nshot launcher.png\nkey Ctrl+Break\n");
  EXPECT_EQ(run.elements(), (std::vector<Element>{{-10, -10, 0x0100, 1}})) << run.errors();
  run.keep_shot("launcher.png");
}

}  // namespace
