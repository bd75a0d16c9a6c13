/*
 * Checks the literals against known CP866 bytes, and the two run-time conversions against each
 * other.
 */
#include "platform/common/cp866.h"

#include <gtest/gtest.h>

TEST(Cp866, LiteralsBecomeCodePageBytesAtCompileTime) {
  static_assert("Да"_cp.size() == 2);
  static_assert("Да"_cp.view()[0] == '\x84');
  EXPECT_EQ("Out of memory!"_cp.view(), "Out of memory!");
  EXPECT_EQ("Недостаточно памяти!"_cp.view(),
            "\x8D\xA5\xA4\xAE\xE1\xE2\xA0\xE2\xAE\xE7\xAD\xAE \xAF\xA0\xAC\xEF\xE2\xA8!");
  EXPECT_EQ("ЁёЯя░╬№"_cp.view(), "\xF0\xF1\x9F\xEF\xB0\xCE\xFC");
}

TEST(Cp866, RoundTripsEveryByte) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(cp866::from_utf8(cp866::to_utf8(all)), all);
  EXPECT_EQ(cp866::from_utf8("a€b"), "a?b");
  // The lead byte 0xD0 calls for one more byte; the text ends first, and the cut sequence gives a
  // single '?'.
  EXPECT_EQ(cp866::from_utf8("\xD0"), "?");
}
