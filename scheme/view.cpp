/*
 * Screen-side state changes of the scheme view, all kept in the ChainBlock that the callers pass
 * around. A zoom step alters only zoom and origin, so the world window is out of date until
 * sch_set_zoom_window or sch_apply_zoom has followed. A tool code also carries its drawing state:
 * negative once drawn, positive while still to be drawn, and 64 higher in size when selected.
 */
#include "scheme/view.h"

#include <cstdlib>

#include "platform/graphics/graphics.h"
#include "scheme/panel.h"

namespace scheme {

ClickPlace sch_click_place(const ChainBlock& b, int x, int y, int screen_width) {
  if (x < b.viewWidth && y < b.viewHeight) return {ClickArea::scheme, 0};
  if (x > b.viewWidth && y < b.viewHeight) {
    // Integer division rounds down: with viewHeight 320, y = 100 gives 1100 / 320 = row 3.
    const int row = y * kPanelRows / b.viewHeight;
    if (row >= 0 && row < kPanelRows) return {ClickArea::panel, row};
  } else if (y > b.viewHeight) {
    const int button = x * kToolCount / screen_width;
    if (button >= 0 && button < kToolCount) return {ClickArea::bar, button};
  }
  return {};
}

GrWorldPoint sch_scheme_point(const ChainBlock& b, int x, int y) {
  // Viewport and window must be set first, since the conversion receives only the pixel; both stay
  // selected afterwards.
  gr_set_viewport(0, 0, b.viewWidth, b.viewHeight);
  gr_set_window(0, 0, b.windowWidth, b.windowHeight);
  return gr_view_to_world(x, y);
}

void sch_zoom_step(ChainBlock& b, bool in, bool out) {
  if (in && b.zoom > 1) {
    // One step shrinks the window by 280 by 220, so half of that goes to the origin. From zoom 4
    // to 3 the centre stays at 560: 0 + 1120 / 2 = 140 + 840 / 2.
    b.originX += 140;
    b.originY += 110;
    --b.zoom;
  }
  if (out && b.zoom < 8) {
    b.originX -= 140;
    b.originY -= 110;
    ++b.zoom;
  }
}

void sch_set_zoom_window(ChainBlock& b) {
  b.windowWidth = 280.0 * b.zoom;
  b.windowHeight = 220.0 * b.zoom;
}

void sch_apply_zoom(ChainBlock& b, bool read_metrics) {
  sch_set_zoom_window(b);
  gr_select_font(b.zoom == 1 ? "n2" : "n3");
  if (read_metrics) gr_font_metrics();
}

void sch_pan_step(double& origin, int zoom, bool left, bool right) {
  if (left) origin += 20 * zoom;
  if (right) origin -= 20 * zoom;
}

void sch_turn_orientation(ChainBlock& b, bool left, bool right) {
  if (left && --b.orientation < 1) b.orientation = 4;
  if (right && ++b.orientation > 4) b.orientation = 1;
  for (std::int16_t& v : b.toolCodes) v = static_cast<std::int16_t>(std::abs(v));
  sch_draw_palette(b.toolCodes, b.orientation);
}

void sch_deselect_tool(ChainBlock& b) {
  // A damaged block may name a button that does not exist; then nothing is deselected.
  if (b.toolIndex < 0 || b.toolIndex >= kToolCount) return;
  std::int16_t& v = b.toolCodes[b.toolIndex];
  if (v < kToolSelected) v = static_cast<std::int16_t>(-kToolSelected - v);
}

std::int16_t sch_pick_tool(ChainBlock& b, int button, bool cycle) {
  // Must run before toolIndex changes, which is how it finds the old button. Picking the same
  // button again then reads 4, not 68.
  sch_deselect_tool(b);
  b.toolIndex = static_cast<std::int16_t>(button);
  std::int16_t& v = b.toolCodes[button];
  if (cycle) {
    const int c = std::abs(v);
    // The remainders take the sign of the dividend.
    v = static_cast<std::int16_t>(button == kToolCount - 1 ? (c - 60) % 3 + 61 : c % 17 + 1);
  }
  const int code = std::abs(v);
  v = static_cast<std::int16_t>(code + kToolSelected);
  return static_cast<std::int16_t>(code);
}

std::uint8_t sch_choose_parameter_entry(ChainBlock& b, bool left) {
  b.panelStates[PanelRow::kParameters] = left ? kPanelLeftChoice : kPanelRightChoice;
  return left ? chain_flag::kHandOver : chain_flag::kHandOver | chain_flag::kCatalogueLookup;
}

void sch_leave_to_text(ChainBlock& b, std::uint8_t flag) {
  gr_release_fonts();
  gr_set_mode(kGrModeText);
  b.flag = flag;
}

}  // namespace scheme
