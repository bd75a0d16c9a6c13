/*
 * Checks the DOS text rules on small literals: line ends and the Ctrl-Z cut, the pieces a short
 * buffer receives, and which characters count as blank or white space.
 */
#include "platform/common/dos_text.h"

#include <gtest/gtest.h>

#include <vector>

TEST(DosText, LineEndsAndTheEndOfTheText) {
  struct Case {
    std::string_view bytes;
    std::string text;
  };
  // The cut at Ctrl-Z comes before the CR LF test, so in "half\r\x1A\n" the CR has no LF after it
  // and stays.
  const Case cases[] = {
      {"ab\r\ncd\n", "ab\ncd\n"},
      {"x\ry\r", "x\ry\r"},
      {"\r\r\n", "\r\n"},
      {"one\r\n\x1Atwo\r\n", "one\n"},
      {"\x1A", ""},
      {"half\r\x1A\n", "half\r"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(dos_text::text_of(c.bytes), c.text) << c.bytes;
}

TEST(DosText, PiecesOfABufferOfMaxCharsAndOne) {
  const std::string text = std::string(10, 'a') + "\n" + "bc\n" + "end";
  std::vector<std::string> pieces;
  for (std::size_t at = 0;;) {
    const std::string_view p = dos_text::piece_at(text, at, 4);
    if (p.empty()) break;
    pieces.emplace_back(p);
    at += p.size();
  }
  // Ten letters and their LF make 11 characters, read as 4 + 4 + 3.
  EXPECT_EQ(pieces, (std::vector<std::string>{"aaaa", "aaaa", "aa\n", "bc\n", "end"}));
}

TEST(DosText, BlanksInALineAndWhiteSpaceOfFormattedInput) {
  for (const char c : {' ', '\t'}) EXPECT_TRUE(dos_text::is_blank(c) && dos_text::is_space(c));
  for (const char c : {'\n', '\r', '\v', '\f'}) EXPECT_TRUE(!dos_text::is_blank(c) && dos_text::is_space(c));
  for (const char c : {'a', '\0', '\x1A', '\xA0', '\xFF'}) EXPECT_FALSE(dos_text::is_blank(c) || dos_text::is_space(c));
}
