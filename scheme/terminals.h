// Where an element's terminals lie, and the NodeGrid that counts terminals and wire ends per
// grid point of the visible scheme for the junction marks.
//
// The element box is 20 x 20 world units with its upper-left corner at (XUL, YUL); terminals lie
// on its grid points (offsets 0, 10, 20). A grid of R rows per column with its column 0 and
// row 0 at (ox, oy) gives the grid point (px, py) the index
//   (px / 10 - ox / 10) * R + (py / 10 - oy / 10) + 1          (/ cuts towards zero)
// so 0 never names a grid point. An element terminal at offset (dx, dy) of the box at (x, y)
// has (x / 10 - ox / 10 + dx / 10) * R + (y / 10 - oy / 10 + dy / 10) + 1.
// Indices are kept in 32 bits: a scheme that spans the largest view, or one drawn after
// panning far from the world origin, has more grid points than a 16-bit index can tell apart.
#pragma once

#include <array>
#include <cstdint>

#include "scheme/element_kinds.h"

namespace scheme {

// Filled by sch_element_terminals. Entries of terminals the kind does not have are 0; for a
// wire end and the fault marker only index[0] is set.
struct TerminalSet {
  std::array<std::int32_t, 3> index;  // grid index of terminals 1, 2, 3
  std::array<std::int16_t, 3> x;      // terminal points: on the symbol's stub, 2 units inside
  std::array<std::int16_t, 3> y;      // the box edge, in the frame of the box position
  bool operator==(const TerminalSet&) const = default;
};

// Result of sch_element_terminals for a KC that is not an element.
inline constexpr int kNotAnElement = 9;

// Terminals of the element with its box at (x, y) (the frame of the grid origin), on a grid of
// rows_per_column rows with origin (grid_origin_x, grid_origin_y). Sets out to zeros, then
// fills it. Result: the number of terminals 1, 2 or 3, or kNotAnElement when the kind of kc is
// none of 1 to 19, 61 and 63. For kinds 1 to 19 with dc outside 1 to 4 the result is the
// kind's terminal count and out stays all zero. kc 0x3D00 is one wire end at (x, y) itself.
int sch_element_terminals(std::int16_t x, std::int16_t y, std::int16_t kc, std::int16_t dc,
                          std::int16_t rows_per_column, std::int16_t grid_origin_x, std::int16_t grid_origin_y,
                          TerminalSet& out);

// Index of the grid point (px, py) on the same grid: what sch_element_terminals gives a wire
// end there. The circuit builder numbers wire ends with it.
std::int32_t sch_grid_index(std::int16_t px, std::int16_t py, std::int16_t rows_per_column, std::int16_t grid_origin_x,
                            std::int16_t grid_origin_y);

// The zoom-1 window: 29 columns (x = 0 .. 280) by 23 rows (y = 0 .. 220) of window-relative
// world units, R = 23, origin (0, 0).
inline constexpr int kNodeGridColumns = 29;
inline constexpr int kNodeGridRows = 23;
inline constexpr int kNodeGridSize = kNodeGridColumns * kNodeGridRows;  // 667

// Counter i - 1 holds the terminals plus wire ends counted at the point of grid index i since
// the last clear.
struct NodeGrid {
  std::array<std::int16_t, kNodeGridSize> counters{};
  void clear() { counters.fill(0); }
};

// Window-relative world position of counter k (0 .. 666).
struct GridPoint {
  int x;
  int y;
};
constexpr GridPoint node_grid_point(int counter) {
  return {10 * (counter / kNodeGridRows), 10 * (counter % kNodeGridRows)};
}

// What a counter asks of the junction marks: a clean joint where two ends meet, a dot where
// three or more meet.
enum class JunctionMark { None, Joint, Dot };
constexpr JunctionMark junction_mark(std::int16_t count) {
  return count >= 3 ? JunctionMark::Dot : count == 2 ? JunctionMark::Joint : JunctionMark::None;
}

// Adds delta (+1 placed, -1 removed) to the counters of the terminals of the element with its
// box at window-relative (x, y), or of one wire end at (x, y) with kc 0x3D00 and dc 0. The
// position is cut towards zero to 16 bits. A terminal whose index lies outside 1 .. 667 ends
// the count for its element; a terminal below or above the window's rows is not counted.
void sch_count_terminals(double x, double y, std::int16_t kc, std::int16_t dc, NodeGrid& grid, int delta);

}  // namespace scheme
