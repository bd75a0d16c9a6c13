/*
 * Checks the mouse calls against a simulated interrupt 33h driver, comparing what they return with
 * the driver's own state. Pointer moves and button changes are made on the driver side and read
 * back through ms_status and ms_press_info. Apart from the missing-driver case and the plain cell
 * arithmetic, ms_reset runs before the other calls.
 */
#include "uilib/mouse.h"

#include "platform/screen/bios/devices.h"
#include "platform/screen/bios/mouse.h"
#include "tests/support/uilib/test_support.h"

namespace ui {
namespace {

class MouseTest : public test::UiTest {
 protected:
  screen::MouseState& driver() { return screen::devices(pc()).mouse; }
};

TEST_F(MouseTest, NoDriverMeansNoCall) {
  pc().poke32(machine::vector_address(machine::kMouseInterrupt), 0);
  int calls = 0;
  // This handler would report a driver if called, so calls staying 0 proves that the zero vector
  // alone stops each call below.
  pc().set_interrupt_handler(machine::kMouseInterrupt, [&calls](machine::Machine&, machine::Registers& r) {
    ++calls;
    r.ax = 0xFFFF;
  });
  EXPECT_EQ(ms_reset(), 0);
  EXPECT_EQ(ui_mouse_present, 0);
  int count = -1, x = -1, y = -1, left = -1, right = -1;
  ms_press_info(1, count, x, y);
  EXPECT_EQ(count, 0) << "no press without a driver";
  ms_status(x, y, left, right);
  EXPECT_EQ(left + right, 0);
  ms_show();
  ms_move_to(8, 8);
  EXPECT_EQ(calls, 0);
}

TEST_F(MouseTest, ResetAndTheShowCounter) {
  EXPECT_EQ(ms_reset(), -1);
  EXPECT_EQ(ui_mouse_present, 1);
  EXPECT_EQ(ui_mouse_visibility, -1);
  ms_show();
  EXPECT_EQ(ui_mouse_visibility, 0);
  EXPECT_EQ(driver().show_counter, 0) << "the pointer shows";
  ms_show();
  EXPECT_EQ(ui_mouse_visibility, 0);
  EXPECT_EQ(driver().show_counter, 0);
  // Two hides take the counter from 0 to −2, so a single show reaches only −1.
  ms_hide();
  ms_hide();
  ms_show();
  EXPECT_EQ(ui_mouse_visibility, -1);
  EXPECT_EQ(driver().show_counter, -1) << "hidden";
}

TEST_F(MouseTest, CellsAndPixels) {
  // Cells are 8 pixels each way and the division rounds down: 50 / 8 gives row 6, 100 / 8 gives
  // column 12.
  EXPECT_EQ(ms_row_of(50), 6);
  EXPECT_EQ(ms_col_of(100), 12);
  EXPECT_EQ(ms_x_of(10), 80);
  EXPECT_EQ(ms_y_of(3), 24);
  ms_reset();
  ms_move_to(ms_x_of(10), ms_y_of(3));
  int x = 0, y = 0, left = -1, right = -1;
  ms_status(x, y, left, right);
  EXPECT_EQ(x, 80);
  EXPECT_EQ(y, 24);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
  ui_last_col = 0;  // a setting without cells must not divide by zero
  EXPECT_EQ(ms_col_of(100), 0);
}

TEST_F(MouseTest, ButtonsAndPressCounts) {
  ms_reset();
  screen::mouse::move_to(pc(), 100, 50);
  screen::mouse::set_buttons(pc(), 1);
  int x = 0, y = 0, left = 0, right = 0;
  ms_status(x, y, left, right);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 0);
  screen::mouse::set_buttons(pc(), 0);
  screen::mouse::set_buttons(pc(), 2);
  screen::mouse::set_buttons(pc(), 0);
  int count = -1;
  ms_press_info(1, count, x, y);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
  ms_press_info(1, count, x, y);
  EXPECT_EQ(count, 0) << "the driver clears the count";
  // The earlier left press is still counted, because reading one button's count leaves the other's
  // alone.
  ms_press_info(0, count, x, y);
  EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace ui
