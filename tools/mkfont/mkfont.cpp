// Makes the fonts of the system from the Linux console fonts (PSF 1 and 2, gzip-compressed,
// with their Unicode tables), mapped to code page 866: netshort.FNT with the character-cell
// fonts of the graphics library, or the text-mode font of the display.
//
//   mkfont <console font directory> <netshort.FNT to write> <C++ source to write>
//   mkfont --text <console font directory> <C++ source to write>

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/common/cp866.h"
#include "platform/graphics/font_file.h"
#include "platform/screen/picture/glyphs.h"

namespace {

// Turns gzip-compressed console fonts into bitmap fonts of 256 glyphs, written as a binary font
// file, as C++ arrays, or both. For each font, load runs read_gz and parse_psf on every source
// file and hands the parsed fonts to to_cp866, which picks glyphs by code point, so a later source
// fills the gaps of an earlier one. Failures travel as exceptions to main, which prints them and
// returns 1.
constexpr const char* kPackage = "console-setup-linux";

struct ConsoleFont {
  int width = 0, height = 0, row_bytes = 0;
  std::vector<std::uint8_t> glyphs;          // glyph count x height x row_bytes
  std::map<char32_t, std::size_t> glyph_of;  // code point -> glyph index
};

// gzread returns 0 at the end and a negative number on error, so n is checked only after the loop.
// The file is closed first, so that the throw for a read error leaves no handle open.
std::vector<std::uint8_t> read_gz(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("console font " + path + " is missing: install the Debian package " + kPackage);
  std::vector<std::uint8_t> out;
  std::uint8_t buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  gzclose(f);
  if (n < 0) throw std::runtime_error("cannot read console font " + path);
  return out;
}

// Little-endian: bytes 72 B5 4A 86 give 0x864AB572. The top byte is cast before its shift, since a
// value of 0x80 or more would not fit a signed int.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  if (at + 4 > b.size()) throw std::runtime_error("console font truncated");
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Accepts both PSF versions and brings them to one layout; path serves only the error messages.
ConsoleFont parse_psf(const std::vector<std::uint8_t>& b, const std::string& path) {
  ConsoleFont f;
  std::size_t count = 0, at = 0;
  bool has_table = false, psf2 = false;
  // PSF 1 has a 4-byte header and a fixed width of 8, so the bytes per glyph in b[3] are also the
  // height.
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
    f.width = 8;
    f.height = b[3];
    count = (b[2] & 1) ? 512 : 256;
    has_table = (b[2] & 6) != 0;
    at = 4;
  } else if (b.size() >= 32 && u32(b, 0) == 0x864AB572u) {
    psf2 = true;
    // The glyphs start where the header says it ends, not at a fixed 32, so a longer header is
    // skipped correctly.
    at = u32(b, 8);
    has_table = (u32(b, 12) & 1) != 0;
    count = u32(b, 16);
    f.height = static_cast<int>(u32(b, 24));
    f.width = static_cast<int>(u32(b, 28));
  } else {
    throw std::runtime_error(path + " is not a PSF console font");
  }
  // Rows are padded to whole bytes: width 10 takes 2 bytes, widths 6 and 8 take 1. A set of 512
  // glyphs of 10 x 18 is thus 512 * 36 = 18432 bytes.
  f.row_bytes = (f.width + 7) / 8;
  const std::size_t size = count * static_cast<std::size_t>(f.height * f.row_bytes);
  if (at + size > b.size()) throw std::runtime_error(path + " is truncated");
  f.glyphs.assign(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + size));
  if (!has_table) throw std::runtime_error(path + " has no Unicode table");
  // The table has one entry per glyph, in glyph order, so g advances at each terminator. A table
  // that ends early leaves the remaining glyphs without code points and raises no error.
  std::size_t p = at + size;
  for (std::size_t g = 0; g < count && p < b.size(); ++g) {
    // Once a sequence mark is met, the rest of the entry describes combined characters. They are
    // read to reach the terminator but not mapped, since one part of a sequence does not stand for
    // the whole glyph.
    bool in_sequence = false;
    while (p < b.size()) {
      if (psf2) {
        // 0xFF and 0xFE never occur in UTF-8, so the raw byte can be tested before anything is
        // decoded.
        const std::uint8_t c = b[p];
        if (c == 0xFF) {
          ++p;
          break;
        }
        if (c == 0xFE) {
          in_sequence = true;
          ++p;
          continue;
        }
        std::string_view rest(reinterpret_cast<const char*>(b.data()) + p, b.size() - p);
        std::size_t i = 0;
        const char32_t cp = cp866::decode_utf8(rest, i);
        p += i;
        // emplace keeps the first glyph when a code point turns up again.
        if (!in_sequence && cp != 0xFFFFFFFF) f.glyph_of.emplace(cp, g);
      } else {
        if (p + 2 > b.size()) {
          p = b.size();
          break;
        }
        // Little-endian 16-bit units: bytes BA 25 give 0x25BA.
        const char32_t cp = b[p] | b[p + 1] << 8;
        p += 2;
        if (cp == 0xFFFF) break;
        if (cp == 0xFFFE) {
          in_sequence = true;
          continue;
        }
        if (!in_sequence) f.glyph_of.emplace(cp, g);
      }
    }
  }
  return f;
}

// Look-alikes for code points that some fonts lack.
char32_t alternative(char32_t cp) {
  switch (cp) {
    case 0x25BA: return 0x25B6;  // pointer right
    case 0x25C4: return 0x25C0;  // pointer left
    default: return cp;
  }
}

// The glyph of cp in the first source that has it (or its look-alike).
const std::uint8_t* find_glyph(const std::vector<ConsoleFont>& sources, char32_t cp) {
  // All sources are searched for cp itself before the look-alike is tried, so a true glyph in the
  // second font wins over a look-alike in the first. The returned pointer points into sources and
  // lasts only as long as they do.
  for (const char32_t c : {cp, alternative(cp)})
    for (const ConsoleFont& src : sources) {
      auto it = src.glyph_of.find(c);
      if (it != src.glyph_of.end())
        return src.glyphs.data() + it->second * static_cast<std::size_t>(src.height * src.row_bytes);
    }
  return nullptr;
}

// A font of 256 glyphs in code page 866 order. widen: a 9th column, which repeats the 8th for
// the box-drawing characters 0xC0..0xDF as the VGA does. complete: every byte needs its glyph.
BitmapFont to_cp866(const std::vector<ConsoleFont>& sources, const std::string& selector, int advance, bool widen,
                    bool complete, const std::string& path) {
  // The first source gives the size for all; load has checked that the others match it.
  const ConsoleFont& src = sources.front();
  BitmapFont f;
  f.selector = selector;
  f.width = src.width + (widen ? 1 : 0);
  f.height = src.height;
  f.advance = advance;
  const int rb = f.row_bytes();
  // Starting from zeros, a byte without a glyph stays blank.
  f.glyphs.assign(256u * static_cast<std::size_t>(f.height * rb), 0);
  std::string missing;
  for (int c = 0; c < 256; ++c) {
    const char32_t cp = screen::glyph_code_point(static_cast<std::uint8_t>(c));
    const std::uint8_t* glyph = find_glyph(sources, cp);
    if (!glyph) {
      if (cp == 0xA0) continue;  // no-break space: a blank
      // Printable ASCII and the Cyrillic letters are required even when complete is false. Other
      // gaps are collected, so that one message can list them all.
      if ((cp >= 0x20 && cp < 0x7F) || (cp >= 0x401 && cp <= 0x451))
        throw std::runtime_error(path + " lacks a glyph for U+" + std::to_string(cp));
      missing += " " + std::to_string(c);
      continue;
    }
    for (int y = 0; y < f.height; ++y) {
      for (int x = 0; x < f.width; ++x) {
        // With widen, column 8 reads source column 7 again; outside 0xC0..0xDF it is skipped and
        // stays blank.
        const int sx = x < src.width ? x : src.width - 1;
        if (x >= src.width && !(c >= 0xC0 && c <= 0xDF)) continue;
        if ((glyph[y * src.row_bytes + sx / 8] >> (7 - sx % 8)) & 1) {
          // Source and target rows can differ in length, hence rb here and src.row_bytes above.
          // With 16 rows of 2 bytes, byte 0xC4, row 7, column 8 lands in (196 * 16 + 7) * 2 + 1 =
          // 6287, mask 0x80.
          const std::size_t d = (static_cast<std::size_t>(c) * static_cast<std::size_t>(f.height) +
                                 static_cast<std::size_t>(y)) *
                                    static_cast<std::size_t>(rb) +
                                static_cast<std::size_t>(x / 8);
          f.glyphs[d] = static_cast<std::uint8_t>(f.glyphs[d] | (0x80 >> (x % 8)));
        }
      }
    }
  }
  // Ascent: the baseline lies under the last row of the capital H.
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      if (f.pixel('H', x, y)) f.ascent = y + 1;
  if (complete && !missing.empty()) throw std::runtime_error(path + " lacks glyphs for bytes" + missing);
  if (!missing.empty()) std::fprintf(stderr, "mkfont: %s: no glyph for bytes%s\n", path.c_str(), missing.c_str());
  return f;
}

// A font from one or more console fonts of the same size, the first one first.
BitmapFont load(const std::string& dir, const std::vector<std::string>& files, const std::string& selector, int advance,
                bool widen, bool complete = false) {
  std::vector<ConsoleFont> sources;
  for (const std::string& file : files) {
    const std::string path = dir + "/" + file;
    sources.push_back(parse_psf(read_gz(path), path));
    if (sources.back().width != sources.front().width || sources.back().height != sources.front().height)
      throw std::runtime_error(path + " differs in size from " + files.front());
  }
  return to_cp866(sources, selector, advance, widen, complete, dir + "/" + files.front());
}

// The VGA 8 x 16 font: the text mode's font, which the graphics library's 16-row cells share.
BitmapFont vga16(const std::string& dir) {
  return load(dir, {"FullCyrSlav-VGA16.psf.gz", "Uni2-VGA16.psf.gz"}, "c16", 8, false, true);
}

// The generated gr_rom_font chooses by height, and the arrays are named by it, so each font in
// roms needs a height of its own. Height 16 refers to kTextFont, which the --text form generates.
void write_rom_source(const std::string& path, const std::vector<BitmapFont>& roms) {
  std::ofstream out(path);
  out << "// Generated by tools/mkfont from the Linux console fonts: the character-cell fonts.\n"
         "#include \"platform/graphics/rom_font.h\"\n#include \"platform/screen/picture/text_font.h\"\n\nnamespace {\n";
  for (const BitmapFont& f : roms) {
    out << "const std::uint8_t kCell" << f.height << "[" << f.glyphs.size() << "] = {";
    // The separator comes before each number, so none trails the last; int{} makes the stream
    // print a number rather than a character.
    for (std::size_t i = 0; i < f.glyphs.size(); ++i) out << (i == 0 ? "\n" : i % 16 ? "," : ",\n") << int{f.glyphs[i]};
    out << "};\n";
  }
  out << "}  // namespace\n\nconst std::uint8_t* gr_rom_font(int height) {\n";
  for (const BitmapFont& f : roms) out << "  if (height == " << f.height << ") return kCell" << f.height << ";\n";
  out << "  if (height == 16) return screen::kTextFont.data();  // the VGA font of the text modes\n"
         "  return nullptr;\n}\n";
  // A failed open is caught here too, since the stream stays failed through the writes.
  if (!out) throw std::runtime_error("cannot write " + path);
}

void write_text_source(const std::string& path, const BitmapFont& f) {
  // Checked before the file is opened, so a font of the wrong size does not truncate an existing
  // source.
  if (f.width != 8 || f.height != 16) throw std::runtime_error("the text-mode font must be 8 x 16");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "// Generated by tools/mkfont from the Linux console fonts: 256 glyphs of 16 rows in CP866 order.\n"
         "#include \"platform/screen/picture/text_font.h\"\n\nnamespace screen {\n\n"
         "const std::array<std::uint8_t, 256 * 16> kTextFont = {\n";
  for (std::size_t i = 0; i < f.glyphs.size(); ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, " 0x%02X,", f.glyphs[i]);
    out << (i % 16 == 0 ? "   " : "") << hex << (i % 16 == 15 ? "\n" : "");
  }
  out << "};\n\n}  // namespace screen\n";
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  // Both forms take three arguments, so only the first one tells them apart.
  const bool text = argc == 4 && std::string(argv[1]) == "--text";
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: mkfont <console font directory> <netshort.FNT> <cell fonts .cpp>\n"
                 "       mkfont --text <console font directory> <text font .cpp>\n");
    return 2;
  }
  try {
    if (text) {
      write_text_source(argv[3], vga16(argv[2]));
      return 0;
    }
    const std::string dir = argv[1];
    // complete stays false for these, so gaps outside the required ranges are only reported on
    // stderr. The n2 font widens 8 pixels to 9 to match its advance.
    const std::vector<BitmapFont> fonts = {
        load(dir, {"FullCyrSlav-TerminusBold18x10.psf.gz", "Uni2-TerminusBold18x10.psf.gz"}, "n1", 10, false),
        load(dir, {"FullCyrSlav-VGA16.psf.gz", "Uni2-VGA16.psf.gz"}, "n2", 9, true),
        load(dir, {"FullCyrSlav-Terminus12x6.psf.gz", "Uni2-Terminus12x6.psf.gz"}, "n3", 6, false),
    };
    const std::vector<std::uint8_t> image = fnt_serialize(fonts);
    std::ofstream fnt(argv[2], std::ios::binary);
    fnt.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!fnt) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    // These fonts are loaded after the font file has been written, so a failure here leaves a new
    // font file beside the old source. For c14 the Uni2 font comes first and wins wherever both
    // have a glyph.
    write_rom_source(argv[3], {load(dir, {"FullCyrSlav-VGA8.psf.gz", "Uni2-VGA8.psf.gz"}, "c8", 8, false),
                               load(dir, {"Uni2-VGA14.psf.gz", "FullCyrSlav-VGA14.psf.gz"}, "c14", 8, false)});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkfont: %s\n", e.what());
    return 1;
  }
  return 0;
}
