// Numbers of fields read and written as the standard conversions give them: the texts of the
// library's shortcuts must be those of std::from_chars and std::to_chars, byte for byte.
#include "platform/dbase/numbers.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <random>
#include <string>

namespace dbase::numbers {
namespace {

// The value std::from_chars gives for a number text (no exponent, no '+'), without negative zero.
double reference_value(const std::string& text) {
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  EXPECT_EQ(r.ec, std::errc()) << text;
  return v == 0 ? 0.0 : v;
}

// std::to_chars's fixed text with `decimals` digits, a value that rounds to zero unsigned, right-aligned in
// width; empty when it does not fit.
std::string reference_fixed(double value, int decimals, int width) {
  std::array<char, 400> buf;
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
  std::string s(buf.data(), r.ptr);
  if (s[0] == '-' && s.find_first_of("123456789") == std::string::npos) s.erase(0, 1);
  if (s.size() > static_cast<std::size_t>(width)) return {};
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

std::string written(double value, int decimals, int width) {
  std::string out(static_cast<std::size_t>(width), '#');
  return put_fixed_exact(out.data(), width, value, decimals) ? out : std::string();
}

TEST(Numbers, TextsReadAsTheStandardConversionReadsThem) {
  const char* texts[] = {"0",
                         "-0",
                         "-0.000",
                         "1",
                         "-1",
                         "+7",
                         "12.5",
                         ".5",
                         "-.25",
                         "5.",
                         "0.1",
                         "0.3",
                         "-123.456",
                         "0000012.50000",
                         "9007199254740992",
                         "9007199254740993",
                         "9007199254740991.5",
                         "123456789012345678901234567890",
                         "0.1234567890123456789012",
                         "0.12345678901234567890123",
                         "1.0000000000000000000000001",
                         "4.35",
                         "2.675",
                         "1e3",
                         "-2.5E-3",
                         "1e400",
                         "-1e400",
                         "1e-400"};
  for (const char* t : texts) {
    const std::string text(t);
    const std::string plain = text[0] == '+' ? text.substr(1) : text;
    double expected = 0;
    const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), expected);
    if (r.ec == std::errc::result_out_of_range)
      expected = plain.find("e-") != std::string::npos ? 0.0 : (plain[0] == '-' ? -HUGE_VAL : HUGE_VAL);
    if (expected == 0) expected = 0.0;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(leading("  " + text + " x")), std::bit_cast<std::uint64_t>(expected))
        << text;
    const auto w = whole(" " + text + " ");
    if (std::isfinite(expected)) {
      ASSERT_TRUE(w.has_value()) << text;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(*w), std::bit_cast<std::uint64_t>(expected)) << text;
    } else {
      EXPECT_FALSE(w.has_value()) << text;
    }
  }
  // An 'e' without exponent digits ends the number before it.
  for (const auto& [text, value] : {std::pair{"1.5e", 1.5}, std::pair{"2E+", 2.0}, std::pair{"-7ex", -7.0}}) {
    EXPECT_EQ(leading(text), value) << text;
    EXPECT_FALSE(whole(text).has_value()) << text;
  }
  EXPECT_EQ(leading("3.e5"), 3e5);
  // What is no number stays none.
  for (const char* t : {"", "   ", "-", ".", "+.", "e5", "1.2.3", "12a", "--1"})
    EXPECT_FALSE(whole(t).has_value()) << t;
  EXPECT_EQ(leading("  -.x"), 0.0);
}

TEST(Numbers, DigitRunsEndWhereTheStandardConversionEndsThem) {
  // Runs of digits of every length up to 20 around the point, each followed by a byte next to
  // the digits in value ('/' ':'), a high byte, a letter or the end of the text.
  const std::string tails[] = {"", "/", ":", "\x80", "\xb0", "\xb9", "\xff", "x", " 12", "E", "e+"};
  for (int before = 0; before <= 20; ++before)
    for (int after = -1; after <= 20; ++after)
      for (const std::string& tail : tails) {
        if (before == 0 && after <= 0) continue;
        std::string digits;
        for (int k = 0; k < before; ++k) digits += static_cast<char>('1' + (k * 7) % 9);
        if (after >= 0) digits += '.';
        for (int k = 0; k < after; ++k) digits += static_cast<char>('0' + (k * 3 + 1) % 10);
        const double expected = reference_value(digits);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(leading("   " + digits + tail)), std::bit_cast<std::uint64_t>(expected))
            << digits << tail;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(leading("-" + digits + tail)), std::bit_cast<std::uint64_t>(-expected))
            << digits << tail;
      }
}

TEST(Numbers, IntegerTextsReadAsTheirNumbers) {
  // What leading() reads is the integer; other texts are left to it.
  const std::pair<const char*, std::int64_t> integers[] = {{"0", 0},          {"  -0 ", 0},
                                                           {"+17", 17},       {"   -32768", -32768},
                                                           {"65535x", 65535}, {"9007199254740992", 9007199254740992}};
  for (const auto& [text, value] : integers) {
    std::int64_t out = 1;
    EXPECT_TRUE(leading_integer(text, out)) << text;
    EXPECT_EQ(out, value) << text;
    EXPECT_EQ(static_cast<double>(out), leading(text)) << text;
  }
  for (const char* text : {"", "   ", "-", "1.5", "2.", "3e2", "4E", "9007199254740993", "12345678901234567"}) {
    std::int64_t out = 1;
    EXPECT_FALSE(leading_integer(text, out)) << text;
  }
}

TEST(Numbers, RandomTextsReadAsTheStandardConversionReadsThem) {
  std::mt19937_64 random(26);
  for (int i = 0; i < 200000; ++i) {
    std::string text = random() % 3 == 0 ? "-" : "";
    const int digits = 1 + static_cast<int>(random() % 24);
    const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
    for (int k = 0; k < digits; ++k) {
      if (k == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    const double expected = reference_value(text);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(leading(text)), std::bit_cast<std::uint64_t>(expected)) << text;
    if (std::int64_t whole = 0; leading_integer(text, whole)) {
      ASSERT_EQ(static_cast<double>(whole), expected) << text;
    }
  }
}

TEST(Numbers, FixedTextsAreThoseOfTheStandardConversion) {
  // Ties of the binary value (to even), values that round to zero with and without a sign, the
  // ends of 64 bits, subnormals and values too long for their field.
  const double values[] = {0.0,    -0.0,    0.5,        1.5,     2.5,     -2.5,   0.125,  0.375,
                           -0.125, 0.0049,  -0.0049,    0.005,   -0.004,  1e-300, 5e-324, -5e-324,
                           0.1,    0.3,     2.675,      1.005,   123.45,  99.995, 999.5,  -999.5,
                           1e15,   1e17,    1.8e19,     1.9e19,  1e22,    1e300,  -1e300, 4503599627370497.5,
                           3.0e10, 65535.0, 2147483647, 1.0 / 3, 2.0 / 3, 1e-5,   -1e-5,  12345678.901234567};
  for (const double v : values)
    for (int d = 0; d <= 27; ++d)
      for (const int width : {1, 5, 10, 20, 40}) {
        const std::string expected = reference_fixed(v, d, width);
        EXPECT_EQ(written(v, d, width), expected) << v << " with " << d << " decimals in " << width;
      }
  EXPECT_EQ(written(HUGE_VAL, 2, 20), "");
  EXPECT_EQ(written(std::nan(""), 2, 20), "");
}

TEST(Numbers, RandomFixedTextsAreThoseOfTheStandardConversion) {
  std::mt19937_64 random(2064);
  for (int i = 0; i < 200000; ++i) {
    // Every binary exponent that a field can hold, and decimal fractions of few digits.
    double v = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 140) - 130);
    if (i % 2 == 0) v = static_cast<double>(static_cast<std::int64_t>(random() % 2000001) - 1000000) / 1000.0;
    if (random() % 2 == 0) v = -v;
    const int d = static_cast<int>(random() % 16);
    ASSERT_EQ(written(v, d, 60), reference_fixed(v, d, 60)) << v << " with " << d << " decimals";
    // A value fits a field when one of its texts with at most d decimals does.
    const int width = 1 + static_cast<int>(random() % 12);
    bool any = false;
    for (int k = 0; k <= d && !any; ++k) any = !reference_fixed(v, k, width).empty();
    ASSERT_EQ(fits_fixed(width, v, d), any) << v << " with " << d << " decimals in " << width;
  }
}

TEST(Numbers, FixedTextsAroundPowersOfTenAreThoseOfTheStandardConversion) {
  // Where the count of digits changes: each power of ten that a double holds and its neighbours.
  for (int k = 0; k <= 22; ++k) {
    const double ten = std::pow(10.0, k);
    for (const double v : {ten, std::nextafter(ten, 0.0), std::nextafter(ten, HUGE_VAL), ten - 1, -ten, 1 / ten})
      for (int d = 0; d <= 20; ++d)
        EXPECT_EQ(written(v, d, 60), reference_fixed(v, d, 60)) << v << " with " << d << " decimals";
  }
}

TEST(Numbers, ALongValueGivesUpDecimals) {
  std::string out(8, '#');
  ASSERT_TRUE(put_fixed(out.data(), 8, 12345.678, 5));
  EXPECT_EQ(out, "12345.68");
  ASSERT_TRUE(put_fixed(out.data(), 8, -1234567.4, 3));
  EXPECT_EQ(out, "-1234567");
  EXPECT_FALSE(put_fixed(out.data(), 8, 123456789.0, 3));
}

}  // namespace
}  // namespace dbase::numbers
