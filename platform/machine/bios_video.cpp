// Video services (int 10h): modes, cursor, characters and attributes, scrolling, palette.
// Every mode is set with 25 text rows.
// Text modes work on the text video memory; graphics modes on the framebuffer, where the
// character services draw nothing (the graphics library writes its own text).
#include <algorithm>
#include <cstring>

#include "platform/machine/machine.h"

namespace machine {
namespace {

struct ModeInfo {
  std::uint8_t mode;
  bool text;
  std::uint16_t columns;
  std::uint8_t rows;
  std::uint16_t width_px, height_px;
  std::uint16_t page_length;
  std::uint8_t char_height;
  std::uint8_t mode_control;
  bool two_colours;
};

constexpr ModeInfo kModes[] = {
    {0x00, true, 40, 25, 0, 0, 0x0800, 16, 0x2C, false},     {0x01, true, 40, 25, 0, 0, 0x0800, 16, 0x28, false},
    {0x02, true, 80, 25, 0, 0, 0x1000, 16, 0x2D, false},     {0x03, true, 80, 25, 0, 0, 0x1000, 16, 0x29, false},
    {0x07, true, 80, 25, 0, 0, 0x1000, 16, 0x29, false},     {0x04, false, 40, 25, 320, 200, 0x4000, 8, 0x2A, false},
    {0x05, false, 40, 25, 320, 200, 0x4000, 8, 0x2E, false}, {0x06, false, 80, 25, 640, 200, 0x4000, 8, 0x1E, true},
    {0x0D, false, 40, 25, 320, 200, 0x2000, 8, 0x29, false}, {0x0E, false, 80, 25, 640, 200, 0x4000, 8, 0x29, false},
    {0x0F, false, 80, 25, 640, 350, 0x8000, 14, 0x29, true}, {0x10, false, 80, 25, 640, 350, 0x8000, 14, 0x29, false},
    {0x11, false, 80, 25, 640, 480, 0xA000, 16, 0x29, true}, {0x12, false, 80, 25, 640, 480, 0xA000, 16, 0x29, false},
    {0x13, false, 40, 25, 320, 200, 0xFA00, 8, 0x29, false},
};

const ModeInfo* find_mode(std::uint8_t mode) {
  for (const auto& m : kModes)
    if (m.mode == mode) return &m;
  return nullptr;
}

// The 64 colours of the EGA: bits 0-2 blue, green, red at 2/3, bits 3-5 at 1/3.
void default_dac(VideoState& v) {
  for (int i = 0; i < 256; ++i) {
    if (i >= 64) {
      v.dac[i][0] = v.dac[i][1] = v.dac[i][2] = 0;
      continue;
    }
    auto component = [i](int major, int minor) {
      return static_cast<std::uint8_t>(((i >> major) & 1) * 42 + ((i >> minor) & 1) * 21);
    };
    v.dac[i][0] = component(2, 5);
    v.dac[i][1] = component(1, 4);
    v.dac[i][2] = component(0, 3);
  }
}

constexpr std::uint8_t kDefaultPalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                              0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

}  // namespace

void Machine::set_video_mode(std::uint8_t mode, bool clear) {
  const ModeInfo* info = find_mode(mode);
  if (info == nullptr) return;
  VideoState& v = state_->video;
  v.mode = mode;
  v.text = info->text ? 1 : 0;
  v.columns = info->columns;
  v.rows = info->rows;
  v.width_px = info->width_px;
  v.height_px = info->height_px;
  v.char_height = info->char_height;
  v.display_start = 0;
  v.blink = 1;
  v.cursor_start = 6;
  v.cursor_end = 7;
  v.overscan = 0;
  default_dac(v);
  if (info->two_colours) {
    // One bit a pixel: a colour shows as its low bit, black or white.
    for (int i = 0; i < 16; ++i) v.palette[i] = (i & 1) ? 0x3F : 0x00;
  } else {
    std::memcpy(v.palette, kDefaultPalette, sizeof v.palette);
  }

  set_bda8(bda::kVideoMode, mode);
  set_bda16(bda::kColumns, info->columns);
  set_bda16(bda::kPageLength, info->page_length);
  set_bda16(bda::kPageOffset, 0);
  for (int p = 0; p < 8; ++p) set_bda16(static_cast<std::uint16_t>(bda::kCursorPositions + 2 * p), 0);
  set_bda16(bda::kCursorShape, 0x0607);
  set_bda8(bda::kActivePage, 0);
  set_bda8(bda::kModeControl, info->mode_control);
  set_bda8(bda::kRows, static_cast<std::uint8_t>(info->rows - 1));
  set_bda16(bda::kCharHeight, info->char_height);

  if (clear) {
    std::uint8_t* t = text_memory();
    for (std::uint32_t i = 0; i < kTextMemorySize; i += 2) {
      t[i] = ' ';
      t[i + 1] = 0x07;
    }
    std::memset(framebuffer(), 0, kFrameSize);
  }
  video_changed();
}

std::uint8_t* Machine::page_cell(int page, int row, int col) {
  const std::uint32_t offset = static_cast<std::uint32_t>(page) * bda16(bda::kPageLength) +
                               static_cast<std::uint32_t>(row * bda16(bda::kColumns) + col) * 2;
  return text_memory() + (offset % kTextMemorySize);
}

void Machine::scroll(bool down, int lines, std::uint8_t attribute, int top, int left, int bottom, int right) {
  const VideoState& v = state_->video;
  bottom = std::min(bottom, static_cast<int>(bda8(bda::kRows)));
  right = std::min(right, static_cast<int>(bda16(bda::kColumns)) - 1);
  if (top < 0 || left < 0 || bottom < top || right < left) return;
  const int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  if (v.text) {
    const int page = bda8(bda::kActivePage);
    const auto width_bytes = static_cast<std::size_t>(right - left + 1) * 2;
    for (int i = 0; i < height - lines; ++i) {
      const int dst = down ? bottom - i : top + i;
      const int src = down ? dst - lines : dst + lines;
      std::memmove(page_cell(page, dst, left), page_cell(page, src, left), width_bytes);
    }
    for (int i = 0; i < lines; ++i) {
      const int row = down ? top + i : bottom - i;
      std::uint8_t* cell = page_cell(page, row, left);
      for (int c = 0; c <= right - left; ++c) {
        cell[2 * c] = ' ';
        cell[2 * c + 1] = attribute;
      }
    }
  } else {
    // Character cells of 8 pixels by the character height.
    const int ch = v.char_height;
    const int x0 = left * 8;
    const int x1 = std::min((right + 1) * 8, static_cast<int>(v.width_px));
    const int y_top = top * ch;
    const int y_bottom = std::min((bottom + 1) * ch, static_cast<int>(v.height_px));
    if (x1 <= x0 || y_bottom <= y_top) return;
    const int shift = lines * ch;
    const auto w = static_cast<std::size_t>(x1 - x0);
    auto row_ptr = [this, x0](int y) { return framebuffer() + static_cast<std::size_t>(y) * kFrameStride + x0; };
    const int span = y_bottom - y_top;
    for (int i = 0; i < span - shift; ++i) {
      const int dst = down ? y_bottom - 1 - i : y_top + i;
      const int src = down ? dst - shift : dst + shift;
      std::memmove(row_ptr(dst), row_ptr(src), w);
    }
    for (int i = 0; i < std::min(shift, span); ++i) {
      const int y = down ? y_top + i : y_bottom - 1 - i;
      std::memset(row_ptr(y), attribute, w);
    }
  }
  video_changed();
}

void Machine::teletype(std::uint8_t ch, std::uint8_t /*colour*/) {
  const int page = bda8(bda::kActivePage);
  const auto pos_field = static_cast<std::uint16_t>(bda::kCursorPositions + 2 * page);
  const std::uint16_t pos = bda16(pos_field);
  int row = pos >> 8;
  int col = pos & 0xFF;
  const int columns = bda16(bda::kColumns);
  const int last_row = bda8(bda::kRows);
  switch (ch) {
    case 0x07: break;  // bell
    case 0x08:
      if (col > 0) --col;
      break;                    // backspace
    case 0x0A: ++row; break;    // line feed
    case 0x0D: col = 0; break;  // carriage return
    default:
      if (state_->video.text) page_cell(page, row, col)[0] = ch;
      if (++col >= columns) {
        col = 0;
        ++row;
      }
      break;
  }
  if (row > last_row) {
    const std::uint8_t attribute = state_->video.text ? page_cell(page, last_row, col)[1] : 0;
    scroll(false, 1, attribute, 0, 0, last_row, columns - 1);
    row = last_row;
  }
  set_bda16(pos_field, static_cast<std::uint16_t>((row << 8) | col));
  video_changed();
}

void Machine::bios_video(Registers& r) {
  VideoState& v = state_->video;
  const int page = r.bh() & 7;
  const auto pos_field = static_cast<std::uint16_t>(bda::kCursorPositions + 2 * page);
  switch (r.ah()) {
    case 0x00:  // set mode AL; bit 7 keeps the video memory
      set_video_mode(r.al() & 0x7F, (r.al() & 0x80) == 0);
      break;
    case 0x01:  // cursor shape: CH start line (bit 5 hides), CL end line
      set_bda16(bda::kCursorShape, r.cx);
      v.cursor_start = r.ch();
      v.cursor_end = r.cl();
      video_changed();
      break;
    case 0x02:  // cursor position of page BH: DH row, DL column
      set_bda16(pos_field, r.dx);
      video_changed();
      break;
    case 0x03:  // read cursor position of page BH and the shape
      r.dx = bda16(pos_field);
      r.cx = bda16(bda::kCursorShape);
      break;
    case 0x05: {  // select the displayed page AL
      const std::uint8_t p = r.al() & 7;
      set_bda8(bda::kActivePage, p);
      set_bda16(bda::kPageOffset, static_cast<std::uint16_t>(p * bda16(bda::kPageLength)));
      v.display_start = bda16(bda::kPageOffset);
      video_changed();
      break;
    }
    case 0x06:  // scroll up AL lines (0 clears), BH fill attribute, CH,CL to DH,DL
    case 0x07:  // scroll down
      scroll(r.ah() == 0x07, r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
      break;
    case 0x08: {  // read character and attribute at the cursor of page BH
      if (!v.text) {
        r.ax = 0;
        break;
      }
      const std::uint16_t pos = bda16(pos_field);
      const std::uint8_t* cell = page_cell(page, pos >> 8, pos & 0xFF);
      r.set_al(cell[0]);
      r.set_ah(cell[1]);
      break;
    }
    case 0x09:    // write CX copies of character AL with attribute BL at the cursor of page BH
    case 0x0A: {  // the same, attributes kept
      if (!v.text) break;
      const std::uint16_t pos = bda16(pos_field);
      const std::uint32_t start = static_cast<std::uint32_t>(page_cell(page, pos >> 8, pos & 0xFF) - text_memory());
      for (std::uint32_t i = 0; i < r.cx; ++i) {
        const std::uint32_t at_byte = start + 2 * i;
        if (at_byte + 1 >= kTextMemorySize) break;
        text_memory()[at_byte] = r.al();
        if (r.ah() == 0x09) text_memory()[at_byte + 1] = r.bl();
      }
      video_changed();
      break;
    }
    case 0x0E:  // teletype output of AL on the active page
      teletype(r.al(), r.bl());
      break;
    case 0x0F:  // get mode: AL mode, AH columns, BH active page
      r.set_al(bda8(bda::kVideoMode));
      r.set_ah(static_cast<std::uint8_t>(bda16(bda::kColumns)));
      r.set_bh(bda8(bda::kActivePage));
      break;
    case 0x10:  // palette
      switch (r.al()) {
        case 0x00: v.palette[r.bl() & 15] = r.bh() & 63; break;  // one register
        case 0x01: v.overscan = r.bh(); break;                   // border
        case 0x02: {                                             // all from ES:DX
          const std::uint32_t a = linear(r.es, r.dx);
          for (int i = 0; i < 16; ++i) v.palette[i] = peek8(a + static_cast<std::uint32_t>(i)) & 63;
          v.overscan = peek8(a + 16);
          break;
        }
        case 0x03: v.blink = r.bl() & 1; break;              // blink or intensity
        case 0x07: r.set_bh(v.palette[r.bl() & 15]); break;  // read one register
        case 0x10:                                           // one DAC register
          v.dac[r.bx & 0xFF][0] = r.dh() & 63;
          v.dac[r.bx & 0xFF][1] = r.ch() & 63;
          v.dac[r.bx & 0xFF][2] = r.cl() & 63;
          break;
        case 0x15:  // read a DAC register
          r.set_dh(v.dac[r.bx & 0xFF][0]);
          r.set_ch(v.dac[r.bx & 0xFF][1]);
          r.set_cl(v.dac[r.bx & 0xFF][2]);
          break;
        default: break;
      }
      video_changed();
      break;
    case 0x11:  // character generator: AL 30h reports the character height and rows
      if (r.al() == 0x30) {
        r.cx = v.char_height;
        r.set_dl(bda8(bda::kRows));
      }
      break;
    case 0x12:  // alternate select: BL 10h reports the EGA configuration
      if (r.bl() == 0x10) {
        r.set_bh(0);  // colour
        r.set_bl(3);  // 256 KiB
        r.cx = 0x0009;
      }
      break;
    case 0x1A:  // display combination: VGA with colour display
      if (r.al() == 0x00) {
        r.set_al(0x1A);
        r.bx = 0x0008;
      }
      break;
    default: break;
  }
}

}  // namespace machine
