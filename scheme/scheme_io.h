// The keyboard, the mouse driver, the speaker and the text screen as the scheme display reaches
// them: the BIOS keyboard service (16h), the mouse driver (33h) and the text cells of the active
// page. Kept in one place so the scheme routines share one way of reaching the machine.
#pragma once

#include <cstdint>
#include <vector>

namespace scheme_io {

// Keyboard: BIOS keys (scan code in the high byte, character in the low one; an extended key
// has the character 0 or E0h). key_waiting yields the processor when nothing waits.
bool key_waiting();
std::uint16_t read_key();
void flush_keys();
constexpr bool is_extended(std::uint16_t key) {
  return (key & 0xFF) == 0 || (key & 0xFF) == 0xE0;
}
constexpr int scan_code(std::uint16_t key) { return key >> 8; }
constexpr int character(std::uint16_t key) { return key & 0xFF; }

// The short beep of a refused key: 500 Hz for two timer ticks.
void beep();

// Mouse driver calls (interrupt 33h). Without a driver (the vector's first byte 0) they make
// no call and read zeros.
void mouse_show();
void mouse_hide();
void mouse_status(std::int16_t& x, std::int16_t& y, std::int16_t& buttons);
// Presses of button 0 (left) or 1 (right) since the last call, and where the last one was.
std::int16_t mouse_press_info(int button, std::int16_t& x, std::int16_t& y);
void mouse_move_to(std::int16_t x, std::int16_t y);
// Function number in AX, the rest in BX, CX, DX and ES; returns the registers after the call.
struct MouseRegisters {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, es = 0;
};
MouseRegisters mouse_call(MouseRegisters in);

// Text cells of the active page (80 x 25, character and attribute).
struct CellRect {
  int top, left, bottom, right;  // 0-based rows and columns, inclusive
};
// Cells of the rectangle, row by row; cells off the screen read as zero and are not written.
std::vector<std::uint8_t> save_cells(const CellRect& r);
void restore_cells(const CellRect& r, const std::vector<std::uint8_t>& cells);
// A frame along the rectangle's border: style -1 single line, -2 double line, 0 none, any
// other value that character in every border cell.
void frame_cells(const CellRect& r, int foreground, int background, int style);

}  // namespace scheme_io
