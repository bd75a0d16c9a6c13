// The text-mode font: 256 glyphs in CP866 order, 16 rows of one byte, the leftmost pixel in bit 7.
// Generated at build time by tools/mkfont from the VGA console fonts (Debian package
// console-setup-linux); the graphics library's 16-row character cells are these glyphs.
#pragma once

#include <array>
#include <cstdint>

namespace screen {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;
extern const std::array<std::uint8_t, 256 * 16> kTextFont;

}  // namespace screen
