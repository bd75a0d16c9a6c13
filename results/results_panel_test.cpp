// The results viewer's side panel and fault-kind tabs on the three screens (640 x 480 and
// 640 x 350 in 16 colours, 640 x 200 in two).
#include "results/results_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "scheme/panel.h"
#include "tests/support/scheme/test_support.h"

using namespace scheme_test;

namespace {

using namespace results;

class ResultsPanel : public ModeScreen {
 protected:
  // Pixels of the rectangle in another colour than the given one.
  static int ink(int colour, int x1, int y1, int x2, int y2) {
    return (x2 - x1 + 1) * (y2 - y1 + 1) - count(colour, x1, y1, x2, y2);
  }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Screens, ResultsPanel, ::testing::ValuesIn(kModes), mode_name);

// Each split cell shows both its choices whichever is active: the left one in the upper left,
// the right one in the lower right ("См" / "Зап", "I" / "U", "Чит" / "Ред", "Сохр" / "Сте").
TEST_P(ResultsPanel, SplitCellsShowTheOtherChoiceToo) {
  for (const std::int16_t state : {3, 4}) {
    std::int16_t states[11] = {};
    for (const int row : {4, 5, 8, 9}) states[row] = state;
    draw_results_side_panel(states);
    for (const int row : {4, 5, 8, 9}) {
      const int top = gr_world_to_view(0, 20.0 * row).y, bottom = gr_world_to_view(0, 20.0 * row + 20).y;
      const int third = (bottom - top) / 3, fill = pixel(597 + 21, top + (bottom - top) / 2);
      EXPECT_GT(ink(fill, 599, top + 2, 597 + 12, top + third), 0) << "row " << row << " state " << state;
      EXPECT_GT(ink(fill, 597 + 30, bottom - third, 637, bottom - 2), 0) << "row " << row << " state " << state;
    }
  }
}

// The label of each tab stands clear of its bolt, its earth and its phases' ends (world 44 to 56
// of the tab), two empty pixels at least between them, and three before the tab's right edge
// (75), the screen's edge for "(1,1)".
TEST_P(ResultsPanel, TabLabelsKeepClearOfTheBoltAndTheEdge) {
  const int top = block_.viewHeight + 1, bottom = height_ - 2;
  for (int t = 0; t < 4; ++t) {
    const double x0 = 75.0 * t;
    std::int16_t states[4] = {0, 0, 0, 0};
    states[t] = static_cast<std::int16_t>(t + 1);
    draw_fault_tabs(states);
    const int from = gr_world_to_view(x0 + 44, 0).x, edge = gr_world_to_view(x0 + 75, 0).x;
    const int fill = pixel(gr_world_to_view(x0 + 40, 0).x, top + 1);
    std::vector<std::pair<int, int>> label;
    for (int y = top; y <= bottom; ++y)
      for (int x = from; x < edge; ++x)
        if (pixel(x, y) != fill) label.emplace_back(x, y);
    // The bolt and the earth alone, as the tab draws them.
    gr_set_colour(fill);
    gr_fill_rect(gr_world_to_view(x0 + 1, 0).x, 1, edge - 1, bottom - block_.viewHeight);
    const int shape = fill ^ 1;
    gr_set_colour(shape);
    const GrWorldPoint bolt[] = {{x0 + 52, 2},  {x0 + 56, 2},    {x0 + 53, 8.5}, {x0 + 55.5, 8.5},
                                 {x0 + 48, 18}, {x0 + 50.5, 11}, {x0 + 47, 11}};
    gr_wfill_polygon(bolt);
    gr_wline(x0 + 44, 18, x0 + 52, 18);
    gr_wline(x0 + 45.5, 19, x0 + 50.5, 19);
    for (const double y : {6.0, 10.0, 14.0}) gr_wline(x0 + 44, y, x0 + 49, y);  // the phases' ends
    int nearest = 1 << 20, right = 0;
    std::size_t own = 0;
    for (const auto& [x, y] : label) {
      if (pixel(x, y) == shape) continue;
      ++own;
      right = std::max(right, x);
      for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
          if (y + dy >= top && y + dy <= bottom && pixel(x + dx, y + dy) == shape)
            nearest = std::min(nearest, std::max(std::abs(dx), std::abs(dy)));
    }
    EXPECT_GT(own, 10u) << "tab " << t << ": no label";
    EXPECT_GE(nearest, 3) << "tab " << t << ": the label is too close to the bolt";
    EXPECT_LE(right, edge - 4) << "tab " << t << ": the label is too close to the edge";
  }
}
