/*
 * Checks the graphics library by drawing shapes and reading the screen back, mostly by counting
 * the pixels of a colour the test has not used elsewhere. The library's settings last for the
 * whole process, so the fixture sets the adapter and the VGA mode before each test, which also
 * clears the screen and restores viewport, window and mask. Tests that change the viewport set it
 * back to the full screen before counting, because pixels are read relative to its origin. A few
 * tests look past the drawing calls, into the machine's memory or the text cells.
 */
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Graphics : public ::testing::Test {
 protected:
  // The adapter comes first: one left at EGA or CGA by an earlier test would make the VGA mode
  // fail.
  void SetUp() override {
    gr_set_adapter(GrAdapter::kVga);
    ASSERT_EQ(gr_set_mode(kGrModeVga), 0);
  }
  // Coordinates are view pixels, inclusive; the defaults span the 640 x 480 screen when the
  // viewport starts at (0, 0).
  static int count(int colour, int x1 = 0, int y1 = 0, int x2 = 639, int y2 = 479) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += gr_get_pixel(x, y) == colour;
    return n;
  }
};

}  // namespace

TEST_F(Graphics, ModesFollowTheAdapter) {
  const struct {
    GrAdapter adapter;
    int mode;
    int result;
  } cases[] = {
      {GrAdapter::kVga, 18, 0},  {GrAdapter::kVga, 16, 0}, {GrAdapter::kVga, 6, 0},   {GrAdapter::kVga, 3, 0},
      {GrAdapter::kEga, 18, -1}, {GrAdapter::kEga, 16, 0}, {GrAdapter::kEga, 6, 0},   {GrAdapter::kCga, 18, -1},
      {GrAdapter::kCga, 16, -1}, {GrAdapter::kCga, 6, 0},  {GrAdapter::kVga, 13, -1},
  };
  for (const auto& c : cases) {
    gr_set_adapter(c.adapter);
    // Starting from text mode lets a refusal show: gr_mode must still be 3 afterwards. Mode 13 is
    // refused even with the VGA adapter because gr_set_mode does not know it.
    ASSERT_EQ(gr_set_mode(kGrModeText), 0);
    EXPECT_EQ(gr_set_mode(c.mode), c.result) << "mode " << c.mode;
    EXPECT_EQ(gr_mode(), c.result == 0 ? c.mode : kGrModeText) << "mode " << c.mode;
  }
}

TEST_F(Graphics, VideoConfigurationOfEachMode) {
  const struct {
    int mode, width, height, colours;
  } cases[] = {{18, 640, 480, 16}, {16, 640, 350, 16}, {6, 640, 200, 2}, {3, 640, 400, 16}};
  for (const auto& c : cases) {
    ASSERT_EQ(gr_set_mode(c.mode), 0);
    const GrVideoConfig v = gr_video_config();
    EXPECT_EQ(v.width_px, c.width);
    EXPECT_EQ(v.height_px, c.height);
    EXPECT_EQ(v.colours, c.colours);
    EXPECT_EQ(v.text_columns, 80);
    EXPECT_EQ(v.text_rows, 25);
    EXPECT_EQ(v.mode, c.mode);
    EXPECT_EQ(gr_is_text_mode(), c.mode == 3);
  }
}

TEST_F(Graphics, ModesAreSetOnTheMachineWithTwentyFiveRows) {
  machine::Machine& m = machine::the();
  // The graphics heights are the screen height over 25, rounded down: 19, 14 and 8. The 16 of text
  // mode is not written by gr_set_mode but comes from the machine's own mode setting.
  const struct { int mode, char_height; } cases[] = {{18, 19}, {16, 14}, {6, 8}, {3, 16}};
  for (const auto& c : cases) {
    ASSERT_EQ(gr_set_mode(c.mode), 0);
    EXPECT_EQ(m.video().mode, c.mode);
    EXPECT_EQ(m.bda8(machine::bda::kVideoMode), c.mode);
    EXPECT_EQ(m.video().rows, 25);
    EXPECT_EQ(m.bda8(machine::bda::kRows), 24);
    EXPECT_EQ(m.bda16(machine::bda::kCharHeight), c.char_height) << "mode " << c.mode;
  }
  // The loop ended in text mode, where the clip box is empty, so the first pixel is dropped; after
  // the switch to VGA the same call reaches the frame.
  gr_set_colour(9);
  gr_put_pixel(3, 2, 9);                       // drawn into the machine's framebuffer
  EXPECT_EQ(m.framebuffer()[2 * 640 + 3], 0);  // text mode: no pixels
  ASSERT_EQ(gr_set_mode(kGrModeVga), 0);
  gr_put_pixel(3, 2, 9);
  EXPECT_EQ(m.framebuffer()[2 * 640 + 3], 9);
}

TEST_F(Graphics, WorldWindowMapsCornersToCornersWithYDownward) {
  gr_set_viewport(597, 0, 639, 440);  // the side panel
  gr_set_window(0, 0, 20, 220);
  EXPECT_EQ(gr_world_to_view(0, 0).x, 0);
  EXPECT_EQ(gr_world_to_view(20, 220).x, 42);
  EXPECT_EQ(gr_world_to_view(20, 220).y, 440);
  EXPECT_EQ(gr_world_to_view(10, 20).y, 40);
  const GrWorldPoint w = gr_view_to_world(21, 40);
  EXPECT_DOUBLE_EQ(w.x, 10);
  EXPECT_DOUBLE_EQ(w.y, 20);
  // Drawing is relative to the viewport's origin and clipped to it.
  gr_set_colour(4);
  // Both ends lie beyond the viewport, so all 43 columns from 597 to 639 are drawn and nothing at
  // 596.
  gr_wline(-5, 0, 25, 0);
  gr_set_viewport(0, 0, 639, 479);
  EXPECT_EQ(count(4, 0, 0, 639, 0), 43);
  EXPECT_EQ(gr_get_pixel(597, 0), 4);
  EXPECT_EQ(gr_get_pixel(596, 0), 0);
}

TEST_F(Graphics, AViewportMayReachPastTheScreen) {
  gr_set_viewport(0, 440, 640, 480);  // the palette strip
  gr_set_window(0, 0, 300, 20);
  EXPECT_EQ(gr_world_to_view(300, 20).x, 640);
  EXPECT_EQ(gr_world_to_view(300, 20).y, 40);
  gr_set_colour(4);
  gr_wrectangle(0, 0, 300, 20);
  gr_set_viewport(0, 0, 639, 479);
  // The right edge falls on x = 640 and the bottom on y = 480. The top gives 640 pixels, and the
  // left edge adds rows 441 to 479.
  EXPECT_EQ(count(4), 640 + 39);  // the top and left edges; the others lie off the screen
}

TEST_F(Graphics, ViewportKeepsTheWorldWindow) {
  gr_set_window(0, 0, 280, 220);
  // The scale becomes 560 / 280 = 2 on both axes, though the window was set before the viewport.
  gr_set_viewport(0, 0, 560, 440);
  EXPECT_EQ(gr_world_to_view(140, 110).x, 280);
  EXPECT_EQ(gr_world_to_view(140, 110).y, 220);
}

TEST_F(Graphics, LinesReachTheirEndsAndFarLinesAreClipped) {
  gr_set_colour(2);
  gr_line(10, 10, 20, 15);
  EXPECT_EQ(gr_get_pixel(10, 10), 2);
  EXPECT_EQ(gr_get_pixel(20, 15), 2);
  // Ten steps along x make 11 pixels, both ends included.
  EXPECT_EQ(count(2), 11);
  gr_set_viewport(100, 100, 199, 199);
  gr_set_colour(3);
  gr_line(-2000000000, 50, 2000000000, 50);
  gr_move_to(50, -100000);
  gr_line_to(50, 100000);
  gr_set_viewport(0, 0, 639, 479);
  // A row and a column of 100 pixels each, crossing at (150, 150), which counts once.
  EXPECT_EQ(count(3), 100 + 99);
  EXPECT_EQ(count(3, 100, 150, 199, 150), 100);
}

TEST_F(Graphics, FillMasksRepeatEveryEightPixels) {
  gr_set_colour(5);
  gr_set_fill_mask(kGrMaskCross);
  gr_fill_rect(0, 0, 15, 15);
  // Each row of the mask has two bits set, so an 8 x 8 tile has 16 pixels, and the square holds
  // four tiles.
  EXPECT_EQ(count(5, 0, 0, 15, 15), 4 * 16);
  EXPECT_EQ(gr_get_pixel(0, 0), 5);
  EXPECT_EQ(gr_get_pixel(7, 0), 5);
  EXPECT_EQ(gr_get_pixel(1, 0), 0);
  // 11 & 7 = 3, and row 3 of the mask, 0x18, sets columns 3 and 4.
  EXPECT_EQ(gr_get_pixel(11, 11), 5);
  gr_set_fill_mask(kGrMaskSolid);
  gr_fill_rect(20, 20, 29, 24);
  EXPECT_EQ(count(5, 20, 20, 29, 24), 50);
}

TEST_F(Graphics, PolygonsAndFloodFill) {
  gr_set_colour(6);
  const GrPoint tri[] = {{10, 10}, {30, 10}, {10, 30}};
  gr_fill_polygon(tri);
  EXPECT_EQ(gr_get_pixel(15, 15), 6);
  // The slanted side runs along x + y = 40, so this point lies outside.
  EXPECT_EQ(gr_get_pixel(25, 25), 0);
  EXPECT_EQ(gr_get_pixel(30, 10), 6);

  gr_set_colour(7);
  gr_rectangle(100, 100, 110, 105);
  gr_set_colour(8);
  gr_flood_fill(105, 102, 7);
  // The frame is 11 x 6 pixels, which leaves 9 x 4 inside and 30 on the border; the border must
  // come through unchanged.
  EXPECT_EQ(count(8), 9 * 4);
  EXPECT_EQ(count(7), 11 * 2 + 4 * 2);
  gr_flood_fill(100, 100, 7);  // on the border: nothing
  EXPECT_EQ(count(8), 36);
}

TEST_F(Graphics, ImagesSaveAndRestoreARectangle) {
  gr_set_colour(9);
  gr_fill_rect(0, 0, 9, 9);
  gr_put_pixel(3, 4, 12);
  std::vector<std::uint8_t> image(gr_image_size(2, 2, 6, 7));
  EXPECT_EQ(image.size(), 4u + 5 * 6);
  gr_get_image(2, 2, 6, 7, image);
  // Wiping the source means that any 9 counted later comes from the copy.
  gr_set_colour(0);
  gr_fill_rect(0, 0, 9, 9);
  gr_put_image(20, 30, image);
  // The 5 x 6 copy has 30 pixels, one of them colour 12. That one sat at (1, 2) from the saved
  // corner, hence (21, 32).
  EXPECT_EQ(count(9), 29);
  EXPECT_EQ(gr_get_pixel(21, 32), 12);
}

TEST_F(Graphics, EllipsesAndCounterclockwiseArcs) {
  gr_set_window(0, 0, 639, 479);  // one unit a pixel
  gr_set_colour(10);
  gr_wellipse(100, 100, 120, 120);
  EXPECT_EQ(gr_get_pixel(100, 110), 10);
  EXPECT_EQ(gr_get_pixel(120, 110), 10);
  EXPECT_EQ(gr_get_pixel(110, 100), 10);
  EXPECT_EQ(gr_get_pixel(110, 120), 10);
  EXPECT_EQ(gr_get_pixel(110, 110), 0);

  // From the left point round by the bottom and the right to the top: no upper-left quarter.
  gr_set_colour(11);
  gr_warc(200, 100, 220, 120, 200, 110, 210, 100);
  EXPECT_EQ(gr_get_pixel(200, 110), 11);
  EXPECT_EQ(gr_get_pixel(210, 120), 11);
  EXPECT_EQ(gr_get_pixel(220, 110), 11);
  EXPECT_EQ(gr_get_pixel(210, 100), 11);
  // The box stops at 208 and 108 to keep clear of the arc's own ends at (200, 110) and (210, 100).
  EXPECT_EQ(count(11, 200, 100, 208, 108), 0);
  EXPECT_GT(count(11, 212, 100, 220, 108), 0);

  gr_set_colour(12);
  gr_wfill_ellipse(300, 100, 320, 120);
  EXPECT_EQ(gr_get_pixel(310, 110), 12);
  EXPECT_EQ(gr_get_pixel(301, 101), 0);
}

TEST_F(Graphics, CellOutputInTextAndGraphicsModes) {
  ASSERT_EQ(gr_set_mode(kGrModeText), 0);
  gr_set_text_colour(14);
  gr_set_background(1);
  // The last column of row 2: "a" fills it and "b" wraps to the start of row 3, leaving the
  // position at column 2.
  gr_cell_goto(80, 2);
  gr_cell_write("ab");
  const std::uint8_t* cells = gr_target().text_cells;
  EXPECT_EQ(cells[(1 * 80 + 79) * 2], 'a');
  EXPECT_EQ(cells[(1 * 80 + 79) * 2 + 1], 0x1E);
  EXPECT_EQ(cells[(2 * 80 + 0) * 2], 'b');
  EXPECT_EQ(gr_cell_column(), 2);
  EXPECT_EQ(gr_cell_row(), 3);

  ASSERT_EQ(gr_set_mode(kGrModeVga), 0);
  gr_set_text_colour(15);
  gr_set_background(4);
  gr_cell_goto(20, 13);   // x 152, y 230..248
  gr_cell_write("\xDB");  // the full block
  // Cells are 8 wide, so column 20 starts at 19 * 8 = 152. The cell's top row shows the background
  // because the block glyph starts lower down.
  EXPECT_EQ(gr_get_pixel(152, 230), 4);
  EXPECT_EQ(gr_get_pixel(152, 240), 15);
  EXPECT_EQ(gr_get_pixel(159, 240), 15);
  EXPECT_EQ(gr_get_pixel(160, 240), 0);
  EXPECT_EQ(gr_get_pixel(152, 229), 0);
}

TEST_F(Graphics, ClearScreenUsesTheBackground) {
  gr_set_background(3);
  gr_clear_screen();
  // The fixture leaves background 0, so all 307200 pixels must come from this clear.
  EXPECT_EQ(count(3), 640 * 480);
}
