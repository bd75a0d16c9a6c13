// The message-box file and the colour-form files: reading their entries, and the shipped files.
#include "setupmenu/colours.h"
#include "tests/support/setupmenu/test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using namespace setupmenu;

namespace fs = std::filesystem;

// An installed DOS text file as a text-mode read gives it (CR LF as LF).
std::string installed(const char* name) {
  const char* home = std::getenv("NETSHORT_HOME");
  std::string text;
  for (const char c : setup_test::slurp(fs::path(home ? home : "build/netshort") / name))
    if (c != '\r') text.push_back(c);
  return text;
}

TEST(DialogFile, EntriesAndTheirLines) {
  const std::string text =
      "a heading\n"
      "box 7 2 5 20 -1 15 4 0 7\n"
      "first line\n"
      "second\n"
      "box 8 0 6 21 -2 14 1 1 2\n"
      "box 9 1 1 1 1 1 1 1 1\n"
      "only\n";
  DialogEntry e;
  ASSERT_TRUE(dialog_find_entry(text, 7, e));
  EXPECT_EQ(e.buttons, 2);
  EXPECT_EQ(e.top, 5);
  EXPECT_EQ(e.left, 20);
  EXPECT_EQ(e.frame, -1);
  EXPECT_EQ(e.button_bg, 7);
  EXPECT_EQ(e.lines, (std::vector<std::string>{"first line", "second"}));
  ASSERT_TRUE(dialog_find_entry(text, 8, e));
  EXPECT_TRUE(e.lines.empty()) << "followed at once by the next box line";
  EXPECT_EQ(e.bg, 1);
  ASSERT_TRUE(dialog_find_entry(text, 9, e));
  EXPECT_EQ(e.lines, std::vector<std::string>{"only"});
  EXPECT_FALSE(dialog_find_entry(text, 10, e));
  // No line end at the end of the file: the last character still goes.
  ASSERT_TRUE(dialog_find_entry("box 1 0 0 0 0 0 0 0 0\nlast", 1, e));
  EXPECT_EQ(e.lines, std::vector<std::string>{"las"});
}

TEST(DialogFile, LongLinesAreReadInPiecesOf79) {
  const std::string long_line(100, 'x');
  DialogEntry e;
  ASSERT_TRUE(dialog_find_entry("box 1 0 0 0 0 0 0 0 0\n" + long_line + "\n", 1, e));
  ASSERT_EQ(e.lines.size(), 2u);
  EXPECT_EQ(e.lines[0], std::string(78, 'x'));
  EXPECT_EQ(e.lines[1], std::string(21, 'x'));
  std::string many = "box 1 0 0 0 0 0 0 0 0\n";
  for (int i = 0; i < 20; ++i) many += "line\n";
  ASSERT_TRUE(dialog_find_entry(many, 1, e));
  EXPECT_EQ(e.lines.size(), 15u);
}

// Numbers near or beyond the integers' range in any place of a box line: the box is put onto
// the screen and its colours into 0-15 when the file is read; the button set keeps its meaning.
TEST(DialogFile, NumbersOfABoxAreBoundedWhenRead) {
  const char* names[] = {"buttons", "top", "left", "frame", "fg", "bg", "button fg", "button bg"};
  for (int k = 0; k < 8; ++k)
    for (const char* number : {"2147483648", "-2147483648", "2147483647", "-99999999999999999999"}) {
      SCOPED_TRACE(std::string(names[k]) + " " + number);
      std::istringstream in("7 2 7 24 -2 15 4 0 7");
      std::vector<std::string> fields{std::istream_iterator<std::string>(in), {}};
      fields[static_cast<std::size_t>(k) + 1] = number;
      std::string line = "box";
      for (const std::string& f : fields) line += " " + f;
      DialogEntry e;
      ASSERT_TRUE(dialog_find_entry(line + "\nfirst\nsecond\n", 7, e));
      EXPECT_TRUE(e.fits);
      const int width = e.frame != 0 ? 31 : 29;
      EXPECT_GE(e.top, 0);
      EXPECT_LE(e.top + 2 + 6, 24);
      EXPECT_GE(e.left, 0);
      EXPECT_LE(e.left + width - 1, 79);
      for (const int colour : {e.fg, e.bg, e.button_fg, e.button_bg}) {
        EXPECT_GE(colour, 0);
        EXPECT_LE(colour, 15);
      }
      if (k == 0) {
        if (number[0] == '-') EXPECT_LT(e.buttons, 0) << "not shown as a box";
        else EXPECT_GT(e.buttons, 2) << "no buttons";
      }
    }
}

// A box line without its nine numbers cannot be shown: the entry says so with its line.
TEST(DialogFile, ABoxLineWithoutItsNumbersIsNotShown) {
  for (const char* line : {"box 7 2 7 x -2 15 4 0 7", "box 7 2 7 24 -2 15 4 0", "box 7"}) {
    SCOPED_TRACE(line);
    DialogEntry e;
    // A heading longer than a line read, then an empty line: the box line is the file's third.
    ASSERT_TRUE(dialog_find_entry(std::string(100, 'h') + "\n\n" + line + "\ntext\n", 7, e));
    EXPECT_FALSE(e.fits);
    EXPECT_EQ(e.line, 3);
  }
  DialogEntry e;
  ASSERT_TRUE(dialog_find_entry("box 7 -1 0\ntext\n", 7, e));
  EXPECT_TRUE(e.fits) << "an entry of no box has no place to keep";
}

TEST(DialogFile, TheShippedQuestionsFitTheirBoxes) {
  const std::string text = installed(kDialogFileName);
  for (int id : {7, 8, 9, 10}) {
    DialogEntry e;
    ASSERT_TRUE(dialog_find_entry(text, id, e)) << id;
    EXPECT_EQ(e.buttons, id == 9 ? 0 : 2) << id;
    EXPECT_FALSE(e.lines.empty()) << id;
    for (const std::string& l : e.lines) EXPECT_LE(l.size(), 29u) << id << ": " << l;
    EXPECT_LE(e.top + static_cast<int>(e.lines.size()) + 6, 24) << id;
    EXPECT_LE(e.left + 30, 79) << id;
  }
}

TEST(ColourForms, HeaderAndFieldLines) {
  FormRecord f{};
  EXPECT_EQ(colours_read_form("1 20 39 4 3\n36 %3d 0 15 first prompt\n5 %-3d -2 255  second\n", f, 12), 2);
  EXPECT_EQ(f.saveBackground, 1);
  EXPECT_EQ(f.leftColumn, 20);
  EXPECT_EQ(f.lineWidth, 39);
  EXPECT_EQ(f.topRow, 4);
  EXPECT_EQ(f.fieldCount, 3);
  EXPECT_STREQ(f.fieldLines[0], "first prompt");
  EXPECT_EQ(f.valueColumn[0], 36);
  EXPECT_STREQ(f.fieldFormat[1], "%-3d");
  EXPECT_EQ(f.limits[1][0], -2.0f);
  EXPECT_EQ(f.limits[1][1], 255.0f);
  EXPECT_STREQ(f.fieldLines[1], "second");
  EXPECT_EQ(colours_read_form("1 2", f, 12), -1);
}

TEST(ColourForms, AFormatThatIsNotTheFieldsOwnIsRefusedWithItsLine) {
  struct Case {
    const char* text;
    int result;
    int line;
  } cases[] = {
      {"1 20 39 4 3\n36 %3d 0 15 a\n36 %nd 0 15 b\n", -2, 3},
      {"1 20 39\n4 3\n\n36 %d%s 0 15 a\n", -2, 4},  // the header over two lines, a blank line
      {"1 20 39 4 2\n36 %s%s%s%s 0 15 a\n", -2, 2},
      {"1 20 39 4 2\n36 ---- 0 0 caption\n36 %-3d 0 15 b\n", 2, 0},  // no conversion: never formatted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FormRecord f{};
    int line = 0;
    EXPECT_EQ(colours_read_form(c.text, f, 12, &line), c.result);
    EXPECT_EQ(line, c.line);
  }
}

// The forms and the message-box file are DOS text files: CR LF ends a line, Ctrl-Z the text.
TEST(ColourForms, ReadAsDosTextFiles) {
  FormRecord f{};
  EXPECT_EQ(colours_read_form("1 20 39 4 3\r\n36 %3d 0 15 first\r\n\x1A"
                              "36 %3d 0 15 after the end\r\n",
                              f, 12),
            1);
  EXPECT_STREQ(f.fieldLines[0], "first");
  DialogEntry e;
  ASSERT_TRUE(
      dialog_find_entry("box 7 2 5 20 -1 15 4 0 7\r\nfirst\r\nlast\r\n\x1A"
                        "after the end\r\n",
                        7, e));
  EXPECT_EQ(e.lines, (std::vector<std::string>{"first", "last"}));
  EXPECT_FALSE(dialog_find_entry("box 7 2 5 20 -1 15 4 0 7\r\n", 8, e));
  EXPECT_FALSE(
      dialog_find_entry("\x1A"
                        "box 8 2 5 20 -1 15 4 0 7\r\n",
                        8, e));
}

// 2^32 + 2 is no field count of 2, 2^32 + 36 no value column 36: a number beyond an int is
// refused, not wrapped.
TEST(ColourForms, ANumberBeyondAnIntIsRefused) {
  FormRecord f{};
  EXPECT_EQ(colours_read_form("1 20 39 4 4294967298\n36 %3d 0 15 a\n36 %3d 0 15 b\n", f, 12), -1);
  EXPECT_EQ(colours_read_form("1 20 39 4 2\n4294967332 %3d 0 15 a\n36 %3d 0 15 b\n", f, 12), 0);
  EXPECT_EQ(colours_read_form("1 20 39 4 2\n36 %3d 0 1e999 a\n", f, 12), 0) << "beyond a double";
}

TEST(ColourForms, TheShippedFormsFitTheirLinesAndTheScreen) {
  struct Case {
    const char* file;
    int fields;
  } cases[] = {{"netshort.c01", 12}, {"netshort.c02", 9}, {"netshort.c03", 3}};
  for (const Case& c : cases) {
    FormRecord f{};
    ASSERT_EQ(colours_read_form(installed(c.file), f, 15), c.fields) << c.file;
    EXPECT_EQ(f.fieldCount, c.fields) << c.file;
    EXPECT_LE(f.topRow + f.fieldCount, 18) << c.file << ": clear of the palette sample";
    EXPECT_GE(f.topRow, 4) << c.file << ": clear of the menu bar";
    for (int i = 0; i < f.fieldCount; ++i) {
      EXPECT_EQ(std::strlen(f.fieldLines[i]), static_cast<std::size_t>(f.valueColumn[i])) << c.file << " " << i;
      EXPECT_EQ(f.valueColumn[i] + 3, f.lineWidth) << c.file << " " << i;
      EXPECT_STREQ(f.fieldFormat[i], "%3d");
    }
  }
}

}  // namespace
