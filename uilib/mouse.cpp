/*
 * Turns each mouse service into one interrupt call with its arguments split into byte registers,
 * and joins the answer's bytes again. The calls pass through one helper that first checks for a
 * driver, so callers without a mouse get zeros. The conversions between pixels and cells use the
 * screen settings and need no driver.
 */
#include "uilib/mouse.h"

#include <algorithm>

#include "platform/machine/machine.h"
#include "uilib/hw.h"
#include "uilib/settings.h"

namespace ui {
namespace {

constexpr int kMouseInterrupt = 0x33;
constexpr int kWidthPx = 640;
constexpr int kHeightPx = 200;

bool driver_installed() { return machine::the().peek8(machine::vector_address(machine::kMouseInterrupt)) != 0; }

// One driver call. Without a driver nothing is called and every output reads 0, so that no
// caller takes the registers it passed in for an answer.
RegisterRecord driver(int function, int bx = 0, int cx = 0, int dx = 0) {
  RegisterRecord r{};
  if (!driver_installed()) return r;
  r.al = static_cast<std::uint16_t>(function & 0xFF);
  r.ah = static_cast<std::uint16_t>((function >> 8) & 0xFF);
  r.bl = static_cast<std::uint16_t>(bx & 0xFF);
  r.bh = static_cast<std::uint16_t>((bx >> 8) & 0xFF);
  r.cl = static_cast<std::uint16_t>(cx & 0xFF);
  r.ch = static_cast<std::uint16_t>((cx >> 8) & 0xFF);
  r.dl = static_cast<std::uint16_t>(dx & 0xFF);
  r.dh = static_cast<std::uint16_t>((dx >> 8) & 0xFF);
  hw_interrupt(kMouseInterrupt, r, r);
  return r;
}

// The cast to 16 bits keeps the sign: bytes FF and FF give -1, the value ms_reset compares with.
int word(std::uint16_t high, std::uint16_t low) { return static_cast<std::int16_t>((high << 8) | low); }

// Divides by the last index, not by the count; 640 / 79 still gives 8. The two lower limits keep
// the cell at least one pixel wide and avoid dividing by zero.
int cell_px(int extent_px, int last) { return std::max(extent_px / std::max(last, 1), 1); }

}  // namespace

int ms_reset() {
  if (!driver_installed()) return 0;
  const RegisterRecord r = driver(0);
  const int ax = word(r.ah, r.al);
  if (ax == -1) ui_mouse_present = 1;
  return ax;
}

void ms_hide() {
  ms_hook_prepare();
  --ui_mouse_visibility;
  driver(2);
}

void ms_show() {
  ms_hook_prepare();
  // Stops at 0, so extra shows don't add up, while each hide counts and needs its own show.
  if (ui_mouse_visibility != 0) ++ui_mouse_visibility;
  driver(1);
}

void ms_status(int& x, int& y, int& left, int& right) {
  const RegisterRecord r = driver(3);
  x = word(r.ch, r.cl);
  y = word(r.dh, r.dl);
  left = r.bl & 1;
  right = (r.bl >> 1) & 1;
}

void ms_press_info(int button, int& count, int& x, int& y) {
  const RegisterRecord r = driver(5, button);
  count = word(r.bh, r.bl);
  x = word(r.ch, r.cl);
  y = word(r.dh, r.dl);
}

void ms_move_to(int x, int y) { driver(4, 0, x, y); }

int ms_col_of(int x) { return x / cell_px(kWidthPx, ui_last_col); }
int ms_row_of(int y) { return y / cell_px(kHeightPx, ui_last_row); }
int ms_x_of(int col) { return cell_px(kWidthPx, ui_last_col) * col; }
int ms_y_of(int row) { return cell_px(kHeightPx, ui_last_row) * row; }

}  // namespace ui
