// Fonts, text in graphics modes, and character-cell output.
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/graphics/rom_font.h"
#include "platform/graphics/state.h"

using namespace gr_internal;

namespace {

// Returns the number of fonts taken from the file; a path that does not resolve, a failed open and
// a parse error all give 0.
int register_font_file(std::string_view dos_path) {
  std::string host;
  if (dos::resolve_path(dos_path, host) != 0) return 0;
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::vector<std::uint8_t> bytes;
  struct stat st {};
  // The size only sets the reservation; the loop below reads until end of file, whatever fstat
  // reported.
  if (fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t block[16384];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.insert(bytes.end(), block, block + n);
  }
  ::close(fd);
  return gr_register_font_image(bytes);
}

int register_fonts_now(std::string_view pattern) {
  // A search result is joined to the pattern's directory part, separator included:
  // "C:\FONTS\*.FNT" gives the prefix "C:\FONTS\", "C:*.FNT" gives "C:", and a bare pattern gives
  // an empty one.
  const std::size_t cut = pattern.find_last_of("/\\:");
  const std::string dir(cut == std::string_view::npos ? std::string_view() : pattern.substr(0, cut + 1));
  std::vector<std::string> files;
  dos::FindRecord found{};
  for (int rc = dos::dos_findfirst(pattern, 0, found); rc == 0; rc = dos::dos_findnext(found))
    files.push_back(dir + found.name);
  int count = 0;
  for (const std::string& f : files) count += register_font_file(f);
  return count;
}

// The fonts registered for later, in their order, before anything looks at the fonts.
void register_waiting_fonts() {
  State& s = st();
  if (s.fonts_later.empty()) return;
  // The list must be emptied before loading: each file reaches gr_register_font_image, which calls
  // this function again and has to find nothing waiting, or it would recurse.
  const std::vector<std::string> patterns = std::move(s.fonts_later);
  s.fonts_later.clear();
  for (const std::string& p : patterns) register_fonts_now(p);
}

// The pointer leads into the fonts vector, so it must not be kept across a registration or
// gr_release_fonts.
const BitmapFont* selected() {
  const State& s = st();
  return s.font >= 0 ? &s.fonts[static_cast<std::size_t>(s.font)] : nullptr;
}

}  // namespace

int gr_register_font_image(std::span<const std::uint8_t> bytes) {
  // Waiting fonts go in first, so that with equal selectors the later registration wins.
  register_waiting_fonts();
  std::vector<BitmapFont> fonts;
  if (fnt_parse(bytes, fonts) != FontFileError::kNone) return 0;
  // Replaced fonts keep their places, so the selection stays valid.
  State& s = st();
  for (BitmapFont& f : fonts) {
    auto same = std::find_if(s.fonts.begin(), s.fonts.end(),
                             [&](const BitmapFont& g) { return g.selector == f.selector; });
    if (same != s.fonts.end()) *same = std::move(f);
    else s.fonts.push_back(std::move(f));
  }
  // Moving fonts out does not shorten the local vector, so the result counts replacements as well
  // as additions.
  return static_cast<int>(fonts.size());
}

int gr_register_fonts(std::string_view pattern) {
  register_waiting_fonts();
  return register_fonts_now(pattern);
}

void gr_register_fonts_later(std::string_view pattern) { st().fonts_later.emplace_back(pattern); }

// An unknown selector returns -1 and leaves the earlier selection in force.
int gr_select_font(std::string_view selector) {
  register_waiting_fonts();
  State& s = st();
  for (std::size_t i = 0; i < s.fonts.size(); ++i)
    if (s.fonts[i].selector == selector) {
      s.font = static_cast<int>(i);
      return 0;
    }
  return -1;
}

void gr_release_fonts() {
  st().fonts_later.clear();
  st().fonts.clear();
  // The index has to go with the list, as selected() uses it without checking it against the
  // vector's size.
  st().font = -1;
}

bool gr_font_selected() { return selected() != nullptr; }

GrFontMetrics gr_font_metrics() {
  const BitmapFont* f = selected();
  if (!f) return {0, 0, 0};
  return {f->ascent, f->height, f->advance};
}

int gr_text_width(std::string_view text) {
  const BitmapFont* f = selected();
  // Every byte advances by the same amount: four characters at an advance of 9 give 36.
  return f ? f->advance * static_cast<int>(text.size()) : 0;
}

int gr_text_height(std::string_view) {
  const BitmapFont* f = selected();
  return f ? f->height : 0;
}

void gr_set_text_direction(GrDirection direction) { st().direction = direction; }
GrDirection gr_text_direction() { return st().direction; }

// Draws only the set bits, leaving the background between them, and does not move the current
// position. Without a selected font nothing is drawn.
void gr_out_text_at(int x, int y, std::string_view text) {
  const BitmapFont* f = selected();
  if (!f) return;
  const State& s = st();
  const Rect r = clip_rect();
  const GrTarget target = s.target;
  const int colour = s.colour;
  const int ox = s.viewport.x1 + x, oy = s.viewport.y1 + y;
  // A glyph's pixel u along the text and v down from its top lies at
  // (ox + ux * u + vx * v, oy + uy * u + vy * v).
  int ux = 1, vx = 0, uy = 0, vy = 1;
  switch (s.direction) {
    case GrDirection::kLeftToRight: break;
    // Here the glyph's rows run leftwards and the text runs down: u = 3, v = 2 lands at (ox - 2,
    // oy + 3).
    case GrDirection::kTopToBottom: ux = 0, vx = -1, uy = 1, vy = 0; break;
    case GrDirection::kRightToLeft: ux = -1, vx = 0, uy = 0, vy = -1; break;
    case GrDirection::kBottomToTop: ux = 0, vx = 1, uy = -1, vy = 0; break;
  }
  // The font's shape in locals: the pixels written cannot change them.
  const int width = f->width, height = f->height, advance = f->advance;
  const auto row_bytes = static_cast<std::size_t>(f->row_bytes());
  const std::uint8_t* const glyphs = f->glyphs.data();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int base = static_cast<int>(i) * advance;
    for (int v = 0; v < height; ++v) {
      // Glyphs lie one after another, height rows each: with height 16 and 2 bytes a row, row 3 of
      // character 65 starts at (65 * 16 + 3) * 2 = 2086.
      const std::uint8_t* const bits = glyphs + (static_cast<std::size_t>(c) * static_cast<std::size_t>(height) +
                                                 static_cast<std::size_t>(v)) *
                                                    row_bytes;
      for (int gx = 0; gx < width; ++gx) {
        const std::uint8_t byte = bits[gx / 8];
        if (byte == 0) {  // eight blank pixels
          // Goes to the byte's last pixel, and the loop's increment then enters the next byte: 0
          // becomes 7, then 8.
          gx |= 7;
          continue;
        }
        if (!((byte >> (7 - gx % 8)) & 1)) continue;
        const int u = base + gx;
        plot_abs(target, r, ox + ux * u + vx * v, oy + uy * u + vy * v, colour);
      }
    }
  }
  touched();
}

void gr_out_text(std::string_view text) { gr_out_text_at(st().cur_x, st().cur_y, text); }

void gr_wout_text(double x, double y, std::string_view text) {
  const GrPoint p = gr_world_to_view(x, y);
  gr_out_text_at(p.x, p.y, text);
}

// Character cells ------------------------------------------------------------------------------

namespace {

// In text modes the hardware cursor follows the text position, as it does for the console.
void place_cursor() {
  State& s = st();
  if (!s.machine || !gr_is_text_mode()) return;
  // The row goes in the high byte and the column in the low, both from 0: row 2, column 5 is
  // stored as 0x0104.
  s.machine->set_bda16(machine::bda::kCursorPositions,
                       static_cast<std::uint16_t>((s.cell_row - 1) << 8 | (s.cell_column - 1)));
  touched();
}

}  // namespace

void gr_cell_goto(int column, int row) {
  st().cell_column = std::clamp(column, 1, kTextColumns);
  st().cell_row = std::clamp(row, 1, kTextRows);
  place_cursor();
}

int gr_cell_column() { return st().cell_column; }
int gr_cell_row() { return st().cell_row; }
// Bits 0-3 are the colour; bit 4 becomes the attribute's bit 7 in text modes and is masked off by
// plot_abs in graphics modes.
void gr_set_text_colour(int colour) { st().text_colour = colour & 0x1F; }
int gr_text_colour() { return st().text_colour; }

void gr_cell_write(std::string_view text) {
  State& s = st();
  const bool text_mode = gr_is_text_mode();
  const int h = screen_height();
  // Heights of 480, 350 and 200 choose 16, 14 and 8 rows. Text modes have h = 0, and their branch
  // does not use the font.
  const int glyph_h = h >= 475 ? 16 : h >= 350 ? 14 : 8;
  const std::uint8_t* font = gr_rom_font(glyph_h);
  const Rect screen{0, 0, kScreenWidth - 1, h - 1};
  for (const char ch : text) {
    // Text past the last cell is dropped; nothing scrolls.
    if (s.cell_row > kTextRows) break;
    const auto c = static_cast<unsigned char>(ch);
    const int col = s.cell_column - 1, row = s.cell_row - 1;
    if (text_mode) {
      const std::size_t at = (static_cast<std::size_t>(row) * kTextColumns + static_cast<std::size_t>(col)) * 2;
      s.target.text_cells[at] = c;
      // Background 1 with text colour 0x1E gives 0x10 | 0x0E | 0x80 = 0x9E.
      s.target.text_cells[at + 1] = static_cast<std::uint8_t>((s.background & 0x0F) << 4 | (s.text_colour & 0x0F) |
                                                              (s.text_colour & 0x10 ? 0x80 : 0));
    } else {
      const int x0 = col * kScreenWidth / kTextColumns;
      // Multiplying before dividing makes neighbouring rows share an edge even when h is no
      // multiple of 25. With h = 480, row index 4 covers 76 to 95, 20 lines, and a 16-line glyph
      // starts at 78.
      const int y0 = row * h / kTextRows, y1 = (row + 1) * h / kTextRows;
      const int top = y0 + (y1 - y0 - glyph_h) / 2;
      for (int y = y0; y < y1; ++y) {
        // The background fills the full cell height, including the lines above and below the
        // glyph, and is painted even when there is no font.
        span_abs(screen, x0, x0 + 7, y, s.background, false);
        const int gy = y - top;
        if (!font || gy < 0 || gy >= glyph_h) continue;
        const std::uint8_t bits = font[c * glyph_h + gy];
        for (int x = 0; x < 8; ++x)
          if ((bits >> (7 - x)) & 1) plot_abs(screen, x0 + x, y, s.text_colour);
      }
    }
    if (++s.cell_column > kTextColumns) {
      s.cell_column = 1;
      ++s.cell_row;
    }
  }
  // Filling the last cell leaves row 26, column 1; the clamp brings the position back to row 25,
  // column 1.
  s.cell_column = std::min(s.cell_column, kTextColumns);
  s.cell_row = std::min(s.cell_row, kTextRows);
  touched();
  place_cursor();
}
