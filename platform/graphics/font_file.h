// netshort.FNT: the bitmap fonts of the graphics screens, and the character-cell fonts.
//
// File layout, little-endian:
//
//   OFFSET  SIZE      MEANING
//   0       8         magic "NSFNT\x1A\x01\x00"
//   8       2         font count N, 1..16
//   10      2         0
//   12      N x 32    directory, one entry per font:
//                       +0   8  selector text ("n1"), NUL-padded, at least one NUL
//                       +8   1  glyph width in pixels, 1..16
//                       +9   1  glyph height in pixels, 1..32
//                       +10  1  advance in pixels (character pitch), 1..32
//                       +11  1  ascent in pixels (top of the cell to the baseline), <= height
//                       +12  4  offset of the glyph data from the start of the file
//                       +16  4  size of the glyph data: 256 x height x row bytes
//                       +20  12 0
//   ...     ...       glyph data: 256 glyphs in code page 866 order; each glyph is height
//                     rows from the top, each row (width + 7) / 8 bytes, the most significant
//                     bit the leftmost pixel.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kFontMagic[8] = {'N', 'S', 'F', 'N', 'T', '\x1A', '\x01', '\x00'};
inline constexpr int kFontHeaderSize = 12;
inline constexpr int kFontEntrySize = 32;
inline constexpr int kFontMaxCount = 16;
inline constexpr int kFontSelectorSize = 8;

// One fixed-pitch bitmap font of 256 glyphs.
struct BitmapFont {
  std::string selector;              // "n1", "n2", "n3"
  int width = 0;                     // glyph width in pixels
  int height = 0;                    // glyph height in pixels
  int advance = 0;                   // pixels from one character to the next
  int ascent = 0;                    // top of the cell to the baseline
  std::vector<std::uint8_t> glyphs;  // 256 x height x row_bytes()

  int row_bytes() const { return (width + 7) / 8; }
  // The pixel (x, y) of glyph c, 0 <= x < width, 0 <= y < height.
  bool pixel(unsigned char c, int x, int y) const {
    const std::size_t row = (static_cast<std::size_t>(c) * static_cast<std::size_t>(height) +
                             static_cast<std::size_t>(y)) *
                            static_cast<std::size_t>(row_bytes());
    return (glyphs[row + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
  }
};

enum class FontFileError {
  kNone,
  kTooShort,       // shorter than its header or its directory
  kBadMagic,       // not a netshort font file
  kBadCount,       // font count 0 or above 16
  kBadEntry,       // a directory entry with impossible sizes or an unterminated selector
  kDataOutOfFile,  // glyph data beyond the end of the file
};

// A readable text for an error, for the messages of the tools and the tests.
std::string_view fnt_error_text(FontFileError error);

// Parses a whole file image. On failure fonts is left empty.
FontFileError fnt_parse(std::span<const std::uint8_t> bytes, std::vector<BitmapFont>& fonts);

// The file image of fonts (each font must be well-formed; at most 16).
std::vector<std::uint8_t> fnt_serialize(const std::vector<BitmapFont>& fonts);
