/*
 * Loads a console font into glyph bitmaps and a map from code points to glyph numbers. The whole
 * file is unpacked into memory first; the magic then picks one of two layouts, whose headers are
 * reduced to the same offsets and counts. Glyph copying is shared, and only the Unicode table is
 * parsed differently. Unusable input ends in a FontError.
 */
#include "platform/screen/psf.h"

#include <zlib.h>

#include "platform/common/cp866.h"

namespace screen {
namespace {

std::vector<std::uint8_t> read_gzip(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) throw FontError(path + ": cannot open the font");
  std::vector<std::uint8_t> data;
  std::uint8_t buf[65536];
  // gzread hands over files that are not compressed unchanged, so plain fonts need no separate
  // path.
  int n = 0;
  while ((n = gzread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
  const bool failed = n < 0;
  gzclose(f);
  if (failed) throw FontError(path + ": the font cannot be read");
  return data;
}

// The caller makes sure four bytes exist at the offset. The top byte is widened first because 80h
// shifted by 24 does not fit a signed int.
std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (std::uint32_t{d[at + 3]} << 24);
}

}  // namespace

PsfFont read_psf(const std::string& path) {
  const std::vector<std::uint8_t> d = read_gzip(path);
  PsfFont font;
  std::size_t glyph_at = 0, table_at = 0, count = 0, glyph_bytes = 0;
  bool psf2 = false, has_table = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    count = (d[2] & 1) ? 512 : 256;
    has_table = (d[2] & 6) != 0;
    font.height = d[3];
    font.width = 8;
    glyph_bytes = font.height;
    glyph_at = 4;
  } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572) {
    psf2 = true;
    // Glyphs start where the header says it ends, so a header longer than 32 bytes is stepped
    // over.
    glyph_at = le32(d, 8);
    has_table = (le32(d, 12) & 1) != 0;
    count = le32(d, 16);
    glyph_bytes = le32(d, 20);
    font.height = static_cast<int>(le32(d, 24));
    font.width = static_cast<int>(le32(d, 28));
  } else {
    throw FontError(path + ": not a PSF console font");
  }
  // Rows are padded to whole bytes: a width of 12 takes 2.
  font.bytes_per_row = (font.width + 7) / 8;
  if (font.height <= 0 || font.width <= 0 || glyph_bytes < static_cast<std::size_t>(font.bytes_per_row * font.height) ||
      count == 0 || count > 65536 || glyph_at + count * glyph_bytes > d.size())
    throw FontError(path + ": damaged font");
  for (std::size_t g = 0; g < count; ++g) {
    const auto* p = d.data() + glyph_at + g * glyph_bytes;
    font.glyphs.emplace_back(p, p + glyph_bytes);
  }
  table_at = glyph_at + count * glyph_bytes;
  if (!has_table) throw FontError(path + ": the font has no Unicode table");

  std::size_t i = table_at;
  // A table that ends early is no error; the remaining glyphs just get no code points.
  for (std::size_t g = 0; g < count && i < d.size(); ++g) {
    bool in_sequence = false;
    for (;;) {
      if (psf2) {
        if (i >= d.size()) break;
        if (d[i] == 0xFF) { ++i; break; }
        if (d[i] == 0xFE) { in_sequence = true; ++i; continue; }
        const std::string_view rest(reinterpret_cast<const char*>(d.data()) + i, d.size() - i);
        std::size_t used = 0;
        const char32_t cp = cp866::decode_utf8(rest, used);
        i += used;
        // Entries after a sequence mark are combinations, so they are read past but not mapped.
        // emplace keeps the earlier glyph when a code point repeats.
        if (!in_sequence && cp != 0xFFFFFFFF) font.by_code_point.emplace(cp, static_cast<int>(g));
      } else {
        if (i + 2 > d.size()) { i = d.size(); break; }
        const std::uint16_t u = static_cast<std::uint16_t>(d[i] | (d[i + 1] << 8));
        i += 2;
        if (u == 0xFFFF) break;
        if (u == 0xFFFE) { in_sequence = true; continue; }
        if (!in_sequence) font.by_code_point.emplace(u, static_cast<int>(g));
      }
    }
  }
  return font;
}

}  // namespace screen
