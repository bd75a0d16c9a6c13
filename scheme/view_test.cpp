/*
 * Checks the arithmetic of clicks, zoom, pan and tool choice on blocks filled by hand; none of the
 * functions called here draws, so no graphics mode is needed. The table-driven tests label their
 * failures with the case's text or coordinates. Zoom and pick cases each start from a zeroed
 * block, so no case depends on the one before.
 */
#include "scheme/view.h"

#include <gtest/gtest.h>

namespace {

using namespace scheme;

TEST(SchemeView, ClickPlacesOnA640By350Screen) {
  ChainBlock b{};
  b.viewWidth = 597;
  b.viewHeight = 320;
  struct Case {
    int x, y;
    ClickArea area;
    int index;
  };
  // Both sides of each border are covered. Row 10 comes from 319 × 11 / 320 and button 14 from 639
  // × 15 / 640, the last valid index in each area.
  const Case cases[] = {
      {10, 10, ClickArea::scheme, 0},   {596, 319, ClickArea::scheme, 0}, {600, 100, ClickArea::panel, 3},
      {639, 319, ClickArea::panel, 10}, {597, 100, ClickArea::none, 0},   {100, 320, ClickArea::none, 0},
      {300, 330, ClickArea::bar, 7},    {639, 349, ClickArea::bar, 14},
  };
  for (const Case& c : cases) {
    const ClickPlace place = sch_click_place(b, c.x, c.y, 640);
    EXPECT_EQ(place.area, c.area) << c.x << "," << c.y;
    EXPECT_EQ(place.index, c.index) << c.x << "," << c.y;
  }
}

struct ZoomCase {
  const char* what;
  std::int16_t zoom;
  bool in, out;
  std::int16_t zoom_after;
  double origin_x, origin_y;  // from (0, 0)
};

TEST(SchemeView, ZoomStepKeepsTheCentreAndItsBounds) {
  // "Both at 1" fixes the order: out taken first would go to 2 and back to 1, leaving the origin
  // at 0.
  const ZoomCase cases[] = {
      {"out from 3", 3, false, true, 4, -140, -110},
      {"in from 4", 4, true, false, 3, 140, 110},
      {"in at 1", 1, true, false, 1, 0, 0},
      {"out at 8", 8, false, true, 8, 0, 0},
      {"both at 1: in refused, out taken", 1, true, true, 2, -140, -110},
      {"both at 5: in, then out", 5, true, true, 5, 0, 0},
  };
  for (const ZoomCase& c : cases) {
    ChainBlock b{};
    b.zoom = c.zoom;
    sch_zoom_step(b, c.in, c.out);
    sch_set_zoom_window(b);
    EXPECT_EQ(b.zoom, c.zoom_after) << c.what;
    EXPECT_EQ(b.originX, c.origin_x) << c.what;
    EXPECT_EQ(b.originY, c.origin_y) << c.what;
    EXPECT_EQ(b.windowWidth, 280.0 * c.zoom_after) << c.what;
    EXPECT_EQ(b.windowHeight, 220.0 * c.zoom_after) << c.what;
  }
}

TEST(SchemeView, PanStepIsTwentyUnitsTimesTheZoom) {
  double origin = 10;
  sch_pan_step(origin, 3, true, false);
  EXPECT_EQ(origin, 70);
  sch_pan_step(origin, 3, false, true);
  EXPECT_EQ(origin, 10);
  // Both directions at zoom 8 add and subtract 160, so the origin returns to 10.
  sch_pan_step(origin, 8, true, true);
  EXPECT_EQ(origin, 10);
}

struct PickCase {
  const char* what;
  int button;
  std::int16_t value;  // the button's value before
  bool cycle;
  std::int16_t code;  // the chosen code
};

TEST(SchemeView, PickToolCyclesAndSelects) {
  const PickCase cases[] = {
      {"tools button: fault marker cycles to the wire", 14, 63, true, 61},
      {"tools button: wire to node", 14, -61, true, 62},
      {"tools button: node to fault marker", 14, 62, true, 63},
      {"kind 17 cycles to 1", 0, 17, true, 1},
      {"the selected button again: deselected, then cycled", 2, -(4 + 64), true, 5},
      {"left click keeps the code", 7, -9, false, 9},
  };
  for (const PickCase& c : cases) {
    ChainBlock b{};
    // Button 2 starts selected in every case, so each pick has an old button to deselect: −68
    // becomes −64 + 68 = 4.
    b.toolIndex = 2;
    b.toolCodes[2] = -(4 + 64);  // selected and drawn
    b.toolCodes[c.button] = c.value;
    EXPECT_EQ(sch_pick_tool(b, c.button, c.cycle), c.code) << c.what;
    EXPECT_EQ(b.toolIndex, c.button) << c.what;
    EXPECT_EQ(b.toolCodes[c.button], c.code + kToolSelected) << c.what;
    // Picking button 2 itself selects it again with code 5, so the plain 4 is expected only for
    // other buttons.
    if (c.button != 2) {
      EXPECT_EQ(b.toolCodes[2], 4) << c.what << ": the old button deselected";
    }
  }
}

TEST(SchemeView, DeselectLeavesAnUndrawnOrMissingButtonAlone) {
  ChainBlock b{};
  b.toolIndex = 1;
  // 67 is not below 64, so the value stays as it is.
  b.toolCodes[1] = 64 + 3;  // selected, not drawn yet
  sch_deselect_tool(b);
  EXPECT_EQ(b.toolCodes[1], 64 + 3);
  // One past the last button: the deselection returns before indexing toolCodes, and the pick
  // still stores the valid index 0.
  b.toolIndex = kToolCount;  // a damaged block
  b.toolCodes[0] = 5;
  EXPECT_EQ(sch_pick_tool(b, 0, false), 5);
  EXPECT_EQ(b.toolIndex, 0);
  EXPECT_EQ(b.toolCodes[0], 5 + kToolSelected);
}

}  // namespace
