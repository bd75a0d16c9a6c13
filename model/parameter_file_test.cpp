/*
 * Exercises the reading of parameter files, from single lines up to whole files. Most tests hand a
 * text to ParameterFile::from_text and look a section up by its kind and a row limit, while others
 * call parse_section_line and parse_value_line directly to pin down how one line splits into
 * items. The remaining tests open real files in a temporary directory and feed random bytes to the
 * reader. Texts are CP866, so expected captions go through _cp as well.
 */
#include "model/parameter_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "platform/common/cp866.h"

namespace {

// A cable section as the shipped file lays it out, in CP866 with DOS line ends.
std::string cable_section() {
  // After the section line the rows come in pairs, a caption line and then its value line. The
  // blanks that pad a caption belong to it, and the tests expect them back.
  std::string t;
  t += "box 10 7 7 0 0 0 cable\r\n";
  // The view is copied into a std::string first because a string_view has no operator+ with a
  // literal.
  t += std::string("Наименование            "_cp.view()) + "\r\n";
  t += "%-8s|\r\n";
  t += std::string("Марка кабеля            "_cp.view()) + "\r\n";
  t += "%-8s|0 0 MARK\r\n";
  t += std::string("Длина, км               "_cp.view()) + "\r\n";
  t += "%8.3f|0.001 100 LENGTH\r\n";
  return t;
}

TEST(ParameterFile, ReadsTheCableSection) {
  // A section of another kind and without rows comes first, so the lookup has to pass it. Its line
  // ends with a bare LF, the others with CR LF.
  const auto file = ParameterFile::from_text("box 3 1 1 0 0 0\n" + cable_section());
  const auto s = file.find_section(10, kEntryRowsMax);
  // A fatal check, since the lines below dereference s.
  ASSERT_TRUE(s);
  EXPECT_EQ(s->block.kind, 10);
  EXPECT_EQ(s->block.masks, (std::array<std::uint16_t, 5>{7, 7, 0, 0, 0}));
  EXPECT_EQ(s->block.catalogue, "cable");
  ASSERT_EQ(s->rows.size(), 3u);
  EXPECT_EQ(s->rows[0].caption, "Наименование            "_cp.view());
  EXPECT_EQ(s->rows[0].format, "%-8s");
  // Nothing follows the '|' of this row's value line, so all three items after the format are
  // empty.
  EXPECT_EQ(s->rows[0].min, "");
  EXPECT_EQ(s->rows[0].field, "");
  EXPECT_EQ(s->rows[1].caption, "Марка кабеля            "_cp.view());
  EXPECT_EQ(s->rows[1].field, "MARK");
  EXPECT_EQ(s->rows[2].format, "%8.3f");
  EXPECT_EQ(s->rows[2].min, "0.001");
  EXPECT_EQ(s->rows[2].max, "100");
  EXPECT_EQ(s->rows[2].field, "LENGTH");
}

// An item that does not read ends the scan: items before it keep their values, those after it stay
// zero or empty. So "box 3 1 -1 0 0 0" gives kind 3 and masks 1 0 0 0 0, the later zeros not
// having been read. The catalogue is cut to 8 characters, "longcatalogue" to "longcata".
TEST(ParameterFile, SectionLinesReadLikeTheirScanPattern) {
  struct Case {
    const char* line;
    std::uint16_t kind;
    std::array<std::uint16_t, 5> masks;
    const char* catalogue;
  };
  const Case cases[] = {
      {"box 10 7 7 0 0 0 cable", 10, {7, 7, 0, 0, 0}, "cable"},
      {"box 4", 4, {0, 0, 0, 0, 0}, ""},
      {"box 5 15 31", 5, {15, 31, 0, 0, 0}, ""},
      {"box\t8\t7  7 0 0 0", 8, {7, 7, 0, 0, 0}, ""},
      {"  box 1 80 80 0 0 0 system extra words", 1, {80, 80, 0, 0, 0}, "system"},
      {"box 1 2 3 4 5 6 longcatalogue", 1, {2, 3, 4, 5, 6}, "longcata"},
      {"box 7abc 1 1 0 0 0", 7, {0, 0, 0, 0, 0}, ""},        // the scan stops at "abc"
      {"box 3 +3 65535 0 0 0", 3, {3, 65535, 0, 0, 0}, ""},  // 16-bit unsigned
      // A number outside 0-65535 is refused, not wrapped: 65539 is no kind 3, -1 no 65535.
      {"box 65539 1 1 0 0 0", 0, {0, 0, 0, 0, 0}, ""},
      {"box 3 1 -1 0 0 0", 3, {1, 0, 0, 0, 0}, ""},
      {"box 99999999999999999999 1", 0, {0, 0, 0, 0, 0}, ""},
      {"; the box of kind 3 follows", 0, {0, 0, 0, 0, 0}, ""},  // "the" is no number
      {"box", 0, {0, 0, 0, 0, 0}, ""},
      {"box - 1", 0, {0, 0, 0, 0, 0}, ""},
  };
  // Non-fatal checks that print the line let one run show each case that fails.
  for (const auto& c : cases) {
    const auto b = parse_section_line(c.line);
    EXPECT_EQ(b.kind, c.kind) << c.line;
    EXPECT_EQ(b.masks, c.masks) << c.line;
    EXPECT_EQ(b.catalogue, c.catalogue) << c.line;
  }
  // Letters of CP866 lie above 0x7F and are negative where char is signed; they must pass through
  // unchanged. The line is joined at run time, so it stands outside the table of plain pointers.
  EXPECT_EQ(parse_section_line("box 1 7 7 0 0 0 " + std::string("кабели"_cp.view())).catalogue, "кабели"_cp.view());
}

// The text before the first '|' is the format, and up to three words after it are min, max and
// field. Each item is cut to 8 characters on its own, so the cut tail of "123456789" does not
// spill into the field name.
TEST(ParameterFile, ValueLines) {
  struct Case {
    const char* line;
    const char* format;
    const char* min;
    const char* max;
    const char* field;
  };
  const Case cases[] = {
      {"%8.3f|0.1 500 UNOM", "%8.3f", "0.1", "500", "UNOM"},
      {"%8.3f|0.1", "%8.3f", "0.1", "", ""},
      {"%8.3f|", "%8.3f", "", "", ""},
      {"%8.3f", "%8.3f", "", "", ""},                // no '|': the whole line is the format
      {"%8.3f 0 100 UNOM", "%8.3f 0 ", "", "", ""},  // ... cut to 8 characters
      {"Section heading", "Section ", "", "", ""},
      {"%10.3f12|1 2", "%10.3f12", "1", "2", ""},
      {"%8.3f|  -1e3\t 123456789 LONGFIELDNAME more", "%8.3f", "-1e3", "12345678", "LONGFIEL"},
      {"|1 2 F", "", "1", "2", "F"},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    // Starting from "old" shows an item the parser fails to clear when the line lacks it. The
    // caption comes from another line and must survive.
    ParameterRow row{"caption", "old", "old", "old", "old"};
    parse_value_line(c.line, row);
    EXPECT_EQ(row.caption, "caption");
    EXPECT_EQ(row.format, c.format) << c.line;
    EXPECT_EQ(row.min, c.min) << c.line;
    EXPECT_EQ(row.max, c.max) << c.line;
    EXPECT_EQ(row.field, c.field) << c.line;
  }
}

// A line need not begin with "box" to start a section: the comment line contains the word, so it
// ends the rows of kind 2 after "Name". Its second word is no number, which leaves its kind at 0,
// and the "Length" row goes to it.
TEST(ParameterFile, ABoxLineEndsTheRowsAndStartsASection) {
  const auto file = ParameterFile::from_text(
      "box 2 3 3 0 0 0\n"
      "Name    \n%-8s|\n"
      "; a comment on the box below\n"
      "Length  \n%8.3f|0 1\n"
      "box 8 1 1 0 0 0\n");
  const auto line = file.find_section(2, kEntryRowsMax);
  ASSERT_TRUE(line);
  ASSERT_EQ(line->rows.size(), 1u);
  EXPECT_EQ(line->rows[0].caption, "Name    ");
  // The comment is a section of kind 0 holding the row after it.
  const auto comment = file.find_section(0, kEntryRowsMax);
  ASSERT_TRUE(comment);
  ASSERT_EQ(comment->rows.size(), 1u);
  EXPECT_EQ(comment->rows[0].caption, "Length  ");
  // A section without rows is still found, unlike a kind that does not occur.
  const auto reactor = file.find_section(8, kEntryRowsMax);
  ASSERT_TRUE(reactor);
  EXPECT_TRUE(reactor->rows.empty());
}

// The second section has two rows, so a count of one proves that it neither replaces the first nor
// adds to it.
TEST(ParameterFile, OnlyTheFirstSectionOfAKindIsUsed) {
  const auto file = ParameterFile::from_text(
      "box 7 1 1 0 0 0 first\nA\n%s|\n"
      "box 7 3 3 0 0 0 second\nB\n%s|\nC\n%s|\n");
  const auto s = file.find_section(7, kEntryRowsMax);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->block.catalogue, "first");
  ASSERT_EQ(s->rows.size(), 1u);
  EXPECT_EQ(s->rows[0].caption, "A");
}

TEST(ParameterFile, MissingKindsAndEmptyFiles) {
  const auto file = ParameterFile::from_text(cable_section());
  EXPECT_FALSE(file.find_section(3, kEntryRowsMax));
  EXPECT_FALSE(file.find_section(-1, kEntryRowsMax));
  // The kind is compared in full width: 10 + 65536 cut to 16 bits would be 10 and would wrongly
  // match the cable section. In the same way -1 must not turn into 65535.
  EXPECT_FALSE(file.find_section(10 + 65536, kEntryRowsMax));
  // Kind 0 is found only where a "box" line failed to give a number; a text with no such line has
  // no section at all.
  EXPECT_FALSE(ParameterFile::from_text("").find_section(0, kEntryRowsMax));
  EXPECT_FALSE(ParameterFile::from_text("no sections here\n").find_section(0, kEntryRowsMax));
}

TEST(ParameterFile, MasksOfTheParameterSets) {
  const auto s = ParameterFile::from_text("box 1 80 112 5 6 7\n").find_section(1, kEntryRowsMax);
  ASSERT_TRUE(s);
  // The chain enters set 0; the builder requires mask 1: here they differ.
  EXPECT_EQ(s->block.mask(0), 80);
  EXPECT_EQ(s->block.mask(1), 112);
  EXPECT_EQ(s->block.mask(4), 7);
  // An index outside the five masks reads as 0, on either side.
  EXPECT_EQ(s->block.mask(5), 0);
  EXPECT_EQ(s->block.mask(-1), 0);
}

TEST(ParameterFile, RowLimitsOfTheTwoReaders) {
  std::string t = "box 14 65535 65535 0 0 0\n";
  // Twenty rows exceed both limits, so the counts below come from the limits and not from the
  // text.
  for (int i = 0; i < 20; ++i) t += "Row " + std::to_string(i) + "\n%8.3f|0 1\n";
  const auto file = ParameterFile::from_text(t);
  EXPECT_EQ(file.find_section(14, kEntryRowsMax)->rows.size(), 15u);
  const auto builder = file.find_section(14, kBuilderRowsMax);
  ASSERT_EQ(builder->rows.size(), 16u);
  // Rows count from 0, so "Row 15" is the sixteenth, the one the entry reader does not get.
  EXPECT_EQ(builder->rows[15].caption, "Row 15");
  // A limit of 0 still finds the section and returns it empty.
  EXPECT_TRUE(file.find_section(14, 0)->rows.empty());
}

TEST(ParameterFile, LineEnds) {
  // Longer than kParameterLineMax, so that the cut is put to use.
  const std::string long_caption(100, 'x');
  const auto file = ParameterFile::from_text(
      "box 2 3 3 0 0 0\r\n"
      "Tail blanks   \r\n%8.3f|1 2\r\n" +
      long_caption + "\r\n%8.3f|3 4\n" +  // too long: cut, and the next line stays its value
      "Lone\rCR\n%s|\n"
      "Last caption");  // no value line, no line end
  const auto s = file.find_section(2, kEntryRowsMax);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->rows.size(), 4u);
  EXPECT_EQ(s->rows[0].caption, "Tail blanks   ");
  EXPECT_EQ(s->rows[0].max, "2");
  EXPECT_EQ(s->rows[1].caption, std::string(kParameterLineMax, 'x'));
  EXPECT_EQ(s->rows[1].min, "3");
  // A CR without LF after it does not end a line; it stays in the caption.
  EXPECT_EQ(s->rows[2].caption, "Lone\rCR");
  EXPECT_EQ(s->rows[3].caption, "Last caption");
  // A caption at the end of the text still makes a row, with an empty format.
  EXPECT_EQ(s->rows[3].format, "");
}

TEST(ParameterFile, CtrlZAndNulBytes) {
  // The length is given because a string built from the bare pointer would end at the NUL inside
  // "Name".
  const auto file = ParameterFile::from_text(
      std::string("box 2 1 1 0 0 0\nName\0hidden\n%s|\x1A\nbox 3 1 1 0 0 0\n", 46));
  const auto s = file.find_section(2, kEntryRowsMax);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->rows.size(), 1u);
  // The NUL ends the text of its own line only; the value line after it is still read.
  EXPECT_EQ(s->rows[0].caption, "Name");
  EXPECT_EQ(s->rows[0].format, "%s");
  // Ctrl-Z ends the whole text, so the section behind it does not exist for the reader.
  EXPECT_FALSE(file.find_section(3, kEntryRowsMax));
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/paramfile_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

using ParameterFileOpen = TempDir;

TEST_F(ParameterFileOpen, ReadsAFileAndRefusesWhatIsNone) {
  const auto path = dir_ / "netshort.tbl";
  // The stream is a temporary, flushed and closed at the end of the statement, before the file is
  // opened for reading.
  std::ofstream(path, std::ios::binary) << cable_section();
  const auto file = ParameterFile::open(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->find_section(10, kEntryRowsMax)->rows.size(), 3u);
  EXPECT_FALSE(ParameterFile::open(dir_ / "missing.tbl"));
  EXPECT_FALSE(ParameterFile::open(dir_));  // a directory cannot be read
}

// Damaged text of any kind reads without running past a line or the file.
TEST(ParameterFile, ArbitraryBytesReadSafely) {
  // A fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(866);
  // Purely random bytes would hardly ever spell "box"; these pieces steer the text into the
  // section and value parsers. The NUL is built by count, since the literal "\0" would give an
  // empty string.
  const std::string fragments[] = {
      "box", " ", "|", "\n", "\r\n", "%8.3f", "7", "-", "\x1A", std::string(1, '\0'), "\xFF", "\xA0", "99999"};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int n = static_cast<int>(random() % 200);
    for (int i = 0; i < n; ++i) {
      // About one piece in three is a random byte, the others are fragments.
      if (random() % 3 == 0) text += static_cast<char>(random() % 256);
      else text += fragments[random() % std::size(fragments)];
    }
    const auto file = ParameterFile::from_text(text);
    for (const auto& line : file.lines()) ASSERT_LE(line.size(), kParameterLineMax);
    // 99999 does not fit the 16-bit kind and must be handled as a lookup too.
    for (int kind : {0, 1, 7, 63, 99999}) {
      if (const auto s = file.find_section(kind, kBuilderRowsMax)) {
        ASSERT_LE(s->rows.size(), static_cast<std::size_t>(kBuilderRowsMax));
        for (const auto& r : s->rows) {
          ASSERT_LE(r.format.size(), kParameterWordMax);
          ASSERT_LE(r.field.size(), kParameterWordMax);
        }
      }
    }
  }
}

}  // namespace
