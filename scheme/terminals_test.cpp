/*
 * Checks where element terminals fall on the grid and how NodeGrid counts them. A table drives
 * sch_element_terminals through kinds, orientations and grid origins, and sch_grid_index is held
 * to the same numbering for wire ends. The counting tests then feed sch_count_terminals positions
 * inside, on and beyond the window's edge and read the counters, which lie one below the grid
 * index. The last tests turn counts into junction marks and check the element codes at compile
 * time.
 */
#include "scheme/terminals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <numeric>
#include <string>

namespace {

using namespace scheme;

struct TerminalCase {
  const char* what;
  std::int16_t x, y, kc, dc, rows, ox, oy;
  int result;
  TerminalSet expected;
};

std::string show(const TerminalSet& s) {
  std::string t;
  for (auto v : s.index) t += std::to_string(v) + ' ';
  for (auto v : s.x) t += std::to_string(v) + ' ';
  for (auto v : s.y) t += std::to_string(v) + ' ';
  return t;
}

// The expected set lists the indices, then x, then y. In the first case, orientation 2 turns (10,
// 0) and (10, 20) into (20, 10) and (0, 10). Terminal 1 gets (10 + 2) * 23 + (20 + 1) + 1 = 298
// and terminal 2 gets 10 * 23 + 22 = 252; the points lie 2 units inside the edge, at x = 118 and
// 102.
const TerminalCase kTerminalCases[] = {
    {"two-winding transformer, orientation 2",
     100,
     200,
     0x0300,
     2,
     23,
     0,
     0,
     2,
     {{298, 252, 0}, {118, 102, 0}, {210, 210, 0}}},
    {"winding code does not move terminals",
     100,
     200,
     0x0307,
     2,
     23,
     0,
     0,
     2,
     {{298, 252, 0}, {118, 102, 0}, {210, 210, 0}}},
    {"power system, orientation 1", 100, 200, 0x0100, 1, 23, 0, 0, 1, {{276, 0, 0}, {110, 0, 0}, {218, 0, 0}}},
    {"power system, orientation 2", 0, 0, 0x0100, 2, 23, 0, 0, 1, {{2, 0, 0}, {2, 0, 0}, {10, 0, 0}}},
    {"power system, orientation 3", 0, 0, 0x0100, 3, 23, 0, 0, 1, {{24, 0, 0}, {10, 0, 0}, {2, 0, 0}}},
    {"power system, orientation 4", 0, 0, 0x0100, 4, 23, 0, 0, 1, {{48, 0, 0}, {18, 0, 0}, {10, 0, 0}}},
    {"motor, top terminal", 0, 0, 0x0B00, 1, 23, 0, 0, 1, {{24, 0, 0}, {10, 0, 0}, {2, 0, 0}}},
    {"split-winding transformer, orientation 1", 0, 0, 0x0400, 1, 23, 0, 0, 3, {{24, 49, 3}, {10, 18, 2}, {2, 18, 18}}},
    {"split-winding transformer, orientation 2", 0, 0, 0x0400, 2, 23, 0, 0, 3, {{48, 3, 1}, {18, 2, 2}, {10, 18, 2}}},
    {"three-winding transformer", 0, 0, 0x0500, 1, 23, 0, 0, 3, {{24, 48, 26}, {10, 18, 10}, {2, 10, 18}}},
    {"autotransformer, orientation 3", 0, 0, 0x0600, 3, 23, 0, 0, 3, {{26, 2, 24}, {10, 2, 10}, {18, 10, 2}}},
    {"split reactor on the builder's grid",
     350,
     70,
     0x0900,
     1,
     31,
     120,
     40,
     3,
     {{748, 780, 718}, {360, 368, 352}, {72, 80, 80}}},
    {"code 19 has two terminals", 0, 0, 0x1300, 1, 23, 0, 0, 2, {{24, 26, 0}, {10, 10, 0}, {2, 18, 0}}},
    {"fault marker at the box centre", 100, 200, 0x3F00, 0, 23, 0, 0, 1, {{275, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {"fault marker ignores the orientation", 100, 200, 0x3F00, 3, 23, 0, 0, 1, {{275, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {"wire end", 100, 200, 0x3D00, 0, 23, 0, 0, 1, {{251, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {"node tool is not an element", 100, 200, 0x3E00, 1, 23, 0, 0, kNotAnElement, {}},
    {"kind 0 is not an element", 100, 200, 0x0000, 1, 23, 0, 0, kNotAnElement, {}},
    {"kind 20 is not an element", 100, 200, 0x1400, 1, 23, 0, 0, kNotAnElement, {}},
    {"kind 64 is not an element", 100, 200, 0x4000, 1, 23, 0, 0, kNotAnElement, {}},
    {"negative KC is not an element", 100, 200, -0x0100, 1, 23, 0, 0, kNotAnElement, {}},
    {"reactor without orientation", 100, 200, 0x0800, 0, 23, 0, 0, 2, {}},
    {"reactor with orientation 5", 100, 200, 0x0800, 5, 23, 0, 0, 2, {}},
    {"negative box position", -30, -20, 0x0200, 1, 10, -40, -30, 2, {{22, 24, 0}, {-20, -20, 0}, {-18, -2, 0}}},
};

TEST(ElementTerminals, KindsOrientationsAndGrids) {
  for (const auto& c : kTerminalCases) {
    TerminalSet out;
    // Filled with junk so that an entry the function fails to set to zero shows up.
    out.index = {7, 7, 7};
    out.x = {7, 7, 7};
    out.y = {7, 7, 7};
    EXPECT_EQ(sch_element_terminals(c.x, c.y, c.kc, c.dc, c.rows, c.ox, c.oy, out), c.result) << c.what;
    EXPECT_EQ(out, c.expected) << c.what << ": got " << show(out);
  }
}

// Builder-sized grids: a scheme drawn far from the origin still gets distinct cells.
TEST(ElementTerminals, LargeSchemesKeepDistinctIndices) {
  TerminalSet a, b;
  // R = 303 rows (YUL up to 3000), columns up to 110: beyond 32767 cells.
  sch_element_terminals(1100, 3000, 0x0200, 1, 303, 0, 0, a);
  sch_element_terminals(0, 0, 0x0200, 1, 303, 0, 0, b);
  // The index is 33934, which a signed 16-bit value would turn into -31602; the other box gives
  // 304.
  EXPECT_EQ(a.index[0], 111 * 303 + 300 + 1);
  EXPECT_NE(a.index[0], b.index[0]);
  EXPECT_GT(a.index[0], 0);
}

TEST(GridIndex, WireEndsMatchElementTerminals) {
  TerminalSet s;
  // x = -130 lies left of the origin -120, in column -1, so the two functions must also agree on
  // indices below 1.
  for (std::int16_t x : {-130, -10, 0, 70, 2230}) {
    for (std::int16_t y : {-50, 0, 40, 1750}) {
      sch_element_terminals(x, y, kWireEndCode, 0, 31, -120, -60, s);
      EXPECT_EQ(s.index[0], sch_grid_index(x, y, 31, -120, -60)) << x << ',' << y;
    }
  }
  EXPECT_EQ(sch_grid_index(350, 70, 31, 120, 40), (35 - 12) * 31 + (7 - 4) + 1);
}

int total(const NodeGrid& g) { return std::accumulate(g.counters.begin(), g.counters.end(), 0); }

// Reads the counter at a window-relative point, which must lie inside the window: (110, 210) has
// index 11 * 23 + 21 + 1 = 275 and counter 274.
int at(const NodeGrid& g, int px, int py) {
  return g.counters[static_cast<std::size_t>(
      sch_grid_index(static_cast<std::int16_t>(px), static_cast<std::int16_t>(py), 23, 0, 0) - 1)];
}

TEST(CountTerminals, AddsAndRemovesAnElement) {
  NodeGrid g;
  sch_count_terminals(100, 200, 0x0300, 2, g, +1);
  EXPECT_EQ(total(g), 2);
  EXPECT_EQ(g.counters[297], 1);
  EXPECT_EQ(g.counters[251], 1);
  sch_count_terminals(100.9, 200.9, 0x0300, 2, g, -1);  // cut towards zero: the same box
  EXPECT_EQ(total(g), 0);
}

// Two paths lead to zero. The first three codes are not elements and return at once; the reactor
// with a bad orientation reports two terminals whose indices are 0, and the first of them ends the
// count.
TEST(CountTerminals, NothingForNonElementsAndBadOrientations) {
  struct Case {
    std::int16_t kc, dc;
  };
  for (const Case c : {Case{0x3E00, 1}, Case{0x0000, 1}, Case{0x1400, 1}, Case{0x0800, 0}, Case{0x0800, 7}}) {
    NodeGrid g;
    sch_count_terminals(100, 100, c.kc, c.dc, g, +1);
    EXPECT_EQ(total(g), 0) << std::hex << c.kc << ' ' << c.dc;
  }
}

// The order of terminals decides what is counted. Adding and removing walk the same order and stop
// at the same place, so they still cancel.
TEST(CountTerminals, StopsAtTheFirstTerminalOutsideTheGrid) {
  NodeGrid g;
  // Reactor turned once at (270, 100): terminal 1 at (290, 110) has index 679 > 667, so
  // terminal 2 at (270, 110), index 633, is not counted either.
  sch_count_terminals(270, 100, 0x0800, 2, g, +1);
  EXPECT_EQ(total(g), 0);
  // Turned the other way the inside terminal comes first and is counted.
  sch_count_terminals(270, 100, 0x0800, 4, g, +1);
  EXPECT_EQ(total(g), 1);
  EXPECT_EQ(at(g, 270, 110), 1);
}

TEST(CountTerminals, TerminalsBelowOrAboveTheWindowAreNotCounted) {
  NodeGrid g;
  // Line in the bottom row: its lower terminal (110, 230) lies below the window; it would
  // otherwise land on row 0 of the next column, (120, 0).
  sch_count_terminals(100, 210, 0x0200, 1, g, +1);
  EXPECT_EQ(total(g), 1);
  EXPECT_EQ(at(g, 110, 210), 1);
  // That terminal's index is 11 * 23 + 23 + 1 = 277, well within 1 to 667, so only the separate
  // row check (21 + 2 = 23) keeps it out.
  EXPECT_EQ(g.counters[12 * 23], 0);
  // Orientation 3 puts the outside terminal first; the inside one is still counted.
  sch_count_terminals(100, 210, 0x0200, 3, g, +1);
  EXPECT_EQ(at(g, 110, 210), 2);
  // A wire end above the window.
  sch_count_terminals(50, -10, kWireEndCode, 0, g, +1);
  // Its index 5 * 23 - 1 + 1 = 115 would name (40, 220), the foot of the column before.
  EXPECT_EQ(total(g), 2);
}

TEST(CountTerminals, PositionsFarOutsideTheWindowCountNothing) {
  NodeGrid g;
  // 40000 and 1e300 are held at 32767 before the cast, their negatives at -32768, and NaN returns
  // at once. As x, 28500 fits 16 bits but gives index 2850 * 23 + 1 = 65551, which would wrap to
  // 15, a real grid point, if kept in 16 bits.
  for (double v : {40000.0, -40000.0, 28500.0, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN()}) {
    sch_count_terminals(v, 0, kWireEndCode, 0, g, +1);
    sch_count_terminals(0, v, kWireEndCode, 0, g, +1);
  }
  EXPECT_EQ(total(g), 0);
}

TEST(CountTerminals, GridCornersAreCounted) {
  NodeGrid g;
  sch_count_terminals(0, 0, kWireEndCode, 0, g, +1);
  // The last point has index 28 * 23 + 22 + 1 = 667, the largest accepted.
  sch_count_terminals(280, 220, kWireEndCode, 0, g, +1);
  EXPECT_EQ(g.counters.front(), 1);
  EXPECT_EQ(g.counters.back(), 1);
  EXPECT_EQ(node_grid_point(kNodeGridSize - 1).x, 280);
  EXPECT_EQ(node_grid_point(kNodeGridSize - 1).y, 220);
  g.clear();
  EXPECT_EQ(total(g), 0);
}

TEST(JunctionMarks, TwoEndsJoinThreeMakeADot) {
  NodeGrid g;
  // Index 5 * 23 + 5 + 1 = 121, so k is 120; node_grid_point leads back through 120 / 23 = 5 and
  // 120 % 23 = 5.
  const int k = sch_grid_index(50, 50, 23, 0, 0) - 1;
  sch_count_terminals(50, 50, kWireEndCode, 0, g, +1);
  EXPECT_EQ(junction_mark(g.counters[k]), JunctionMark::None);
  sch_count_terminals(50, 50, kWireEndCode, 0, g, +1);
  EXPECT_EQ(junction_mark(g.counters[k]), JunctionMark::Joint);
  // The top terminal of a line whose box is centred below the point.
  sch_count_terminals(40, 50, 0x0200, 1, g, +1);
  EXPECT_EQ(junction_mark(g.counters[k]), JunctionMark::Dot);
  EXPECT_EQ(node_grid_point(k).x, 50);
  EXPECT_EQ(node_grid_point(k).y, 50);
}

TEST(ElementKinds, CodeAndWindings) {
  static_assert(element_kind(0x0307) == ElementKind::TwoWindingTransformer);
  static_assert(winding_code(0x0307) == 7);
  // The code is signed, so the kind comes out as -1 and not as 255.
  static_assert(kind_number(element_kind(-0x0100)) == -1);
  // 0x07 is 01 11 in binary: the low pair belongs to terminal 1, the next pair to terminal 2.
  static_assert(winding_at(0x07, 1) == Winding::GroundedStar);
  static_assert(winding_at(0x07, 2) == Winding::Delta);
  static_assert(make_winding_code(Winding::Star, Winding::GroundedStar) == 0x0E);
  static_assert(make_element_code(ElementKind::TwoWindingTransformer, 0x07) == 0x0307);
  static_assert(make_element_code(ElementKind::FaultPoint) == kFaultPointCode);
}

}  // namespace
