// Build tool: the text-mode font of the display, 256 glyphs of 8 x 16 pixels in CP866 order,
// taken from a VGA console font through its Unicode table and written as a C++ source.
//   netshort_text_font FONT.psf.gz OUTPUT.cpp
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/screen/glyphs.h"
#include "platform/screen/psf.h"

namespace {

// Symbols a console font may draw under a neighbouring code point.
char32_t fallback(char32_t cp) {
  switch (cp) {
    case 0x25BA: return 0x25B6;  // pointer right: black right triangle
    case 0x25C4: return 0x25C0;  // pointer left
    default: return cp;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FONT.psf.gz OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  try {
    const screen::PsfFont font = screen::read_psf(argv[1]);
    if (font.width != 8 || font.height != 16) {
      std::fprintf(stderr, "%s: an 8 x 16 font is needed, this one is %d x %d\n", argv[1], font.width, font.height);
      return 1;
    }
    std::string out = "// Generated from " + std::string(argv[1]) + ": 256 glyphs of 16 rows in CP866 order.\n"
                      "#include \"platform/screen/text_font.h\"\n\nnamespace screen {\n\n"
                      "const std::array<std::uint8_t, 256 * 16> kTextFont = {\n";
    for (int b = 0; b < 256; ++b) {
      const char32_t cp = screen::glyph_code_point(static_cast<std::uint8_t>(b));
      auto it = font.by_code_point.find(cp);
      if (it == font.by_code_point.end()) it = font.by_code_point.find(fallback(cp));
      if (it == font.by_code_point.end()) {
        std::fprintf(stderr, "%s: no glyph for U+%04X (CP866 byte %02X)\n", argv[1], static_cast<unsigned>(cp), b);
        return 1;
      }
      const auto& g = font.glyphs[static_cast<std::size_t>(it->second)];
      out += "   ";
      for (int row = 0; row < 16; ++row) {
        char hex[8];
        std::snprintf(hex, sizeof hex, " 0x%02X,", g[static_cast<std::size_t>(row)]);
        out += hex;
      }
      out += "\n";
    }
    out += "};\n\n}  // namespace screen\n";
    std::ofstream f(argv[2], std::ios::binary | std::ios::trunc);
    f << out;
    if (!f) {
      std::fprintf(stderr, "%s: cannot write\n", argv[2]);
      return 1;
    }
  } catch (const screen::FontError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
