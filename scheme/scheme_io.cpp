/*
 * Reaches the keyboard, the mouse, the speaker and the text screen through the emulated machine's
 * interrupts, ports and memory. Keyboard and mouse requests load a register set, raise the
 * interrupt and read the answer from the registers that come back; the mouse functions share
 * mouse_call for this. The cell functions go through one bounds-checked lookup, so a rectangle may
 * hang over the screen's edge. No state is kept here between calls: it lives in the machine and in
 * the graphics target, and a caller holds saved cells itself until it restores them.
 */
#include "scheme/scheme_io.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"

namespace scheme_io {

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// Returns the whole register set because the callers need different parts of it: read_key takes
// AX, key_waiting the zero flag.
machine::Registers keyboard(std::uint8_t function) {
  machine::Registers r;
  r.set_ah(function);
  machine::the().interrupt(0x16, r);
  return r;
}

// Two bytes a cell, character first: row 1, column 2 is cell 82 and so byte 164. Null means no
// text cells or a place off the screen, and callers must test for it before they write.
std::uint8_t* cell(int row, int column) {
  std::uint8_t* cells = gr_target().text_cells;
  if (cells == nullptr || row < 0 || row >= kRows || column < 0 || column >= kColumns) return nullptr;
  return cells + (static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(column)) * 2;
}

}  // namespace

// Function 01h looks at the next key without removing it and sets the zero flag when there is
// none.
bool key_waiting() { return !keyboard(0x01).zero(); }

std::uint16_t read_key() { return keyboard(0x00).ax; }

// read_key is called after key_waiting has seen a key, so the loop does not stop to wait for one.
void flush_keys() {
  while (key_waiting()) read_key();
}

void beep() {
  machine::Machine& m = machine::the();
  // The timer's input clock divided by the pitch: 1193180 / 500 gives 2386, or 0x0952, sent below
  // as 0x52 and then 0x09.
  constexpr std::uint16_t divisor = 1193180 / 500;
  // 0xB6 sets channel 2 to a square wave and makes it expect the divisor's low byte before its
  // high byte, so the next two writes must keep their order.
  m.port_out(machine::port::kTimerControl, 0xB6);
  m.port_out(machine::port::kTimerChannel2, static_cast<std::uint8_t>(divisor & 0xFF));
  m.port_out(machine::port::kTimerChannel2, static_cast<std::uint8_t>(divisor >> 8));
  // The port carries other bits as well. They are read first and written back unchanged; bits 0
  // and 1 connect the timer to the speaker.
  const std::uint8_t gate = m.port_in(machine::port::kSpeakerGate);
  m.port_out(machine::port::kSpeakerGate, gate | 0x03);
  const std::uint32_t tick_address = machine::bda_address(machine::bda::kTicks);
  std::uint16_t last = m.peek16(tick_address);
  // Counts changes of the tick counter's low word. The first may come at once, so the tone lasts
  // between one and two full ticks. Comparing for a difference also works when the word wraps from
  // 0xFFFF to 0.
  for (int changes = 0; changes < 2;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::uint16_t now = m.peek16(tick_address);
    if (now != last) {
      ++changes;
      last = now;
    }
  }
  m.port_out(machine::port::kSpeakerGate, static_cast<std::uint8_t>(gate & ~0x03));
}

MouseRegisters mouse_call(MouseRegisters in) {
  machine::Machine& m = machine::the();
  // Without a driver the vector's first byte is 0: no call, and every answer reads 0.
  if (m.peek8(machine::vector_address(machine::kMouseInterrupt)) == 0) return {};
  machine::Registers r;
  r.ax = in.ax;
  r.bx = in.bx;
  r.cx = in.cx;
  r.dx = in.dx;
  r.es = in.es;
  m.interrupt(machine::kMouseInterrupt, r);
  return {r.ax, r.bx, r.cx, r.dx, r.es};
}

void mouse_show() { mouse_call({1}); }
void mouse_hide() { mouse_call({2}); }

void mouse_status(std::int16_t& x, std::int16_t& y, std::int16_t& buttons) {
  const MouseRegisters r = mouse_call({3});
  buttons = static_cast<std::int16_t>(r.bx);
  x = static_cast<std::int16_t>(r.cx);
  y = static_cast<std::int16_t>(r.dx);
}

// Function 5 takes the button in BX and gives the press count back in the same register, so the
// count is read from the result and not from in.
std::int16_t mouse_press_info(int button, std::int16_t& x, std::int16_t& y) {
  MouseRegisters in{5};
  in.bx = static_cast<std::uint16_t>(button);
  const MouseRegisters r = mouse_call(in);
  const auto count = static_cast<std::int16_t>(r.bx);
  x = static_cast<std::int16_t>(r.cx);
  y = static_cast<std::int16_t>(r.dx);
  return count;
}

void mouse_move_to(std::int16_t x, std::int16_t y) {
  MouseRegisters in{4};
  in.cx = static_cast<std::uint16_t>(x);
  in.dx = static_cast<std::uint16_t>(y);
  mouse_call(in);
}

// Cells off the screen still add their two bytes, which keeps the position in the buffer in step
// with restore_cells. Two rows of three columns give 12 bytes; a rectangle with bottom above top
// gives none.
std::vector<std::uint8_t> save_cells(const CellRect& r) {
  std::vector<std::uint8_t> out;
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) {
      const std::uint8_t* c = cell(row, col);
      out.push_back(c ? c[0] : 0);
      out.push_back(c ? c[1] : 0);
    }
  return out;
}

// Needs the rectangle that save_cells was given, since the buffer holds no size. The index moves
// on for cells off the screen too.
void restore_cells(const CellRect& r, const std::vector<std::uint8_t>& cells) {
  std::size_t i = 0;
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col, i += 2) {
      // Stops before a pair that is not complete, so a short buffer restores the cells it covers
      // and leaves the rest.
      if (i + 1 >= cells.size()) return;
      if (std::uint8_t* c = cell(row, col)) {
        c[0] = cells[i];
        c[1] = cells[i + 1];
      }
    }
}

void frame_cells(const CellRect& r, int foreground, int background, int style) {
  if (style == 0) return;
  // Corners upper left, upper right, lower left, lower right; horizontal; vertical.
  static constexpr std::uint8_t kSingle[6] = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
  static constexpr std::uint8_t kDouble[6] = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
  std::uint8_t chars[6];
  if (style == -1 || style == -2) {
    std::copy_n(style == -1 ? kSingle : kDouble, 6, chars);
  } else {
    // Just the low byte of style is used; 32, for example, makes a border of blanks.
    std::fill_n(chars, 6, static_cast<std::uint8_t>(style));
  }
  // Background in the high four bits, foreground in the low four; foreground bit 0x10 sets the top
  // bit. Foreground 0x1E on background 1 gives 0x10 | 0x0E | 0x80 = 0x9E.
  const auto attribute = static_cast<std::uint8_t>((background & 0x0F) << 4 | (foreground & 0x0F) |
                                                   (foreground & 0x10 ? 0x80 : 0));
  auto put = [&](int row, int col, std::uint8_t ch) {
    if (std::uint8_t* c = cell(row, col)) {
      c[0] = ch;
      c[1] = attribute;
    }
  };
  // The sides leave out the corners, which are put last. In a rectangle of one row the lower
  // corners therefore replace the upper ones.
  for (int col = r.left + 1; col < r.right; ++col) {
    put(r.top, col, chars[4]);
    put(r.bottom, col, chars[4]);
  }
  for (int row = r.top + 1; row < r.bottom; ++row) {
    put(row, r.left, chars[5]);
    put(row, r.right, chars[5]);
  }
  put(r.top, r.left, chars[0]);
  put(r.top, r.right, chars[1]);
  put(r.bottom, r.left, chars[2]);
  put(r.bottom, r.right, chars[3]);
}

}  // namespace scheme_io
