/*
 * Runs each text through both readers, since a text can give the models a value and still not be
 * one finite number: "5x" yields 5 but is refused.
 */
#include "platform/common/number_text.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(NumberText, TheModelsValueAndWhetherTheTextIsOneFiniteNumber) {
  struct Case {
    const char* text;
    double value;  // what the models take
    bool finite;   // one finite number and blanks
  };
  // "1e-999" is too small for a double, which from_chars reports as out of range just like
  // "1e999".
  const Case cases[] = {
      {"   115   ", 115, true}, {"-1.5e1", -15, true}, {"+0.25", 0.25, true}, {".5", 0.5, true},
      {"", 0, false},           {"        ", 0, false}, {"-", 0, false},      {"--1", 0, false},
      {"+-1", 0, false},        {"1,5", 1, false},      {"5x", 5, false},     {"1e999", 0, false},
      {"-1e999", 0, false},     {"1e-999", 0, false},   {"1 2", 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(leading_number(c.text), c.value) << c.text;
    EXPECT_EQ(is_finite_number(c.text), c.finite) << c.text;
  }
  // Infinity and NaN are numbers to from_chars, never finite ones.
  EXPECT_TRUE(std::isinf(leading_number("inf")));
  // NaN is unequal even to itself, so it cannot stand in the table.
  EXPECT_TRUE(std::isnan(leading_number("nan")));
  EXPECT_FALSE(is_finite_number("inf"));
  EXPECT_FALSE(is_finite_number("-infinity"));
  EXPECT_FALSE(is_finite_number("nan"));
}
