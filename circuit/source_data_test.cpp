#include "circuit/source_data.h"

#include <gtest/gtest.h>

#include "platform/common/cp866.h"

using namespace circuit;

TEST(SourceData, ValueTakesTheLastColumnsOfTheLongestCaption) {
  const std::string caption(32, '.');
  const std::string text = printed_caption(caption, "%8.3f", 32, "115     ");
  EXPECT_EQ(text, std::string(24, '.') + "115     ");
  // A shorter caption is padded to L first; a short value is padded with blanks.
  EXPECT_EQ(printed_caption("ab", "%3s", 6, "x"),
            "ab "
            "x  ");
}

TEST(SourceData, ElementLinesAndHeadings) {
  const ParameterFile file = ParameterFile::from_text(
      "box 8 13 13 13 13 13\r\n"
      "Name            \r\n%6s\r\n"
      "(unused)        \r\n%6s\r\n"
      "Rated current, A\r\n%6.0f|1 9999\r\n"
      "Reactance, Ohm  \r\n%6.3f|0.001 99\r\n");
  std::size_t longest = 0;
  const auto rows = read_builder_rows(file, 8);
  ASSERT_TRUE(rows);
  raise_longest(*rows, longest);
  EXPECT_EQ(rows->required_mask, 13);
  ASSERT_EQ(rows->entries.size(), 3u);
  EXPECT_EQ(longest, 16u);
  EXPECT_FALSE(read_builder_rows(file, 9));

  ElementInput in;
  in.text[0] = "LR1";
  in.text[2] = "1000";
  in.text[3] = "0.35";
  BranchSlot slot;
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
  EXPECT_TRUE(parameters_complete(0x8057, 0x57));
  EXPECT_FALSE(parameters_complete(0x17, 0x57));
}
