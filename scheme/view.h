// The visible part of the scheme and the palette's tool choice as the side panel and the palette
// of the scheme screens change them: zoom steps, pans, the orientation of new symbols, the
// selected palette button.
#pragma once

#include <cstdint>

#include "launcher/chain_block.h"
#include "platform/graphics/graphics.h"

namespace scheme {

// Where a click at pixel (x, y) fell: the scheme area x < viewWidth and y < viewHeight; the side
// panel x > viewWidth and y < viewHeight, index the row y × 11 / viewHeight; the bar below
// y > viewHeight, index the palette button x × 15 / screen_width. A click on x = viewWidth (above
// the bar) or on y = viewHeight falls nowhere.
enum class ClickArea { none, scheme, panel, bar };
struct ClickPlace {
  ClickArea area = ClickArea::none;
  int index = 0;
};
ClickPlace sch_click_place(const ChainBlock& b, int x, int y, int screen_width);

// Selects the scheme area's viewport and the world window (0, 0)–(windowWidth, windowHeight);
// → pixel (x, y) of the scheme area in window-relative world units.
GrWorldPoint sch_scheme_point(const ChainBlock& b, int x, int y);

// A zoom step of side-panel row 1: in (zoom − 1) when zoom > 1, out (zoom + 1) when zoom < 8;
// the origin moves by (140, 110) world units so that the window's centre stays in place. With
// both, in first.
void sch_zoom_step(ChainBlock& b, bool in, bool out);
// The world window for the zoom: 280 × zoom by 220 × zoom.
void sch_set_zoom_window(ChainBlock& b);
// After a zoom step: the window, and font "n2" at zoom 1, "n3" above (with its metrics when
// read_metrics).
void sch_apply_zoom(ChainBlock& b, bool read_metrics);

// A pan step of side-panel rows 2 and 3 on originX or originY: left adds 20 × zoom, right
// subtracts it; with both, both. The origin has no bounds.
void sch_pan_step(double& origin, int zoom, bool left, bool right);

// Side-panel row 4: left turns orientation down (below 1 becomes 4), right up (above 4 becomes
// 1); with both, left first. Then every tool code is made positive and the palette drawn, so
// that every symbol is drawn in the new orientation.
void sch_turn_orientation(ChainBlock& b, bool left, bool right);

// A selected palette button holds its code plus 64.
inline constexpr std::int16_t kToolSelected = 64;

// Deselects the button selected so far: a drawn value v below 64 (a drawn selected button holds
// −(code + 64)) becomes −64 − v, its plain code, to be drawn again unselected.
void sch_deselect_tool(ChainBlock& b);
// A palette click on button: the button selected so far deselected, toolIndex := button, with cycle the
// button's code steps on (button 14: 61 → 62 → 63 → 61; the others 1 → … → 17 → 1), and the
// button becomes selected (|v| + 64, to be drawn). → the chosen tool code.
std::int16_t sch_pick_tool(ChainBlock& b, int button, bool cycle);

// Side-panel row 5, the way into the parameter entry: left by hand (the cell's left choice
// active), else from the element catalogue (its right choice, "БД", active). → the flag of the
// hand-over: 0x80, with catalogueLookup for the catalogue.
std::uint8_t sch_choose_parameter_entry(ChainBlock& b, bool left);

// Every side-panel way out to text mode: the fonts released, text mode, flag := flag.
void sch_leave_to_text(ChainBlock& b, std::uint8_t flag);

}  // namespace scheme
