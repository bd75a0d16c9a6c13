// Character-cell fonts (8 pixels wide, 256 glyphs in code page 866 order, one byte a row),
// made at build time from the Linux console fonts like netshort.FNT. The 16-row font is the
// display's text font.
#pragma once

#include <cstdint>

// The glyphs of the 8 x height font (height 8, 14 or 16), or null.
const std::uint8_t* gr_rom_font(int height);
