#include "scheme/terminals.h"

#include <cmath>
#include <limits>

namespace scheme {

namespace {

struct Offset {
  int dx;
  int dy;
};

// Terminal grid points of a kind in orientation 1, as offsets from the box's upper-left corner.
struct Layout {
  int count;
  std::array<Offset, 3> at;
};

constexpr Layout kNoLayout{0, {}};

constexpr Layout base_layout(int kind) {
  switch (kind) {
    case 1: return {1, {{{10, 20}}}};
    case 7:
    case 11:
    case 12:
    case 13:
    case 14: return {1, {{{10, 0}}}};
    case 2:
    case 3:
    case 8:
    case 10:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19: return {2, {{{10, 0}, {10, 20}}}};
    case 4: return {3, {{{10, 0}, {20, 20}, {0, 20}}}};
    case 5:
    case 6: return {3, {{{10, 0}, {20, 10}, {10, 20}}}};
    case 9: return {3, {{{10, 0}, {20, 10}, {0, 10}}}};
    default: return kNoLayout;
  }
}

// A quarter turn clockwise on the screen about the box centre.
constexpr Offset turn(Offset p) { return {20 - p.dy, p.dx}; }

// The terminal point lies 2 units inside the box on each coordinate that is on the box edge.
constexpr int inward(int d) { return d == 0 ? 2 : d == 20 ? 18 : d; }

std::int32_t cell(int x, int y, Offset at, int rows, int ox, int oy) {
  return (x / 10 - ox / 10 + at.dx / 10) * rows + (y / 10 - oy / 10 + at.dy / 10) + 1;
}

// Terminals of kc in orientation dc: the layout with its offsets turned, and whether the
// terminals have stub points. placed is 0 when their positions are not known.
struct Placement {
  int result;
  int placed;
  bool stubs;
  std::array<Offset, 3> at;
};

Placement place(std::int16_t kc, std::int16_t dc) {
  const int kind = kind_number(element_kind(kc));
  if (kind == kind_number(ElementKind::WireTool)) return {1, 1, false, {{{0, 0}}}};
  if (kind == kind_number(ElementKind::FaultPoint)) return {1, 1, false, {{{10, 10}}}};
  const Layout layout = base_layout(kind);
  if (layout.count == 0) return {kNotAnElement, 0, false, {}};
  if (dc < 1 || dc > 4) return {layout.count, 0, false, {}};
  Placement p{layout.count, layout.count, true, layout.at};
  for (int k = 0; k < layout.count; ++k)
    for (int q = 1; q < dc; ++q) p.at[k] = turn(p.at[k]);
  return p;
}

std::int16_t cut_to_int16(double v) {
  constexpr double lo = std::numeric_limits<std::int16_t>::min();
  constexpr double hi = std::numeric_limits<std::int16_t>::max();
  const double t = std::trunc(v);
  return static_cast<std::int16_t>(t < lo ? lo : t > hi ? hi : t);
}

}  // namespace

int sch_element_terminals(std::int16_t x, std::int16_t y, std::int16_t kc, std::int16_t dc,
                          std::int16_t rows_per_column, std::int16_t grid_origin_x, std::int16_t grid_origin_y,
                          TerminalSet& out) {
  out = {};
  const Placement p = place(kc, dc);
  for (int k = 0; k < p.placed; ++k) {
    out.index[k] = cell(x, y, p.at[k], rows_per_column, grid_origin_x, grid_origin_y);
    if (p.stubs) {
      out.x[k] = static_cast<std::int16_t>(x + inward(p.at[k].dx));
      out.y[k] = static_cast<std::int16_t>(y + inward(p.at[k].dy));
    }
  }
  return p.result;
}

std::int32_t sch_grid_index(std::int16_t px, std::int16_t py, std::int16_t rows_per_column, std::int16_t grid_origin_x,
                            std::int16_t grid_origin_y) {
  return cell(px, py, {0, 0}, rows_per_column, grid_origin_x, grid_origin_y);
}

void sch_count_terminals(double x, double y, std::int16_t kc, std::int16_t dc, NodeGrid& grid, int delta) {
  if (std::isnan(x) || std::isnan(y)) return;
  const std::int16_t bx = cut_to_int16(x);
  const std::int16_t by = cut_to_int16(y);
  TerminalSet set;
  const int n = sch_element_terminals(bx, by, kc, dc, kNodeGridRows, 0, 0, set);
  if (n == kNotAnElement) return;
  const Placement p = place(kc, dc);
  for (int k = 0; k < n; ++k) {
    const std::int32_t i = set.index[k];
    if (i < 1 || i > kNodeGridSize) return;
    // A row outside the grid would alias a point of the neighbouring column.
    const int row = by / 10 + p.at[k].dy / 10;
    if (row < 0 || row >= kNodeGridRows) continue;
    auto& c = grid.counters[static_cast<std::size_t>(i - 1)];
    c = static_cast<std::int16_t>(c + delta);
  }
}

}  // namespace scheme
