// Hardware and BIOS layer: software interrupts, the speaker, direct video memory and the BIOS
// video calls on the library's output page (the active-page byte of the BIOS data area).
// Colours: fg 0-15 (16-31 the same colour blinking), bg 0-7 (0-15 with ui_bright_background).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ui {

// Registers of one software interrupt, one 16-bit word each; a byte register stands in the low
// byte of its word. Input: DS and ES are loaded only when non-zero (0 keeps the caller's
// segment). Output: cleared, then ES, SI, DI and the byte registers after the interrupt; DS
// receives the caller's data segment.
struct RegisterRecord {
  std::uint16_t ds, es, si, di;
  std::uint16_t ah, al, bh, bl, ch, cl, dh, dl;
};
static_assert(sizeof(RegisterRecord) == 24);
static_assert(offsetof(RegisterRecord, ah) == 8);
static_assert(offsetof(RegisterRecord, dl) == 22);

// The data and extra segment a module runs with: what a service sees in DS and ES when the
// record leaves them 0.
inline constexpr std::uint16_t kCallerSegment = 0x2000;

// An address in the machine's memory.
struct FarAddress {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

// The attribute byte of a foreground and background (bits 4-6, or 4-7 with bright
// backgrounds; fg 16-31 sets bit 7).
std::uint8_t hw_attribute(int fg, int bg);

// Issues interrupt number with the input registers (carry cleared first) and writes the
// registers after it into out (which may be in). → 0 carry clear, AX when carry set, 99 when
// carry set with AX 0. Number 0 issues nothing and returns 0.
int hw_interrupt(int number, const RegisterRecord& in, RegisterRecord& out);
// 1 when the BIOS keyboard service reports a waiting key (left in the buffer), else 0.
int hw_key_waiting();

// A tone of frequency Hz (0: silence) for duration changes of the tick counter; the speaker is
// off afterwards.
void hw_sound(int frequency, int duration_ticks);
// Speaker off, timer channel 2 in square-wave mode; a non-zero divisor is loaded and sounds.
void hw_speaker(std::uint16_t divisor);

// Text video memory: B000 for a monochrome equipment word, else B800.
std::uint16_t hw_video_segment();
// Cells (character, attribute) between a buffer and video memory at a byte offset.
void hw_copy_to_screen(int count, int offset, const std::uint8_t* buffer);
void hw_copy_from_screen(int count, int offset, std::uint8_t* buffer);
// Sets the attributes of a rectangle of page 0, characters kept. → 0, or −1 (nothing changed)
// for a rectangle off the screen.
int hw_fill_attr(int top, int left, int bottom, int right, int fg, int bg);
// Forward byte copy between far addresses (the two names are one operation).
void hw_move_far(int count, FarAddress source, FarAddress target);
void hw_copy_far(int count, FarAddress source, FarAddress target);

// BIOS video calls on the output page. The writing routines never wrap.
void hw_set_cursor(int row, int col);
void hw_get_cursor(int& row, int& col);
void hw_cursor_advance();
int hw_get_mode(int& mode, int& columns, int& page);            // → AX: mode in the low byte
int hw_read_cell(int& character, int& fg, int& bg);             // → 0
void hw_write_cells(int count, int character, int fg, int bg);  // cursor unchanged
void hw_write_chars(int count, int character);                  // attributes unchanged
void hw_teletype(int character, int colour);
void hw_write_cell(int character, int fg, int bg);  // cursor unchanged
void hw_put_char(int character, int fg, int bg);    // cursor one column right
void hw_write_string(const char* text, int fg, int bg);
void hw_write_n(const char* text, int fg, int bg, int n);       // exactly n, tab as blank
int hw_write_max(const char* text, int fg, int bg, int n);      // up to n or the NUL, tab as blank
void hw_write_n_raw(const char* text, int fg, int bg, int n);   // exactly n as they are
int hw_write_max_raw(const char* text, int fg, int bg, int n);  // up to n or the NUL
// Makes page the output page (BIOS data only; the page on display stays).
void hw_set_page_vars(int page);

}  // namespace ui
