// Pointer input on the graphics screens: one click taken from the mouse or the keyboard, grid
// rounding, and the mouse-driver calls for the graphics cursor, the ranges and the motion.
#pragma once

#include <array>
#include <cstdint>

namespace scheme {

// The click sch_wait_click took: pointer position in screen pixels and the presses.
struct PointerState {
  std::int16_t pointerX;
  std::int16_t pointerY;
  std::int16_t leftPresses;   // non-zero: a left click (Enter and Ins stand in for it)
  std::int16_t rightPresses;  // non-zero: a right click (Esc and Del)
};

// The module's pointer state.
PointerState& sch_pointer();

// Shows the pointer, drops waiting keys and earlier presses, then waits for one click: a mouse
// press, or Enter/Ins (left), Esc/Del (right); Home, End, PgUp, PgDn and the arrows (Alt: 20
// pixels) move the pointer meanwhile. Hides the pointer again.
void sch_wait_click();

// The pointer of the graphics screens: the mouse driver's when one is present (ui_mouse_present),
// else an arrow drawn at the position the keys gave (PointerState), with no driver call.
// Show and hide: the driver's show counter, or the arrow drawn or taken away (shown once).
void sch_show_pointer();
void sch_hide_pointer();
// Moves the pointer; without a driver the position is kept on the screen.
void sch_move_pointer(int x, int y);
// Where the pointer is now.
void sch_pointer_position(int& x, int& y);

// Reads (so clears) the press counts of the left and the right button.
void sch_clear_presses();
// The mouse reset of the scheme screens: when a driver answers, graphics cursor shape 0 and
// the press counts cleared.
void sch_reset_mouse();

// value rounded to a multiple of step, halves upward: 25 -> 30, 24 -> 20, -15 -> -10.
// Step 0 leaves the value as it is.
std::int16_t sch_nearest_multiple(std::int16_t value, std::int16_t step);
// The remainder of a / b with the sign of a; 0 for b = 0.
std::int16_t sch_remainder(std::int16_t a, std::int16_t b);

// Graphics cursor: 16 screen-mask words (ANDed) then 16 cursor-mask words (XORed), a word per
// pixel row from the top, the most significant bit leftmost.
using CursorMasks = std::array<std::uint16_t, 32>;
struct CursorShape {
  std::int16_t hot_x, hot_y;
  CursorMasks masks;
};
// Shape 0 is the slanted arrow the modules use.
const std::array<CursorShape, 8>& sch_cursor_table();

// Mouse-driver function 9: the cursor shape with its hot spot.
void ms_define_graphics_cursor(std::int16_t hot_x, std::int16_t hot_y, const CursorMasks& masks);
// Shape n of the table; n outside 0 to 7 selects shape 0.
void ms_set_graphics_cursor(int n);
// Functions 7 and 8: the pointer's horizontal and vertical range in pixels.
void ms_set_x_range(std::int16_t min, std::int16_t max);
void ms_set_y_range(std::int16_t min, std::int16_t max);
// Function 11: motion counts since the last call (the driver clears them).
void ms_motion(std::int16_t& dx, std::int16_t& dy);

// Where the cursor masks are handed to the driver (ES:DX of function 9).
inline constexpr std::uint16_t kCursorMaskSegment = 0x9F00;
inline constexpr std::uint16_t kCursorMaskOffset = 0x0000;

}  // namespace scheme
