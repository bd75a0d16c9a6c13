/*
 * Converts between a font file image in memory and a list of fonts: fnt_parse reads the bytes,
 * fnt_serialize produces them. Both walk the same layout of header, directory and glyph data, so a
 * change to one needs its match in the other. Parsing checks lengths before it reads and stops at
 * the first problem.
 */
#include "platform/graphics/font_file.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies the bytes because p may be unaligned for a 32-bit read.
std::uint32_t get_u32(const std::uint8_t* p) {
  std::uint32_t v = 0;
  std::memcpy(&v, p, sizeof v);  // little-endian host, checked in the header's users
  return v;
}

void append_le(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Rows are padded to whole bytes: 9 x 3 pixels take 2 bytes a row, 256 * 3 * 2 = 1536 in all.
std::size_t glyph_bytes(int width, int height) {
  return 256u * static_cast<std::size_t>(height) * static_cast<std::size_t>((width + 7) / 8);
}

}  // namespace

std::string_view fnt_error_text(FontFileError error) {
  switch (error) {
    case FontFileError::kNone: return "no error";
    case FontFileError::kTooShort: return "font file too short";
    case FontFileError::kBadMagic: return "not a netshort font file";
    case FontFileError::kBadCount: return "bad font count in font file";
    case FontFileError::kBadEntry: return "bad font entry in font file";
    case FontFileError::kDataOutOfFile: return "font data beyond the end of the font file";
  }
  return "unknown font file error";
}

FontFileError fnt_parse(std::span<const std::uint8_t> bytes, std::vector<BitmapFont>& fonts) {
  fonts.clear();
  if (bytes.size() < kFontHeaderSize) return FontFileError::kTooShort;
  if (std::memcmp(bytes.data(), kFontMagic, sizeof kFontMagic) != 0) return FontFileError::kBadMagic;
  const int count = bytes[8] | bytes[9] << 8;
  if (count < 1 || count > kFontMaxCount) return FontFileError::kBadCount;
  if (bytes.size() < kFontHeaderSize + static_cast<std::size_t>(count) * kFontEntrySize)
    return FontFileError::kTooShort;
  // Fonts gather here and reach the caller only at the end, so a bad later entry does not leave
  // the earlier ones behind.
  std::vector<BitmapFont> parsed;
  for (int i = 0; i < count; ++i) {
    const std::size_t e = kFontHeaderSize + static_cast<std::size_t>(i) * kFontEntrySize;
    const auto* sel = reinterpret_cast<const char*>(bytes.data() + e);
    // Looks at no more than the 8 bytes of the field; a result of 8 means no NUL, which the check
    // below refuses.
    const std::size_t sel_len = strnlen(sel, kFontSelectorSize);
    BitmapFont f;
    f.width = bytes[e + 8];
    f.height = bytes[e + 9];
    f.advance = bytes[e + 10];
    f.ascent = bytes[e + 11];
    const std::uint32_t offset = get_u32(bytes.data() + e + 12);
    const std::uint32_t size = get_u32(bytes.data() + e + 16);
    if (sel_len == 0 || sel_len == kFontSelectorSize || f.width < 1 || f.width > 16 || f.height < 1 || f.height > 32 ||
        f.advance < 1 || f.advance > 32 || f.ascent > f.height || size != glyph_bytes(f.width, f.height))
      return FontFileError::kBadEntry;
    // Compares by subtraction because offset + size could wrap in 32 bits; the first test keeps
    // the difference from going below zero.
    if (offset > bytes.size() || size > bytes.size() - offset) return FontFileError::kDataOutOfFile;
    f.selector.assign(sel, sel_len);
    f.glyphs.assign(bytes.begin() + offset, bytes.begin() + offset + size);
    parsed.push_back(std::move(f));
  }
  fonts = std::move(parsed);
  return FontFileError::kNone;
}

std::vector<std::uint8_t> fnt_serialize(const std::vector<BitmapFont>& fonts) {
  const std::size_t n = std::min<std::size_t>(fonts.size(), kFontMaxCount);
  std::vector<std::uint8_t> out(std::begin(kFontMagic), std::end(kFontMagic));
  append_le(out, static_cast<std::uint32_t>(n), 2);
  append_le(out, 0, 2);
  // Glyph data starts right after the directory: with two fonts at 12 + 2 * 32 = 76, and if the
  // first has 1536 bytes, the second's data is at 1612.
  std::size_t data_at = kFontHeaderSize + n * kFontEntrySize;
  for (std::size_t i = 0; i < n; ++i) {
    const BitmapFont& f = fonts[i];
    char selector[kFontSelectorSize] = {};
    // Copies at most 7 characters, so the zeroed field keeps its closing NUL; longer selectors are
    // cut.
    f.selector.copy(selector, kFontSelectorSize - 1);
    out.insert(out.end(), selector, selector + kFontSelectorSize);
    for (const int v : {f.width, f.height, f.advance, f.ascent}) out.push_back(static_cast<std::uint8_t>(v));
    append_le(out, static_cast<std::uint32_t>(data_at), 4);
    append_le(out, static_cast<std::uint32_t>(f.glyphs.size()), 4);
    out.insert(out.end(), 12, 0);
    data_at += f.glyphs.size();
  }
  for (std::size_t i = 0; i < n; ++i) out.insert(out.end(), fonts[i].glyphs.begin(), fonts[i].glyphs.end());
  return out;
}
