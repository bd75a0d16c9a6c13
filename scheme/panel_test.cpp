/*
 * Draws the side panel and the palette on a 640 x 480 screen and counts the pixels of each
 * expected colour in parts of their cells. The screen is first painted in a colour neither of them
 * uses, so undrawn areas can be told apart. Tests write states or codes, draw, and read the arrays
 * back to see which requests were used up. count_world measures in the window the last draw left
 * selected, so it must follow the draw it checks.
 */
#include "scheme/panel.h"

#include <gtest/gtest.h>

#include "tests/support/scheme/test_support.h"

using namespace scheme;
using namespace scheme_test;

namespace {

// Default colours of the panel and the palette.
constexpr int kPictogram = 7, kCellFill = 8, kSeparator = 15, kActive = 14;
// Symbol and fill differ between selected and other cells, so one count tells which kind was
// drawn.
constexpr int kPaletteSymbol = 7, kPaletteCell = 8, kPaletteBorder = 15, kSelectedSymbol = 14, kSelectedCell = 0;
constexpr int kUntouched = 3;

class Panel : public Screen {
 protected:
  void SetUp() override {
    Screen::SetUp();
    gr_set_colour(kUntouched);
    gr_fill_rect(0, 0, 639, 479);
  }
  // Screen pixels of the world rectangle of the side panel's or the palette's window.
  int count_world(int colour, double x1, double y1, double x2, double y2) const {
    // World points convert to pixels within the viewport, so its corner is added: in the panel's,
    // which starts at x 597, world (20, 40) is screen (639, 80).
    const GrViewport v = gr_viewport();
    const GrPoint a = gr_world_to_view(x1, y1), b = gr_world_to_view(x2, y2);
    return count(colour, v.x1 + a.x, v.y1 + a.y, v.x1 + b.x, v.y1 + b.y);
  }
  void all_states(std::int16_t state) {
    for (auto& s : block_.panelStates) s = state;
  }
};

}  // namespace

TEST_F(Panel, CellsAreFortyThreeByFortyPixels) {
  sch_draw_side_panel();
  // The distance from column 0 to column 42, which makes 43 columns, 597 to 639.
  EXPECT_EQ(gr_world_to_view(20, 20).x, 42);
  EXPECT_EQ(gr_world_to_view(20, 20).y, 40);
  std::int16_t codes[15] = {};
  // Zero codes draw no cell, but the call still selects the palette's window for the conversion
  // below.
  sch_draw_palette(codes, 1);
  const GrPoint p = gr_world_to_view(20, 20);
  EXPECT_EQ(p.y, 40);
  // 640 / 15 is about 42.7, so cell widths vary with rounding.
  EXPECT_NEAR(p.x, 43, 1);
}

TEST_F(Panel, StatesZeroDrawOnlyTheSeparatorsAndTheFrame) {
  all_states(0);
  sch_draw_side_panel();
  EXPECT_EQ(count(kUntouched, 597, 0, 639, 440) + count(kSeparator, 597, 0, 639, 440), 43 * 441);
  // Twelve lines for eleven cells: the one at row 440 is the bottom of the frame.
  for (int k = 0; k <= 11; ++k) EXPECT_EQ(count(kSeparator, 597, 40 * k, 639, 40 * k), 43) << k;
  EXPECT_EQ(count(kSeparator, 598, 1, 638, 39), 0);
}

TEST_F(Panel, StateOneDrawsOnceStatesTwoAndFourStay) {
  block_.panelStates[1] = 1;
  block_.panelStates[2] = 2;
  block_.panelStates[3] = 4;
  sch_draw_side_panel();
  EXPECT_EQ(block_.panelStates[1], 0);
  EXPECT_EQ(block_.panelStates[2], 2);
  EXPECT_EQ(block_.panelStates[3], 4);
  EXPECT_GT(count_world(kPictogram, 0, 20, 20, 40), 0);
  EXPECT_EQ(count_world(kActive, 0, 20, 20, 40), 0);
  EXPECT_GT(count_world(kCellFill, 0, 20, 20, 40), 0);
  for (const double y0 : {40.0, 60.0}) {
    EXPECT_GT(count_world(kActive, 0, y0 + 1, 20, y0 + 19), 0);
    EXPECT_EQ(count_world(kPictogram, 0, y0 + 1, 20, y0 + 19), 0);
  }
  // Cells 4 to 10 were not requested and must have no fill; starting at 81 skips the edge at 80,
  // which the fill of cell 3 reaches.
  EXPECT_EQ(count_world(kCellFill, 0, 81, 20, 219), 0);
}

TEST_F(Panel, EntryCellHighlightsByHalf) {
  // "ручн" upper left, "БД" lower right; "ВВОД" in the middle always in the state's colour.
  const struct {
    std::int16_t state;
    int manual, catalogue;
  } cases[] = {{1, kPictogram, kPictogram}, {2, kActive, kPictogram}, {4, kPictogram, kActive}};
  for (const auto& c : cases) {
    block_.panelStates[5] = c.state;
    sch_draw_side_panel();
    const int other_manual = c.manual == kActive ? kPictogram : kActive;
    const int other_catalogue = c.catalogue == kActive ? kPictogram : kActive;
    // Row 5 starts at world y 100. This area ends at 106, above "ВВОД" at 107, whose colour
    // follows the whole cell's state and would spoil the count.
    EXPECT_GT(count_world(c.manual, 0, 100.5, 9, 106), 0) << c.state;
    EXPECT_EQ(count_world(other_manual, 0, 100.5, 9, 106), 0) << c.state;
    EXPECT_GT(count_world(c.catalogue, 9.5, 113, 18, 119), 0) << c.state;
    EXPECT_EQ(count_world(other_catalogue, 9.5, 113, 18, 119), 0) << c.state;
  }
}

TEST_F(Panel, PaletteDrawsRequestedCellsOnce) {
  std::int16_t codes[15] = {1, 2, 67, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 63};
  sch_draw_palette(codes, 1);
  EXPECT_EQ(codes[2], -67);
  EXPECT_EQ(codes[13], -16);
  EXPECT_EQ(codes[0], -1);
  // The selected transformer: its symbol on the selected fill, no side lines of its own.
  EXPECT_GT(count_world(kSelectedSymbol, 41, 1, 59, 19), 0);
  EXPECT_GT(count_world(kSelectedCell, 41, 1, 59, 19), 0);
  EXPECT_EQ(count_world(kPaletteSymbol, 41, 1, 59, 19), 0);
  // Kind 16: the fill alone.
  EXPECT_GT(count_world(kPaletteCell, 261, 1, 279, 19), 0);
  EXPECT_EQ(count_world(kPaletteSymbol, 261, 1, 279, 19), 0);
  // World x 260 is the left side of cell 13 (13 * 20), which is not selected and so draws its own
  // border.
  EXPECT_GT(count_world(kPaletteBorder, 260, 5, 260, 15), 0);

  gr_set_colour(kUntouched);
  gr_fill_rect(0, 0, 640, 40);
  sch_draw_palette(codes, 1);
  // Every code is negative after the first call, so the second draws only the outline, which lies
  // outside the counted area.
  EXPECT_EQ(count_world(kPaletteCell, 1, 1, 299, 19), 0);
  EXPECT_EQ(count_world(kSelectedSymbol, 1, 1, 299, 19), 0);
}

// Checks only that the pictures can be written; how they look is left to the eye.
TEST_F(Panel, Screenshots) {
  for (const std::int16_t state : {1, 2, 4}) {
    all_states(state);
    sch_draw_side_panel();
    EXPECT_TRUE(gr_write_png(artefact("side_panel_state" + std::to_string(state) + ".png"), 597, 0, 43, 441, 3));
  }
  std::int16_t codes[15];
  std::copy(kDefaultToolCodes.begin(), kDefaultToolCodes.end(), codes);
  codes[6] += 64;
  sch_draw_palette(codes, 1);
  EXPECT_TRUE(gr_write_png(artefact("palette.png"), 0, 440, 640, 40, 2));
  for (int o = 1; o <= 4; ++o) {
    // Copied afresh for each orientation, because drawing negates the codes and a second pass over
    // them would draw no cells.
    std::copy(kDefaultToolCodes.begin(), kDefaultToolCodes.end(), codes);
    codes[2] += 64;
    sch_draw_palette(codes, static_cast<std::int16_t>(o));
    EXPECT_TRUE(gr_write_png(artefact("palette_orientation" + std::to_string(o) + ".png"), 0, 440, 640, 40, 2));
  }
  // The tools and the codes without a symbol.
  std::int16_t tools[15] = {61, 62, 63 + 64, 15, 16, 17, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  sch_draw_palette(tools, 2);
  EXPECT_TRUE(gr_write_png(artefact("palette_tools.png"), 0, 440, 640, 40, 2));
}
