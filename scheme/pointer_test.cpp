#include "scheme/pointer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "scheme/message_box.h"
#include "tests/support/scheme/test_support.h"
#include "uilib/settings.h"

using namespace scheme;
using namespace scheme_test;

namespace {

constexpr int kEnter = 0x1C0D, kEsc = 0x011B;
constexpr int kHome = 71, kEnd = 79, kPgUp = 73, kPgDn = 81, kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kIns = 82,
              kDel = 83;

class Pointer : public Screen {
 protected:
  FakeMouse mouse_;
};

}  // namespace

TEST(GridRounding, NearestMultipleAndRemainder) {
  const struct {
    std::int16_t value, step, nearest;
  } cases[] = {{25, 10, 30},   {24, 10, 20}, {15, 10, 20}, {14, 10, 10}, {-15, 10, -10},
               {-16, 10, -10}, {0, 10, 0},   {7, 5, 5},    {8, 5, 10},   {32760, 10, 32760}};
  for (const auto& c : cases) EXPECT_EQ(sch_nearest_multiple(c.value, c.step), c.nearest) << c.value;
  EXPECT_EQ(sch_remainder(-7, 10), -7);
  EXPECT_EQ(sch_remainder(27, 10), 7);
  EXPECT_EQ(sch_remainder(27, -10), 7);
}

TEST_F(Pointer, KeysMoveThePointerAndStandInForTheButtons) {
  const struct {
    std::vector<Action> keys;  // the last one ends the wait
    int x, y, left, right;
  } cases[] = {
      {{ext(kHome), ext(kPgUp), key(kEnter)}, 21, 20, 1, 0},
      {{ext(kEnd), ext(kPgDn), ext(kIns)}, 618, 460, 1, 0},
      {{ext(kHome), ext(kPgUp), ext(kRight), ext(kDown), key(kEsc)}, 23, 22, 0, 1},
      {{ext(kHome), ext(kPgUp), ext(157), ext(160), ext(kDel)}, 41, 40, 0, 1},
      {{ext(kEnd), ext(kPgDn), ext(155), ext(152), ext(kLeft), ext(kUp), chr('x'), ext(59), key(kEnter)},
       596,
       438,
       1,
       0},
  };
  for (const auto& c : cases) {
    mouse_.script.assign(c.keys.begin(), c.keys.end());
    mouse_.empty_polls = 0;
    sch_wait_click();
    const PointerState& p = sch_pointer();
    EXPECT_EQ(p.pointerX, c.x);
    EXPECT_EQ(p.pointerY, c.y);
    EXPECT_EQ(p.leftPresses, c.left);
    EXPECT_EQ(p.rightPresses, c.right);
    EXPECT_EQ(mouse_.moves.back(), std::make_pair(p.pointerX, p.pointerY));
  }
}

// The queued Enter and the two left presses exist before the wait starts, so they must be dropped;
// the scripted right click is what ends it.
TEST_F(Pointer, EarlierKeysAndPressesDoNotCount) {
  machine::the().push_key(kEnter);
  mouse_.presses[0] = 2;
  mouse_.press_x[0] = 100;
  mouse_.press_y[0] = 90;
  mouse_.x = 100;
  mouse_.y = 90;
  mouse_.play({right(300, 200)});
  sch_wait_click();
  const PointerState& p = sch_pointer();
  EXPECT_EQ(p.leftPresses, 0);
  EXPECT_EQ(p.rightPresses, 1);
  EXPECT_EQ(p.pointerX, 300);
  EXPECT_EQ(p.pointerY, 200);
  EXPECT_EQ(mouse_.show_calls, 1);
  EXPECT_EQ(mouse_.hide_calls, 1);
}

TEST_F(Pointer, MovingPastTheEdgeIsClampedByTheDriver) {
  mouse_.x = 0;
  mouse_.y = 100;
  mouse_.play({ext(kLeft), left(-1, -1)});
  // The press lands where the driver clamps it; the move asked for -2.
  sch_wait_click();
  EXPECT_EQ(mouse_.moves.front(), std::make_pair(std::int16_t{-2}, std::int16_t{0}));
  EXPECT_EQ(sch_pointer().pointerX, 0);
  EXPECT_EQ(sch_pointer().leftPresses, 1);
}

TEST_F(Pointer, CursorShapesRangesAndMotion) {
  const CursorShape& arrow = sch_cursor_table()[0];
  EXPECT_EQ(arrow.hot_x, -1);
  EXPECT_EQ(arrow.hot_y, -1);
  ms_set_graphics_cursor(9);
  ASSERT_EQ(mouse_.cursor_masks.size(), 32u);
  EXPECT_EQ(mouse_.cursor_masks[0], 0x3FFF);
  EXPECT_EQ(mouse_.cursor_masks[15], 0xFC3F);
  EXPECT_EQ(mouse_.cursor_masks[16], 0x0000);
  EXPECT_EQ(mouse_.cursor_masks[31], 0x0180);
  EXPECT_EQ(mouse_.hot_x, -1);
  ms_set_graphics_cursor(7);
  EXPECT_EQ(mouse_.hot_x, 7);
  EXPECT_EQ(mouse_.hot_y, 7);
  // Every shape keeps its pointer pixels inside its screen-mask holes.
  for (const CursorShape& s : sch_cursor_table())
    for (int r = 0; r < 16; ++r)
      EXPECT_EQ(s.masks[static_cast<std::size_t>(r)] & s.masks[static_cast<std::size_t>(r + 16)], 0);

  ms_set_x_range(10, 500);
  ms_set_y_range(20, 400);
  EXPECT_EQ(mouse_.min_x, 10);
  EXPECT_EQ(mouse_.max_x, 500);
  EXPECT_EQ(mouse_.min_y, 20);
  EXPECT_EQ(mouse_.max_y, 400);
  mouse_.motion_x = 5;
  mouse_.motion_y = -3;
  std::int16_t dx = 0, dy = 0;
  ms_motion(dx, dy);
  EXPECT_EQ(dx, 5);
  EXPECT_EQ(dy, -3);
  ms_motion(dx, dy);
  EXPECT_EQ(dx, 0);
}

namespace {

// Keys handed out on every second empty poll, without a mouse driver; before each key the
// pixel where the arrow's inside lies for the pointer position of that moment is noted.
class NoDriver : public Screen {
 protected:
  void SetUp() override {
    Screen::SetUp();
    machine::Machine& m = machine::the();
    m.poke8(machine::vector_address(machine::kMouseInterrupt), 0);
    ui::ui_mouse_present = 0;
    m.set_input_source([this](machine::Machine& mm) {
      mm.limit_idle_wait(0);  // the keys come from polls alone
      if (++empty_polls_ < 2 || keys_.empty()) return false;
      empty_polls_ = 0;
      const PointerState& p = sch_pointer();
      arrow_.push_back(pixel(p.pointerX + 2, p.pointerY + 2));
      mm.push_key(keys_.front());
      keys_.pop_front();
      return true;
    });
  }
  void TearDown() override {
    machine::the().set_input_source(nullptr);
    Screen::TearDown();
  }
  void wait(std::initializer_list<std::uint16_t> keys) {
    keys_.assign(keys);
    empty_polls_ = 0;
    arrow_.clear();
    sch_wait_click();
  }

  std::deque<std::uint16_t> keys_;
  int empty_polls_ = 0;
  std::vector<int> arrow_;
};

std::uint16_t scan(int code) { return static_cast<std::uint16_t>(code << 8); }

}  // namespace

// The task name's box at a screen's start waits for a key or a movement: the keys' arrow stands
// meanwhile, as a driver's pointer would, and is gone with the box.
TEST_F(NoDriver, TheArrowStandsWhileTheTaskNameWaits) {
  std::strcpy(block_.taskName, "sample");
  sch_move_pointer(300, 200);
  keys_.assign({scan(kPgDn)});
  sch_show_task_name();
  ASSERT_EQ(arrow_.size(), 1u);
  EXPECT_EQ(arrow_[0], 15);
  EXPECT_EQ(count(0, 0, 0, 639, 479), 640 * 480);
}

// In the second wait x is still 21 and PgUp sets y to 20, so three steps of 20 each way give (81,
// 80). In the third, (21, 20) less 40 would be (-19, -20) and is held at (0, 0); in the last,
// (618, 460) plus 40 would be (658, 500) and is held at (639, 479).
TEST_F(NoDriver, TheKeysAlonePlaceThePointerAndTheArrowIsDrawnThere) {
  wait({scan(kPgDn), scan(kHome), kEnter});
  EXPECT_EQ(sch_pointer().pointerX, 21);
  EXPECT_EQ(sch_pointer().pointerY, 460);
  EXPECT_EQ(sch_pointer().leftPresses, 1);
  // The next wait starts where the last one ended.
  wait({scan(kPgUp), scan(160), scan(160), scan(160), scan(157), scan(157), scan(157), kEnter});
  const PointerState& p = sch_pointer();
  EXPECT_EQ(p.pointerX, 81);
  EXPECT_EQ(p.pointerY, 80);
  EXPECT_EQ(p.leftPresses, 1);
  EXPECT_EQ(p.rightPresses, 0);
  // The arrow stood where the keys had put it before each key, and is gone afterwards.
  ASSERT_EQ(arrow_.size(), 8u);
  for (int colour : arrow_) EXPECT_EQ(colour, 15);
  EXPECT_EQ(count(0, 0, 0, 639, 479), 640 * 480);
  // The pointer stays on the screen.
  wait({scan(kHome), scan(kPgUp), scan(155), scan(155), scan(152), scan(152), scan(kDel)});
  EXPECT_EQ(p.pointerX, 0);
  EXPECT_EQ(p.pointerY, 0);
  EXPECT_EQ(p.rightPresses, 1);
  wait({scan(kEnd), scan(kPgDn), scan(157), scan(157), scan(160), scan(160), kEsc});
  EXPECT_EQ(p.pointerX, 639);
  EXPECT_EQ(p.pointerY, 479);
}
