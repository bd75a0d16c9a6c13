/*
 * Redraws schemes held in memory and checks the result by reading back screen pixels and node
 * counters. The fixture lends its tables to the display; tests set tables_ and block_, call
 * sch_redraw and look at the screen and grid_. A counter's index is column * 23 + row in steps of
 * 10 window-relative world units, so (100, 100) is 10 * 23 + 10.
 */
#include "scheme/redraw.h"

#include <gtest/gtest.h>

#include <numeric>

#include "platform/common/cp866.h"
#include "scheme/element_kinds.h"
#include "tests/support/scheme/test_support.h"

using namespace scheme;
using namespace scheme_test;

namespace {

constexpr int kLine = 15, kBackground = 0, kFault = 12;
constexpr std::int16_t kPowerSystem = 0x0100, kReactor = 0x0800;

class Redraw : public Screen {
 protected:
  void SetUp() override {
    Screen::SetUp();
    sch_use_tables(tables_);
    // With this origin the 280 by 220 window covers world x 100 to 380 and y 50 to 270, so world
    // (200, 150) is window-relative (100, 100).
    block_.originX = 100;
    block_.originY = 50;
  }
  void TearDown() override {
    // The display goes on using the tables it was given, while tables_ dies with the fixture; the
    // static empty set outlives it.
    static MemoryTables none;
    sch_use_tables(none);
    Screen::TearDown();
  }
  int lit_in_area() const { return 595 * 438 - count(kBackground, 1, 1, 595, 438); }
  int counted() const { return std::accumulate(grid_.counters.begin(), grid_.counters.end(), 0); }
  // Screen pixel of a window-relative world point in the scheme's window.
  static GrPoint at(double x, double y) { return gr_world_to_view(x, y); }

  MemoryTables tables_;
  NodeGrid grid_;
};

}  // namespace

TEST_F(Redraw, EmptyTablesClearAndFrameTheArea) {
  // The screen starts in colour 5 and the counters at 7, so the zero checks below hold only if
  // sch_redraw clears both itself.
  gr_set_colour(5);
  gr_fill_rect(0, 0, 639, 479);
  grid_.counters.fill(7);
  sch_redraw(grid_);
  EXPECT_EQ(count(kLine, 0, 0, 596, 0), 597);
  EXPECT_EQ(count(kLine, 0, 439, 596, 439), 597);
  EXPECT_EQ(count(kLine, 0, 0, 0, 439), 440);
  EXPECT_EQ(count(kLine, 596, 0, 596, 439), 440);
  EXPECT_EQ(lit_in_area(), 0);
  EXPECT_EQ(pixel(597, 100), 5);  // right of the area
  EXPECT_EQ(counted(), 0);
  EXPECT_EQ(tables_.selected, MemoryTables::Selected::kWires);
  const GrViewport v = gr_viewport();
  EXPECT_EQ(v.x2, 597);
  EXPECT_EQ(v.y2, 440);
}

TEST_F(Redraw, ElementsOnlyWithTheirCornerInsideTheWindow) {
  // dx and dy are window-relative: 270 is inside the width of 280, 280 itself is outside. The
  // deleted case lies well inside, so only its flag can hide it.
  const struct {
    double dx, dy;
    bool deleted;
    bool drawn;
  } cases[] = {
      {280, 100, false, false}, {-10, 100, false, false}, {100, 220, false, false}, {100, -10, false, false},
      {270, 100, false, true},  {0, 0, false, true},      {100, 100, true, false},
  };
  for (const auto& c : cases) {
    tables_.elements = {{c.dx + block_.originX, c.dy + block_.originY, kPowerSystem, 1, "0", c.deleted}};
    sch_redraw(grid_);
    EXPECT_EQ(lit_in_area() > 0, c.drawn) << c.dx << ", " << c.dy;
    EXPECT_EQ(counted(), c.drawn ? 1 : 0) << c.dx << ", " << c.dy;
  }
  // The one at windowWidth - 10 is counted at its terminal (280, 120): index 28 * 23 + 12 + 1.
  tables_.elements = {{270 + block_.originX, 100 + block_.originY, kPowerSystem, 1}};
  sch_redraw(grid_);
  EXPECT_EQ(grid_.counters[28 * 23 + 12], 1);
}

TEST_F(Redraw, FaultMarkerInItsOwnColourCountedAtItsCentre) {
  tables_.elements = {{200, 150, kFaultPointCode, 3, "0"}};
  block_.colours[clr_scheme_line] = 14;
  sch_redraw(grid_);
  EXPECT_GT(count(kFault, 1, 1, 595, 438), 0);
  EXPECT_EQ(count(14, 1, 1, 595, 438), 0);
  EXPECT_EQ(grid_.counters[11 * 23 + 11], 1);  // window-relative centre (110, 110)
  EXPECT_EQ(counted(), 1);
}

TEST_F(Redraw, WiresAreAllDrawnButCountedOnlyWithBothEndsInside) {
  // Drawing and counting differ: a wire crossing the window lights pixels but adds no node, and
  // one with a single end inside does not count even that end.
  const struct {
    WireRow wire;
    int counted;
  } cases[] = {
      {{0, 100, 500, 100}, 0},    // across the window, both ends outside
      {{150, 100, 500, 100}, 0},  // one end outside
      {{150, 100, 200, 100}, 2},
      {{150, 100, 200, 100, true}, 0},
  };
  for (const auto& c : cases) {
    tables_.wires = {c.wire};
    sch_redraw(grid_);
    EXPECT_EQ(lit_in_area() > 0, !c.wire.deleted);
    EXPECT_EQ(counted(), c.counted);
  }
}

TEST_F(Redraw, JunctionMarksJoinTwoEndsAndDotThree) {
  // Window-relative (100, 100): a wire from the left and one downward.
  tables_.wires = {{150, 150, 200, 150}, {200, 150, 200, 200}};
  sch_redraw(grid_);
  GrPoint p = at(100, 100);
  EXPECT_EQ(grid_.counters[10 * 23 + 10], 2);
  EXPECT_EQ(pixel(p.x, p.y), kLine);
  // The diagonal pixels tell the marks apart: two ends leave them background, three ends fill all
  // nine pixels.
  for (const auto& d : {GrPoint{-1, -1}, GrPoint{1, -1}, GrPoint{-1, 1}, GrPoint{1, 1}})
    EXPECT_EQ(pixel(p.x + d.x, p.y + d.y), kBackground);
  EXPECT_EQ(pixel(p.x - 1, p.y), kLine);        // joined to the wire on the left
  EXPECT_EQ(pixel(p.x, p.y + 1), kLine);        // and below
  EXPECT_EQ(pixel(p.x + 1, p.y), kBackground);  // nothing on the right
  EXPECT_EQ(pixel(p.x, p.y - 1), kBackground);  // nor above

  tables_.wires.push_back({200, 150, 250, 150});
  sch_redraw(grid_);
  EXPECT_EQ(grid_.counters[10 * 23 + 10], 3);
  EXPECT_EQ(count(kLine, p.x - 1, p.y - 1, p.x + 1, p.y + 1), 9);
  gr_write_png(artefact("junctions.png"), p.x - 20, p.y - 20, 41, 41, 8);

  // At zoom 2 the grid is filled but no marks are drawn.
  block_.zoom = 2;
  // Assigning zoom does not resize the window, so 280 * 2 and 220 * 2 are set along with it.
  block_.windowWidth = 560;
  block_.windowHeight = 440;
  sch_redraw(grid_);
  EXPECT_EQ(grid_.counters[10 * 23 + 10], 3);
  p = at(100, 100);
  // The three wires run left, right and down, so only a mark could light a diagonal pixel.
  EXPECT_EQ(pixel(p.x - 1, p.y - 1), kBackground);
  EXPECT_EQ(pixel(p.x + 1, p.y + 1), kBackground);
}

TEST_F(Redraw, NoMarksAtTheAreasLeftAndTopEdge) {
  sch_redraw(grid_);
  gr_set_colour(5);
  gr_fill_rect(1, 1, 595, 438);
  // The counters are set by hand and only sch_draw_junctions follows, since another redraw would
  // count afresh from the empty tables.
  grid_.counters[0 * 23 + 10] = 2;  // (0, 100): pixel x 0
  grid_.counters[10 * 23 + 0] = 3;  // (100, 0): pixel y 0
  grid_.counters[1 * 23 + 10] = 2;  // (10, 100): pixel x 21
  sch_draw_junctions(grid_);
  const GrPoint edge = at(0, 100), top = at(100, 0), inner = at(10, 100);
  // A 3 x 3 mark centred on pixel column 0 or row 0 would reach column or row 1, so the three
  // pixels there must keep colour 5.
  EXPECT_EQ(count(5, 1, edge.y - 1, 1, edge.y + 1), 3);
  EXPECT_EQ(count(5, top.x - 1, 1, top.x + 1, 1), 3);
  EXPECT_EQ(pixel(inner.x, inner.y), kLine);
  EXPECT_EQ(pixel(inner.x - 1, inner.y - 1), kBackground);
}

TEST_F(Redraw, ScreenshotOfASmallScheme) {
  block_.originX = 0;
  block_.originY = 0;
  // Orientation 2 turns the reactor's terminals (10, 0) and (10, 20) to (20, 10) and (0, 10), so
  // at (120, 100) it spans (120, 110) to (140, 110), where two wires end.
  tables_.elements = {
      {40, 20, kPowerSystem, 1, cp866::from_utf8("Система")}, {40, 60, 0x0300 | 0x07, 1, cp866::from_utf8("Т1")},
      {40, 100, 0x0200, 1, cp866::from_utf8("Л1")},           {120, 100, kReactor, 2, cp866::from_utf8("Р1")},
      {200, 60, 0x0700, 1, cp866::from_utf8("G1")},           {200, 140, 0x0B00, 3, cp866::from_utf8("М1")},
      {40, 160, 0x0A00, 1, cp866::from_utf8("КЛ1")},          {40, 140, kFaultPointCode, 0, "0"},
  };
  tables_.wires = {{50, 40, 50, 60},     {50, 80, 50, 100},   {50, 120, 50, 160},  {50, 110, 120, 110},
                   {140, 110, 210, 110}, {210, 80, 210, 110}, {210, 110, 210, 140}};
  sch_redraw(grid_);
  // Passes once the picture is written; its contents are not compared.
  EXPECT_TRUE(gr_write_png(artefact("redraw_scheme.png"), 0, 0, 597, 441));
}
