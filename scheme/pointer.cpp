/*
 * Runs the pointer of the graphics screens on one of two back ends, picked by
 * ui::ui_mouse_present: the mouse driver, or an arrow that KeyPointer paints into the screen's
 * pixels. sch_wait_click ties the parts together: it shows the pointer, drops old input, then
 * polls keys and buttons into the shared PointerState until a press is set, and hides the pointer.
 * That state outlives the call, so without a driver the next wait starts where the last one ended.
 * The cursor shapes are mask pairs built at compile time; they reach the driver through machine
 * memory, while the painted arrow reads shape 0 directly.
 */
#include "scheme/pointer.h"

#include <algorithm>
#include <string_view>

#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "uilib/hw.h"
#include "uilib/keys.h"
#include "uilib/mouse.h"
#include "uilib/settings.h"

namespace scheme {

namespace {

// A shape drawn as 16 rows of 16 characters: 'X' the pointer's own pixels, 'o' its dark
// outline, '.' the screen shows through.
constexpr CursorMasks from_picture(const std::array<std::string_view, 16>& rows) {
  CursorMasks m{};
  for (std::size_t r = 0; r < 16; ++r) {
    // An 'o' sets neither bit, so ANDing clears the pixel and XORing leaves it 0. The row
    // "....oXo........." gives screen 0xF1FF (columns 4 to 6 open) and cursor 0x0400 (column 5).
    std::uint16_t screen = 0, cursor = 0;
    for (std::size_t c = 0; c < 16; ++c) {
      // A row shorter than 16 characters is filled up with see-through pixels.
      const char ch = c < rows[r].size() ? rows[r][c] : '.';
      const auto bit = static_cast<std::uint16_t>(0x8000u >> c);
      if (ch == '.') screen = static_cast<std::uint16_t>(screen | bit);
      if (ch == 'X') cursor = static_cast<std::uint16_t>(cursor | bit);
    }
    m[r] = screen;
    m[r + 16] = cursor;
  }
  return m;
}

// clang-format off
constexpr std::array<CursorShape, 8> kCursors = {{
    {-1, -1, {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
              0x003F, 0x001F, 0x01FF, 0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC3F,
              0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
              0x7F80, 0x7FC0, 0x7C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0180}},
    {5, 0, from_picture({"....oXo.........", "...oXXXo........", "..oXXXXXo.......", ".oXXXXXXXo......",
                         "oXXXXXXXXXo.....", "ooooXXXoooo.....", "...oXXXo........", "...oXXXo........",
                         "...oXXXo........", "...oXXXo........", "...oXXXo........", "...oXXXo........",
                         "...oXXXo........", "...ooooo........", "................", "................"})},
    {0, 3, from_picture({"..........oo....", "..........oXo...", "ooooooooooXXXo..", "XXXXXXXXXXXXXXo.",
                         "ooooooooooXXXo..", "..........oXo...", "..........oo....", "................",
                         "................", "................", "................", "................",
                         "................", "................", "................", "................"})},
    {6, 7, from_picture({"................", "............oo..", "...........oXXo.", "..........oXXo..",
                         ".........oXXo...", "........oXXo....", ".oo....oXXo.....", "oXXo..oXXo......",
                         ".oXXooXXo.......", "..oXXXXo........", "...oXXo.........", "....oo..........",
                         "................", "................", "................", "................"})},
    {5, 0, from_picture({"....oo..........", "...oXXo.........", "...oXXo.........", "...oXXo.........",
                         "...oXXoooo......", "...oXXoXXoooo...", "ooooXXoXXoXXoo..", "oXXoXXXXXXXXXXo.",
                         "oXXXXXXXXXXXXXo.", ".oXXXXXXXXXXXXo.", "..oXXXXXXXXXXXo.", "...oXXXXXXXXXo..",
                         "....oXXXXXXXXo..", ".....oXXXXXXo...", ".....oooooooo...", "................"})},
    {7, 4, from_picture({"..o.........o...", ".oXo.......oXo..", "..oXo.....oXo...", "...oXo...oXo....",
                         "....oXo.oXo.....", ".....oXoXo......", "......oXo.......", ".....oXoXo......",
                         "....oXo.oXo.....", "...oXo...oXo....", "..oXo.....oXo...", ".oXo.......oXo..",
                         "..o.........o...", "................", "................", "................"})},
    {7, 4, from_picture({"......ooo.......", "......oXo.......", "......oXo.......", "......oXo.......",
                         "oooooooXooooooo.", "oXXXXXXXXXXXXXo.", "ooooooooXoooooo.", "......oXo.......",
                         "......oXo.......", "......oXo.......", "......ooo.......", "................",
                         "................", "................", "................", "................"})},
    {7, 7, from_picture({"oooooooooooooo..", "oXXXXXXXXXXXXo..", ".oXXXXXXXXXXo...", "..oXXXXXXXXo....",
                         "...oXXXXXXo.....", "....oXXXXo......", ".....oXXo.......", "......oo........",
                         ".....oXXo.......", "....oX..Xo......", "...oX....Xo.....", "..oX..XX..Xo....",
                         ".oX.XXXXXX.Xo...", "oXXXXXXXXXXXXo..", "oooooooooooooo..", "................"})},
}};
// clang-format on

struct DriverWords {
  // The registers a driver call answers in; AX is not carried back.
  std::uint16_t bx = 0, cx = 0, dx = 0;
};

// One mouse-driver call; without a driver (the vector's first byte 0) none is made and every
// answer reads 0.
DriverWords driver(int function, int bx = 0, int cx = 0, int dx = 0, std::uint16_t es = 0) {
  if (machine::the().peek8(machine::vector_address(machine::kMouseInterrupt)) == 0) return {};
  // Splitting into bytes keeps the two's complement pattern, so a hot spot of -1 goes out as 0xFF
  // and 0xFF, the word 0xFFFF.
  auto lo = [](int v) { return static_cast<std::uint16_t>(v & 0xFF); };
  auto hi = [](int v) { return static_cast<std::uint16_t>((v >> 8) & 0xFF); };
  ui::RegisterRecord r{};
  r.es = es;
  r.ah = hi(function);
  r.al = lo(function);
  r.bh = hi(bx);
  r.bl = lo(bx);
  r.ch = hi(cx);
  r.cl = lo(cx);
  r.dh = hi(dx);
  r.dl = lo(dx);
  // The same record serves as input and output, so the words below are read from the registers
  // after the call.
  ui::hw_interrupt(machine::kMouseInterrupt, r, r);
  auto word = [](std::uint16_t h, std::uint16_t l) { return static_cast<std::uint16_t>(h << 8 | l); };
  return {word(r.bh, r.bl), word(r.ch, r.cl), word(r.dh, r.dl)};
}

std::int16_t to16(int v) { return static_cast<std::int16_t>(v); }

// The arrow the keys move when no mouse driver draws a pointer: drawn into the screen with
// shape 0's masks, the pixels under it kept to put back.
class KeyPointer {
 public:
  bool shown() const { return shown_; }
  // Paints the arrow with its hot spot at (x, y). Shape 0 has the hot spot (-1, -1), so a pointer
  // at (300, 200) puts the picture's corner at (301, 201) and leaves the pointed-at pixel visible.
  void show(int x, int y) {
    // The old arrow must go first; otherwise under_ would save the arrow's own pixels as
    // background and a later hide would paint them back.
    if (shown_) hide();
    const GrTarget t = gr_target();
    const GrVideoConfig vc = gr_video_config();
    const CursorShape& shape = kCursors[0];
    x0_ = x - shape.hot_x;
    y0_ = y - shape.hot_y;
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 16; ++c) {
        std::uint8_t* px = pixel(t, vc, x0_ + c, y0_ + r);
        // Parts of the arrow beyond the screen edge are neither saved nor drawn; hide skips them
        // by the same test.
        if (px == nullptr) continue;
        under_[r][c] = *px;
        const auto bit = static_cast<std::uint16_t>(0x8000u >> c);
        int colour = *px;
        // A clear screen bit blacks the pixel, then a set cursor bit turns that 0 into 15. With
        // both masks see-through the old colour is written back unchanged.
        if (!(shape.masks[static_cast<std::size_t>(r)] & bit)) colour = 0;
        if (shape.masks[static_cast<std::size_t>(r + 16)] & bit) colour ^= 15;
        *px = static_cast<std::uint8_t>(colour);
      }
    shown_ = true;
    machine::the().video_changed();
  }
  // Puts the saved pixels back at the corner show recorded. Anything drawn under the arrow
  // meanwhile is overwritten by them, so drawing belongs between a hide and the next show.
  void hide() {
    if (!shown_) return;
    const GrTarget t = gr_target();
    const GrVideoConfig vc = gr_video_config();
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 16; ++c)
        if (std::uint8_t* px = pixel(t, vc, x0_ + c, y0_ + r)) *px = under_[r][c];
    shown_ = false;
    machine::the().video_changed();
  }

 private:
  // The address of a one-byte pixel, or null when there is no pixel memory or the point lies off
  // the screen. Rows are stride bytes apart, which need not equal the width.
  static std::uint8_t* pixel(const GrTarget& t, const GrVideoConfig& vc, int x, int y) {
    if (t.pixels == nullptr || x < 0 || y < 0 || x >= vc.width_px || y >= vc.height_px) return nullptr;
    return t.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(t.stride) + static_cast<std::size_t>(x);
  }

  // True exactly while under_ holds pixels that still have to be put back.
  bool shown_ = false;
  int x0_ = 0, y0_ = 0;
  std::uint8_t under_[16][16] = {};
};

KeyPointer& key_pointer() {
  static KeyPointer pointer;
  return pointer;
}

// Chooses the back end for the sch_ routines. The ms_ calls below don't ask this flag; driver()
// tests the interrupt vector itself.
bool driver_present() { return ui::ui_mouse_present == 1; }

}  // namespace

PointerState& sch_pointer() {
  static PointerState state{};
  return state;
}

void sch_show_pointer() {
  if (driver_present()) {
    ui::ms_show();
    return;
  }
  const PointerState& p = sch_pointer();
  // A second show in a row does nothing here, so one hide takes the arrow away, unlike the
  // driver's counter.
  if (!key_pointer().shown()) key_pointer().show(p.pointerX, p.pointerY);
}

void sch_hide_pointer() {
  if (driver_present()) ui::ms_hide();
  else key_pointer().hide();
}

void sch_move_pointer(int x, int y) {
  if (driver_present()) {
    ui::ms_move_to(x, y);
    return;
  }
  // The keys alone place the pointer; it stays on the screen as a driver keeps it.
  const GrVideoConfig vc = gr_video_config();
  PointerState& p = sch_pointer();
  // Clamped as int before narrowing, so a large x can't wrap. The inner max keeps the upper bound
  // from dropping below 0, which std::clamp requires, when the width is 0.
  p.pointerX = to16(std::clamp(x, 0, std::max(vc.width_px - 1, 0)));
  p.pointerY = to16(std::clamp(y, 0, std::max(vc.height_px - 1, 0)));
  if (key_pointer().shown()) key_pointer().show(p.pointerX, p.pointerY);
}

void sch_pointer_position(int& x, int& y) {
  if (driver_present()) {
    int left = 0, right = 0;
    // The button states come along with the position and are dropped.
    ui::ms_status(x, y, left, right);
    return;
  }
  x = sch_pointer().pointerX;
  y = sch_pointer().pointerY;
}

void sch_wait_click() {
  PointerState& p = sch_pointer();
  const GrVideoConfig vc = gr_video_config();
  const int w = vc.width_px, h = vc.height_px;
  const bool mouse = driver_present();
  sch_show_pointer();
  // Keys typed before the wait would otherwise end it at once.
  ui::ui_flush_keys();
  int count = 0, x = p.pointerX, y = p.pointerY;
  if (mouse) {
    // Reading the press counts clears them, so earlier clicks don't count. The left button is read
    // last, so x and y start from its last press position.
    ui::ms_press_info(1, count, x, y);
    ui::ms_press_info(0, count, x, y);
  }
  p.pointerX = to16(x);
  p.pointerY = to16(y);
  do {
    p.leftPresses = 0;
    p.rightPresses = 0;
    // A waiting key goes before the mouse: the buttons are polled only in passes that find no key.
    if (ui::hw_key_waiting() != 0) {
      ui::KeyEvent key{};
      // A result of 0 marks an ordinary key; otherwise code holds an extended key code, handled in
      // the switch.
      if (ui::sys_read_key(key) == 0) {
        if (key.code == ui::key::kEnter) p.leftPresses = 1;
        if (key.code == ui::key::kEsc) p.rightPresses = 1;
      } else {
        switch (key.code) {
          // Home, End, PgUp and PgDn jump close to one edge and keep the other coordinate. On 640
          // x 480 they give x = 21, x = 618, y = 20 and y = 460; multiplying before dividing keeps
          // the fraction exact until the end.
          case 71: p.pointerX = to16(w / 30); break;
          case 79: p.pointerX = to16(29 * w / 30); break;
          case 73: p.pointerY = to16(h / 24); break;
          case 81: p.pointerY = to16(23 * h / 24); break;
          case 72: p.pointerY = to16(p.pointerY - 2); break;
          case 80: p.pointerY = to16(p.pointerY + 2); break;
          case 75: p.pointerX = to16(p.pointerX - 2); break;
          case 77: p.pointerX = to16(p.pointerX + 2); break;
          case 152: p.pointerY = to16(p.pointerY - 20); break;
          case 160: p.pointerY = to16(p.pointerY + 20); break;
          case 155: p.pointerX = to16(p.pointerX - 20); break;
          case 157: p.pointerX = to16(p.pointerX + 20); break;
          case 82: p.leftPresses = 1; break;
          case 83: p.rightPresses = 1; break;
          default: break;
        }
      }
      // Steps may leave the screen, as in 1 - 20 = -19. Without a driver this call clamps the
      // value and writes it back to PointerState; with one, a later mouse poll reads the driver's
      // position.
      sch_move_pointer(p.pointerX, p.pointerY);
    } else if (mouse) {
      int left = 0, right = 0;
      ui::ms_status(x, y, left, right);
      // Saved before the press queries, because those reuse x and y for the place of the last
      // press.
      p.pointerX = to16(x);
      p.pointerY = to16(y);
      ui::ms_press_info(0, count, x, y);
      p.leftPresses = to16(count);
      ui::ms_press_info(1, count, x, y);
      p.rightPresses = to16(count);
    }
  } while (p.leftPresses == 0 && p.rightPresses == 0);
  sch_hide_pointer();
}

// The query itself does the clearing; count and position are thrown away.
void sch_clear_presses() {
  if (!driver_present()) return;
  int count = 0, x = 0, y = 0;
  ui::ms_press_info(0, count, x, y);
  ui::ms_press_info(1, count, x, y);
}

void sch_reset_mouse() {
  // -1 is the answer of a present driver. The shape is set after the reset, since a driver reset
  // brings back its default cursor.
  if (ui::ms_reset() != -1) return;
  ms_set_graphics_cursor(0);
  sch_clear_presses();
}

std::int16_t sch_nearest_multiple(std::int16_t value, std::int16_t step) {
  if (step == 0) return value;
  const int q = value / step, r = value % step;
  // 25 by 10 gives q = 2, r = 5, and 2 * 5 >= 10 raises the result to 30. Division truncates, so
  // with a positive step a negative value has r <= 0 and keeps q: -16 gives q = -1, result -10.
  return static_cast<std::int16_t>((2 * r >= step ? q + 1 : q) * step);
}

std::int16_t sch_remainder(std::int16_t a, std::int16_t b) {
  if (b == 0) return 0;
  return static_cast<std::int16_t>(a % b);
}

const std::array<CursorShape, 8>& sch_cursor_table() { return kCursors; }

void ms_define_graphics_cursor(std::int16_t hot_x, std::int16_t hot_y, const CursorMasks& masks) {
  machine::Machine& m = machine::the();
  const std::uint32_t at = machine::linear(kCursorMaskSegment, kCursorMaskOffset);
  // The masks must be in machine memory before the call, because the driver fetches them from
  // there. They fill 64 bytes, with the cursor mask starting at byte 32.
  for (std::size_t i = 0; i < masks.size(); ++i) m.poke16(at + static_cast<std::uint32_t>(2 * i), masks[i]);
  driver(9, hot_x, hot_y, kCursorMaskOffset, kCursorMaskSegment);
}

void ms_set_graphics_cursor(int n) {
  // The range is tested before the cast, so a negative n can't turn into a huge index.
  const CursorShape& s = kCursors[static_cast<std::size_t>(n >= 0 && n <= 7 ? n : 0)];
  ms_define_graphics_cursor(s.hot_x, s.hot_y, s.masks);
}

// The bounds travel in CX and DX; BX is unused.
void ms_set_x_range(std::int16_t min, std::int16_t max) { driver(7, 0, min, max); }

void ms_set_y_range(std::int16_t min, std::int16_t max) { driver(8, 0, min, max); }

void ms_motion(std::int16_t& dx, std::int16_t& dy) {
  const DriverWords r = driver(11);
  // The driver's words are signed counts, so 0xFFFD reads as -3. Without a driver both come out 0.
  dx = static_cast<std::int16_t>(r.cx);
  dy = static_cast<std::int16_t>(r.dx);
}

}  // namespace scheme
