#include "platform/screen/bios/mouse.h"

#include <algorithm>

namespace screen::mouse {
namespace {

using machine::Machine;
using machine::Registers;

// The arrow pointing up and left: screen mask (ANDed), then cursor mask (XORed).
constexpr std::uint16_t kArrowScreen[16] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
                                            0x003F, 0x001F, 0x01FF, 0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC3F};
constexpr std::uint16_t kArrowCursor[16] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
                                            0x7F80, 0x7FC0, 0x7C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0180};

constexpr int kButtons = 3;

std::int16_t clamp16(int v, int lo, int hi) { return static_cast<std::int16_t>(std::clamp(v, lo, std::max(lo, hi))); }

// Puts the pointer at (x, y) inside the ranges; a move of the hand counts as motion (8 mickeys
// for 8 pixels across, 16 for 8 down).
void place(MouseState& s, int x, int y, bool by_hand) {
  const int nx = clamp16(x, s.min_x, s.max_x);
  const int ny = clamp16(y, s.min_y, s.max_y);
  if (by_hand) {
    s.motion_x = static_cast<std::int16_t>(s.motion_x + (nx - s.x));
    s.motion_y = static_cast<std::int16_t>(s.motion_y + 2 * (ny - s.y));
  }
  s.x = static_cast<std::int16_t>(nx);
  s.y = static_cast<std::int16_t>(ny);
}

void set_range(std::int16_t& lo, std::int16_t& hi, std::uint16_t a, std::uint16_t b) {
  const auto min = static_cast<std::int16_t>(a);
  const auto max = static_cast<std::int16_t>(b);
  lo = std::min(min, max);
  hi = std::max(min, max);
}

}  // namespace

VirtualSize virtual_size(const machine::VideoState& video) {
  if (video.text || video.height_px == 0) return {640, 200};
  return {640, video.height_px};
}

void reset(MouseState& s, const machine::VideoState& video) {
  const std::uint8_t installed = s.installed;
  const std::uint32_t moves = s.program_moves;
  s = MouseState{};
  s.installed = installed;
  s.program_moves = moves;
  const VirtualSize size = virtual_size(video);
  s.show_counter = -1;
  s.min_x = 0;
  s.max_x = static_cast<std::int16_t>(size.width - 1);
  s.min_y = 0;
  s.max_y = static_cast<std::int16_t>(size.height - 1);
  s.x = static_cast<std::int16_t>(size.width / 2);
  s.y = static_cast<std::int16_t>(size.height / 2);
  std::copy(std::begin(kArrowScreen), std::end(kArrowScreen), s.screen_mask);
  std::copy(std::begin(kArrowCursor), std::end(kArrowCursor), s.cursor_mask);
}

void service(Machine& m, Registers& r) {
  MouseState& s = devices(m).mouse;
  if (!s.installed) return;  // no driver: the vector points at an IRET
  bool redraw = false;
  {
    auto guard = m.lock();
    switch (r.ax) {
      case 0x0000:  // reset: AX FFFFh when installed, BX buttons
        reset(s, m.video());
        r.ax = 0xFFFF;
        r.bx = 2;
        redraw = true;
        break;
      case 0x0001:  // show the pointer: the counter rises to 0 at most
        if (s.show_counter < 0) ++s.show_counter;
        redraw = true;
        break;
      case 0x0002:  // hide the pointer
        --s.show_counter;
        redraw = true;
        break;
      case 0x0003:  // position and buttons: BX buttons, CX x, DX y
        r.bx = s.buttons;
        r.cx = static_cast<std::uint16_t>(s.x);
        r.dx = static_cast<std::uint16_t>(s.y);
        break;
      case 0x0004:  // move the pointer to CX, DX
        place(s, static_cast<std::int16_t>(r.cx), static_cast<std::int16_t>(r.dx), false);
        ++s.program_moves;
        redraw = true;
        break;
      case 0x0005:    // presses of button BX: AX buttons, BX count (cleared), CX, DX last press
      case 0x0006: {  // releases of button BX
        const bool press = r.ax == 0x0005;
        const int b = r.bx;
        r.ax = s.buttons;
        if (b < 0 || b >= kButtons) {
          r.bx = r.cx = r.dx = 0;
          break;
        }
        std::uint16_t& count = press ? s.press_count[b] : s.release_count[b];
        r.bx = count;
        r.cx = static_cast<std::uint16_t>(press ? s.press_x[b] : s.release_x[b]);
        r.dx = static_cast<std::uint16_t>(press ? s.press_y[b] : s.release_y[b]);
        count = 0;
        break;
      }
      case 0x0007:  // horizontal range CX..DX
        set_range(s.min_x, s.max_x, r.cx, r.dx);
        place(s, s.x, s.y, false);
        redraw = true;
        break;
      case 0x0008:  // vertical range CX..DX
        set_range(s.min_y, s.max_y, r.cx, r.dx);
        place(s, s.x, s.y, false);
        redraw = true;
        break;
      case 0x0009: {  // graphics pointer: BX, CX hot spot, ES:DX screen and cursor masks
        s.hot_x = static_cast<std::int16_t>(r.bx);
        s.hot_y = static_cast<std::int16_t>(r.cx);
        const std::uint32_t a = machine::linear(r.es, r.dx);
        for (std::uint32_t i = 0; i < 16; ++i) {
          s.screen_mask[i] = m.peek16(a + 2 * i);
          s.cursor_mask[i] = m.peek16(a + 32 + 2 * i);
        }
        redraw = true;
        break;
      }
      case 0x000B:  // motion counters since the last call: CX across, DX down (cleared)
        r.cx = static_cast<std::uint16_t>(s.motion_x);
        r.dx = static_cast<std::uint16_t>(s.motion_y);
        s.motion_x = s.motion_y = 0;
        break;
      default: break;
    }
  }
  if (redraw) m.video_changed();
}

void move_to(Machine& m, int x, int y) {
  MouseState& s = devices(m).mouse;
  {
    auto guard = m.lock();
    place(s, x, y, true);
  }
  m.video_changed();
  m.input_arrived();
}

void set_buttons(Machine& m, unsigned buttons) {
  MouseState& s = devices(m).mouse;
  {
    auto guard = m.lock();
    for (int b = 0; b < kButtons; ++b) {
      const unsigned bit = 1u << b;
      const bool was = (s.buttons & bit) != 0;
      const bool now = (buttons & bit) != 0;
      if (now && !was) {
        ++s.press_count[b];
        s.press_x[b] = s.x;
        s.press_y[b] = s.y;
      } else if (was && !now) {
        ++s.release_count[b];
        s.release_x[b] = s.x;
        s.release_y[b] = s.y;
      }
    }
    s.buttons = static_cast<std::uint16_t>(buttons & 7u);
  }
  m.input_arrived();
}

}  // namespace screen::mouse
