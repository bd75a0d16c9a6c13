// Screen and window primitives: borders, text, the cursor, pages, saved rectangles, clearing
// and scrolling, text windows. Positions are (row, column); rectangles are inclusive.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ui {

// Frame styles of scr_box: −1 single line, −2 double line, 0 none, any other value that
// character in every border cell.
inline constexpr int kFrameNone = 0;
inline constexpr int kFrameSingle = -1;
inline constexpr int kFrameDouble = -2;

// A saved rectangle is a caller's buffer of rows × columns cells of two bytes (character,
// attribute), row after row; this is its size in bytes.
constexpr std::size_t saved_rect_bytes(int top, int left, int bottom, int right) {
  return static_cast<std::size_t>(bottom - top + 1) * static_cast<std::size_t>(right - left + 1) * 2;
}

// A text window in screen coordinates; the cursor is kept up to date by the win_ routines. A
// framed window's text starts one row and one column inside.
struct TextWindow {
  std::int16_t left, top, right, bottom;
  std::int16_t spare[4];  // free for the callers
  std::int16_t cursor_col, cursor_row;
  std::int16_t framed;
};
static_assert(sizeof(TextWindow) == 22);
static_assert(offsetof(TextWindow, cursor_col) == 16);

// Borders and text.
void scr_box(int top, int left, int bottom, int right, int fg, int bg, int style);
void scr_frame(int top, int left, int bottom, int right, int fg, int bg, int double_line);
void scr_text_at(const char* text, int fg, int bg, int row, int col);
int scr_write_at(int row, int col, int fg, int bg, const char* text);  // → 0
int scr_text_centered(const char* text, int fg, int bg);               // on the cursor's row; −1 when empty
// Saves row (80 cells) into save_buffer, then writes text at (row, col). Put the row back with
// scr_restore_rect(row, 0, row, 79, save_buffer).
void scr_hint_line(int row, int col, int fg, int bg, std::uint8_t* save_buffer, const char* text);

// Cursor.
int scr_cursor_left();
int scr_cursor_right();
int scr_cursor_shape(int hide, int start, int end);
int scr_hide_cursor();
int scr_cursor_normal();  // lines 11-12 on a monochrome adapter, else 6-7

// Pages.
int scr_select_page(int page);  // makes page the output page; the page on display stays
int scr_copy_page(int source_page, int target_page);
int scr_nop();

// Rectangles of the output page.
int scr_save_rect(int top, int left, int bottom, int right, std::uint8_t* buffer);
int scr_restore_rect(int top, int left, int bottom, int right, const std::uint8_t* buffer);
int scr_swap_rect(int top, int left, int bottom, int right, std::uint8_t* buffer);
// Scrolls the rectangle up (down 0) or down by lines rows, freed rows blank in fg and bg;
// lines 0 clears it. → 0, or −1 for a bad rectangle.
int scr_clear_rect(int lines, int fg, int bg, int top, int left, int bottom, int right, int down);

// Text windows.
int win_set_cursor(TextWindow& window, int row, int col);
void win_write(TextWindow& window, const char* text, int fg, int bg, int wrap);

}  // namespace ui
