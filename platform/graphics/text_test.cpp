/*
 * Checks font registration, selection, metrics and text placement, the last by reading pixels back
 * from the screen. The fixture enters VGA mode and registers the fonts of netshort.FNT afresh, but
 * selects none, so a test selects a font before it measures or draws. Fonts and text direction are
 * state shared by the whole process, so tests that register their own files release the fixture's
 * fonts first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/common/cp866.h"
#include "platform/graphics/graphics.h"

namespace {

// Without NETSHORT_HOME the file is looked for in the current directory. If it is not found, the
// count asserted in SetUp fails and the test body does not run.
std::string font_path() {
  const char* home = std::getenv("NETSHORT_HOME");
  return std::string(home ? home : ".") + "/netshort.FNT";
}

class Text : public ::testing::Test {
 protected:
  void SetUp() override {
    gr_set_adapter(GrAdapter::kVga);
    ASSERT_EQ(gr_set_mode(kGrModeVga), 0);
    gr_release_fonts();
    ASSERT_EQ(gr_register_fonts(font_path()), 3);
  }
  void TearDown() override { gr_release_fonts(); }

  // Bounding box of the pixels of colour c.
  struct Box {
    // The limits start inverted, so the first matching pixel sets all four; with no match x2 stays
    // below x1.
    int x1 = 9999, y1 = 9999, x2 = -1, y2 = -1;
  };
  static Box box(int c) {
    Box b;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (gr_get_pixel(x, y) == c) {
          b.x1 = std::min(b.x1, x), b.y1 = std::min(b.y1, y);
          b.x2 = std::max(b.x2, x), b.y2 = std::max(b.y2, y);
        }
    return b;
  }
};

}  // namespace

TEST_F(Text, TheFontFileHoldsTheThreeFonts) {
  ASSERT_EQ(gr_select_font("n2"), 0);
  const GrFontMetrics n2 = gr_font_metrics();
  EXPECT_EQ(n2.average_width, 9);
  EXPECT_GE(n2.height, 14);
  EXPECT_LE(n2.height, 16);
  EXPECT_EQ(gr_text_width("ABCD"), 36);
  ASSERT_EQ(gr_select_font("n3"), 0);
  const GrFontMetrics n3 = gr_font_metrics();
  EXPECT_LE(gr_text_width("ВВОД"_cp), 36);  // fits a side-panel cell
  EXPECT_LT(n3.height, n2.height);
  ASSERT_EQ(gr_select_font("n1"), 0);
  EXPECT_GT(gr_font_metrics().height, n2.height);
  EXPECT_EQ(gr_select_font("n4"), -1);
  // The failed selection of "n4" must leave "n1" selected.
  EXPECT_TRUE(gr_font_selected());
  gr_release_fonts();
  EXPECT_FALSE(gr_font_selected());
  EXPECT_EQ(gr_font_metrics().height, 0);
  EXPECT_EQ(gr_select_font("n2"), -1);
}

TEST_F(Text, RegistersByPatternIgnoringCase) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's directories.
  const fs::path dir = fs::temp_directory_path() / ("netshort_fonts_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::copy_file(font_path(), dir / "NetShort.fnt", fs::copy_options::overwrite_existing);
  std::ofstream(dir / "broken.FNT") << "not a font";
  gr_release_fonts();
  // broken.FNT matches the pattern too but adds 0, so the sum stays at 3.
  EXPECT_EQ(gr_register_fonts((dir / "*.FNT").string()), 3);
  EXPECT_EQ(gr_select_font("n3"), 0);
  gr_release_fonts();
  EXPECT_EQ(gr_register_fonts((dir / "netshort.FNT").string()), 3);
  EXPECT_EQ(gr_register_fonts((dir / "*.xyz").string()), 0);
  EXPECT_EQ(gr_register_fonts((dir / "broken.fnt").string()), 0);
  fs::remove_all(dir);
}

// Fonts registered for later are read at the first selection, not before: the file may come
// after the call; released fonts take the waiting ones with them.
TEST_F(Text, FontsRegisteredForLaterAreReadAtTheFirstSelection) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("netshort_later_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  gr_release_fonts();
  gr_register_fonts_later((dir / "*.FNT").string());
  // The file is copied only after the pattern was registered, so the selection below succeeds only
  // if the search was put off.
  fs::copy_file(font_path(), dir / "later.FNT", fs::copy_options::overwrite_existing);
  EXPECT_EQ(gr_select_font("n2"), 0);
  EXPECT_EQ(gr_font_metrics().average_width, 9);
  gr_release_fonts();
  gr_register_fonts_later((dir / "*.FNT").string());
  gr_release_fonts();
  // The file is still there, so only the dropped pattern can make this fail.
  EXPECT_EQ(gr_select_font("n2"), -1);
  fs::remove_all(dir);
}

TEST_F(Text, FourDirectionsKeepTheUpperLeftCornerAtTheStart) {
  ASSERT_EQ(gr_select_font("n2"), 0);
  const int w = gr_text_width("MM"), h = gr_font_metrics().height;
  // Width and height swap for the vertical directions, and the start pixel itself belongs to the
  // box, hence the 1s. With w = 18 and h = 16, top to bottom spans x 285 to 300 and y 200 to 217.
  const struct {
    GrDirection direction;
    int x1, y1, x2, y2;  // the box the text's pixels must lie in, for a start at (300, 200)
  } cases[] = {
      {GrDirection::kLeftToRight, 300, 200, 300 + w - 1, 200 + h - 1},
      {GrDirection::kTopToBottom, 300 - h + 1, 200, 300, 200 + w - 1},
      {GrDirection::kRightToLeft, 300 - w + 1, 200 - h + 1, 300, 200},
      {GrDirection::kBottomToTop, 300, 200 - w + 1, 300 + h - 1, 200},
  };
  for (const auto& c : cases) {
    // Clearing removes the previous direction's pixels, which box() would otherwise count.
    gr_clear_screen();
    gr_set_colour(14);
    gr_set_text_direction(c.direction);
    gr_move_to(300, 200);
    gr_out_text("MM");
    const Box b = box(14);
    EXPECT_GE(b.x1, c.x1);
    EXPECT_GE(b.y1, c.y1);
    EXPECT_LE(b.x2, c.x2);
    EXPECT_LE(b.y2, c.y2);
    // The text is longer along its direction than across it.
    const bool along_x = c.direction == GrDirection::kLeftToRight || c.direction == GrDirection::kRightToLeft;
    EXPECT_EQ(b.x2 - b.x1 > b.y2 - b.y1, along_x);
  }
  // TearDown releases only the fonts, so the direction has to be put back here for later tests.
  gr_set_text_direction(GrDirection::kLeftToRight);
}
