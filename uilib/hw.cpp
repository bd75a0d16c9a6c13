/*
 * Drives a PC's BIOS and hardware through the machine object that pc() returns. Text goes out one
 * character at a time as BIOS video calls on the output page, which video_call looks up for each
 * call. Block copies, attribute fills and far moves write straight into memory and then call
 * video_changed. On a CGA in text mode the block copies are timed to the display's retraces.
 * Colours pass through hw_attribute on the way out, except in hw_teletype, and hw_read_cell splits
 * them again on the way back.
 */
#include "uilib/hw.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/machine/machine.h"
#include "uilib/settings.h"

namespace ui {
namespace {

using machine::Registers;
namespace bda = machine::bda;

constexpr std::uint32_t kTimerClock = 1193180;
constexpr std::uint8_t kStatusDisplayOff = 0x01;  // horizontal retrace or border
constexpr std::uint8_t kStatusRetrace = 0x08;     // vertical retrace
constexpr int kRetraceBlockCells = 240;
constexpr int kRetraceByteCells = 94;

machine::Machine& pc() { return machine::the(); }

// Keeps the low eight bits, so out-of-range values wrap silently: 0x1FF becomes 0xFF.
std::uint8_t low(int v) { return static_cast<std::uint8_t>(v); }

// The status register lies 6 above the CRTC base port, on colour and monochrome adapters alike:
// 0x3D4 gives 0x3DA, 0x3B4 gives 0x3BA.
std::uint16_t status_port() { return static_cast<std::uint16_t>(pc().bda16(bda::kCrtcBase) + 6); }

// Waits first for the bit to clear, then for it to set. Testing only for "set" could return at the
// tail of a retrace, with too little of it left for the copy.
void wait_status(std::uint16_t port, std::uint8_t bit) {
  while ((pc().port_in(port) & bit) != 0) {
  }
  while ((pc().port_in(port) & bit) == 0) {
  }
}

// Registers of a BIOS video call on the output page.
Registers video_call(std::uint8_t function) {
  Registers r;
  r.set_ah(function);
  r.set_bh(pc().bda8(bda::kActivePage));
  return r;
}

// BIOS function 09h leaves the cursor where it is, so the advance has to follow or the next
// character would overwrite this one.
void write_one(int character, std::uint8_t attribute) {
  Registers r = video_call(0x09);
  r.set_al(low(character));
  r.set_bl(attribute);
  r.cx = 1;
  pc().interrupt(0x10, r);
  hw_cursor_advance();
}

// Writes n characters at the cursor, a tab as a blank unless raw; with stop_at_nul the NUL
// ends the text early. → the number written.
int write_text(const char* text, int fg, int bg, int n, bool raw, bool stop_at_nul) {
  const std::uint8_t attribute = hw_attribute(fg, bg);
  int written = 0;
  for (; written < n; ++written) {
    char c = text[written];
    if (stop_at_nul && c == '\0') break;
    if (!raw && c == '\t') c = ' ';
    write_one(static_cast<unsigned char>(c), attribute);
  }
  return written;
}

// True when video memory may be copied in one block: monochrome, EGA/VGA active or not a
// CGA text mode.
bool block_copy_safe(std::uint16_t segment) {
  if (segment == machine::kMonoTextSegment) return true;
  const std::uint8_t ega = pc().bda8(bda::kEgaInfo);
  // A non-zero EGA byte with bit 3 clear means an active EGA/VGA: 0x60 passes, while 0x08
  // (inactive) and 0 (none) go on to the mode test.
  if (ega != 0 && (ega & 0x08) == 0) return true;
  return pc().bda8(bda::kVideoMode) > 3;
}

// Runs move(first cell, cells) over count cells, timed to the retraces on a CGA in a text mode:
// blocks of up to 240 cells in a vertical retrace, then up to 94 cells one in each horizontal
// retrace.
template <typename Move>
void timed_copy(int count, Move move) {
  if (count <= 0) return;
  if (block_copy_safe(hw_video_segment())) {
    move(0, count);
    return;
  }
  const std::uint16_t port = status_port();
  int done = 0;
  while (done < count) {
    // A rest of 94 cells or fewer skips the vertical retrace. For 700 cells the loop copies 240 +
    // 94, again 240 + 94, and then the last 32 in horizontal retraces alone.
    if (count - done > kRetraceByteCells) {
      const int cells = std::min(kRetraceBlockCells, count - done);
      wait_status(port, kStatusRetrace);
      move(done, cells);
      done += cells;
    }
    const int cells = std::min(kRetraceByteCells, count - done);
    for (int c = 0; c < cells; ++c) {
      wait_status(port, kStatusDisplayOff);
      move(done + c, 1);
    }
    done += cells;
  }
}

// The offset wraps at 64 KB and stays inside the segment.
std::uint8_t* video_byte(std::uint16_t segment, int offset, int byte) {
  return pc().at(segment, static_cast<std::uint16_t>(offset + byte));
}

}  // namespace

// For fg 20 on bg 1: 0x10 for the background, 4 for the colour and 0x80 for blinking make 0x94.
// With bright backgrounds bit 7 is also the top background bit, so fg 20 on bg 9 gives 0x94 too.
std::uint8_t hw_attribute(int fg, int bg) {
  const int background = ui_bright_background == 1 ? (bg & 0x0F) : (bg & 0x07);
  int attribute = background << 4;
  if (fg >= 16) attribute |= ((fg - 16) & 0x0F) | 0x80;
  else attribute |= fg & 0x0F;
  return static_cast<std::uint8_t>(attribute);
}

int hw_interrupt(int number, const RegisterRecord& in, RegisterRecord& out) {
  if (number == 0) return 0;
  Registers r;
  r.ds = in.ds != 0 ? in.ds : kCallerSegment;
  r.es = in.es != 0 ? in.es : kCallerSegment;
  r.si = in.si;
  r.di = in.di;
  r.ax = static_cast<std::uint16_t>((low(in.ah) << 8) | low(in.al));
  r.bx = static_cast<std::uint16_t>((low(in.bh) << 8) | low(in.bl));
  r.cx = static_cast<std::uint16_t>((low(in.ch) << 8) | low(in.cl));
  r.dx = static_cast<std::uint16_t>((low(in.dh) << 8) | low(in.dl));
  r.set_carry(false);
  pc().interrupt(static_cast<std::uint8_t>(number), r);
  // All input is in r by now, so clearing out does no harm when it is the same record as in.
  out = RegisterRecord{};
  out.ds = kCallerSegment;
  out.es = r.es;
  out.si = r.si;
  out.di = r.di;
  out.ah = r.ah();
  out.al = r.al();
  out.bh = r.bh();
  out.bl = r.bl();
  out.ch = r.ch();
  out.cl = r.cl();
  out.dh = r.dh();
  out.dl = r.dl();
  if (!r.carry()) return 0;
  // AX 0 with carry set becomes 99, because returning 0 would read as success.
  return r.ax != 0 ? r.ax : 99;
}

int hw_key_waiting() {
  Registers r;
  r.set_ah(0x01);
  pc().interrupt(0x16, r);
  // Function 01h of the keyboard service sets the zero flag when no key is waiting.
  return r.zero() ? 0 : 1;
}

void hw_sound(int frequency, int duration_ticks) {
  // The divisor is the timer clock over the frequency, rounded down: 500 Hz gives 2386. Frequency
  // 0 must not reach this division.
  if (frequency != 0) hw_speaker(static_cast<std::uint16_t>(kTimerClock / static_cast<std::uint32_t>(frequency)));
  if (duration_ticks != 0 && !pc().skips_timed_waits()) {
    const std::uint32_t ticks = machine::bda_address(bda::kTicks);
    std::uint16_t last = pc().peek16(ticks);
    // Counts changes of the tick word rather than a difference, so its wrap to 0 is just one more
    // change. The first change can come at once, so n changes last between n - 1 and n ticks.
    for (int changes = 0; changes < duration_ticks;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      const std::uint16_t now = pc().peek16(ticks);
      if (now != last) {
        ++changes;
        last = now;
      }
    }
  }
  hw_speaker(0);
}

void hw_speaker(std::uint16_t divisor) {
  namespace port = machine::port;
  // Only the two low gate bits belong to the speaker; the other bits of the port are written back
  // as read.
  pc().port_out(port::kSpeakerGate, pc().port_in(port::kSpeakerGate) & 0xFC);
  // The control word makes channel 2 expect the low divisor byte, then the high one. It must
  // precede both, and the gate opens only after the divisor is complete.
  pc().port_out(port::kTimerControl, 0xB6);
  if (divisor == 0) return;
  pc().port_out(port::kTimerChannel2, low(divisor));
  pc().port_out(port::kTimerChannel2, low(divisor >> 8));
  pc().port_out(port::kSpeakerGate, pc().port_in(port::kSpeakerGate) | 0x03);
}

std::uint16_t hw_video_segment() {
  // Read anew on each call, so a changed equipment word takes effect with the next copy or fill.
  const std::uint16_t equipment = pc().equipment();
  return (equipment & 0x30) == 0x30 ? machine::kMonoTextSegment : machine::kColourTextSegment;
}

void hw_copy_to_screen(int count, int offset, const std::uint8_t* buffer) {
  const std::uint16_t segment = hw_video_segment();
  timed_copy(count, [&](int first, int cells) {
    // count is in cells but offset in bytes, and the buffer must hold 2 * count bytes. The same
    // index runs through buffer and screen.
    for (int i = first * 2; i < (first + cells) * 2; ++i) *video_byte(segment, offset, i) = buffer[i];
  });
  pc().video_changed();
}

void hw_copy_from_screen(int count, int offset, std::uint8_t* buffer) {
  const std::uint16_t segment = hw_video_segment();
  timed_copy(count, [&](int first, int cells) {
    for (int i = first * 2; i < (first + cells) * 2; ++i) buffer[i] = *video_byte(segment, offset, i);
  });
}

int hw_fill_attr(int top, int left, int bottom, int right, int fg, int bg) {
  if (left < 0 || left > 79) return -1;
  if (top < 0 || top > ui_last_row) return -1;
  const int rows = bottom - top + 1;
  const int cols = right - left + 1;
  if (rows < 1 || rows > ui_last_row + 1) return -1;
  if (cols < 1 || cols > 80) return -1;
  // The checks above return before anything is written, so a refused rectangle leaves the screen
  // as it was.
  const std::uint8_t attribute = hw_attribute(fg, bg);
  const std::uint16_t segment = hw_video_segment();
  const std::uint16_t port = status_port();
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      // A row takes 160 bytes and the attribute follows its character: row 7, column 3 is byte
      // 1120 + 6 + 1 = 1127. Each write waits for its own horizontal retrace, whatever the
      // adapter.
      wait_status(port, kStatusDisplayOff);
      *pc().at(segment, static_cast<std::uint16_t>(160 * row + 2 * col + 1)) = attribute;
    }
  }
  pc().video_changed();
  return 0;
}

void hw_move_far(int count, FarAddress source, FarAddress target) {
  const std::uint32_t from = machine::linear(source.segment, source.offset);
  const std::uint32_t to = machine::linear(target.segment, target.offset);
  // The ascending order is part of the result when the areas overlap: with the target 2 bytes
  // above the source, the first two bytes repeat through the whole target. The linear addresses do
  // not wrap at a segment's end.
  for (int i = 0; i < count; ++i) {
    const auto k = static_cast<std::uint32_t>(i);
    *pc().at(to + k) = *pc().at(from + k);
  }
  pc().video_changed();
}

void hw_copy_far(int count, FarAddress source, FarAddress target) { hw_move_far(count, source, target); }

void hw_set_cursor(int row, int col) {
  Registers r = video_call(0x02);
  r.set_dh(low(row));
  r.set_dl(low(col));
  pc().interrupt(0x10, r);
}

void hw_get_cursor(int& row, int& col) {
  Registers r = video_call(0x03);
  pc().interrupt(0x10, r);
  row = r.dh();
  col = r.dl();
}

void hw_cursor_advance() {
  int row = 0;
  int col = 0;
  hw_get_cursor(row, col);
  // The column is raised without a check against the screen width, so it can pass column 79.
  hw_set_cursor(row, col + 1);
}

int hw_get_mode(int& mode, int& columns, int& page) {
  Registers r = video_call(0x0F);
  pc().interrupt(0x10, r);
  mode = r.al();
  columns = r.ah();
  page = r.bh();
  // AX holds the columns above the mode: mode 3 with 80 columns returns 0x5003.
  return r.ax;
}

int hw_read_cell(int& character, int& fg, int& bg) {
  Registers r = video_call(0x08);
  pc().interrupt(0x10, r);
  character = r.al();
  const std::uint8_t attribute = r.ah();
  fg = attribute & 0x0F;
  // Bit 7 means blinking only without bright backgrounds: 0x94 reads as fg 20 on bg 1, but with
  // them as fg 4 on bg 9.
  if ((attribute & 0x80) != 0 && ui_bright_background != 1) {
    bg = (attribute >> 4) & 0x07;
    fg += 16;
  } else {
    bg = attribute >> 4;
  }
  return 0;
}

void hw_write_cells(int count, int character, int fg, int bg) {
  Registers r = video_call(0x09);
  r.set_al(low(character));
  r.set_bl(hw_attribute(fg, bg));
  r.cx = static_cast<std::uint16_t>(count);
  pc().interrupt(0x10, r);
}

void hw_write_chars(int count, int character) {
  Registers r = video_call(0x0A);
  r.set_al(low(character));
  r.cx = static_cast<std::uint16_t>(count);
  pc().interrupt(0x10, r);
}

void hw_teletype(int character, int colour) {
  Registers r = video_call(0x0E);
  r.set_al(low(character));
  // The colour goes to BL as it is, not through hw_attribute, so the blink and background rules do
  // not apply.
  r.set_bl(low(colour));
  pc().interrupt(0x10, r);
}

void hw_write_cell(int character, int fg, int bg) { hw_write_cells(1, character, fg, bg); }

void hw_put_char(int character, int fg, int bg) { write_one(character, hw_attribute(fg, bg)); }

void hw_write_string(const char* text, int fg, int bg) {
  const std::uint8_t attribute = hw_attribute(fg, bg);
  // A tab is written as its own character here, unlike in hw_write_n.
  for (; *text != '\0'; ++text) write_one(static_cast<unsigned char>(*text), attribute);
}

// A NUL does not stop this one, so text must have n readable bytes.
void hw_write_n(const char* text, int fg, int bg, int n) { write_text(text, fg, bg, n, false, false); }

int hw_write_max(const char* text, int fg, int bg, int n) { return write_text(text, fg, bg, n, false, true); }

void hw_write_n_raw(const char* text, int fg, int bg, int n) { write_text(text, fg, bg, n, true, false); }

int hw_write_max_raw(const char* text, int fg, int bg, int n) { return write_text(text, fg, bg, n, true, true); }

void hw_set_page_vars(int page) {
  // video_call reads this byte, so the calls that follow address the new page. The copies and
  // hw_fill_attr do not consult it.
  pc().set_bda8(bda::kActivePage, low(page));
  pc().set_bda16(bda::kPageOffset, static_cast<std::uint16_t>(pc().bda16(bda::kPageLength) * page));
}

}  // namespace ui
