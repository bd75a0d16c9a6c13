// Linux console fonts (PSF 1 and 2, gzip-compressed or plain) with their Unicode tables.
//
// PSF 1: magic 36h 04h, mode byte (bit 0: 512 glyphs, bits 1-2: Unicode table), glyph height;
//   glyphs of one byte a row; table of 16-bit little-endian code points per glyph, FFFEh
//   before sequences, FFFFh ending the glyph's entry.
// PSF 2: 32-byte header of little-endian words (magic 864AB572h, version, header size, flags
//   with bit 0 for the table, glyph count, bytes a glyph, height, width); table in UTF-8 per
//   glyph, FEh before sequences, FFh ending the entry.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace screen {

struct PsfFont {
  int width = 0, height = 0;
  int bytes_per_row = 0;
  std::vector<std::vector<std::uint8_t>> glyphs;
  std::map<char32_t, int> by_code_point;  // first glyph that shows a code point on its own
};

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

PsfFont read_psf(const std::string& path);

}  // namespace screen
