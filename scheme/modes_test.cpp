// The side panel, the palette, the dialogs and the message box on the three screens (640 x 480
// and 640 x 350 in 16 colours, 640 x 200 in two): every piece shows ink apart from its fill as
// the screen shows the colours, and the texts stay inside their cells and boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "scheme/form_dialog.h"
#include "scheme/message_box.h"
#include "scheme/panel.h"
#include "scheme/screen_cells.h"
#include "tests/support/scheme/test_support.h"

using namespace scheme;
using namespace scheme_test;

namespace {

constexpr int kUntouched = 3;

class Modes : public ModeScreen {
 protected:
  // The colour a pixel shows.
  static std::uint32_t shown(int x, int y) {
    const auto c = machine::the().colour_rgb(pixel(x, y));
    return std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2];
  }
  // Pixels of the rectangle that show another colour than most of it (its fill).
  static int ink(int x1, int y1, int x2, int y2) {
    std::map<std::uint32_t, int> n;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) ++n[shown(x, y)];
    int most = 0, all = 0;
    for (const auto& [c, k] : n) {
      most = std::max(most, k);
      all += k;
    }
    return all - most;
  }
  // Pixel rows of a side-panel cell's separators, with the panel's window left selected.
  static int cell_top(int k) { return gr_world_to_view(0, 20.0 * k).y; }
  static int cell_bottom(int k) { return cell_top(k + 1); }
  // The colours a side-panel cell shows.
  static std::map<std::uint32_t, int> cell_colours(int k) {
    std::map<std::uint32_t, int> n;
    for (int y = cell_top(k) + 1; y < cell_bottom(k); ++y)
      for (int x = 598; x < 639; ++x) ++n[shown(x, y)];
    return n;
  }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Screens, Modes, ::testing::ValuesIn(kModes), mode_name);

TEST_P(Modes, PanelAndPaletteShowTheirPictogramsAndSymbols) {
  for (auto& s : block_.panelStates) s = 1;
  block_.panelStates[6] = 2;
  std::int16_t codes[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 63 + 64};
  sch_draw_side_panel();
  sch_draw_palette(codes, 1);
  for (int k : {0, 1, 2, 3, 4, 5, 6, 9, 10})
    EXPECT_GE(ink(598, cell_top(k) + 1, 638, cell_bottom(k) - 1), 20) << "panel cell " << k;
  for (int i = 0; i < 15; ++i) {
    const int x1 = i * 640 / 15 + 2, x2 = (i + 1) * 640 / 15 - 2;
    EXPECT_GE(ink(x1, block_.viewHeight + 2, x2, height_ - 2), 10) << "palette cell " << i;
  }
  // The selected button stands out from the others, the active row from itself at rest.
  EXPECT_NE(shown(637, height_ - 3), shown(1, height_ - 3));
  const auto active = cell_colours(6);
  block_.panelStates[6] = 1;
  sch_draw_side_panel();
  EXPECT_NE(cell_colours(6), active);
}

TEST_P(Modes, TheEntryCellsTextsEachHaveTheirPlace) {
  for (std::int16_t state : {1, 2, 4}) {
    SCOPED_TRACE(state);
    gr_set_viewport(0, 0, 639, height_ - 1);
    gr_set_colour(kUntouched);
    gr_fill_rect(0, 0, 639, height_ - 1);
    std::fill(std::begin(block_.panelStates), std::end(block_.panelStates), 0);
    block_.panelStates[5] = state;
    sch_draw_side_panel();
    // Nothing of the cell's texts falls on the next cell, nor under the frame.
    EXPECT_EQ(count(kUntouched, 598, cell_bottom(5) + 1, 638, cell_bottom(6) - 1),
              41 * (cell_bottom(6) - cell_bottom(5) - 1));
    if (state != 4 || sch_two_colours()) continue;
    // "ручн" alone in the normal colour: clear of the frame, and on rows of its own left of
    // the upper diagonal piece, where "ВВОД" and "БД" are drawn in the active colour.
    const int normal = block_.colours[clr_panel_pictogram], active = block_.colours[clr_panel_active];
    const int diagonal = 597 + gr_world_to_view(14, 0).x;
    int left = 639, low = -1, high = 1 << 20;
    for (int y = cell_top(5) + 1; y < cell_bottom(5); ++y)
      for (int x = 598; x < diagonal; ++x) {
        if (pixel(x, y) == normal) {
          left = std::min(left, x);
          low = std::max(low, y);
        }
        if (pixel(x, y) == active) high = std::min(high, y);
      }
    EXPECT_GE(left, 599) << "the first letter's stem is under the frame";
    EXPECT_LT(low, high) << "\"ручн\" and the texts below it overlap";
  }
}

// Whichever half of the entry cell is active, the other choice stays in sight: "ручн" in the
// upper left (left of the short diagonal piece) and "БД" in the lower right; the cell at rest
// and with either choice active looks different each time.
TEST_P(Modes, TheEntryCellShowsTheOtherChoiceToo) {
  std::vector<std::vector<std::uint32_t>> looks;
  for (const std::int16_t state : {std::int16_t{1}, kPanelLeftChoice, kPanelRightChoice}) {
    block_.panelStates[PanelRow::kParameters] = state;
    sch_draw_side_panel();
    const int top = cell_top(PanelRow::kParameters), bottom = cell_bottom(PanelRow::kParameters);
    looks.emplace_back();
    for (int y = top + 1; y < bottom; ++y)
      for (int x = 598; x < 639; ++x) looks.back().push_back(shown(x, y));
    for (std::size_t k = 0; k + 1 < looks.size(); ++k) EXPECT_NE(looks[k], looks.back()) << "state " << state;
    const int third = (bottom - top) / 3, diagonal = 597 + gr_world_to_view(14, 0).x;
    EXPECT_GT(ink(598, top + 1, diagonal - 1, top + third), 0) << "\"ручн\", state " << state;
    EXPECT_GT(ink(626, bottom - third, 638, bottom - 1), 0) << "\"БД\", state " << state;
  }
}

TEST_P(Modes, DialogRowsShowTheirTextAndTheMessageItsBox) {
  // A caption, a number within 1 to 10, a text.
  const char* const lines[3][4] = {{"", "", "", "Caption line        "},
                                   {"%8.2f", "1", "10", "U, kV       2       "},
                                   {"%8s", "", "", "Name        T1      "}};
  ParameterEntry rows[3] = {};
  for (int k = 0; k < 3; ++k) {
    std::strcpy(rows[k].format, lines[k][0]);
    std::strcpy(rows[k].min, lines[k][1]);
    std::strcpy(rows[k].max, lines[k][2]);
    std::strcpy(rows[k].text, lines[k][3]);
  }
  DialogHeader h{kDialogDrawOnly, 100, 30, 20, 3, 3, nullptr};
  gr_set_viewport(0, 0, block_.viewWidth, block_.viewHeight);
  ASSERT_EQ(sch_form_dialog(h, rows), 0);
  gr_select_font("n2");
  const DialogCell cell = sch_dialog_cell();
  for (int k = 0; k < 3; ++k)
    EXPECT_GE(ink(h.x, h.y + k * cell.height + 1, h.x + 20 * cell.width - 1, h.y + (k + 1) * cell.height - 1), 20)
        << "row " << k;
  // The current row, also as it shows while its value is being typed.
  for (int fill : {int{block_.colours[clr_dialog_current_fill]}, 14}) {
    block_.colours[clr_dialog_current_fill] = static_cast<std::int16_t>(fill);
    sch_draw_dialog_row(1, rows[1], h.x, h.y + cell.height, h.x + 20 * cell.width);
    EXPECT_GE(ink(h.x, h.y + cell.height + 1, h.x + 20 * cell.width - 1, h.y + 2 * cell.height - 1), 20) << fill;
  }

  // A question box: its text inside the box, the line below it untouched.
  gr_set_viewport(0, 0, 639, height_ - 1);
  gr_set_colour(kUntouched);
  gr_fill_rect(0, 0, 639, height_ - 1);
  sch_message_box(MessageFlags::kFontText, -1, -1, "Delete? (Y/N)");
  const int row_h = height_ / 25, y0 = 12 * height_ / 25, x0 = 32 * 8;
  EXPECT_GE(ink(x0, y0, x0 + 13 * 8 - 1, y0 + row_h - 1), 20);
  EXPECT_EQ(count(kUntouched, 0, y0 + row_h + 2, 639, y0 + row_h + 2), 640);
}
