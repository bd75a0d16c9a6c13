#include "platform/common/number_text.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(NumberText, TheModelsValueAndWhetherTheTextIsOneFiniteNumber) {
  struct Case {
    const char* text;
    double value;  // what the models take
    bool finite;   // one finite number and blanks
  };
  const Case cases[] = {
      {"   115   ", 115, true}, {"-1.5e1", -15, true}, {"+0.25", 0.25, true}, {".5", 0.5, true},    {"", 0, false},
      {"        ", 0, false},   {"-", 0, false},       {"--1", 0, false},     {"+-1", 0, false},    {"1,5", 1, false},
      {"5x", 5, false},         {"1e999", 0, false},   {"-1e999", 0, false},  {"1e-999", 0, false}, {"1 2", 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(leading_number(c.text), c.value) << c.text;
    EXPECT_EQ(is_finite_number(c.text), c.finite) << c.text;
  }
  // Infinity and NaN are numbers to from_chars, never finite ones.
  EXPECT_TRUE(std::isinf(leading_number("inf")));
  EXPECT_TRUE(std::isnan(leading_number("nan")));
  EXPECT_FALSE(is_finite_number("inf"));
  EXPECT_FALSE(is_finite_number("-infinity"));
  EXPECT_FALSE(is_finite_number("nan"));
}

TEST(NumberText, WhereTheNumberEnds) {
  EXPECT_EQ(read_number_text(" 1.5e1x").end, 6u);
  EXPECT_EQ(read_number_text("-2 ").end, 2u);
  EXPECT_EQ(read_number_text("x").end, 0u);
}

// An integer that does not fit is refused, never wrapped into the range: 65537 is no 1 in
// 16 bits, 4294967297 no 1 in 32.
TEST(IntegerText, WithinItsRangeOrRefused) {
  struct Case {
    const char* text;
    long long minimum, maximum;
    bool number, fits;
    long long value;  // the nearer end of the range when it does not fit
    std::size_t end;
  };
  const Case cases[] = {
      {" \t\r\n 42 rest", -32768, 32767, true, true, 42, 7},
      {"+7", 0, 15, true, true, 7, 2},
      {"-32768", -32768, 32767, true, true, -32768, 6},
      {"32768", -32768, 32767, true, false, 32767, 5},
      {"65537", -32768, 32767, true, false, 32767, 5},
      {"-65535", 0, 65535, true, false, 0, 6},
      {"4294967297", -2147483648LL, 2147483647, true, false, 2147483647, 10},
      {"-99999999999999999999999", -2147483648LL, 2147483647, true, false, -2147483648LL, 24},
      {"12x", 0, 99, true, true, 12, 2},
      {"", 0, 9, false, false, 0, 0},
      {"-", 0, 9, false, false, 0, 0},
      {"+-1", -9, 9, false, false, 0, 0},
      {"x1", 0, 9, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    const IntegerText r = read_integer_text(c.text, c.minimum, c.maximum);
    EXPECT_EQ(r.number, c.number) << c.text;
    EXPECT_EQ(r.fits, c.fits) << c.text;
    EXPECT_EQ(r.value, c.value) << c.text;
    EXPECT_EQ(r.end, c.end) << c.text;
  }
}
