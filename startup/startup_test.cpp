// netshort.001 on block files and through the launcher, in temporary copies of the installation.
#include "startup/startup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "launcher/chain.h"
#include "platform/common/cp866.h"
#include "scheme/scheme_block.h"
#include "tests/support/module_tree.h"

namespace {

using scheme::sch_use_block;

using namespace startup;
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A copy of the installation: the launcher, netshort.001, the default task file, and a probe
// standing in for the scheme editor that keeps the blocks it gets.
class Installation {
 public:
  // The files come from NETSHORT_HOME or, when that is not set, from build/netshort below the
  // current directory; a missing one makes copy_file throw. The probe gets the name netshort.002
  // because that is the successor the start-up module names.
  Installation() {
    char pattern[] = "/tmp/netshort-startup-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    const char* home = std::getenv("NETSHORT_HOME");
    const fs::path source = home ? home : "build/netshort";
    fs::copy_file(source / "netshort.001", dir_ / "netshort.001");
    fs::copy_file(source / "netshort.rem", dir_ / "netshort.rem");
    fs::copy_file(NS_LAUNCHER, dir_ / "netshort");
    fs::copy_file(NS_BLOCK_PROBE, dir_ / "netshort.002");
  }
  ~Installation() { fs::remove_all(dir_); }
  // The destructor deletes the directory, so a copy would leave two owners of the same files.
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  fs::path file(const char* name) const { return dir_ / name; }
  std::string text(const char* name) const { return slurp(dir_ / name); }
  void put(const char* name, const std::string& bytes) const { std::ofstream(dir_ / name, std::ios::binary) << bytes; }

  // Runs a program of the installation with the arguments in its directory, headless, with
  // the given environment settings; returns the exit status (-1 for a signal).
  int run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) const {
    ns_test::Command c = ns_test::installation_command(args, env);
    c.strace = strace;
    c.cleared.push_back("NETSHORT_INPUT");
    c.environment.insert(c.environment.begin(), {"NETSHORT_BLOCK_DUMP", (dir_ / "blocks.bin").string()});
    return ns_test::ModuleTree::exit_code(ns_test::spawn_in(dir_, c));
  }
  int run_block_file(const std::vector<std::string>& env = {}) const {
    return run({"netshort.001", "netshort.blk"}, env);
  }

  std::vector<std::string> strace;  // strace's options of the later runs (faults injected)

  ChainBlock block_file() const {
    ChainBlock b{};
    const std::string bytes = text("netshort.blk");
    EXPECT_EQ(bytes.size(), sizeof b);
    // The shorter of the two sizes is copied: a short file leaves the rest of the block zero, and
    // the size check above has already failed the test.
    std::memcpy(&b, bytes.data(), std::min(bytes.size(), sizeof b));
    return b;
  }
  // The blocks the probe was handed, in order.
  std::vector<ChainBlock> probed() const {
    const std::string bytes = text("blocks.bin");
    // The probe appends whole blocks, so the file size divided by the block size is the number of
    // its runs; a dump that was never made gives an empty vector.
    std::vector<ChainBlock> out(bytes.size() / sizeof(ChainBlock));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(ChainBlock));
    return out;
  }

 private:
  fs::path dir_;
};

// The header of a run between before and after (a minute may turn meanwhile).
bool is_header_of_now(const std::string& text, const dos::DateTime& before, std::string_view task) {
  // The whole text is compared, so a second header or leftover text fails as well.
  return text == protocol_header(before, task) || text == protocol_header(dos::dos_now(), task);
}

// What both ways of starting must leave in the block after the default task file; the mode and the
// view size depend on the adapter and are checked by the callers.
void expect_default_task_loaded(const ChainBlock& b) {
  EXPECT_EQ(b.flag, chain_flag::kStartupDone);
  EXPECT_STREQ(b.taskName, "sample");
  EXPECT_STREQ(b.archiveDir, "TASKS");
  EXPECT_STREQ(b.databaseDir, "BASE");
  EXPECT_STREQ(b.auxiliaryDir, "TMP");
  EXPECT_TRUE(std::equal(kDefaultColours.begin(), kDefaultColours.end(), b.colours));
  EXPECT_TRUE(std::equal(kDefaultToolCodes.begin(), kDefaultToolCodes.end(), b.toolCodes));
  EXPECT_EQ(b.orientation, 1);
  EXPECT_EQ(b.toolIndex, 0);
  EXPECT_EQ(b.panelRow, 0);
  EXPECT_EQ(b.zoom, 1);
  EXPECT_EQ(b.originX, 0.0);
  EXPECT_EQ(b.originY, 0.0);
  EXPECT_EQ(b.windowWidth, 280.0);
  EXPECT_EQ(b.windowHeight, 220.0);
  for (const std::uint8_t r : b.reserved) EXPECT_EQ(r, 0);
  for (const std::int16_t s : b.panelStates) EXPECT_EQ(s, 0);
}

TEST(StartupHeader, TheLineOfOneRun) {
  const std::string expected = cp866::from_utf8("\r\n\t   ОРТ (R) NETSHORT-1.11   3/05/04   9:07   alpha\r\n\r\n");
  EXPECT_EQ(protocol_header({2004, 3, 5, 9, 7, 30, 0, 5}, "alpha"), expected);
  EXPECT_EQ(protocol_header({2026, 12, 27, 23, 59, 0, 0, 0}, ""),
            cp866::from_utf8("\r\n\t   ОРТ (R) NETSHORT-1.11   12/27/26   23:59   \r\n\r\n"));
  EXPECT_NE(protocol_header({1999, 1, 2, 0, 0, 0, 0, 0}, "b").find("-1.11   1/02/99   0:00   b\r\n"),
            std::string::npos);
}

TEST(StartupModule, BlockFileRunTakesTheBestModeOfTheAdapter) {
  struct Case {
    const char* adapter;
    int mode, width, height;
  };
  // Modes are tried in the order 18, 16, 6, so each adapter ends at the first one it has. The
  // width is 640 * 14 / 15 = 597 throughout; the heights come from 350 * 11 / 12 = 320 for ega and
  // 200 * 11 / 12 = 183 for cga.
  for (const Case c : {Case{"vga", 18, 597, 440}, Case{"ega", 16, 597, 320}, Case{"cga", 6, 597, 183}}) {
    SCOPED_TRACE(c.adapter);
    Installation in;
    ASSERT_EQ(in.run_block_file({std::string("NETSHORT_ADAPTER=") + c.adapter}), 0);
    const ChainBlock b = in.block_file();
    expect_default_task_loaded(b);
    EXPECT_EQ(chain::module_path(b), "netshort.002");
    EXPECT_EQ(b.videoMode, c.mode);
    EXPECT_EQ(b.viewWidth, c.width);
    EXPECT_EQ(b.viewHeight, c.height);
  }
}

// The date of the file decides between appending and starting afresh, so the test steers the
// module by rewriting the protocol and by changing its time stamp.
TEST(StartupModule, ProtocolCollectsTheRunsOfOneDay) {
  Installation in;
  const dos::DateTime before = dos::dos_now();
  ASSERT_EQ(in.run_block_file(), 0);
  const std::string first = in.text("netshort.prt");
  EXPECT_TRUE(is_header_of_now(first, before, "sample")) << first;

  // Another run the same day appends.
  in.put("netshort.prt", first + "results\r\n");
  ASSERT_EQ(in.run_block_file(), 0);
  const std::string second = in.text("netshort.prt");
  // The 9 is the length of the added line, seven letters and CR LF. Everything before the second
  // header must have survived unchanged.
  ASSERT_EQ(second.substr(0, first.size() + 9), first + "results\r\n");
  EXPECT_TRUE(is_header_of_now(second.substr(first.size() + 9), before, "sample"));

  // The first run of a new day starts it afresh.
  fs::last_write_time(in.file("netshort.prt"), fs::file_time_type::clock::now() - std::chrono::hours(24));
  ASSERT_EQ(in.run_block_file(), 0);
  // The header is now the whole text, so both earlier headers and the added line are gone.
  EXPECT_TRUE(is_header_of_now(in.text("netshort.prt"), before, "sample"));
}

TEST(StartupModule, TaskFileFailuresEndTheRunWithTheGraphicsModeSet) {
  const std::string colours =
      "15 0 15 14 7 8 15 14 0 7 8 15 14 1 15 8 15 0 15 7 1 -1 14 1 14 8 15 14 2 12 15 176 -1 15 "
      "1 15 1 -1 15 1 14 4 -1 14 1 \r\n";
  struct Case {
    const char* name;
    const char* task_file;  // nullptr: none
    const char* task_name;  // what reached the block
    const char* told;       // what the screen and the log say
  };
  const Case cases[] = {
      {"no task file", nullptr, "", "Нет файла задачи NETSHORT.REM!"},
      {"fourteen palette values", "    0 beta b\r\nA\r\nB\r\nC\r\n", "beta",
       "нет всех 15 значений палитры (строка 6)!"},
      {"first line only", "    0 gamma g\r\n", "gamma", "нет директорий (строки 2-4)!"},
      {"an empty file", "", "", "нет номера или имени задачи (строка 1)!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation in;
    fs::remove(in.file("netshort.rem"));
    if (c.task_file != nullptr)
      in.put("netshort.rem",
             std::string(c.task_file) +
                 (std::string(c.task_file).size() > 20 ? colours + "1 2 3 4 5 6 7 8 9 10 11 12 13 14 \r\n" : ""));
    in.put("script.txt", "move 0 0\ndump screen.txt\nkey Enter\n");
    // Not a success: the status says so, and the screen and the log say what is wrong.
    ASSERT_EQ(in.run_block_file({"NETSHORT_INPUT=" + in.file("script.txt").string()}), kTaskFileFailureStatus);
    EXPECT_NE(in.text("screen.txt").find(c.told), std::string::npos) << in.text("screen.txt").substr(0, 2000);
    const ChainBlock b = in.block_file();
    EXPECT_EQ(b.flag, chain_flag::kStop);
    EXPECT_STREQ(b.taskName, c.task_name);
    EXPECT_EQ(b.videoMode, 18);
    EXPECT_EQ(b.viewWidth, 597);
    EXPECT_EQ(b.viewHeight, 440);
    EXPECT_EQ(b.zoom, 1);
    EXPECT_FALSE(fs::exists(in.file("netshort.prt")));
    // Through the launcher, as the user starts it: the run ends with the module's status.
    if (c.task_file != nullptr && *c.task_file != '\0') {
      EXPECT_EQ(in.run({"netshort"}, {"NETSHORT_INPUT=" + in.file("script.txt").string()}), kTaskFileFailureStatus);
      EXPECT_NE(in.text("screen.txt").find(c.told), std::string::npos);
    }
  }
}

TEST(StartupModule, AProtocolThatCannotBeWrittenLosesOnlyTheHeader) {
  Installation in;
  fs::create_directory(in.file("netshort.prt"));
  in.put("script.txt", "move 0 0\ndump screen.txt\nkey Enter\n");
  ASSERT_EQ(in.run_block_file({"NETSHORT_INPUT=" + in.file("script.txt").string()}), 0);
  const ChainBlock b = in.block_file();
  EXPECT_EQ(b.flag, chain_flag::kStartupDone);
  EXPECT_EQ(b.videoMode, 18);
  EXPECT_NE(in.text("screen.txt").find("Не удалось записать протокол netshort.prt!"), std::string::npos);

  // The header's write refused as on a full disk: told as well.
  if (!ns_test::strace_available()) GTEST_SKIP() << "strace cannot trace here";
  Installation full;
  full.put("netshort.prt", "");
  full.strace = {"-P", full.file("netshort.prt").string(), "-e", "inject=write:error=ENOSPC"};
  full.put("script.txt", "move 0 0\ndump screen.txt\nkey Enter\n");
  ASSERT_EQ(full.run_block_file({"NETSHORT_INPUT=" + full.file("script.txt").string()}), 0);
  EXPECT_EQ(full.block_file().flag, chain_flag::kStartupDone);
  EXPECT_NE(full.text("screen.txt").find("Не удалось записать протокол netshort.prt!"), std::string::npos);
}

TEST(StartupModule, RefusedCommandLinesTouchNothing) {
  const std::vector<std::vector<std::string>> lines = {
      {"netshort.001"}, {"netshort.001", "netshort.xyz"}, {"netshort.001", "a.blk"}, {"netshort.001", "1", "2", "3"}};
  for (const auto& line : lines) {
    SCOPED_TRACE(line.size() > 1 ? line[1] : "no arguments");
    Installation in;
    EXPECT_EQ(in.run(line), 0);
    EXPECT_FALSE(fs::exists(in.file("netshort.prt")));
    // A line of two elements names one file, which a refused run must not create; the other lines
    // name no block file to look for.
    if (line.size() == 2) {
      EXPECT_FALSE(fs::exists(in.file(line[1].c_str())));
    }
  }
}

TEST(StartupModule, FirstTaskFileTheSearchFindsIsRead) {
  Installation in;
  // The directory search lists names in order: a.rem before netshort.rem.
  std::string other = in.text("netshort.rem");
  other.replace(other.find("sample"), 6, "first");
  in.put("a.rem", other);
  in.put("netshort.blk", std::string(1000, 'x'));  // replaced by the new block
  ASSERT_EQ(in.run_block_file(), 0);
  // block_file also checks the size, so this shows that the 1000 bytes put there were cut down to
  // one block.
  EXPECT_STREQ(in.block_file().taskName, "first");
  EXPECT_NE(in.text("netshort.prt").find("   first\r\n"), std::string::npos);
}

TEST(StartupModule, ABadTaskNameIsReplacedAndTheUserTold) {
  Installation in;
  // The names cover a slash, a backslash, a drive colon and a dot.
  for (const char* bad : {"../../x", "..\\x", "a:b", "x.y"}) {
    std::string rem = in.text("netshort.rem");
    rem.replace(rem.find("sample"), 6, bad);
    in.put("netshort.rem", rem);
    // The box waits for a key, so the run needs a script: the screen is dumped while the message
    // stands, then Enter closes it.
    in.put("script.txt", "move 0 0\ndump screen.txt\nkey Enter\n");
    // Without this the header of the round before would satisfy the last check.
    fs::remove(in.file("netshort.prt"));
    ASSERT_EQ(in.run_block_file({"NETSHORT_INPUT=" + in.file("script.txt").string()}), 0) << bad;
    EXPECT_STREQ(in.block_file().taskName, "sample") << bad;
    EXPECT_EQ(in.block_file().flag, chain_flag::kStartupDone) << bad;
    EXPECT_NE(in.text("screen.txt").find("sample!"), std::string::npos) << bad;
    EXPECT_NE(in.text("netshort.prt").find("   sample\r\n"), std::string::npos) << bad;
    // The next round searches the file for "sample" again, so the good name has to go back in.
    rem.replace(rem.find(bad), std::strlen(bad), "sample");
    in.put("netshort.rem", rem);
  }
}

// Colours and palette values out of their ranges (an element of kind 35, or of kind -1 from the
// code 255, would be placed invisible) are replaced by their defaults, and the user is told; the values in range stay.
TEST(StartupModule, OutOfRangeColoursAndPaletteValuesTakeTheirDefaults) {
  Installation in;
  std::string rem = in.text("netshort.rem");
  std::vector<std::string> lines;
  for (std::size_t at = 0, crlf; (crlf = rem.find("\r\n", at)) != std::string::npos; at = crlf + 2)
    lines.push_back(rem.substr(at, crlf - at));
  ASSERT_EQ(lines.size(), 6u);
  std::string colours = "99 3 ";  // the scheme's lines in colour 99, its background 3
  for (int i = 2; i < kColourCount; ++i) colours += std::to_string(kDefaultColours[static_cast<std::size_t>(i)]) + " ";
  lines[4] = colours;
  lines[5] = "1 2 35 255 -5 6 7 8 9 10 11 12 13 17 62 ";  // -5: the code 5, drawn
  rem.clear();
  for (const std::string& l : lines) rem += l + "\r\n";
  in.put("netshort.rem", rem);
  in.put("script.txt", "move 0 0\ndump screen.txt\nkey Enter\n");
  ASSERT_EQ(in.run_block_file({"NETSHORT_INPUT=" + in.file("script.txt").string()}), 0);
  const ChainBlock b = in.block_file();
  EXPECT_EQ(b.flag, chain_flag::kStartupDone);
  EXPECT_EQ(b.colours[0], kDefaultColours[0]);
  EXPECT_EQ(b.colours[1], 3);
  const std::vector<std::int16_t> tools(b.toolCodes, b.toolCodes + kToolCount);
  EXPECT_EQ(tools, (std::vector<std::int16_t>{1, 2, 3, 4, -5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 62}));
  EXPECT_NE(in.text("screen.txt").find("Недопустимые цвета или значения палитры в NETSHORT.REM заменены!"),
            std::string::npos);
}

TEST(StartupModule, LauncherRunHandsOverToTheSchemeEditor) {
  Installation in;
  ASSERT_EQ(in.run({"netshort"}), 0);
  const std::vector<ChainBlock> got = in.probed();
  // The probe sets flag 0 on the block, so the launcher must not start anything after it.
  ASSERT_EQ(got.size(), 1u);
  expect_default_task_loaded(got[0]);
  EXPECT_EQ(chain::module_path(got[0]), "netshort.002");
  EXPECT_EQ(got[0].videoMode, 18);

  // The block-file run fills the block the same way.
  fs::remove(in.file("netshort.prt"));
  ASSERT_EQ(in.run_block_file(), 0);
  const ChainBlock alone = in.block_file();
  // Compares every byte, so a field that one way of starting fills differently is caught even if
  // no expectation above names it.
  EXPECT_EQ(std::memcmp(&got[0], &alone, sizeof alone), 0);
}

// What a run killed on the way left behind: the data library's and the launcher's hidden
// temporaries and the copies' temporaries of the task directory and the archive. The next
// start through the launcher removes them, and nothing else.
TEST(StartupModule, ALaunchersStartRemovesWhatKilledRunsLeft) {
  Installation in;
  fs::create_directories(in.file("TASKS"));
  const std::vector<const char*> left = {".netshort.db0.Ab12Cd", ".NETSHORT.IN2.x9Y8z7", ".netshort-Qw3Er4",
                                         "netshort.~rm",         "netshort.~d0",         "TASKS/example.~d0",
                                         "TASKS/example.~d1",    "TASKS/example.~ts"};
  const std::vector<const char*> kept = {".netshort.db0",     ".profile",          ".netshort.db0.Ab12", "notes.txt",
                                         "TASKS/example.db0", "TASKS/example.tsk", "TASKS/notes.~txt"};
  for (const char* name : left) in.put(name, "x");
  for (const char* name : kept) in.put(name, "x");
  ASSERT_EQ(in.run({"netshort"}), 0);
  for (const char* name : left) EXPECT_FALSE(fs::exists(in.file(name))) << name;
  for (const char* name : kept) EXPECT_TRUE(fs::exists(in.file(name))) << name;
  // A start-up run on a block file holds no lock on the directory and touches none of them.
  for (const char* name : left) in.put(name, "x");
  ASSERT_EQ(in.run_block_file(), 0);
  for (const char* name : left) EXPECT_TRUE(fs::exists(in.file(name))) << name;
}

TEST(StartupModule, AcceptsOnlyAFreshStartFromTheLauncher) {
  // The probe hands over to a second copy of the start-up module (netshort.003) with the flag;
  // when it accepts, it names netshort.002 and the probe runs again.
  struct Case {
    const char* hand_over;
    std::size_t probe_runs, headers;
  };
  // With 0x80 the second start-up accepts: the probe runs twice and two headers are written. With
  // 0x32 or 0x08 it sets flag 0 and returns before the task file, so one run and one header
  // remain. The probe hands over on its first run alone, which ends the accepted chain.
  for (const Case c : {Case{"0x80 3", 2, 2}, Case{"0x32 3", 1, 1}, Case{"0x08 3", 1, 1}}) {
    SCOPED_TRACE(c.hand_over);
    Installation in;
    fs::copy_file(in.file("netshort.001"), in.file("netshort.003"));
    ASSERT_EQ(in.run({"netshort"}, {std::string("NETSHORT_PROBE_NEXT=") + c.hand_over}), 0);
    EXPECT_EQ(in.probed().size(), c.probe_runs);
    const std::string protocol = in.text("netshort.prt");
    std::size_t headers = 0;
    // Stepping one past each match keeps find from returning the same header for ever.
    for (std::size_t at = 0; (at = protocol.find("NETSHORT-1.11", at)) != std::string::npos; ++at) ++headers;
    EXPECT_EQ(headers, c.headers);
  }
}

// No adapter of the machine lacks mode 6, so the modes are refused here by a stand-in.
std::vector<int> g_modes_tried;
// startup_graphics takes a plain function pointer, which can carry no state, so the modes are
// noted in a global.
int refuse_mode(int mode) {
  g_modes_tried.push_back(mode);
  return -1;
}

TEST(StartupGraphics, NoModeShowsTheMessageReadsOneKeyAndEndsTheRun) {
  char pattern[] = "/tmp/netshort-nomode-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  // The box first empties the keyboard (the move is taken then), then waits.
  std::ofstream(dir / "script.txt") << "move 0 0\ndump screen.txt\nkey Enter\n";
  ::setenv("NETSHORT_INPUT", (dir / "script.txt").c_str(), 1);
  ChainBlock b{};
  // Starts from the flag of a successful load, so that the change to kStop is visible.
  b.flag = chain_flag::kStartupDone;
  std::copy(kDefaultColours.begin(), kDefaultColours.end(), b.colours);
  // The message box works on the block named here; run_startup makes the same call before its
  // steps.
  sch_use_block(b);
  ASSERT_EQ(gr_set_mode(kGrModeText), 0);
  EXPECT_FALSE(startup_graphics(b, refuse_mode));
  EXPECT_EQ(g_modes_tried, (std::vector<int>{18, 16, 6}));
  EXPECT_EQ(b.flag, chain_flag::kStop);
  // The block began as zeros, so 0 shows that the function returned before filling in the mode.
  EXPECT_EQ(b.videoMode, 0);
  EXPECT_EQ(gr_mode(), kGrModeText);
  EXPECT_NE(slurp(dir / "screen.txt").find(" Не устанавливается графический режим!"), std::string::npos);
  ::unsetenv("NETSHORT_INPUT");
  fs::remove_all(dir);
}

}  // namespace
