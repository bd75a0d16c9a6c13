#include "results/results_panel.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

#include "platform/common/cp866.h"
#include "platform/graphics/graphics.h"
#include "scheme/panel.h"
#include "scheme/scheme_block.h"
#include "scheme/screen_cells.h"

namespace results {

using scheme::FontInk;
using scheme::PanelCellPixels;
using scheme::PanelColours;
using scheme::sch_block;
using scheme::sch_font_ink;
using scheme::sch_marked_fill;
using scheme::sch_panel_cell_pixels;
using scheme::sch_panel_choice;
using scheme::sch_panel_colours;
using scheme::sch_panel_three_lines;
using scheme::sch_split_panel_colours;
using scheme::sch_visible_on;

namespace {

constexpr int kRows = 11;
constexpr int kTabs = 4;

// The points are offsets from (x0, y0), so one outline serves whichever cell it is given. A list
// may hold at most 16 points, the size of the buffer; the longest one here has ten.
void polygon(double x0, double y0, std::initializer_list<GrWorldPoint> points) {
  std::array<GrWorldPoint, 16> p{};
  std::size_t n = 0;
  for (const GrWorldPoint& q : points) p[n++] = {x0 + q.x, y0 + q.y};
  gr_wfill_polygon(std::span<const GrWorldPoint>(p.data(), n));
}

// A frame of the given thickness in pixels, growing inward from the world rectangle.
void thick_frame(double x1, double y1, double x2, double y2, int thickness) {
  const GrPoint a = gr_world_to_view(x1, y1), b = gr_world_to_view(x2, y2);
  // Thickness 3 gives three nested one-pixel rectangles. The corners are turned into pixels first,
  // so the thickness does not change with the size of the screen.
  for (int k = 0; k < thickness; ++k) gr_rectangle(a.x + k, a.y + k, b.x - k, b.y - k);
}

// Two choices sharing one cell. The offsets lx, ly, rx and ry are world units from the cell's top
// left corner and count only where the cell has room for three lines; short cells place both texts
// by pixels and ignore them.
struct SplitCell {
  const char* font;
  std::string_view left;
  double lx, ly;
  std::string_view right;
  double rx, ry;
};

// A font taller than the cell's room for two lines gives way to "n3".
void select_fitting_font(const char* font, const PanelCellPixels& p) {
  gr_select_font(font);
  // The metrics are those of the selected font, so it must be selected before the test. A font 16
  // pixels high stays in a cell of 24 pixels (32 against 32) and gives way at 23.
  if (2 * gr_font_metrics().height > p.bottom - p.top + 8) gr_select_font("n3");
}

// The left choice is active in states 2 and 3, the right one in state 4.
void split_cell(double y0, const SplitCell& c, int state, const PanelColours& colours) {
  const PanelCellPixels p = sch_panel_cell_pixels(y0);
  select_fitting_font(c.font, p);
  const bool three = sch_panel_three_lines(p);
  // Short cells: the left choice's ink from the cell's top on the left, the right one's down to
  // its bottom on the right.
  const FontInk ink = sch_font_ink();
  const GrPoint left = three ? gr_world_to_view(c.lx, y0 + c.ly) : GrPoint{2, p.top + 1 - ink.capital};
  const GrPoint right = three ? gr_world_to_view(c.rx, y0 + c.ry)
                              : GrPoint{p.right - 2 - gr_text_width(c.right), p.bottom - 1 - ink.base};
  sch_panel_choice(left.x, left.y, c.left, state == 2 || state == 3, colours);
  sch_panel_choice(right.x, right.y, c.right, state == 4, colours);
  gr_set_colour(state == 4 ? colours.active : colours.normal);
  gr_wline(2, y0 + 18, 18, y0 + 2);
}

// The label, and an open door under it; beside it in short cells.
void exit_cell(double y0) {
  const PanelCellPixels p = sch_panel_cell_pixels(y0);
  gr_select_font("n3");
  if (sch_panel_three_lines(p) || p.bottom - p.top >= 2 * gr_font_metrics().height) {
    gr_wout_text(3, y0 + 1, "Exit");
    gr_wrectangle(6, y0 + 8, 14, y0 + 19);
    polygon(0, y0, {{6, 8}, {10, 10}, {10, 19.5}, {6, 19}});
    return;
  }
  // Centres the label on the cell's middle by half its ascent: a cell from pixel 100 to 120 and an
  // ascent of 12 give 100 + 10 - 6 - 1 = 103.
  gr_out_text_at(2, p.top + (p.bottom - p.top) / 2 - gr_font_metrics().ascent / 2 - 1, "Exit");
  gr_wrectangle(15, y0 + 2, 19, y0 + 18);
  polygon(0, y0, {{15, 2}, {17, 4}, {17, 18.5}, {15, 18}});
}

void draw_row(int row, int state, const PanelColours& colours) {
  const double y0 = 20.0 * row;
  gr_set_colour(colours.pictogram);
  switch (row) {
    case 1:  // zoom: a large frame lower left, a small one upper right
      thick_frame(2, y0 + 6, 14, y0 + 18, 3);
      thick_frame(12, y0 + 2, 18, y0 + 8, 1);
      break;
    case 2:  // pan across
      polygon(0, y0, {{1, 10}, {6, 5}, {6, 8}, {14, 8}, {14, 5}, {19, 10}, {14, 15}, {14, 12}, {6, 12}, {6, 15}});
      break;
    case 3:  // pan up and down
      polygon(0, y0, {{10, 1}, {15, 6}, {12, 6}, {12, 14}, {15, 14}, {10, 19}, {5, 14}, {8, 14}, {8, 6}, {5, 6}});
      break;
    case 4: split_cell(y0, {"n3", "См"_cp.view(), 2, 1, "Зап"_cp.view(), 6.5, 13}, state, colours); break;
    case 5: split_cell(y0, {"n1", "I", 2.5, 2.5, "U", 11, 9.5}, state, colours); break;
    case 8: split_cell(y0, {"n3", "Чит"_cp.view(), 1, 1, "Ред"_cp.view(), 6.5, 12}, state, colours); break;
    case 9:
      split_cell(y0, {"n3", "Сохр"_cp.view(), 1, 0.5, "Сте"_cp.view(), 6.5, 13}, state, colours);
      break;  // off the frame
    case 10: exit_cell(y0); break;
    default: break;
  }
}

}  // namespace

void draw_results_side_panel(std::int16_t* states) {
  ChainBlock& b = sch_block();
  const GrVideoConfig vc = gr_video_config();
  gr_set_viewport(b.viewWidth, 0, vc.width_px - 1, b.viewHeight);
  gr_set_window(0, 0, 20, 220);
  gr_set_fill_mask(kGrMaskSolid);
  for (int r = 0; r < kRows; ++r) {
    std::int16_t& state = states[r];
    if (state <= 0) continue;
    const int drawn = state;
    const bool split = r == 4 || r == 5 || r == 8 || r == 9;
    const PanelColours colours = split ? sch_split_panel_colours(state == 1 ? 1 : 2)
                                       : sch_panel_colours(state == 1 ? 1 : 2);
    if (state == 1) state = 0;
    const double y0 = 20.0 * r;
    gr_set_colour(colours.cut);
    gr_wfill_rect(0, y0, 20, y0 + 20);
    gr_set_colour(sch_visible_on(b.colours[clr_panel_separator], colours.cut));
    gr_wrectangle(0, y0, 20, y0 + 20);
    draw_row(r, drawn, colours);
    gr_set_colour(b.colours[clr_panel_separator]);
  }
}

void draw_fault_tab(int tab, double x0) {
  static constexpr std::string_view kLabels[kTabs] = {"(3)", "(2)", "(1)", "(1,1)"};
  static constexpr std::string_view kLetters[kTabs] = {"ABC", "BC", "AN", "BCN"};
  static constexpr bool kPhases[kTabs][3] = {
      {true, true, true}, {false, true, true}, {true, false, false}, {false, true, true}};
  static constexpr bool kEarth[kTabs] = {false, false, true, true};
  if (tab < 0 || tab >= kTabs) return;
  for (int p = 0; p < 3; ++p) gr_wline(x0 + 20 + 5 * p, 2, x0 + 20 + 5 * p, 18);
  // The fault: a bolt between 47 and 56, the faulted phases joined to it.
  polygon(x0, 0, {{52, 2}, {56, 2}, {53, 8.5}, {55.5, 8.5}, {48, 18}, {50.5, 11}, {47, 11}});
  for (int p = 0; p < 3; ++p) {
    if (!kPhases[tab][p]) continue;
    const double y = 6 + 4 * p;
    const double x = x0 + 20 + 5 * p;
    gr_wline(x, y, x0 + 49, y);
    gr_wfill_rect(x - 0.5, y - 0.5, x + 0.5, y + 0.5);
  }
  if (kEarth[tab]) {  // the earth under the bolt
    gr_wline(x0 + 44, 18, x0 + 52, 18);
    gr_wline(x0 + 45.5, 19, x0 + 50.5, 19);
  }
  // The texts from 6 down, or centred where the bar is too low for that.
  const GrPoint a = gr_world_to_view(0, 0), z = gr_world_to_view(0, 20);
  const int h = gr_font_metrics().height;
  const double y = gr_world_to_view(0, 6).y + h <= z.y
                       ? 6
                       : gr_view_to_world(a.x, a.y + std::max(0, (z.y - a.y - h) / 2)).y;
  gr_wout_text(x0 + 2, y, kLetters[tab]);
  // The label half a unit from the tab's edge; every tab's in "n3" when the widest, "(1,1)",
  // would not keep two pixels clear of the bolt (which reaches 56).
  auto label_left = [&](std::string_view label) {
    return x0 + 75 - gr_view_to_world(a.x + gr_text_width(label), a.y).x - 0.5;
  };
  if (gr_world_to_view(label_left(kLabels[kTabs - 1]), 0).x < gr_world_to_view(x0 + 56, 0).x + 3) gr_select_font("n3");
  gr_wout_text(label_left(kLabels[tab]), y, kLabels[tab]);
}

void draw_fault_tabs(std::int16_t* states) {
  const ChainBlock& b = sch_block();
  const GrVideoConfig vc = gr_video_config();
  gr_set_viewport(0, b.viewHeight, vc.width_px - 1, vc.height_px - 1);
  gr_set_window(0, 0, 300, 20);
  // A bar lower than font "n2" and a pixel above and below takes "n3".
  gr_select_font("n2");
  if (gr_font_metrics().height + 2 > gr_world_to_view(0, 20).y - gr_world_to_view(0, 0).y) gr_select_font("n3");
  gr_set_fill_mask(kGrMaskSolid);
  for (int t = 0; t < kTabs; ++t) {
    std::int16_t& v = states[t];
    if (v < 1) continue;
    const double x0 = 75.0 * t;
    const GrPoint a = gr_world_to_view(x0, 0), z = gr_world_to_view(x0 + 75, 20);
    // The smallest selected value is 64 + 1, so plain tabs are 1 to 4 and selected ones 65 to 68.
    const bool selected = v >= 65;
    const int normal_fill = b.colours[clr_palette_cell];
    const int fill = selected ? sch_marked_fill(b.colours[clr_palette_selected_cell], normal_fill) : normal_fill;
    gr_set_colour(fill);
    // One pixel inside the tab on every side, which leaves the border lines uncovered.
    gr_fill_rect(a.x + 1, a.y + 1, z.x - 1, z.y - 1);
    gr_set_colour(sch_visible_on(b.colours[selected ? clr_palette_selected_symbol : clr_palette_symbol], fill));
    draw_fault_tab(t, x0);
    // The sign marks the tab as drawn while the number keeps its code and selection: 66 becomes
    // -66 and is skipped until it is positive again.
    v = static_cast<std::int16_t>(-v);
    if (!selected) {
      gr_set_colour(b.colours[clr_palette_border]);
      gr_wline(x0, 0, x0, 20);
      gr_wline(x0 + 75, 0, x0 + 75, 20);
    }
  }
  gr_set_colour(b.colours[clr_palette_border]);
  gr_wrectangle(0, 0, 300, 20);
}

}  // namespace results
