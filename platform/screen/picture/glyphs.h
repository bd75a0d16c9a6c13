// What each CP866 byte shows on a text screen, as a Unicode code point: the code page's
// characters, and for the control bytes the symbols the VGA character set draws there.
#pragma once

#include <cstdint>

namespace screen {

// Byte 0 shows as a blank.
char32_t glyph_code_point(std::uint8_t byte);

}  // namespace screen
