/*
 * Repaints the scheme area from the module's element and wire tables and recounts, in a NodeGrid,
 * how many ends meet at each grid point. sch_redraw fixes the order: background and frame, world
 * window, elements, wires, then the junction marks, which need both the finished counts and the
 * drawn lines. The tables come through one shared pointer set by sch_use_tables, and sizes,
 * origin, zoom and colours come from sch_block().
 */
#include "scheme/redraw.h"

#include "platform/graphics/graphics.h"
#include "scheme/element_kinds.h"
#include "scheme/scheme_block.h"
#include "scheme/symbols.h"
#include "scheme/screen_cells.h"
#include "uilib/mouse.h"

namespace scheme {

namespace {

// Stands in until a module names its tables: with counts of 0 the drawing loops don't run.
class NoTables final : public SchemeTables {
 public:
  std::int32_t select_elements() override { return 0; }
  std::int32_t select_wires() override { return 0; }
  bool element(std::int32_t, SchemeElement&) override { return false; }
  bool wire(std::int32_t, SchemeWire&) override { return false; }
};

// Returns the pointer by reference so that sch_use_tables can redirect it.
SchemeTables*& current_tables() {
  static NoTables none;
  static SchemeTables* tables = &none;
  return tables;
}

// Half-open test: a point at dx = 0 is inside, one at dx = windowWidth is not.
bool inside_window(double dx, double dy) {
  const ChainBlock& b = sch_block();
  return dx >= 0 && dx < b.windowWidth && dy >= 0 && dy < b.windowHeight;
}

}  // namespace

// Only the address is kept, so the tables must outlive every later redraw.
void sch_use_tables(SchemeTables& tables) { current_tables() = &tables; }

void sch_redraw(NodeGrid& grid) {
  const ChainBlock& b = sch_block();
  ui::ms_hide();
  gr_set_colour(b.colours[clr_scheme_background]);
  gr_set_viewport(0, 0, b.viewWidth, b.viewHeight);
  gr_set_fill_mask(kGrMaskSolid);
  gr_fill_rect(1, 1, b.viewWidth - 1, b.viewHeight - 1);
  gr_set_colour(b.colours[clr_scheme_border]);
  gr_rectangle(0, 0, b.viewWidth - 1, b.viewHeight - 1);
  gr_set_window(0, 0, b.windowWidth, b.windowHeight);
  // The drawing routines only add to the counters, so old counts would double without this.
  grid.clear();
  sch_draw_elements(b.colours[clr_scheme_line], grid);
  sch_draw_wires(b.colours[clr_scheme_line], grid);
  if (b.zoom < 2) sch_draw_junctions(grid);
  ui::ms_show();
}

int sch_draw_elements(int colour, NodeGrid& grid) {
  SchemeTables& tables = *current_tables();
  const std::int32_t n = tables.select_elements();
  const ChainBlock& b = sch_block();
  SchemeElement e{};
  for (std::int32_t r = 1; r <= n; ++r) {
    // Deleted records still take up a number within 1 to n, so they are skipped rather than ending
    // the loop.
    if (!tables.element(r, e)) continue;
    const double dx = e.x - b.originX, dy = e.y - b.originY;
    if (!inside_window(dx, dy)) continue;
    std::int16_t dc = e.dc;
    if (element_kind(e.kc) == ElementKind::FaultPoint) {
      // The same zero goes to the drawing and the terminal count, so both use one orientation
      // whatever the record holds.
      dc = 0;
      sch_draw_element(dx, dy, e.kc, 0, sch_scheme_colour(b.colours[clr_fault_point]), e.name);
    } else {
      sch_draw_element(dx, dy, e.kc, dc, colour, e.name);
    }
    sch_count_terminals(dx, dy, e.kc, dc, grid, +1);
  }
  return 0;
}

int sch_draw_wires(int colour, NodeGrid& grid) {
  SchemeTables& tables = *current_tables();
  const std::int32_t n = tables.select_wires();
  const ChainBlock& b = sch_block();
  SchemeWire w{};
  for (std::int32_t r = 1; r <= n; ++r) {
    if (!tables.wire(r, w)) continue;
    const double bx = w.xb - b.originX, by = w.yb - b.originY;
    const double ex = w.xe - b.originX, ey = w.ye - b.originY;
    gr_set_colour(colour);
    gr_wmove_to(bx, by);
    gr_wline_to(ex, ey);
    // A wire is drawn regardless, but counted only if both ends are inside: one ending exactly at
    // windowWidth adds nothing, not even for its inner end.
    if (inside_window(bx, by) && inside_window(ex, ey)) {
      sch_count_terminals(bx, by, kWireEndCode, 0, grid, +1);
      sch_count_terminals(ex, ey, kWireEndCode, 0, grid, +1);
    }
  }
  return 0;
}

void sch_draw_junctions(const NodeGrid& grid) {
  const ChainBlock& b = sch_block();
  const int line = b.colours[clr_scheme_line];
  const int background = b.colours[clr_scheme_background];
  for (int k = 0; k < kNodeGridSize; ++k) {
    const JunctionMark mark = junction_mark(grid.counters[static_cast<std::size_t>(k)]);
    if (mark == JunctionMark::None) continue;
    const GridPoint g = node_grid_point(k);
    const GrPoint p = gr_world_to_view(g.x, g.y);
    // The joint reads pixels two to the left and two above, which would lie outside the area for
    // smaller coordinates.
    if (p.x < 2 || p.y < 2) continue;
    if (mark == JunctionMark::Dot) {
      for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) gr_put_pixel(p.x + x, p.y + y, line);
      continue;
    }
    gr_put_pixel(p.x - 1, p.y - 1, background);
    gr_put_pixel(p.x + 1, p.y - 1, background);
    gr_put_pixel(p.x - 1, p.y + 1, background);
    gr_put_pixel(p.x + 1, p.y + 1, background);
    gr_put_pixel(p.x, p.y, line);
    // Left, up, right, down: each from the pixel two away in the same direction.
    static constexpr int kSides[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    // Carries on only the lines that really arrive: with a wire from the left, the pixel at x - 2
    // has its colour and x - 1 takes it, while an empty side copies background. The pixels read
    // lie outside the 3 x 3 block, so the writes above don't disturb them.
    for (const auto& s : kSides) gr_put_pixel(p.x + s[0], p.y + s[1], gr_get_pixel(p.x + 2 * s[0], p.y + 2 * s[1]));
  }
}

}  // namespace scheme
