/*
 * Turns the machine's video state and memory into pixels or UTF-8 text. render() copies the state
 * once, sizes and clears the picture, then hands it to the text or the graphics painter. Both look
 * colours up in a palette resolved beforehand and lay the mouse pointer into the output alone.
 * Text memory is read as pairs of character and attribute from display_start, wrapping at its end;
 * blinks() and text_dump() walk it the same way and must stay in step with render_text().
 */
#include "platform/screen/picture/render.h"

#include <algorithm>

#include "platform/screen/bios/devices.h"
#include "platform/screen/picture/glyphs.h"
#include "platform/screen/bios/mouse.h"
#include "platform/screen/picture/text_font.h"

namespace screen {
namespace {

using machine::Machine;
using machine::VideoState;

struct Palette {
  std::uint32_t rgb[16];
};

// Resolves the 16 colours once a picture, so the pixel loops only index. Indices must stay within
// 0 to 15, hence the masks with 15 in the callers.
Palette palette_of(const VideoState& v) {
  Palette p{};
  for (int i = 0; i < 16; ++i) {
    const auto c = machine::colour_rgb(v, i);
    p.rgb[i] = (std::uint32_t{c[0]} << 16) | (std::uint32_t{c[1]} << 8) | c[2];
  }
  return p;
}

bool pointer_visible(Machine& m) {
  const MouseState& s = devices(m).mouse;
  return s.installed && s.show_counter >= 0;
}

// The cursor's scan lines in a cell of the given height. Shapes set for an 8-line cell are
// stretched as a VGA does: an underline stays at the bottom, a block grows with the cell.
bool cursor_lines(const VideoState& v, int cell, int& first, int& last) {
  // Bit 5 of the start line hides the cursor, as does a start below the end line.
  if (v.cursor_start & 0x20) return false;
  int start = v.cursor_start & 0x1F;
  int end = v.cursor_end & 0x1F;
  if (start > end) return false;
  // An end line of 8 or more counts as set for the tall cell and is not stretched. In a 16-line
  // cell the underline 6-7 becomes 13-14, and the block 0-7 becomes 0-15.
  if (end < 8 && cell > 8) {
    if (start >= 4) {
      start = cell - 8 + start - 1;
      end = cell - 8 + end - 1;
    } else {
      start = start * cell / 8;
      end = (end + 1) * cell / 8 - 1;
    }
  }
  first = std::min(start, cell - 1);
  last = std::min(end, cell - 1);
  return true;
}

// Draws the text screen of v into out, no cell beyond the picture's size.
void render_text(Machine& m, const VideoState& v, Picture& out, BlinkPhase phase) {
  const Palette pal = palette_of(v);
  const int cell = kGlyphHeight;
  const int cols = std::min<int>(v.columns, out.width / kGlyphWidth), rows = std::min<int>(v.rows, out.height / cell);
  if (cols <= 0 || rows <= 0) return;
  const std::uint8_t* mem = m.text_memory();
  const std::uint32_t start = v.display_start;

  // The pointer in text modes inverts the colours of its cell.
  int pointer_col = -1, pointer_row = -1;
  if (pointer_visible(m)) {
    const MouseState& s = devices(m).mouse;
    const mouse::VirtualSize vs = mouse::virtual_size(v);
    // Virtual units to cells: at 8 units a cell, x 100 and y 50 give column 12, row 6. The inner
    // max avoids dividing by zero columns, the outer one a cell size of 0.
    pointer_col = s.x / std::max(1, vs.width / std::max(1, int{v.columns}));
    pointer_row = s.y / std::max(1, vs.height / std::max(1, int{v.rows}));
  }
  // Column and row -1 match no cell, so a hidden cursor needs no further test in the loop.
  int cursor_first = 0, cursor_last = -1, cursor_col = -1, cursor_row = -1;
  if (phase.cursor_on && cursor_lines(v, cell, cursor_first, cursor_last)) {
    const int page_length = std::max<int>(1, m.bda16(machine::bda::kPageLength));
    // The displayed page decides which of eight stored positions counts: start 4096 with a page
    // length of 4096 is page 1. A position holds the row in its high byte, so 0203h is row 2,
    // column 3.
    const int page = static_cast<int>(start / static_cast<std::uint32_t>(page_length)) & 7;
    const std::uint16_t pos = m.bda16(static_cast<std::uint16_t>(machine::bda::kCursorPositions + 2 * page));
    cursor_row = pos >> 8;
    cursor_col = pos & 0xFF;
  }

  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const std::uint32_t at = (start + static_cast<std::uint32_t>(r * v.columns + c) * 2) % machine::kTextMemorySize;
      const std::uint8_t ch = mem[at];
      std::uint8_t attr = mem[(at + 1) % machine::kTextMemorySize];
      // Flips the three colour bits of foreground and background but keeps the bright bit and bit
      // 7, so the pointer does not change whether a cell blinks.
      if (r == pointer_row && c == pointer_col) attr ^= 0x77;
      const int fg = attr & 15;
      // Bit 7 means either blinking or a bright background: 9Eh has background 1 with blinking on,
      // 9 with it off.
      const int bg = v.blink ? (attr >> 4) & 7 : attr >> 4;
      const bool hidden = v.blink && (attr & 0x80) && !phase.text_on;
      const std::uint32_t fg_rgb = pal.rgb[hidden ? bg : fg];
      const std::uint32_t bg_rgb = pal.rgb[bg];
      const std::uint8_t* glyph = &kTextFont[std::size_t{ch} * kGlyphHeight];
      for (int y = 0; y < cell; ++y) {
        std::uint8_t bits = glyph[y];
        // A full row of set bits draws the cursor in the cell's foreground colour.
        if (r == cursor_row && c == cursor_col && y >= cursor_first && y <= cursor_last) bits = 0xFF;
        std::uint32_t* px = &out.pixels[static_cast<std::size_t>((r * cell + y) * out.width + c * kGlyphWidth)];
        for (int x = 0; x < kGlyphWidth; ++x) px[x] = (bits & (0x80 >> x)) ? fg_rgb : bg_rgb;
      }
    }
  }
}

// Draws the framebuffer as v shows it into out, each pixel sx x sy times, none beyond the
// picture's size or the framebuffer's.
void render_graphics(Machine& m, const VideoState& v, Picture& out) {
  const Palette pal = palette_of(v);
  const int w = std::min<int>(v.width_px, machine::kFrameWidth), h = std::min<int>(v.height_px, machine::kFrameHeight);
  if (w <= 0 || h <= 0) return;
  // The scale follows from the size render() gave the picture: a 320 x 200 mode in 640 x 400 has
  // sx and sy 2.
  const int sx = out.width / w, sy = out.height / h;
  if (sx <= 0 || sy <= 0) return;

  // The pointer's masks over the colour indices of the framebuffer, in its own pixels; a
  // two-colour mode has one bit a pixel.
  const bool two_colours = v.mode == 0x06 || v.mode == 0x0F || v.mode == 0x11;
  const bool pointer = pointer_visible(m);
  int px0 = 0, py0 = 0;
  const MouseState& s = devices(m).mouse;
  if (pointer) {
    const mouse::VirtualSize vs = mouse::virtual_size(v);
    // Scales to framebuffer pixels before taking off the hot spot, which is in those pixels. The
    // corner may be negative: x 0 with hot_x 8 gives -8.
    px0 = s.x * w / vs.width - s.hot_x;
    py0 = s.y * h / vs.height - s.hot_y;
  }
  const std::uint8_t* fb = m.framebuffer();
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = fb + static_cast<std::size_t>(y) * machine::kFrameStride;
    const int my = y - py0;
    const bool pointer_row = pointer && my >= 0 && my < 16;
    // The row's first picture line; the others of a taller pixel are copies of it.
    std::uint32_t* line = &out.pixels[static_cast<std::size_t>(y * sy) * static_cast<std::size_t>(out.width)];
    if (sx == 1) {
      for (int x = 0; x < w; ++x) line[x] = pal.rgb[row[x] & 15];
    } else {
      for (int x = 0; x < w; ++x) {
        const std::uint32_t rgb = pal.rgb[row[x] & 15];
        for (int dx = 0; dx < sx; ++dx) line[x * sx + dx] = rgb;
      }
    }
    if (pointer_row) {
      // Starts at the first mask column on the screen: with px0 -8 that is mx 8, drawn at x 0.
      for (int mx = std::max(0, -px0); mx < 16 && px0 + mx < w; ++mx) {
        const int x = px0 + mx;
        // Taken from the framebuffer because the line already holds RGB values. A clear screen bit
        // makes the pixel 0, then a set cursor bit inverts it: clear and set give 15, both set
        // invert what is there. With two colours, 9 counts as 1 and inverts to 0.
        int index = row[x] & 15;
        const int bit = 0x8000 >> mx;
        if (two_colours) index &= 1;
        if (!(s.screen_mask[my] & bit)) index = 0;
        if (s.cursor_mask[my] & bit) index ^= two_colours ? 1 : 15;
        for (int dx = 0; dx < sx; ++dx) line[x * sx + dx] = pal.rgb[index];
      }
    }
    // Must follow the pointer, so that the copied lines show it too.
    for (int dy = 1; dy < sy; ++dy)
      std::copy_n(line, static_cast<std::size_t>(w * sx), line + static_cast<std::size_t>(dy) * out.width);
  }
}

}  // namespace

void picture_size(const VideoState& v, int& width, int& height) {
  if (v.text) {
    width = v.columns * kGlyphWidth;
    height = v.rows * kGlyphHeight;
    return;
  }
  width = v.width_px < 640 ? v.width_px * 2 : v.width_px;
  height = v.height_px <= 200 ? v.height_px * 2 : v.height_px;
}

void render(Machine& m, Picture& out, BlinkPhase phase) {
  // One copy of the state for the whole picture: a module may switch modes meanwhile.
  const VideoState v = m.video();
  int w = 0, h = 0;
  picture_size(v, w, h);
  const bool graphics = !v.text && v.width_px > 0 && v.height_px > 0 && v.width_px <= machine::kFrameWidth &&
                        v.height_px <= machine::kFrameHeight;
  // A graphics size that is zero or exceeds the framebuffer gives an empty picture, which
  // write_png() refuses.
  if (!v.text && !graphics) w = h = 0;
  out.width = w;
  out.height = h;
  // Also wipes what a reused Picture held; cells or pixels not drawn stay black.
  out.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  if (v.text) render_text(m, v, out, phase);
  else if (graphics) render_graphics(m, v, out);
}

bool blinks(Machine& m) {
  const VideoState v = m.video();
  if (!v.text) return false;
  int first = 0, last = 0;
  // A visible cursor settles the answer without a scan of the attributes.
  if (cursor_lines(v, kGlyphHeight, first, last)) return true;
  if (!v.blink) return false;
  const std::uint8_t* mem = m.text_memory();
  for (int i = 0; i < v.columns * v.rows; ++i)
    if (mem[(v.display_start + static_cast<std::uint32_t>(i) * 2 + 1) % machine::kTextMemorySize] & 0x80) return true;
  return false;
}

std::string text_dump(Machine& m) {
  const VideoState v = m.video();
  const std::uint8_t* mem = m.text_memory();
  std::string out;
  for (int r = 0; r < v.rows; ++r) {
    std::string line;
    for (int c = 0; c < v.columns; ++c) {
      const std::uint32_t at = (v.display_start + static_cast<std::uint32_t>(r * v.columns + c) * 2) %
                               machine::kTextMemorySize;
      const char32_t cp = glyph_code_point(mem[at]);
      // UTF-8 in one to three bytes, enough for code points up to FFFFh: U+0414 becomes D0 94,
      // U+2588 becomes E2 96 88.
      if (cp < 0x80) {
        line.push_back(static_cast<char>(cp));
      } else if (cp < 0x800) {
        line.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        line.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
      } else {
        line.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        line.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        line.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // A blank row still gives its line feed, so line numbers match screen rows.
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace screen
