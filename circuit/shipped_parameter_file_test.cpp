// The parameter file of the installation against what the models read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "circuit/element_models.h"
#include "circuit/source_data.h"
#include "model/parameter_file.h"

namespace {

using namespace circuit;

// Looks in NETSHORT_HOME, or in the current directory when that is not set. EXPECT_TRUE does not
// stop the test, so a missing file still has to yield a ParameterFile instead of dereferencing an
// empty optional.
ParameterFile shipped() {
  const char* home = std::getenv("NETSHORT_HOME");
  auto file = ParameterFile::open(std::filesystem::path(home ? home : ".") / "netshort.tbl");
  EXPECT_TRUE(file) << "netshort.tbl not found";
  return file ? *file : ParameterFile::from_text("");
}

constexpr int kKinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 63};
constexpr std::size_t kCaptionWidth = 17;

// Texts of the rows that are not numbers.
std::map<int, std::string> text_rows(int kind) {
  switch (kind) {
    case 2: return {{1, "АС-120"}};
    case 10: return {{1, "ААБ-3х95"}};
    case 3: return {{1, "ТДН"}, {8, "Y0/D"}};
    case 4: return {{1, "ТРДН"}, {10, "Y0/D/D"}};
    case 5:
    case 6: return {{1, "ТДТН"}, {11, "Y0/Y0/D"}};
    default: return {{1, "М1"}};
  }
}

// Skips the first character of the format, and atoi stops at the first non-digit: "%8.3f" gives 8.
int width_of(const std::string& format) { return std::atoi(format.c_str() + 1); }

}  // namespace

TEST(ShippedParameterFile, EverySectionFitsTheFormAndTheProtocol) {
  const ParameterFile file = shipped();
  for (const std::string& line : file.lines()) EXPECT_LE(line.size(), 79u);
  for (int kind : kKinds) {
    SCOPED_TRACE(kind);
    const auto section = file.find_section(kind, kBuilderRowsMax);
    ASSERT_TRUE(section);
    // With all masks equal to mask 1, the checks of mask 1 in the other tests hold for the rest as
    // well.
    for (int m = 0; m < kParameterMaskCount; ++m)
      EXPECT_EQ(section->block.masks[static_cast<std::size_t>(m)], section->block.masks[1]);
    // Bit 0 must be set and bit 15 clear; parameters_complete drops bit 15 of IND, so a mask that
    // had it could not be matched.
    EXPECT_EQ(section->block.masks[1] & 0x8001, 1);  // the name is always entered
    // At most 15 rows, so that each has a bit of its own among bits 0-14.
    EXPECT_LE(section->rows.size(), 15u);
    for (std::size_t r = 0; r < section->rows.size(); ++r) {
      const ParameterRow& row = section->rows[r];
      SCOPED_TRACE(r);
      EXPECT_EQ(row.caption.size(), kCaptionWidth);
      const int n = width_of(row.format);
      EXPECT_GE(n, 8);
      const auto text_end = row.caption.find_last_not_of(' ');
      // The value overwrites the last n columns. With n = 8 it takes columns 9 to 16 of the 17, so
      // the caption text may reach column 8 at most. An entirely blank caption gives npos and
      // fails too.
      EXPECT_LT(text_end, kCaptionWidth - static_cast<std::size_t>(n)) << "caption runs into the value";
      if (row.format.find_first_of("dfeEgG") != std::string::npos) {
        EXPECT_LE(parameter_number(row.min), parameter_number(row.max));
      }
    }
  }
}

// Every model built from values at the lower and at the upper limits of the file stays within
// the range of a double and is accepted: the limits keep the divisors away from 0.
TEST(ShippedParameterFile, ModelsAreReachableAtTheLimits) {
  const ParameterFile file = shipped();
  for (int kind : kKinds) {
    const auto section = file.find_section(kind, kBuilderRowsMax);
    ASSERT_TRUE(section);
    for (const bool upper : {false, true}) {
      SCOPED_TRACE(std::to_string(kind) + (upper ? " upper" : " lower"));
      ElementInput in;
      in.kind = kind;
      // Exactly the rows of mask 1 count as entered, which is what parameters_complete asks for.
      in.ind = section->block.masks[1];
      in.terminals = kind == 4 || kind == 5 || kind == 6 || kind == 9    ? 3
                     : kind == 2 || kind == 3 || kind == 8 || kind == 10 ? 2
                                                                         : 1;
      // Three different cells, none of them 0 (ground), so no branch is shorted by its own ends.
      in.cell = {1, 2, 3};
      for (std::size_t r = 1; r < section->rows.size(); ++r) {
        const ParameterRow& row = section->rows[r];
        if (row.format.find_first_of("dfeEgG") != std::string::npos) in.text[r] = upper ? row.max : row.min;
      }
      // Must come before read_parameter_numbers, which works from the texts.
      for (const auto& [r, t] : text_rows(kind)) in.text[static_cast<std::size_t>(r)] = t;
      read_parameter_numbers(in);
      BranchSet set;
      EXPECT_EQ(build_element_branches(in, set).result, ModelResult::ok);
    }
  }
}

TEST(ShippedParameterFile, PeakFactorAndCouplingLimits) {
  const ParameterFile file = shipped();
  const auto source = file.find_section(1, kBuilderRowsMax);
  ASSERT_TRUE(source);
  // 0x1FF0 picks bits 4-12, and 0x50 leaves only rows 4 and 6 of them required.
  EXPECT_EQ(source->block.masks[1] & 0x1FF0, 0x50);
  EXPECT_EQ(parameter_number(source->rows[13].min), 1.01);
  EXPECT_EQ(parameter_number(source->rows[13].max), 1.99);
  const auto reactor = file.find_section(9, kBuilderRowsMax);
  ASSERT_TRUE(reactor);
  // Both limits lie strictly between 0 and 1, so neither end value is itself permitted.
  EXPECT_EQ(parameter_number(reactor->rows[5].min), 0.01);
  EXPECT_EQ(parameter_number(reactor->rows[5].max), 0.99);
  for (int kind : {7, 12, 13}) {
    const auto machine = file.find_section(kind, kBuilderRowsMax);
    ASSERT_TRUE(machine);
    // Of bits 9 and 10 only bit 10 is set: row 10 is required, row 9 is not.
    EXPECT_EQ(machine->block.masks[1] & 0x600, 0x400) << kind;
  }
  const auto line = file.find_section(2, kBuilderRowsMax);
  ASSERT_TRUE(line);
  // Rows 9 to 12 are all required.
  EXPECT_EQ(line->block.masks[1] & 0x1E00, 0x1E00);
}
