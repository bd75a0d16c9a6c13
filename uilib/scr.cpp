/*
 * Draws text, borders and windows by moving the one hardware cursor and writing cells there, and
 * copies rectangles directly between video memory and callers' buffers. Border drawing notes the
 * cursor and puts it back, while the text routines leave it where the writing ended. Mode, column
 * count and output page are asked for anew when needed, so a change of mode or page takes effect
 * at the next call. Rectangle routines refuse graphics modes before they touch a buffer. A text
 * window carries its own cursor in screen coordinates, set by win_set_cursor and carried on by
 * win_write.
 */
#include "uilib/scr.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/machine/machine.h"
#include "uilib/hw.h"
#include "uilib/settings.h"
#include "uilib/sys.h"

namespace ui {
namespace {

// A page of 25 rows of 80 two-byte cells fills 4000 of these bytes.
constexpr int kPageStride = 4096;      // 25-row pages
constexpr int kTallPageStride = 8256;  // pages of other row counts
// 43 rows × 80 columns × 2 bytes.
constexpr int kTallPageBytes = 6880;

struct FrameChars {
  std::uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

constexpr FrameChars kSingle{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr FrameChars kDouble{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

// Counts of zero or less are dropped here, so callers may pass the inner width of a very narrow
// border unchecked.
void cells_at(int row, int col, int count, int character, int fg, int bg) {
  if (count <= 0) return;
  hw_set_cursor(row, col);
  hw_write_cells(count, character, fg, bg);
}

// across is the number of horizontal cells between the corners. Writing moves the cursor, hence
// the saving at the start and the restoring at the end. Where top equals bottom, the side loop
// does not run and the bottom edge overwrites the top one.
void draw_border(int top, int left, int bottom, int right, int fg, int bg, const FrameChars& f, int across) {
  int row = 0;
  int col = 0;
  hw_get_cursor(row, col);
  cells_at(top, left, 1, f.top_left, fg, bg);
  cells_at(top, left + 1, across, f.horizontal, fg, bg);
  cells_at(top, right, 1, f.top_right, fg, bg);
  for (int r = top + 1; r < bottom; ++r) {
    cells_at(r, left, 1, f.vertical, fg, bg);
    cells_at(r, right, 1, f.vertical, fg, bg);
  }
  cells_at(bottom, left, 1, f.bottom_left, fg, bg);
  cells_at(bottom, left + 1, across, f.horizontal, fg, bg);
  cells_at(bottom, right, 1, f.bottom_right, fg, bg);
  hw_set_cursor(row, col);
}

struct Mode {
  int mode = 0;
  int columns = 0;
  int page = 0;
};

Mode current_mode() {
  Mode m;
  hw_get_mode(m.mode, m.columns, m.page);
  return m;
}

bool graphics_mode(const Mode& m) { return m.mode >= 4 && m.mode <= 6; }

// A page that the mode has: 0-7, and 0-3 in the 80-column modes 2 and 3; none above mode 3.
bool page_exists(int page, int mode) {
  if (page < 0 || page > 7 || mode > 3) return false;
  return !((mode == 2 || mode == 3) && page > 3);
}

// Runs copy(video offset, buffer offset, cells) for each piece of the rectangle of the output
// page: one piece when it spans the screen's width, else one per row.
template <typename Copy>
int for_each_piece(int top, int left, int bottom, int right, Copy copy) {
  // Returning before any call of copy is what leaves buffer and screen unchanged in a graphics
  // mode.
  const Mode m = current_mode();
  if (graphics_mode(m)) return -1;
  const int width = right - left + 1;
  const int rows = bottom - top + 1;
  // Byte offset of the row's first cell. With 80 columns, row 2, left 10 on page 1 gives (2 × 80 +
  // 10) × 2 + 4096 = 4436.
  auto offset = [&](int row) { return (row * m.columns + left) * 2 + m.page * kPageStride; };
  // Full-width rows follow one another in video memory without gaps, so a single copy does.
  // Narrower rows lie m.columns cells apart on the screen but are packed width × 2 bytes apart in
  // the buffer.
  if (width == m.columns) {
    copy(offset(top), 0, rows * width);
  } else {
    for (int r = 0; r < rows; ++r) copy(offset(top + r), r * width * 2, width);
  }
  return 0;
}

}  // namespace

void scr_box(int top, int left, int bottom, int right, int fg, int bg, int style) {
  if (style == kFrameNone) return;
  FrameChars f{};
  if (style == kFrameSingle) f = kSingle;
  else if (style == kFrameDouble) f = kDouble;
  else {
    // Keeps the low byte of the style as the character for corners and sides alike: 176 draws
    // everything with character 176.
    const auto c = static_cast<std::uint8_t>(style);
    f = {c, c, c, c, c, c};
  }
  draw_border(top, left, bottom, right, fg, bg, f, left == right ? 1 : right - left - 1);
}

void scr_frame(int top, int left, int bottom, int right, int fg, int bg, int double_line) {
  // A frame one column wide has an inner width of -1, for which cells_at writes nothing.
  draw_border(top, left, bottom, right, fg, bg, double_line != 0 ? kDouble : kSingle, right - left - 1);
}

void scr_text_at(const char* text, int fg, int bg, int row, int col) {
  hw_set_cursor(row, col);
  hw_write_string(text, fg, bg);
}

int scr_write_at(int row, int col, int fg, int bg, const char* text) {
  scr_text_at(text, fg, bg, row, col);
  return 0;
}

int scr_text_centered(const char* text, int fg, int bg) {
  const auto length = static_cast<int>(std::strlen(text));
  // Leaves before the cursor is moved, so an empty text changes nothing.
  if (length == 0) return -1;
  int row = 0;
  int col = 0;
  hw_get_cursor(row, col);
  // An odd remainder goes to the right: 3 characters in 80 columns start at (80 - 3) / 2 = 38.
  scr_text_at(text, fg, bg, row, (current_mode().columns - length) / 2);
  return 0;
}

void scr_hint_line(int row, int col, int fg, int bg, std::uint8_t* save_buffer, const char* text) {
  // Must precede the text, or the buffer would hold the hint instead of what it covers.
  scr_save_rect(row, 0, row, 79, save_buffer);
  scr_text_at(text, fg, bg, row, col);
}

int scr_cursor_left() {
  int row = 0;
  int col = 0;
  hw_get_cursor(row, col);
  if (col == 0) return -1;
  hw_set_cursor(row, col - 1);
  return 0;
}

int scr_cursor_right() {
  int row = 0;
  int col = 0;
  hw_get_cursor(row, col);
  // From the last column the step goes to column 0 of the next row; on row 24 it is refused and
  // the cursor stays.
  if (col < current_mode().columns - 1) {
    hw_set_cursor(row, col + 1);
    return 0;
  }
  if (row >= 24) return -1;
  hw_set_cursor(row + 1, 0);
  return 0;
}

int scr_cursor_shape(int hide, int start, int end) {
  // start is checked even when hide replaces it, so scr_hide_cursor passes 0 for both lines.
  if (start < 0 || start > 13 || end < 0 || end > 13) return -1;
  RegisterRecord r{};
  r.ah = 0x01;
  // Bit 5 of CH tells the BIOS to hide the cursor.
  r.ch = static_cast<std::uint16_t>(hide != 0 ? 0x20 : start);
  r.cl = static_cast<std::uint16_t>(end);
  return hw_interrupt(0x10, r, r);
}

int scr_hide_cursor() { return scr_cursor_shape(1, 0, 0); }

int scr_cursor_normal() { return sys_is_mono() != 0 ? scr_cursor_shape(0, 11, 12) : scr_cursor_shape(0, 6, 7); }

int scr_select_page(int page) {
  if (!page_exists(page, current_mode().mode)) return -1;
  hw_set_page_vars(page);
  return scr_nop();
}

int scr_copy_page(int source_page, int target_page) {
  // The source must be a page of the current mode, the target merely 0-7. At the larger stride
  // page 7 starts at 7 × 8256 = 57792, which still fits the 16-bit offset.
  if (!page_exists(source_page, current_mode().mode) || target_page < 0 || target_page > 7) return -1;
  const bool short_pages = ui_last_row == 24;
  const int stride = short_pages ? kPageStride : kTallPageStride;
  const int bytes = short_pages ? kPageStride : kTallPageBytes;
  const auto at = [stride](int page) {
    return FarAddress{machine::kColourTextSegment, static_cast<std::uint16_t>(page * stride)};
  };
  hw_move_far(bytes, at(source_page), at(target_page));
  return 0;
}

int scr_nop() { return 0; }

int scr_save_rect(int top, int left, int bottom, int right, std::uint8_t* buffer) {
  return for_each_piece(top, left, bottom, right,
                        [buffer](int video, int at, int cells) { hw_copy_from_screen(cells, video, buffer + at); });
}

int scr_restore_rect(int top, int left, int bottom, int right, const std::uint8_t* buffer) {
  return for_each_piece(top, left, bottom, right,
                        [buffer](int video, int at, int cells) { hw_copy_to_screen(cells, video, buffer + at); });
}

int scr_swap_rect(int top, int left, int bottom, int right, std::uint8_t* buffer) {
  const std::size_t bytes = saved_rect_bytes(top, left, bottom, right);
  std::vector<std::uint8_t> screen;
  try {
    // Memory is obtained before the screen is touched, so a shortage changes neither side.
    screen.resize(bytes);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // Without a text mode nothing is exchanged and the caller's buffer stays as it was.
  if (scr_save_rect(top, left, bottom, right, screen.data()) != 0) return -1;
  // The buffer is drawn first and overwritten afterwards; the other way round its contents would
  // be lost.
  scr_restore_rect(top, left, bottom, right, buffer);
  std::memcpy(buffer, screen.data(), bytes);
  return 0;
}

int scr_clear_rect(int lines, int fg, int bg, int top, int left, int bottom, int right, int down) {
  const Mode m = current_mode();
  if (left < 0 || left > right || right > m.columns) return -1;
  if (top < 0 || top > bottom || bottom > ui_last_row) return -1;
  if (lines < 0 || lines > bottom - top + 1) return -1;
  if (top == bottom && lines > 1) return -1;
  // Foregrounds from 16 up mean colour fg - 16 with bit 7 set. fg 20 on bg 9 gives 9 × 16 + 4 =
  // 0x94; fg 14 on bg 1 gives 0x1E.
  const int attribute = fg < 16 ? (bg * 16 + fg) & 0xFF : ((bg * 16 + fg - 16) & 0xFF) | 0x80;
  RegisterRecord r{};
  // BIOS functions 6 and 7 scroll up and down; with AL 0 they blank the whole rectangle.
  r.ah = static_cast<std::uint16_t>(down != 0 ? 0x07 : 0x06);
  r.al = static_cast<std::uint16_t>(lines);
  r.bh = static_cast<std::uint16_t>(attribute);
  r.ch = static_cast<std::uint16_t>(top);
  r.cl = static_cast<std::uint16_t>(left);
  r.dh = static_cast<std::uint16_t>(bottom);
  r.dl = static_cast<std::uint16_t>(right);
  hw_interrupt(0x10, r, r);
  if (ui_bright_background != 0) {
    machine::Machine& pc = machine::the();
    // The mode control register lies 4 above the CRTC base port. Both values written leave its
    // blink bit clear, so attribute bit 7 shows as a bright background.
    const auto mode_control = static_cast<std::uint16_t>(pc.bda16(machine::bda::kCrtcBase) + 4);
    pc.port_out(mode_control, m.columns == 80 ? 0x09 : 0x08);
  }
  return 0;
}

// row and col count from the window's corner. A refused position moves neither the hardware cursor
// nor the stored one.
int win_set_cursor(TextWindow& window, int row, int col) {
  if (window.left + col >= window.right || window.top + row >= window.bottom) return -1;
  const int inset = window.framed != 0 ? 1 : 0;
  const int r = window.top + row + inset;
  const int c = window.left + col + inset;
  hw_set_cursor(r, c);
  // Stored with the inset already added, as win_write uses these values directly.
  window.cursor_row = static_cast<std::int16_t>(r);
  window.cursor_col = static_cast<std::int16_t>(c);
  return 0;
}

void win_write(TextWindow& window, const char* text, int fg, int bg, int wrap) {
  hw_set_cursor(window.cursor_row, window.cursor_col);
  // The first row may be filled up to, but not including, column right: from column 12 with right
  // 16 that is 4 characters. Without wrap the rest of the text is dropped.
  int written = hw_write_max_raw(text, fg, bg, window.right - window.cursor_col);
  window.cursor_col = static_cast<std::int16_t>(window.cursor_col + written);
  if (wrap == 0) return;
  const char* rest = text + written;
  // Further rows start at left + 1 and hold right - left - 1 characters. The last row used is
  // bottom - 2, and text left over after it is dropped. next and cursor_row advance together.
  for (int next = window.cursor_row + 1; *rest != '\0' && next < window.bottom - 1; ++next) {
    ++window.cursor_row;
    hw_set_cursor(next, window.left + 1);
    written = hw_write_max_raw(rest, fg, bg, window.right - window.left - 1);
    window.cursor_col = static_cast<std::int16_t>(window.left + 1 + written);
    rest += written;
  }
}

}  // namespace ui
