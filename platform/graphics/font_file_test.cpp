/*
 * Builds small fonts in memory, turns them into a file image and parses it back. One test compares
 * fields and pixels after the round trip; the other damages a good image in one place per case and
 * expects the matching error.
 */
#include "platform/graphics/font_file.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Width 9 is the smallest that needs two bytes a row, so pixel 8 lands in the second byte. For 'A'
// (65) the bytes set are (65 * 3 + 1) * 2 = 392 and (65 * 3 + 2) * 2 + 1 = 395.
BitmapFont tiny_font(const char* selector) {
  BitmapFont f;
  f.selector = selector;
  f.width = 9;
  f.height = 3;
  f.advance = 9;
  f.ascent = 2;
  f.glyphs.assign(256 * 3 * 2, 0);
  f.glyphs[('A' * 3 + 1) * 2] = 0x80;      // row 1, pixel 0
  f.glyphs[('A' * 3 + 2) * 2 + 1] = 0x80;  // row 2, pixel 8
  return f;
}

}  // namespace

TEST(FontFile, RoundTripsFontsAndPixels) {
  const auto image = fnt_serialize({tiny_font("n2"), tiny_font("n3")});
  std::vector<BitmapFont> fonts;
  ASSERT_EQ(fnt_parse(image, fonts), FontFileError::kNone);
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_EQ(fonts[1].selector, "n3");
  EXPECT_EQ(fonts[0].advance, 9);
  EXPECT_EQ(fonts[0].ascent, 2);
  EXPECT_TRUE(fonts[0].pixel('A', 0, 1));
  EXPECT_TRUE(fonts[0].pixel('A', 8, 2));
  EXPECT_FALSE(fonts[0].pixel('A', 1, 1));
  EXPECT_FALSE(fonts[0].pixel('B', 0, 1));
}

TEST(FontFile, RefusesDamagedFilesWithDistinctErrors) {
  const auto good = fnt_serialize({tiny_font("n2")});
  using Damage = std::function<void(std::vector<std::uint8_t>&)>;
  // The good image has 12 + 32 + 1536 = 1580 bytes and its one entry starts at 12: width is byte
  // 20, height 21, ascent 23, offset 24 to 27, size 28 to 31. Setting byte 27 to 0x7F turns offset
  // 44 into 0x7F00002C, far past the end.
  const struct {
    const char* what;
    Damage damage;
    FontFileError error;
  } cases[] = {
      {"empty", [](auto& b) { b.clear(); }, FontFileError::kTooShort},
      {"directory cut", [](auto& b) { b.resize(20); }, FontFileError::kTooShort},
      {"magic", [](auto& b) { b[0] = 'X'; }, FontFileError::kBadMagic},
      {"no fonts", [](auto& b) { b[8] = 0; }, FontFileError::kBadCount},
      {"17 fonts", [](auto& b) { b[8] = 17; }, FontFileError::kBadCount},
      {"empty selector", [](auto& b) { b[12] = 0; }, FontFileError::kBadEntry},
      {"selector without end",
       [](auto& b) {
         for (int i = 12; i < 20; ++i) b[i] = 'n';
       },
       FontFileError::kBadEntry},
      {"width 0", [](auto& b) { b[20] = 0; }, FontFileError::kBadEntry},
      {"height 33", [](auto& b) { b[21] = 33; }, FontFileError::kBadEntry},
      {"ascent above height", [](auto& b) { b[23] = 4; }, FontFileError::kBadEntry},
      {"size not the glyphs'", [](auto& b) { b[28] ^= 1; }, FontFileError::kBadEntry},
      {"data cut", [](auto& b) { b.pop_back(); }, FontFileError::kDataOutOfFile},
      {"offset beyond the end", [](auto& b) { b[27] = 0x7F; }, FontFileError::kDataOutOfFile},
  };
  for (const auto& c : cases) {
    auto bytes = good;
    c.damage(bytes);
    // Starts with a font in the list, so the check for an empty one shows that fnt_parse cleared
    // it.
    std::vector<BitmapFont> fonts{tiny_font("old")};
    EXPECT_EQ(fnt_parse(bytes, fonts), c.error) << c.what;
    EXPECT_TRUE(fonts.empty()) << c.what;
    EXPECT_FALSE(fnt_error_text(c.error).empty());
  }
}
