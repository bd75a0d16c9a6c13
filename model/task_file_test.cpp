// The task file: reading, writing, bad files replaced by the defaults, the shipped file.
#include "model/task_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/common/cp866.h"
#include "platform/dos/dos.h"
#include "tests/support/setupmenu/test_files.h"

namespace {

namespace fs = std::filesystem;

using setup_test::slurp;

// A temporary current directory with a BASE directory in it.
class TaskFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/netshort-rem-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    // The default data-base directory has to exist, or each read would report kTaskBaseReplaced.
    fs::create_directory(dir_ / "BASE");
    old_ = fs::current_path();
    // The task file and its directories are given by relative names, so the tests work through the
    // current directory. It belongs to the whole process, which is why TearDown restores it.
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Leaves the directory before it is deleted.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // The temporary stream closes the file at the end of the statement, so a read may follow at
  // once.
  void put(const std::string& bytes) const { std::ofstream(dir_ / "netshort.rem", std::ios::binary) << bytes; }
  std::string file() const { return slurp(dir_ / "netshort.rem"); }
  int read(ChainBlock& b, std::string& annotation) const {
    TaskFileInput in;
    // A non-fatal check, since the fatal ones return without a value and cannot stand in a
    // function that returns int.
    EXPECT_TRUE(in.open());
    return task_file_read(in, b, annotation);
  }
  // The bytes the writer gives for the defaults.
  static std::string defaults_file() {
    // Writes a real netshort.rem into the current directory and reads it back, so a test must call
    // this before it puts its own file there.
    ChainBlock b{};
    std::string a;
    task_file_defaults(b, a);
    EXPECT_EQ(task_file_write(b, a), 0);
    std::ifstream in("netshort.rem", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_, old_;
};

// The 45 default colours as the writer prints them, a blank after each number, the last included.
// Tests replace parts of this text, so entry 0 is its leading "15" and entry 31 its only 176.
const std::string kColoursLine =
    "15 0 15 14 7 8 15 14 0 7 8 15 14 1 15 8 15 0 15 7 1 -1 14 1 14 8 15 14 2 12 15 176 -1 15 1 15 1 -1 15 1 "
    "14 4 -1 14 1 \r\n";
const std::string kToolsLine = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 63 \r\n";

void expect_defaults(const ChainBlock& b, const std::string& annotation) {
  EXPECT_STREQ(b.taskName, "sample");
  // Expected texts are UTF-8 in this source and are converted, because the annotation is held in
  // CP866.
  EXPECT_EQ(annotation, cp866::from_utf8("пробная задача"));
  EXPECT_STREQ(b.archiveDir, "TASKS");
  EXPECT_STREQ(b.databaseDir, "BASE");
  EXPECT_STREQ(b.auxiliaryDir, "TMP");
  EXPECT_TRUE(std::equal(kDefaultColours.begin(), kDefaultColours.end(), b.colours));
  EXPECT_TRUE(std::equal(kDefaultToolCodes.begin(), kDefaultToolCodes.end(), b.toolCodes));
}

void expect_fresh_view(const ChainBlock& b) {
  EXPECT_EQ(b.zoom, 1);
  EXPECT_EQ(b.windowWidth, 280.0);
  EXPECT_EQ(b.windowHeight, 220.0);
  EXPECT_EQ(b.originX, 0.0);
  EXPECT_EQ(b.originY, 0.0);
}

ChainBlock zoomed_block() {
  // Each view field differs from its fresh value, so expect_fresh_view fails if the reset misses
  // one.
  ChainBlock b{};
  b.zoom = 4;
  b.originX = 350;
  b.originY = -40;
  b.windowWidth = 1120;
  b.windowHeight = 880;
  return b;
}

TEST_F(TaskFileTest, WritesTheSixLinesAndReadsThemBack) {
  ChainBlock b{};
  std::string annotation;
  task_file_defaults(b, annotation);
  // Entry 31 has no range, so -5 must come back unchanged.
  b.colours[31] = -5;
  // Selected and negative at once: 127 less the mark of 64 is 63, a valid tool for the last
  // button. The file is therefore good and the read returns 0.
  b.toolCodes[14] = -127;
  std::strcpy(b.auxiliaryDir, "C:\\TEMP\\NS");
  ASSERT_EQ(task_file_write(b, annotation), 0);
  std::string colours = kColoursLine;
  // The blanks in the pattern make it match the whole number only.
  colours.replace(colours.find(" 176 "), 5, " -5 ");
  EXPECT_EQ(file(), cp866::from_utf8("    0 sample пробная задача\r\nTASKS\r\nBASE\r\nC:\\TEMP\\NS\r\n") + colours +
                        "1 2 3 4 5 6 7 8 9 10 11 12 13 14 -127 \r\n");

  ChainBlock back = zoomed_block();
  std::string annotation_back;
  // Zero also means that the read did not rewrite the file.
  EXPECT_EQ(read(back, annotation_back), 0);
  EXPECT_EQ(annotation_back, annotation);
  EXPECT_STREQ(back.taskName, "sample");
  EXPECT_STREQ(back.auxiliaryDir, "C:\\TEMP\\NS");
  EXPECT_EQ(0, std::memcmp(back.colours, b.colours, sizeof b.colours));
  EXPECT_EQ(0, std::memcmp(back.toolCodes, b.toolCodes, sizeof b.toolCodes));
  expect_fresh_view(back);
}

TEST_F(TaskFileTest, FirstLineFormsAndItemLimits) {
  struct Case {
    const char* name;
    std::string line1;
    const char* task;
    std::string annotation;
    // Only the case of the long directory sets this; the others use the default.
    std::string archive = "TASKS";
  };
  // Exactly the annotation limit, so the "tail" added behind it must vanish.
  const std::string fifty(50, 'x');
  const Case cases[] = {
      {"written form", "    0 alpha подстанция 110 кВ", "alpha", "подстанция 110 кВ"},
      {"fixed-width form", "   12    alpha " + std::string(43, ' ') + "Т1 и Т2", "alpha", "Т1 и Т2"},
      {"annotation kept to its end", "    0 alpha  two  words  ", "alpha", "two  words  "},
      {"blank annotation", "    0 alpha " + std::string(50, ' '), "alpha", ""},
      {"no annotation", "    0 alpha", "alpha", ""},
      {"long name and annotation", "    0 abcdefghijk " + fifty + "tail", "abcdefgh", fifty},
      {"long directory", "    0 alpha a", "alpha", "a", std::string(70, 'D')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(cp866::from_utf8(c.line1) + "\r\n" + c.archive + "\r\nBASE\r\nTMP\r\n" + kColoursLine + kToolsLine);
    ChainBlock b{};
    std::string annotation;
    // Cutting an item to its field is no fault, so these files count as good.
    EXPECT_EQ(read(b, annotation), 0);
    EXPECT_STREQ(b.taskName, c.task);
    EXPECT_EQ(annotation, cp866::from_utf8(c.annotation));
    EXPECT_EQ(std::string(b.archiveDir), c.archive.substr(0, kTaskDirectoryMax));
    // The last value of the file arrives in its place only if no cut item left a remainder to be
    // read as the next one.
    EXPECT_EQ(b.toolCodes[14], 63);
  }
}

TEST_F(TaskFileTest, BadFilesGetTheDefaultsAndAreWrittenAnew) {
  const std::string header = "    0 alpha a\r\nARCH\r\n";
  const std::string good_rest = "BASE\r\nTMP\r\n" + kColoursLine + kToolsLine;
  // One value short: 64 are read where a complete file has 65.
  std::string fourteen_tools = kToolsLine;
  fourteen_tools.replace(fourteen_tools.find("63 "), 3, "");
  struct Case {
    const char* name;
    std::string content;
  };
  // Each text stops the scan at a different point, from no value at all to one short of the end.
  // The word after two colours stops it at 5 + 2 = 7 values, Ctrl-Z after the colours at 50.
  const Case cases[] = {
      {"first line only", "    0 alpha a\r\n"},
      {"empty file", ""},
      {"no number first", "alpha a\r\nARCH\r\n" + good_rest},
      {"fourteen palette values", header + "BASE\r\nTMP\r\n" + kColoursLine + fourteen_tools},
      {"a word among the colours", header + "BASE\r\nTMP\r\n15 0 x " + kColoursLine + kToolsLine},
      {"ended by Ctrl-Z", header + "BASE\r\nTMP\r\n" + kColoursLine + "\x1A" + kToolsLine},
      // 65536 + 7 is no colour 7: a number beyond 16 bits is refused, not wrapped.
      {"a colour beyond 16 bits",
       header + "BASE\r\nTMP\r\n65543" + kColoursLine.substr(kColoursLine.find(' ')) + kToolsLine},
  };
  // Taken before the loop, because it overwrites netshort.rem.
  const std::string defaults = defaults_file();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(c.content);
    // The block and the annotation start with old contents, so anything the defaults fail to cover
    // shows up.
    ChainBlock b = zoomed_block();
    std::strcpy(b.taskName, "old");
    b.colours[0] = 3;
    std::string annotation = "old";
    EXPECT_NE(read(b, annotation), 0);
    expect_defaults(b, annotation);
    expect_fresh_view(b);
    // The bad file on disk has been replaced too, byte for byte by what the writer gives for the
    // defaults.
    EXPECT_EQ(file(), defaults);
  }
}

TEST_F(TaskFileTest, AMissingDataBaseDirectoryOrABadNameIsReplacedAloneAndTheFileWrittenAnew) {
  // The first colour differs from its default of 15, so a repair that reset the whole block would
  // be caught below.
  std::string colours = kColoursLine;
  colours.replace(0, 2, "3");  // colours[0] 3
  // result holds the exact bits expected; in the last case two faults are reported together, 2 | 4
  // = 6.
  const struct {
    const char* name;
    std::string line1, base;
    int result;
    const char *task, *database;
  } cases[] = {
      {"mistyped data-base directory", "    0 alpha the annotation", "BSAE", kTaskBaseReplaced, "alpha", "BASE"},
      {"a name that leads out", "    0 ../x the annotation", "BASE", kTaskNameReplaced, "sample", "BASE"},
      {"a name with a separator", "    0 a\\b the annotation", "BASE", kTaskNameReplaced, "sample", "BASE"},
      {"both", "    0 x.y the annotation", "NOBASE", kTaskNameReplaced | kTaskBaseReplaced, "sample", "BASE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put(c.line1 + "\r\nARCH\r\n" + c.base + "\r\nAUX\r\n" + colours + kToolsLine);
    ChainBlock b{};
    std::string annotation;
    EXPECT_EQ(read(b, annotation), c.result);
    EXPECT_STREQ(b.taskName, c.task);
    EXPECT_EQ(annotation, "the annotation");
    // ARCH and AUX do not exist in the temporary directory either, but only the data-base
    // directory is checked, so both names are kept.
    EXPECT_STREQ(b.archiveDir, "ARCH");
    EXPECT_STREQ(b.databaseDir, c.database);
    EXPECT_STREQ(b.auxiliaryDir, "AUX");
    EXPECT_EQ(b.colours[0], 3);
    EXPECT_EQ(b.colours[1], 0);
    EXPECT_EQ(b.toolCodes[14], 63);
    // The rewritten file differs from the one put there only in the replaced items.
    EXPECT_EQ(file(),
              "    0 " + std::string(c.task) + " the annotation\r\nARCH\r\nBASE\r\nAUX\r\n" + colours + kToolsLine);
    // Written anew, the file reads as good: the user is told once.
    EXPECT_EQ(read(b, annotation), 0);
  }
}

TEST_F(TaskFileTest, LineEndsOfEitherKindAndTheCountOfValues) {
  ChainBlock b{};
  std::string annotation;
  // Blanks where the colours should be give no number, so the count stops at 5: name, annotation
  // and three directories.
  const std::string unix_text = "0 n a b\nA\nB\nC\n" + std::string(45 * 2, ' ') + "\n";
  EXPECT_EQ(task_file_scan(unix_text, b, &annotation), 5);
  EXPECT_EQ(annotation, "a b");
  EXPECT_STREQ(b.auxiliaryDir, "C");
  std::string numbers;
  // Sixty numbers from -30 to 29 fill 45 colours and 15 palette codes, so the last code is 29. The
  // scan itself takes values out of range; task_values_bound is what checks them.
  for (int i = 0; i < 60; ++i) numbers += std::to_string(i - 30) + " ";
  // The annotation is counted even when a null pointer says it is not wanted.
  EXPECT_EQ(task_file_scan("0 n a\r\nA\r\nB\r\nC\r\n" + numbers, b, nullptr), kTaskFileValues);
  EXPECT_EQ(b.colours[0], -30);
  EXPECT_EQ(b.toolCodes[14], 29);
  // A 16-bit field takes its whole range; a number beyond it is refused, not wrapped.
  EXPECT_EQ(task_file_scan("0 n a\nA\nB\nC\n-32768 32767 32768", b, nullptr), 7);
  // Two colours were taken before 32768 stopped the scan, hence 5 + 2 = 7 above.
  EXPECT_EQ(b.colours[0], -32768);
  EXPECT_EQ(b.colours[1], 32767);
  EXPECT_EQ(task_file_scan("0 n a\nA\nB\nC\n65535", b, nullptr), 5);
}

TEST_F(TaskFileTest, OpenFailsForAMissingFileAndTheNameMatchesWithoutCase) {
  TaskFileInput in;
  EXPECT_FALSE(in.open());
  // Reading without an open file gives an empty text and no error.
  EXPECT_TRUE(in.read_all().empty());
  put("x");
  // The host file now has upper-case letters, while open still asks for the lower-case default
  // name.
  fs::rename(dir_ / "netshort.rem", dir_ / "NETSHORT.REM");
  EXPECT_TRUE(in.open());
  EXPECT_EQ(in.read_all(), "x");
  // read_all has closed the file.
  EXPECT_FALSE(in.is_open());
}

TEST_F(TaskFileTest, ShippedTaskFileIsTheDefaultTask) {
  // The shipped file is found through the environment, so the test fails when NETSHORT_HOME is not
  // set.
  const char* home = std::getenv("NETSHORT_HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(slurp(fs::path(home) / "netshort.rem"), defaults_file());
}

TEST_F(TaskFileTest, AWriteThatFailsLeavesTheOldFileWhole) {
  ChainBlock b{};
  std::string annotation;
  task_file_defaults(b, annotation);
  ASSERT_EQ(task_file_write(b, annotation), 0);
  const std::string old = file();
  // A different name makes the new text differ from the old file, so an unwanted write cannot go
  // unnoticed.
  std::snprintf(b.taskName, sizeof b.taskName, "other");

  // A full disk: the file size limit falls in the middle of the new file.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The size limit would hold for the rest of the process, so it is set in a child, which passes
  // its verdict on as an exit status. It leaves by _exit, so neither the fixture nor the test
  // program's exit handlers run twice.
  if (child == 0) {
    // With the signal ignored, a write beyond the limit fails with EFBIG; by default SIGXFSZ would
    // end the child.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64, 64};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(task_file_write(b, annotation) == dos::kDiskFull ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The exit status has a meaning only if the child ended by exiting and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure is reported";
  EXPECT_EQ(file(), old);

  // A read-only task file stays as it is.
  fs::permissions(dir_ / "netshort.rem", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The refusal comes from the mode bits that write_file_whole looks at, so it also holds for a
  // user whom the system would let write.
  EXPECT_EQ(task_file_write(b, annotation), dos::kAccessDenied);
  EXPECT_EQ(file(), old);
  fs::permissions(dir_ / "netshort.rem", fs::perms::owner_write, fs::perm_options::add);

  // A directory in the way: refused, nothing written.
  fs::remove(dir_ / "netshort.rem");
  fs::create_directory(dir_ / "netshort.rem");
  EXPECT_NE(task_file_write(b, annotation), 0);
  EXPECT_TRUE(fs::is_directory(dir_ / "netshort.rem"));
  // Checked after all three failures, so a temporary file left by any of them is found.
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find('~'), std::string::npos) << "temporary file left: " << e.path();
}

// The ranges a task file's colours and palette values are held to.
TEST(TaskFile, ColourAndPaletteRanges) {
  // One table serves both checks: colour chooses the function, and index is then a colour entry or
  // a palette button.
  const struct {
    bool colour;
    int index, value;
    bool valid;
  } cases[] = {
      {true, clr_scheme_line, 0, true},
      {true, clr_scheme_line, 15, true},
      {true, clr_scheme_line, 16, false},
      {true, clr_status_bg, -1, false},
      {true, clr_box_frame_style, -2, true},
      {true, clr_box_frame_style, 255, true},
      {true, clr_form_frame_style, 256, false},
      {true, 31, 176, true},
      {true, 32, -1, true},
      {false, 0, 1, true},
      {false, 2, 35, false},
      {false, 3, -1, true},
      {false, 3, 0, false},
      {false, 13, 17, true},
      {false, 13, 18, false},
      {false, 5, 64 + 6, true},
      {false, 14, 63, true},
      {false, 14, 61, true},
      {false, 14, 14, false},
      {false, 14, 64 + 63, true},
      {false, 3, 255, false},
      {false, 3, -(64 + 17), true},
  };
  for (const auto& c : cases) {
    // Names the case in a failure message, since the check below would print only two truth
    // values.
    SCOPED_TRACE(std::string(c.colour ? "colour " : "tool ") + std::to_string(c.index) + " = " +
                 std::to_string(c.value));
    EXPECT_EQ(c.colour ? colour_value_valid(c.index, c.value) : tool_value_valid(c.index, c.value), c.valid);
  }
}

}  // namespace
