/*
 * Checks the source-data section against exact protocol lines, and put_general3 against the C
 * library. A small reactor section parsed from text supplies captions and formats, and hand-filled
 * branch slots supply the numbers, so no model is computed. The last test compares put_general3
 * with snprintf over chosen, neighbouring and random values, because its fast path must agree with
 * "%.3g" in every character.
 */
#include "circuit/source_data.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/common/cp866.h"

using namespace circuit;

namespace {

// A reactor's section (kind 8, rows 0, 2 and 3 required) and an element of it.
ParameterFile reactor_file() {
  // Mask 13 is binary 1101, so row 1 is present in the file but gets no entry. Captions are 16
  // characters with their trailing blanks and formats are 6 wide, which puts every value in
  // columns 10 to 15.
  return ParameterFile::from_text(
      "box 8 13 13 13 13 13\r\n"
      "Name            \r\n%6s\r\n"
      "(unused)        \r\n%6s\r\n"
      "Rated current, A\r\n%6.0f|1 9999\r\n"
      "Reactance, Ohm  \r\n%6.3f|0.001 99\r\n");
}

// Texts are indexed by row of the section, not by entry, so index 1 stays empty. The numbers of
// the input need not be read, as the lines use only its texts and its kind.
ElementInput reactor_input() {
  ElementInput in;
  in.text[0] = "LR1";
  in.text[2] = "1000";
  in.text[3] = "0.35";
  return in;
}

}  // namespace

TEST(SourceData, ValueTakesTheLastColumnsOfTheLongestCaption) {
  const std::string caption(32, '.');
  const std::string text = printed_caption(caption, "%8.3f", 32, "115     ");
  // Width 8 of 32 puts the value in columns 24 to 31.
  EXPECT_EQ(text, std::string(24, '.') + "115     ");
  // A shorter caption is padded to L first; a short value is padded with blanks.
  EXPECT_EQ(printed_caption("ab", "%3s", 6, "x"),
            "ab "
            "x  ");
}

TEST(SourceData, ElementLinesAndHeadings) {
  const ParameterFile file = reactor_file();
  std::size_t longest = 0;
  const auto rows = read_builder_rows(file, 8);
  ASSERT_TRUE(rows);
  raise_longest(*rows, longest);
  EXPECT_EQ(rows->required_mask, 13);
  ASSERT_EQ(rows->entries.size(), 3u);
  EXPECT_EQ(longest, 16u);
  // The file has a section for kind 8 only, so kind 9 gives nullopt.
  EXPECT_FALSE(read_builder_rows(file, 9));

  ElementInput in = reactor_input();
  BranchSlot slot;
  // 3 and 4 give a magnitude of 5, which shows that E is printed as a modulus and not as its real
  // part.
  slot.er = 3;
  slot.ei = 4;
  slot.r1 = 0.005;
  slot.x1 = slot.x2 = slot.x0 = 0.35;
  slot.r2 = slot.r0 = 0.005;
  SourceDataSection section;
  const std::string first = section.element_lines(*rows, longest, 13, in, slot);
  const std::string heading = std::string("  Исходные данные         E,кВ  R1/R2/R0,Ом  X1/X2/X0,Ом"_cp) + "\r\n";
  EXPECT_EQ(first, heading +
                       "*Name      LR1              5        0.005         0.35\r\n"
                       " Rated curr1000                      0.005         0.35\r\n"
                       " Reactance,0.35                      0.005         0.35\r\n");
  // The heading comes once per run.
  EXPECT_EQ(section.element_lines(*rows, longest, 13, in, slot).substr(0, 1), "*");
  EXPECT_EQ(SourceDataSection::results_heading(),
            "\r\n" + std::string("Точка КЗ  Вид КЗ  Элемент       Ток, кА/град.   Напр-е, кВ/град."_cp) + "\r\n\r\n");
  // Bit 15 is ignored, while 0x17 lacks bit 6 of 0x57.
  EXPECT_TRUE(parameters_complete(0x8057, 0x57));
  EXPECT_FALSE(parameters_complete(0x17, 0x57));
}

// The six R and X values all differ, so a value printed in the wrong column or line shows up. They
// also cover both notations, negative zero and a carry into the next power of ten.
TEST(SourceData, NumbersInTheGeneralFormatOfThreeDigitsAndLinesOfAtMost255) {
  const ParameterFile file = reactor_file();
  const auto rows = read_builder_rows(file, 8);
  ASSERT_TRUE(rows);
  // s must not be longer than width, because the unsigned subtraction would wrap around.
  auto pad = [](std::size_t width, const std::string& s) { return std::string(width - s.size(), ' ') + s; };
  ElementInput in = reactor_input();
  BranchSlot slot;
  slot.er = 3;
  slot.ei = 4;
  slot.r1 = 1234567;     // 1.23e+06
  slot.x1 = 0.00012345;  // 0.000123
  slot.r2 = -0.0;        // -0
  slot.x2 = 999.5;       // rounds up to 1e+03
  slot.r0 = 1e-5;        // 1e-05
  slot.x0 = 123456;      // 1.23e+05
  struct Case {
    int kind;
    std::string name;
    std::size_t longest;
    std::string expected;
  };
  const std::string none("нет"_cp.view());
  // Kept apart from rest so that the motor's case can cut it off and put its own third line in its
  // place.
  const std::string zero_line = " Reactance,0.35  " + pad(25, "1e-05") + pad(13, "1.23e+05") + "\r\n";
  const std::string rest = " Rated curr1000  " + pad(25, "-0") + pad(13, "1e+03") + "\r\n" + zero_line;
  const std::string numbers = pad(12, "5") + pad(13, "1.23e+06") + pad(13, "0.000123") + "\r\n";
  const Case cases[] = {
      {8, "LR1", 16, "*Name      LR1   " + numbers + rest},
      // The motor's zero sequence is not given; a NUL ends the text before the numbers.
      {11, std::string("L\0R1", 4), 16,
       "*Name      L" + numbers + rest.substr(0, rest.size() - zero_line.size()) + " Reactance,0.35  " + pad(25, none) +
           pad(13, none) + "\r\n"},
  };
  // A fresh section for each case, so each output starts with the heading that is stripped below.
  for (const Case& c : cases) {
    in.kind = c.kind;
    in.text[0] = c.name;
    SourceDataSection section;
    std::string lines = section.element_lines(*rows, c.longest, 13, in, slot);
    lines.erase(0, lines.find("\r\n") + 2);  // the heading
    EXPECT_EQ(lines, c.expected) << c.kind;
  }
  // A line longer than 255 characters is cut there.
  in.text[0] = "LR1";
  SourceDataSection section;
  // With longest 300 the caption alone passes 255 characters, so the cut falls inside its padding
  // and both the value and the numbers are lost.
  std::string lines = section.element_lines(*rows, 300, 13, in, slot);
  lines.erase(0, lines.find("\r\n") + 2);
  EXPECT_EQ(lines.find("\r\n"), 255u);
}

TEST(SourceData, NumbersAsPrintfGeneralWithThreeDigits) {
  // Against the C library's own "%.3g": zeros, ties that round to even, carries into the next
  // power of ten, the ends of the fixed notation, the ends of the scaled range, non-numbers; then
  // values around every power of ten and random bit patterns.
  std::vector<double> values = {0.0,
                                -0.0,
                                1,
                                -1,
                                0.5,
                                1.125,
                                1.135,
                                2.5e-5,
                                99.95,
                                99.949,
                                999.5,
                                999.49,
                                1000,
                                9.995e-5,
                                1e-4,
                                9.9949e-5,
                                0.00012,
                                123456,
                                -0.000999,
                                1e-20,
                                9.999e19,
                                1e20,
                                1e-21,
                                5e-324,
                                1e300,
                                -1e-300,
                                12.5,
                                0.125,
                                100.5,
                                1.0 / 3.0,
                                2.0 / 3,
                                314.15,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::max()};
  // The exponents run past both ends of the scaled range, 1e-20 and 1e20, so the switch to the
  // fallback is crossed on either side.
  for (int e = -25; e <= 25; ++e)
    for (const double m : {1.0, 9.995, 9.9949999, 9.9950001, 1.005, 5.555, 4.445})
      for (const double sign : {1.0, -1.0}) {
        const double v = sign * m * std::pow(10.0, e);
        // The neighbouring doubles, one towards zero and one away from it for either sign, fall
        // just to each side of a rounding boundary.
        values.insert(values.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, 2 * v)});
      }
  // A fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937_64 bits(26);
  for (int k = 0; k < 200000; ++k) {
    const std::uint64_t b = bits();
    double v = 0;
    // Random bits reach every exponent, subnormals and NaN included, but few of them fall within
    // the scaled range.
    std::memcpy(&v, &b, sizeof v);
    values.push_back(v);
    // Fills that gap: the top 53 bits give a fraction below 1, and the power of two runs from -70
    // to 69, so the results stay below 2^69, about 5.9e20.
    values.push_back(std::ldexp(static_cast<double>(b >> 11), -53 + static_cast<int>(b % 140) - 70));
  }
  for (const double v : values) {
    std::array<char, 32> expected{}, got{};
    std::snprintf(expected.data(), expected.size(), "%.3g", v);
    const int n = put_general3(v, got.data());
    // Built from the returned length, so a wrong length fails as well as a wrong digit.
    ASSERT_EQ(std::string(got.data(), static_cast<std::size_t>(n)), std::string(expected.data())) << v;
  }
}
