/*
 * Fits colours and dialog cells to the video mode, asking the graphics library on each call so
 * that the answers follow a mode change.
 */
#include "scheme/screen_cells.h"

#include "platform/graphics/graphics.h"
#include "scheme/scheme_block.h"

namespace scheme {

bool sch_two_colours() { return gr_video_config().colours == 2; }

int sch_visible_on(int colour, int fill) {
  if (!sch_two_colours() || (colour & 1) != (fill & 1)) return colour;
  // Colour 2 on fill 4 has the same low bit, 0, so it becomes 1; on an odd fill the answer is 0.
  return (fill & 1) ^ 1;
}

int sch_visible_or_fill(int colour, int fill) { return colour == fill ? colour : sch_visible_on(colour, fill); }

int sch_marked_fill(int own, int normal_fill) {
  if (!sch_two_colours()) return own;
  return (normal_fill & 1) ^ 1;
}

int sch_scheme_colour(int colour) { return sch_visible_or_fill(colour, sch_block().colours[clr_scheme_background]); }

DialogCell sch_dialog_cell() {
  const GrFontMetrics m = gr_font_metrics();
  const GrVideoConfig vc = gr_video_config();
  const int cell_w = vc.width_px / vc.text_columns, cell_h = vc.height_px / vc.text_rows;
  // At 640 x 200 with 80 x 25 text a cell is 8 x 8, so a font taller than 10 pixels switches to
  // cells.
  if (m.height > cell_h + 2) return {true, cell_w, cell_h};
  return {false, m.average_width, m.height};
}

}  // namespace scheme
