#include "editor/editing.h"

#include <cstdlib>
#include <vector>

#include "platform/graphics/graphics.h"
#include "scheme/element_kinds.h"
#include "scheme/pointer.h"
#include "scheme/redraw.h"
#include "scheme/scheme_block.h"
#include "scheme/symbols.h"
#include "scheme/screen_cells.h"
#include "uilib/hw.h"
#include "uilib/keys.h"
#include "uilib/mouse.h"

namespace editor {

using scheme::element_kind;
using scheme::ElementKind;
using scheme::kWireEndCode;
using scheme::NodeGrid;
using scheme::sch_block;
using scheme::sch_count_terminals;
using scheme::sch_draw_element;
using scheme::sch_draw_junctions;
using scheme::sch_hide_pointer;
using scheme::sch_move_pointer;
using scheme::sch_nearest_multiple;
using scheme::sch_pointer_position;
using scheme::sch_scheme_colour;
using scheme::sch_show_pointer;

namespace {

int colour(ColourIndex index) { return sch_block().colours[index]; }

// The element drawn again in the background colour; whatever it crossed stays erased until the
// next redraw.
void erase_element(double x, double y, const ElementRecord& e) {
  sch_draw_element(x, y, e.kc, e.dc, colour(clr_scheme_background), e.name);
}

// Call it after the counts have been changed, since the junctions are drawn from the grid.
void junctions_at_zoom_1(const NodeGrid& grid) {
  if (sch_block().zoom < 2) sch_draw_junctions(grid);
}

// A wire counted with +1 must later be taken out with -1 at the same two ends, or the grid keeps a
// stale count.
void count_wire_ends(double bx, double by, double ex, double ey, NodeGrid& grid, int delta) {
  sch_count_terminals(bx, by, kWireEndCode, 0, grid, delta);
  sch_count_terminals(ex, ey, kWireEndCode, 0, grid, delta);
}

// A view pixel as window-relative world units cut towards zero and put on the 10-unit grid.
struct GridPosition {
  std::int16_t x, y;
};
GridPosition grid_position(int px, int py) {
  const GrWorldPoint w = gr_view_to_world(px, py);
  return {sch_nearest_multiple(static_cast<std::int16_t>(w.x), 10),
          sch_nearest_multiple(static_cast<std::int16_t>(w.y), 10)};
}

// Visits the live wires of records 1 .. count (the count when the walk starts) with their ends
// window-relative until visit(record, wire) is true: that record, or 0.
template <class Visit>
std::int32_t find_wire(EditorTables& tables, Visit visit) {
  const ChainBlock& b = sch_block();
  // Fixed before the walk because split_wire appends records from inside its visitor; the new
  // halves are not visited. Records start at 1, which leaves 0 free to mean "none".
  const std::int32_t n = tables.wire_count();
  WireRecord w;
  for (std::int32_t r = 1; r <= n; ++r) {
    if (!tables.read_wire(r, w)) continue;
    if (visit(r, WireRecord{w.xb - b.originX, w.yb - b.originY, w.xe - b.originX, w.ye - b.originY})) return r;
  }
  return 0;
}

int sign(int v) { return (v > 0) - (v < 0); }

// The screen row and column through the rubber band's start, as they were before it was drawn.
class SavedCross {
 public:
  // Must be built before any band is drawn, so that it holds the picture underneath. A pixel is
  // kept as one byte.
  SavedCross(int px0, int py0, int width, int height)
      : px0_(px0), py0_(py0), row_(static_cast<std::size_t>(width)), column_(static_cast<std::size_t>(height)) {
    for (int x = 0; x < width; ++x) row_[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(gr_get_pixel(x, py0));
    for (int y = 0; y < height; ++y)
      column_[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(gr_get_pixel(px0, y));
  }
  // Row pixels from `from` towards `to`; `to` itself only when inclusive.
  void restore_row(int from, int to, bool inclusive) const { restore(row_, from, to, inclusive, true); }
  void restore_column(int from, int to, bool inclusive) const { restore(column_, from, to, inclusive, false); }

 private:
  // Walks in either direction: from 120 to 110 exclusive it puts back 120 down to 111. With equal
  // ends the step is 0, so the loop leaves after one pixel at most. Positions outside the saved
  // line are skipped.
  void restore(const std::vector<std::uint8_t>& saved, int from, int to, bool inclusive, bool row) const {
    const int step = sign(to - from);
    for (int p = from;; p += step) {
      if (p == to && !inclusive) break;
      if (p >= 0 && p < static_cast<int>(saved.size())) {
        const int c = saved[static_cast<std::size_t>(p)];
        if (row) gr_put_pixel(p, py0_, c);
        else gr_put_pixel(px0_, p, c);
      }
      if (p == to || step == 0) break;
    }
  }

  int px0_, py0_;
  std::vector<std::uint8_t> row_, column_;
};

}  // namespace

// Returns -1 when an existing record was replaced and 0 when a new one was added.
int place_element(EditorTables& tables, double x, double y, std::int16_t kc, std::int16_t dc, NodeGrid& grid) {
  const ChainBlock& b = sch_block();
  const bool marker = element_kind(kc) == ElementKind::FaultPoint;
  const std::int32_t n = tables.element_count();
  int result = 0;
  std::int32_t target = 0;
  ElementRecord e;
  for (std::int32_t r = 1; r <= n && target == 0; ++r) {
    if (!tables.read_element(r, e)) continue;
    const double ex = e.xul - b.originX, ey = e.yul - b.originY;
    // A new fault point takes over the first live fault point wherever it stands. Any other kind
    // replaces whatever element has exactly the same position.
    if (marker) {
      if (element_kind(e.kc) != ElementKind::FaultPoint) continue;
      erase_element(ex, ey, e);
    } else {
      if (ex != x || ey != y) continue;
      erase_element(x, y, e);
      // The old terminals leave the grid here, before the new ones are counted below; the two
      // kinds may have different terminals.
      sch_count_terminals(x, y, e.kc, e.dc, grid, -1);
    }
    result = -1;
    target = r;
  }
  // Nothing to replace: the record after the last one is written.
  if (target == 0) target = n + 1;
  sch_draw_element(x, y, kc, dc, sch_scheme_colour(colour(marker ? clr_fault_point : clr_scheme_line)), " ");
  sch_count_terminals(x, y, kc, dc, grid, +1);
  junctions_at_zoom_1(grid);
  tables.write_placed_element(target, b.originX + x, b.originY + y, kc, dc);
  return result;
}

int add_wire(EditorTables& tables, double x0, double y0, double x1, double y1) {
  const bool refused = find_wire(tables, [&](std::int32_t, const WireRecord& w) {
                         // Only wires on the same line as the new one pass this.
                         if (!((w.xb == x0 || w.yb == y0) && (w.xb == x1 || w.yb == y1) && (w.xe == x0 || w.ye == y0) &&
                               (w.xe == x1 || w.ye == y1)))
                           return false;
                         if (x1 == x0 && w.xe == w.xb &&
                             ((w.ye - y0) * (w.yb - y0) < 0 || (w.ye - y1) * (w.yb - y1) < 0))
                           return true;
                         return y1 == y0 && w.ye == w.yb &&
                                ((w.xe - x0) * (w.xb - x0) < 0 || (w.xe - x1) * (w.xb - x1) < 0);
                       }) != 0;
  if (refused) return -1;
  const ChainBlock& b = sch_block();
  tables.append_wire({b.originX + x0, b.originY + y0, b.originX + x1, b.originY + y1});
  return 0;
}

void draw_wire(EditorTables& tables, int line_colour, NodeGrid& grid) {
  // Drops keys typed earlier, so that a leftover Enter or Esc does not end the drawing at once.
  ui::ui_flush_keys();
  int x = 0, y = 0;
  sch_pointer_position(x, y);
  const GridPosition start = grid_position(x, y);
  // The start goes to the grid and back to pixels, and the pointer is moved there, so the band
  // begins at the point where the wire will begin.
  const GrPoint p0 = gr_world_to_view(start.x, start.y);
  const int px0 = p0.x, py0 = p0.y;
  sch_move_pointer(px0, py0);
  x = px0;
  y = py0;

  const GrVideoConfig vc = gr_video_config();
  const SavedCross saved(px0, py0, vc.width_px, vc.height_px);
  // The band is the horizontal piece px0..hEnd on row py0 or the vertical one py0..vEnd.
  int h_end = px0, v_end = py0;
  int left = 0, right = 0;
  // Whether this loop's show is in force: the pointer leaves hidden once, whatever the last pass did.
  bool shown = false;
  do {
    sch_show_pointer();
    shown = true;
    bool accepted = false, cancelled = false;
    // Keys are only polled, so the pass goes on to follow the mouse when none is waiting.
    if (ui::hw_key_waiting() != 0) {
      ui::KeyEvent key{};
      const bool extended = ui::sys_read_key(key) != 0;
      if (!extended) {
        accepted = key.code == ui::key::kEnter;
        cancelled = key.code == ui::key::kEsc;
      } else {
        switch (key.code) {
          case 82: accepted = true; break;   // Ins
          case 83: cancelled = true; break;  // Del
          case 72: y -= 2; break;            // Up
          case 80: y += 2; break;            // Down
          case 75: x -= 2; break;            // Left
          case 77: x += 2; break;            // Right
          case 152: y -= 20; break;          // Alt+Up
          case 160: y += 20; break;          // Alt+Down
          case 155: x -= 20; break;          // Alt+Left
          case 157: x += 20; break;          // Alt+Right
          default: break;
        }
      }
      sch_move_pointer(x, y);
    }
    // Read back after any key movement, so mouse and arrow keys steer the same position.
    sch_pointer_position(x, y);
    const int dx = std::abs(x - px0), dy = std::abs(y - py0);
    // The longer leg decides the direction: 30 across and 12 down gives a horizontal band. With
    // equal legs the band stays as it was.
    if (dx > dy && x != h_end) {
      sch_hide_pointer();
      shown = false;
      // Turning from vertical to horizontal: the old column is put back from the pixel next to the
      // start, which both directions share.
      if (v_end != py0) saved.restore_column(py0 + sign(v_end - py0), v_end, true);
      // Needed when the band shrinks or changes sides; what is still covered is drawn again by the
      // line below.
      saved.restore_row(h_end, x, false);
      gr_set_colour(line_colour);
      gr_line(px0, py0, x, py0);
      h_end = x;
      v_end = py0;
    } else if (dy > dx && y != v_end) {
      sch_hide_pointer();
      shown = false;
      if (h_end != px0) saved.restore_row(px0 + sign(h_end - px0), h_end, true);
      saved.restore_column(v_end, y, false);
      gr_set_colour(line_colour);
      gr_line(px0, py0, px0, y);
      v_end = y;
      h_end = px0;
    }
    int at_x = 0, at_y = 0;
    // A key stands in for a button press, and the mouse is then not asked.
    if (accepted) left = 1;
    else ui::ms_press_info(0, left, at_x, at_y);
    if (cancelled) right = 1;
    else ui::ms_press_info(1, right, at_x, at_y);
  } while (left == 0 && right == 0);

  if (shown) sch_hide_pointer();
  if (h_end != px0) saved.restore_row(px0, h_end, true);
  if (v_end != py0) saved.restore_column(py0, v_end, true);
  // Acceptance wins if both counts are set in the same pass.
  if (left == 0) return;
  const GridPosition end = grid_position(h_end, v_end);
  // A band too short to reach another grid point would give a wire of no length.
  if (end.x == start.x && end.y == start.y) return;
  // The table decides first: on refusal the screen is already restored and the counts are
  // untouched.
  if (add_wire(tables, start.x, start.y, end.x, end.y) != 0) return;
  gr_set_colour(line_colour);
  gr_wline(start.x, start.y, end.x, end.y);
  count_wire_ends(start.x, start.y, end.x, end.y, grid, +1);
}

// Takes out the first live element at exactly this position. The result is 0 whether or not one
// was found.
int delete_element(EditorTables& tables, double x, double y, NodeGrid& grid) {
  const ChainBlock& b = sch_block();
  const double xw = x + b.originX, yw = y + b.originY;
  const std::int32_t n = tables.element_count();
  ElementRecord e;
  for (std::int32_t r = 1; r <= n; ++r) {
    if (!tables.read_element(r, e) || e.xul != xw || e.yul != yw) continue;
    erase_element(x, y, e);
    sch_count_terminals(x, y, e.kc, e.dc, grid, -1);
    junctions_at_zoom_1(grid);
    tables.delete_element(r);
    return 0;
  }
  return 0;
}

int delete_wire(EditorTables& tables, double x, double y, NodeGrid& grid) {
  WireRecord found;
  const std::int32_t r = find_wire(tables, [&](std::int32_t, const WireRecord& w) {
    // Overwritten at each visit; the walk stops at the match, so the matching wire is what remains
    // for erasing.
    found = w;
    if (!((w.xb == x || w.yb == y) && (w.xe == x || w.ye == y))) return false;
    // Positive only strictly between the ends. Wire 0 to 100, point 40: (40 - 100) * (0 - 40) =
    // 2400; at 100 the product is 0, so a click on an end does not select the wire.
    return w.xe == w.xb ? (y - w.ye) * (w.yb - y) > 0 : (x - w.xe) * (w.xb - x) > 0;
  });
  if (r == 0) return 1;
  tables.delete_wire(r);
  gr_set_colour(colour(clr_scheme_background));
  gr_wline(found.xb, found.yb, found.xe, found.ye);
  // The ends leave the grid before the junctions are drawn again from it.
  count_wire_ends(found.xb, found.yb, found.xe, found.ye, grid, -1);
  junctions_at_zoom_1(grid);
  return 0;
}

int split_wire(EditorTables& tables, double x, double y, NodeGrid& grid) {
  const ChainBlock& b = sch_block();
  // The visitor returns false throughout, so the walk covers all the wires and splits each one
  // that passes through the point, crossing wires included.
  find_wire(tables, [&](std::int32_t r, const WireRecord& w) {
    if (!((w.xb == x || w.yb == y) && (w.xe == x || w.ye == y))) return false;
    if (!((x - w.xe) * (w.xb - x) > 0 || (y - w.ye) * (w.yb - y) > 0)) return false;
    // The second half first: until the first is shortened the two overlap, and nothing of the
    // wire is ever missing from the table.
    tables.append_wire({b.originX + x, b.originY + y, b.originX + w.xe, b.originY + w.ye});
    sch_count_terminals(x, y, kWireEndCode, 0, grid, +1);
    tables.write_wire_end(r, b.originX + x, b.originY + y);
    // Counted a second time on purpose: the split creates two wire ends at this point, one for
    // each half.
    sch_count_terminals(x, y, kWireEndCode, 0, grid, +1);
    return false;
  });
  return 0;
}

}  // namespace editor
