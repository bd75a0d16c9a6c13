/*
 * Draws the side panel and the palette in world windows where a cell is 20 x 20 units, so a
 * pictogram is written once in cell units and shifted by y0, the top of its cell. The panel loop
 * picks the colours for a cell's state, fills the cell and passes it to draw_pictogram. The state
 * and code arrays are also the requests: drawing clears a panel state of 1 and negates a palette
 * code, so a repeated call skips those cells. The helpers rely on the viewport, window, font and
 * colour selected before them, and several leave another colour behind.
 */
#include "scheme/panel.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "platform/common/cp866.h"
#include "platform/graphics/graphics.h"
#include "scheme/scheme_block.h"
#include "scheme/screen_cells.h"
#include "scheme/symbols.h"

namespace scheme {

namespace {

// The cell counts fix the window sizes used below: 11 * 20 = 220 units down the panel, 15 * 20 =
// 300 across the palette.
constexpr int kPanelCells = 11;
constexpr int kPaletteCells = 15;

using Colours = PanelColours;

// Shifts the points down by y0 into a fixed buffer, so a list may hold at most 16; the longest
// here, in end_cell, has 12.
void fill_polygon(double y0, std::initializer_list<GrWorldPoint> points) {
  std::array<GrWorldPoint, 16> p{};
  std::size_t n = 0;
  for (const GrWorldPoint& q : points) p[n++] = {q.x, q.y + y0};
  gr_wfill_polygon(std::span<const GrWorldPoint>(p.data(), n));
}

void line(double y0, double x1, double y1, double x2, double y2) { gr_wline(x1, y0 + y1, x2, y0 + y2); }

void diagonal(double y0) { line(y0, 2, 18, 18, 2); }

void text(double y0, double x, double y, std::string_view s) { gr_wout_text(x, y0 + y, s); }

void disc(double y0, double x1, double y1, double x2, double y2) { gr_wfill_ellipse(x1, y0 + y1, x2, y0 + y2); }

void box(double y0, double x1, double y1, double x2, double y2) { gr_wfill_rect(x1, y0 + y1, x2, y0 + y2); }

// A frame of the given thickness in pixels, growing inward from the world rectangle.
void thick_frame(double y0, double x1, double y1, double x2, double y2, int thickness) {
  // The corners are converted once and then moved by whole pixels, so the nested rectangles touch
  // at any window scale; thickness 3 draws them at offsets 0, 1 and 2.
  const GrPoint a = gr_world_to_view(x1, y0 + y1), b = gr_world_to_view(x2, y0 + y2);
  for (int k = 0; k < thickness; ++k) gr_rectangle(a.x + k, a.y + k, b.x - k, b.y - k);
}

void masks_cell(double y0, const Colours& c) {
  // A sad mask upper left, a smiling one lower right.
  disc(y0, 1, 1, 9, 14);
  disc(y0, 11, 6, 19, 19);
  gr_set_colour(c.cut);
  line(y0, 2.5, 4, 4.5, 5);  // brows slanting up towards the middle
  line(y0, 7.5, 4, 5.5, 5);
  box(y0, 3, 6, 4, 7);  // eyes
  box(y0, 6, 6, 7, 7);
  // The end points run from right to left here and from left to right in the smile below; that
  // order decides which half of the ellipse is drawn.
  gr_warc(3, y0 + 10, 7, y0 + 14, 7, y0 + 12, 3, y0 + 12);  // mouth turned down
  line(y0, 12.5, 9.5, 14.5, 9);
  line(y0, 17.5, 9.5, 15.5, 9);
  box(y0, 13, 11, 14, 12);
  box(y0, 16, 11, 17, 12);
  gr_warc(13, y0 + 12, 17, y0 + 17, 13, y0 + 14.5, 17, y0 + 14.5);  // smile
  gr_set_colour(c.pictogram);
  diagonal(y0);
}

void zoom_cell(double y0) {
  thick_frame(y0, 1, 5, 15, 19, 3);
  thick_frame(y0, 12, 1, 19, 8, 2);
}

void pan_across_cell(double y0) {
  fill_polygon(y0, {{1, 5}, {5, 1}, {5, 3}, {10, 3}, {10, 7}, {5, 7}, {5, 9}});
  fill_polygon(y0, {{19, 15}, {15, 19}, {15, 17}, {10, 17}, {10, 13}, {15, 13}, {15, 11}});
  diagonal(y0);
}

void pan_down_cell(double y0) {
  fill_polygon(y0, {{5, 1}, {9, 5}, {7, 5}, {7, 10}, {3, 10}, {3, 5}, {1, 5}});
  fill_polygon(y0, {{15, 19}, {11, 15}, {13, 15}, {13, 10}, {17, 10}, {17, 15}, {19, 15}});
  diagonal(y0);
}

// A disc with a smaller one cut out leaves a ring, and two boxes in the fill colour open it at the
// upper right and lower left. The arrowheads come last because they reach into the lower left box,
// which would wipe them out.
void turn_cell(double y0, const Colours& c) {
  disc(y0, 3, 3, 17, 17);
  gr_set_colour(c.cut);
  disc(y0, 7, 7, 13, 13);
  box(y0, 12, 0, 20, 8);
  box(y0, 0, 10, 10, 20);
  gr_set_colour(c.pictogram);
  fill_polygon(y0, {{5, 13}, {9, 9}, {1, 9}});
  fill_polygon(y0, {{7, 15}, {11, 19}, {11, 11}});
  diagonal(y0);
}

// "ручн" is the left choice, "БД" the right one; "ВВОД" belongs to both.
void entry_cell(double y0, int state, const Colours& c) {
  const PanelCellPixels p = sch_panel_cell_pixels(y0);
  const FontInk ink = sch_font_ink();
  const int w = gr_font_metrics().average_width;
  const bool three = sch_panel_three_lines(p);
  // Two lines: "ручн" above on the left; "ВВОД" below on the left, "БД" on the right.
  const int room = p.bottom - p.top - 1;
  // Shares the rows left over by the two lines equally above, between and below them. With ink
  // rows capital 2, small 4, descent 13 and separators at 0 and 31, room is 30 and margin (30 - 10
  // - 11) / 3 = 3: upper becomes 0 with ink on rows 4 to 13, lower 15 with ink on 17 to 27. When
  // the rows run short the margin is 0 and the lines keep to the cell's edges.
  const int margin = std::max(0, (room - (ink.descent - ink.small + 1) - (ink.descent - ink.capital)) / 3);
  const int upper = p.top + 1 + margin - ink.small;
  const int lower = p.bottom - 1 - margin - (ink.descent - 1);
  // Still in the pictogram colour set by draw_pictogram, so this has to come before the choices,
  // which change the colour.
  if (three) text(y0, 2.5, 7, "ВВОД"_cp.view());
  else gr_out_text_at(2, lower, "ВВОД"_cp.view());
  const GrPoint manual = three ? gr_world_to_view(1, y0 + 0.5) : GrPoint{2, upper};  // off the frame for the "р"
  const GrPoint catalogue = three ? gr_world_to_view(9.5, y0 + 13) : GrPoint{p.right - 1 - 2 * w, lower};
  sch_panel_choice(manual.x, manual.y, "ручн"_cp.view(), state == kPanelLeftChoice, c);
  sch_panel_choice(catalogue.x, catalogue.y, "БД"_cp.view(), state == kPanelRightChoice, c);
  // sch_panel_choice leaves its own colour selected, so the diagonal needs one set anew. Its lower
  // piece is drawn only with three lines, as "ВВОД" takes the lower left corner otherwise.
  gr_set_colour(state == kPanelRightChoice ? c.active : c.normal);
  if (three) line(y0, 2, 18, 6, 14);
  line(y0, 14, 6, 18, 2);
}

void print_cell(double y0, const Colours& c) {
  box(y0, 3, 1, 17, 19);
  gr_set_colour(c.cut);
  // Seven holes down each edge, the last from y 17 to 18, inside the strip's end at 19. The fill
  // colour stays selected, so the texts and the diagonal are cut out of the strip too.
  for (int k = 0; k < 7; ++k) {
    const double y = 2 + 2.5 * k;
    box(y0, 4.5, y, 5, y + 1);
    box(y0, 15, y, 15.5, y + 1);
  }
  const PanelCellPixels p = sch_panel_cell_pixels(y0);
  if (sch_panel_three_lines(p)) {
    text(y0, 5.5, 2, "Пр"_cp.view());
    text(y0, 6.5, 13, "Сх"_cp.view());
  } else {
    // Between the holes: "Пр" from the strip's top on the left, "Сх" down to its bottom on the
    // right; the short diagonal only where the two lines lie apart.
    const GrPoint a = gr_world_to_view(5, y0 + 1), z = gr_world_to_view(15, y0 + 19);
    const FontInk ink = sch_font_ink();
    const int w = gr_font_metrics().average_width;
    const int lines = 2 * (ink.descent - ink.capital + 1);
    const int margin = std::max(0, (z.y - a.y - lines) / 3);
    gr_out_text_at(a.x + 1, a.y + 1 + margin - ink.capital, "Пр"_cp.view());
    gr_out_text_at(z.x - 1 - 2 * w, z.y - 1 - margin - ink.base, "Сх"_cp.view());
    if (z.y - a.y < lines) return;
  }
  line(y0, 6, 14, 14, 6);
}

void end_cell(double y0) {
  disc(y0, 2, 2, 9, 9);
  diagonal(y0);
  fill_polygon(y0, {{11, 11},
                    {13, 11},
                    {15, 14},
                    {18, 11},
                    {20, 11},
                    {16, 15},
                    {20, 19},
                    {18, 19},
                    {15, 16},
                    {13, 19},
                    {11, 19},
                    {14, 15}});
}

// Sets the pictogram colour that the cell functions start from. Cells 7 and 8 have no picture and
// show only their fill.
void draw_pictogram(int cell, int state, const Colours& c) {
  const double y0 = 20.0 * cell;
  gr_set_colour(c.pictogram);
  switch (cell) {
    case 0: masks_cell(y0, c); break;
    case 1: zoom_cell(y0); break;
    case 2: pan_across_cell(y0); break;
    case 3: pan_down_cell(y0); break;
    case 4: turn_cell(y0, c); break;
    case 5: entry_cell(y0, state, c); break;
    case 6: text(y0, 2, 7, "СЧЕТ"_cp.view()); break;
    case 9: print_cell(y0, c); break;
    case 10: end_cell(y0); break;
    default: break;
  }
}

}  // namespace

// Any state but 1 counts as active, 0 included. With cell 8, pictogram 7 and active 14 on a screen
// of more colours, state 2 gives pictogram 14, normal 7, cut 8, active 14.
PanelColours sch_panel_colours(int state) {
  const ChainBlock& b = sch_block();
  const int cell = b.colours[clr_panel_cell];
  if (state == 1) {
    const int normal = sch_visible_on(b.colours[clr_panel_pictogram], cell);
    return {normal, normal, cell, sch_visible_on(b.colours[clr_panel_active], cell)};
  }
  if (!sch_two_colours())
    return {b.colours[clr_panel_active], b.colours[clr_panel_pictogram], cell, b.colours[clr_panel_active]};
  const int fill = sch_marked_fill(cell, cell);
  const int active = sch_visible_on(b.colours[clr_panel_active], fill);
  return {active, fill, fill, active};
}

PanelColours sch_split_panel_colours(int state) {
  if (!sch_two_colours() || state == 1) return sch_panel_colours(state);
  // The active colours of sch_panel_colours would put the normal colour equal to the fill and hide
  // the other choice, so the colours at rest serve here, with active the same as normal.
  const PanelColours plain = sch_panel_colours(1);
  return {plain.normal, plain.normal, plain.cut, plain.normal};
}

void sch_panel_choice(int x, int y, std::string_view text, bool active, const PanelColours& c) {
  if (active && sch_two_colours()) {
    const FontInk ink = sch_font_ink();
    gr_set_colour(c.active);
    // The box goes one pixel beyond the capitals and the baseline and must be filled before the
    // text: with capital 2 and base 10 it covers rows y + 1 to y + 11.
    gr_fill_rect(x - 1, y + ink.capital - 1, x + gr_text_width(text), y + ink.base + 1);
    gr_set_colour(c.cut);
  } else {
    gr_set_colour(active ? c.active : c.normal);
  }
  gr_out_text_at(x, y, text);
}

// The bottom row is also the top separator of the next cell. On the 640 x 480 screen y0 = 100
// gives top 200, bottom 240, right 42.
PanelCellPixels sch_panel_cell_pixels(double y0) {
  const GrPoint a = gr_world_to_view(0, y0), z = gr_world_to_view(20, y0 + 20);
  return {a.y, z.y, z.x};
}

bool sch_panel_three_lines(const PanelCellPixels& cell) {
  // The difference counts one separator row, so at least one row stays spare. A 40-pixel cell
  // takes three lines of a font up to 12 rows high (38); 13 would need 41.
  return cell.bottom - cell.top >= 3 * gr_font_metrics().height + 2;
}

FontInk sch_font_ink() {
  const GrFontMetrics m = gr_font_metrics();
  // Capitals take four fifths of the ascent, small letters three.
  return {m.ascent - (4 * m.ascent + 2) / 5, m.ascent - (3 * m.ascent + 2) / 5, m.ascent - 1, m.height - 1};
}

void sch_draw_side_panel() {
  ChainBlock& b = sch_block();
  const GrVideoConfig vc = gr_video_config();
  gr_set_viewport(b.viewWidth, 0, vc.width_px - 1, b.viewHeight);
  gr_set_window(0, 0, 20, 220);
  gr_select_font("n3");
  gr_set_fill_mask(kGrMaskSolid);
  const int separator = b.colours[clr_panel_separator];
  for (int k = 0; k < kPanelCells; ++k) {
    const double y0 = 20.0 * k;
    // A reference into the block, so clearing it below ends the request for the caller too.
    std::int16_t& state = b.panelStates[k];
    if (state > 0) {
      const int drawn_state = state;
      Colours c = k == PanelRow::kParameters ? sch_split_panel_colours(state) : sch_panel_colours(state);
      // Cleared only after the colours are chosen, since sch_panel_colours would take 0 for an
      // active state.
      if (state == 1) state = 0;
      gr_set_colour(c.cut);
      gr_wfill_rect(0, y0, 20, y0 + 20);
      draw_pictogram(k, drawn_state, c);
    }
    // Drawn for idle cells as well, and after the fill, which covers the separator's row. The last
    // fill's lower edge is covered by the frame after the loop.
    gr_set_colour(separator);
    gr_wline(0, y0, 20, y0);
  }
  gr_set_colour(separator);
  gr_wrectangle(0, 0, 20, 220);
}

void sch_draw_palette(std::int16_t* tool_codes, std::int16_t orientation) {
  const ChainBlock& b = sch_block();
  const GrVideoConfig vc = gr_video_config();
  gr_set_viewport(0, b.viewHeight, vc.width_px, vc.height_px);
  gr_set_window(0, 0, 300, 20);
  gr_set_fill_mask(kGrMaskSolid);
  const int border = b.colours[clr_palette_border];
  for (int i = 0; i < kPaletteCells; ++i) {
    const std::int16_t v = tool_codes[i];
    if (v <= 0) continue;
    const bool selected = v >= 65;
    const double x0 = 20.0 * i;
    const GrPoint a = gr_world_to_view(x0, 0), z = gr_world_to_view(x0 + 20, 20);
    const int normal_fill = b.colours[clr_palette_cell];
    const int fill = selected ? sch_marked_fill(b.colours[clr_palette_selected_cell], normal_fill) : normal_fill;
    gr_set_colour(fill);
    // Keeps one pixel inside the cell on each side, so the border lines survive a redraw.
    gr_fill_rect(a.x + 1, a.y + 1, z.x - 1, z.y - 1);
    const int code = selected ? v - 64 : v;
    // The tool code goes in the high byte: a selected 67 becomes 3, passed as 0x0300. The symbol's
    // colour is matched to the fill, so the fill must be settled first.
    sch_draw_element(x0, 0, static_cast<std::int16_t>(code << 8), orientation,
                     sch_visible_on(b.colours[selected ? clr_palette_selected_symbol : clr_palette_symbol], fill), " ");
    // Negating keeps the code and its selection: 67 becomes -67, and making it positive again asks
    // for a redraw.
    tool_codes[i] = static_cast<std::int16_t>(-v);
    // A selected cell draws no side lines; the line it shares with a neighbour comes from that
    // neighbour when it is drawn unselected.
    if (!selected) {
      gr_set_colour(border);
      gr_wline(x0, 0, x0, 20);
      gr_wline(x0 + 20, 0, x0 + 20, 20);
    }
  }
  gr_set_colour(border);
  gr_wrectangle(0, 0, 300, 20);
}

}  // namespace scheme
