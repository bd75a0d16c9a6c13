/*
 * Checks the block's byte layout, the number texts, the successor names and the life of a
 * ModuleFrame. The layout, number and naming tests work on values alone, while the frame tests run
 * in a scratch directory with real block files or a machine created in the same process. Argv
 * stands in for the command line of a module. Because the frame tests change the working
 * directory, the environment and the current machine, which belong to the whole process, FrameTest
 * sets and restores them around each test.
 */
#include "launcher/chain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "launcher/launcher.h"
#include "platform/machine/machine.h"

namespace chain {
namespace {

namespace fs = std::filesystem;

// Arrays are probed at their first and last elements, and the marker values differ, so that a
// shifted or swapped field shows up at the wrong offset.
TEST(ChainBlockLayout, EveryFieldAtItsOffset) {
  // Each field written through the struct shows up at its fixed offset of the raw bytes.
  ChainBlock b{};
  b.flag = 0xA1;
  b.taskName[0] = 'T';
  b.modulePath[0] = 'M';
  b.archiveDir[0] = 'A';
  b.databaseDir[0] = 'D';
  b.auxiliaryDir[0] = 'X';
  b.videoMode = 0x1234;
  b.colours[0] = 0x2001;
  // The last colour lies at 258 + 44 * 2 = 346 and ends at 348, where orientation begins.
  b.colours[44] = 0x2045;
  b.orientation = 0x3001;
  b.toolIndex = 0x3002;
  b.toolCodes[0] = 0x4001;
  b.toolCodes[14] = 0x4015;
  b.panelRow = 0x5001;
  b.panelStates[0] = 0x5101;
  b.panelStates[10] = 0x5111;
  b.viewWidth = 0x6001;
  b.viewHeight = 0x6002;
  b.zoom = 0x6003;
  b.reserved[0] = 0x77;
  b.reserved[11] = 0x78;
  b.originX = 1.5;
  b.originY = -2.25;
  b.windowWidth = 280.0;
  b.windowHeight = 220.0;
  unsigned char raw[kChainBlockSize];
  std::memcpy(raw, &b, sizeof raw);
  // Joins two bytes with the low one first: 0x1234 is stored as 34 12 and read as 0x34 | 0x12 <<
  // 8. The markers stay below 0x8000, so no sign comes into the comparison.
  auto word = [&raw](std::size_t at) { return raw[at] | (raw[at + 1] << 8); };
  // raw is a plain byte array with no alignment for a double, so the value is copied out rather
  // than read through a cast pointer.
  auto real = [&raw](std::size_t at) {
    double d;
    std::memcpy(&d, raw + at, 8);
    return d;
  };
  EXPECT_EQ(raw[0], 0xA1);
  EXPECT_EQ(raw[1], 'T');
  EXPECT_EQ(raw[10], 'M');
  EXPECT_EQ(raw[64], 'A');
  EXPECT_EQ(raw[128], 'D');
  EXPECT_EQ(raw[192], 'X');
  const std::pair<std::size_t, int> words[] = {
      {256, 0x1234}, {258, 0x2001}, {258 + 88, 0x2045}, {348, 0x3001}, {350, 0x3002}, {352, 0x4001}, {352 + 28, 0x4015},
      {382, 0x5001}, {384, 0x5101}, {384 + 20, 0x5111}, {406, 0x6001}, {408, 0x6002}, {410, 0x6003}};
  for (const auto& [at, value] : words) EXPECT_EQ(word(at), value) << "offset " << at;
  EXPECT_EQ(raw[412], 0x77);
  EXPECT_EQ(raw[423], 0x78);
  EXPECT_EQ(real(424), 1.5);
  EXPECT_EQ(real(432), -2.25);
  EXPECT_EQ(real(440), 280.0);
  EXPECT_EQ(real(448), 220.0);
}

TEST(ChainNumbers, SignedSixteenBitTexts) {
  // 0x9000 is 36864, and 36864 - 65536 = -28672: the upper half of the 16-bit range is written as
  // negative numbers.
  EXPECT_EQ(word_text(0x9000), "-28672");
  EXPECT_EQ(word_text(0), "0");
  EXPECT_EQ(word_text(0x7FFF), "32767");
  EXPECT_EQ(parse_word("-28672"), std::optional<std::uint16_t>(0x9000));
  EXPECT_EQ(parse_word("+12"), std::optional<std::uint16_t>(12));
  EXPECT_EQ(parse_word("-32768"), std::optional<std::uint16_t>(0x8000));
  // "0x10" is read as 0 and stops at the 'x', and " 12" fails because from_chars skips no blanks.
  for (const char* bad : {"", "-", "+", "12a", " 12", "0x10", "32768", "-32769", "99999999999", "1.0"})
    EXPECT_EQ(parse_word(bad), std::nullopt) << bad;
}

// Each row stores a path, applies one naming rule and compares the result. The blank rule turns
// "C:\netshort 1.003" into the stem "C:\netshort", yet leaves the blank in the directory "C:\A B"
// alone. The startup and end rules take no successor number, so next has no effect in their rows.
TEST(ChainNaming, SuccessorTable) {
  enum class Rule { ordinary, blank, startup, bare, end };
  const struct {
    const char* path;
    Rule rule;
    Module next;
    const char* expected;
  } table[] = {
      {"C:\\X\\netshort.001", Rule::startup, Module::editor, "C:\\X\\netshort.002"},
      {"C:\\X\\netshort.002", Rule::ordinary, Module::circuit, "C:\\X\\netshort.004"},
      {"C:\\X.Y\\netshort.002", Rule::ordinary, Module::circuit, "C:\\X.Y\\netshort.004"},
      {"C:\\X.Y\\netshort.009", Rule::end, Module::editor, "C:\\X.Y\\netshort."},
      {"C:\\netshort.006", Rule::bare, Module::texteditor, "C:\\netshort.010"},
      {"netshort.006", Rule::bare, Module::texteditor, "netshort.010"},
      {"netshort.010", Rule::ordinary, Module::editor, "netshort.002"},
      {"netshort.009", Rule::end, Module::editor, "netshort."},
      {"C:\\X\\netshort", Rule::ordinary, Module::params, "C:\\X\\netshort.003"},
      {"C:\\A B\\netshort.003", Rule::blank, Module::circuit, "C:\\A B\\netshort.004"},
      {"C:\\netshort 1.003", Rule::blank, Module::circuit, "C:\\netshort.004"},
      {"netshort.001", Rule::startup, Module::editor, "netshort.002"},
      // Never beyond 53 characters.
      {"C:\\AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", Rule::ordinary, Module::results,
       "C:\\AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA.006"},
  };
  for (const auto& row : table) {
    ChainBlock b{};
    set_module_path(b, row.path);
    switch (row.rule) {
      case Rule::ordinary: chain_name_successor(b, row.next); break;
      case Rule::blank: chain_name_successor(b, row.next, true); break;
      case Rule::startup: chain_name_startup_successor(b); break;
      case Rule::bare: chain_name_bare(b, row.next); break;
      case Rule::end: chain_name_end(b); break;
    }
    EXPECT_EQ(module_path(b), row.expected) << row.path;
    // Holds for the overlong row as well, since the cut name must still leave room for its NUL.
    EXPECT_TRUE(module_path_terminated(b));
  }
}

TEST(ChainLauncher, StartupModuleName) {
  // Cleared so that a value from the caller's environment cannot influence the expected names.
  unsetenv("NETSHORT_DRIVES");
  // The launcher's own directory is drive C:, however deep it lies on the host.
  const std::string own = std::filesystem::canonical("/proc/self/exe").parent_path().string();
  EXPECT_EQ(startup_module_path(own + "/netshort", own), "netshort.001");
  EXPECT_EQ(startup_module_path(own + "/netshort", "/home"), "C:\\netshort.001");
  EXPECT_EQ(startup_module_path(own + "/sub.d/netshort", "/home"), "C:\\sub.d\\netshort.001");
  // A launcher on no drive has no module name.
  EXPECT_EQ(startup_module_path("/" + std::string(50, 'd') + "/netshort", "/"), "");
}

// A command line for a module's main routine.
struct Argv {
  explicit Argv(std::vector<std::string> a) : args(std::move(a)) {
    // The pointers lead into the strings held by args, so the loop must go by reference and args
    // must not change afterwards. A copied Argv would still point into the strings of the first
    // one.
    for (auto& t : args) ptrs.push_back(t.data());
    // Ends the list as a real argv does; argc() does not count this entry.
    ptrs.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(args.size()); }
  char** argv() { return ptrs.data(); }
  std::vector<std::string> args;
  std::vector<char*> ptrs;
};

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A machine name inherited from outside would give a frame something to attach to, and the
    // refusal for a missing machine could not be tested.
    unsetenv(machine::kEnvironmentName);
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/ns_frame_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    old_cwd = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override {
    // The current machine outlives the frame that set it, so it is dropped here to keep it from
    // the next test.
    machine::release_current();
    // The process steps out of the scratch directory before that directory is removed.
    fs::current_path(old_cwd);
    fs::remove_all(dir);
    unsetenv(machine::kEnvironmentName);
  }
  static void write_raw(const fs::path& p, const void* data, std::size_t n) {
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before a frame opens it.
    std::ofstream(p, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
  }
  static std::string read_raw(const fs::path& p) {
    std::string text(fs::file_size(p), '\0');
    std::ifstream(p, std::ios::binary).read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
  }
  fs::path dir, old_cwd;
};

TEST_F(FrameTest, TwoNumbersWorkOnTheLaunchersBlockInPlace) {
  auto m = machine::Machine::create();
  // This pointer does not pass through the frame; what it shows after the frame has ended was
  // therefore written into the shared memory itself.
  auto* launcher_block = reinterpret_cast<ChainBlock*>(m->at(kBlockSegment, kBlockOffset));
  set_module_path(*launcher_block, "netshort.002");
  launcher_block->flag = 0x80;
  // With the program name this makes argc 3, the form that carries segment and offset.
  Argv cmd(std::vector<std::string>{"netshort.002", "-28672", "0"});
  {
    ModuleFrame frame(cmd.argc(), cmd.argv(), Module::editor);
    ASSERT_TRUE(frame.attached());
    EXPECT_FALSE(frame.from_block_file());
    frame.block().flag = 0;
    chain_name_successor(frame.block(), Module::setup);
    EXPECT_EQ(frame.end(), 0);
  }
  EXPECT_EQ(launcher_block->flag, 0);
  EXPECT_EQ(module_path(*launcher_block), "netshort.009");
}

TEST_F(FrameTest, BadCommandLinesAndBlocksAreRefused) {
  ChainBlock unterminated{};
  // Fills all 54 bytes, leaving no NUL for module_path_terminated to find.
  std::memset(unterminated.modulePath, 'x', sizeof unterminated.modulePath);
  // One byte short of the 456 that read_block_file insists on.
  write_raw("short.blk", &unterminated, 455);
  write_raw("noend.blk", &unterminated, sizeof unterminated);
  // The rows fail at different checks: 40000 exceeds the signed range, offset 1 breaks the
  // alignment, and -1 with 32767 means FFFF:7FFF, too high for a block to fit in memory. The row
  // with a good address passes the number and address checks and stops only at attaching.
  const std::vector<std::vector<std::string>> bad = {{"m"},
                                                     {"m", "a", "b", "c"},
                                                     {"m", "-28672", "zero"},
                                                     {"m", "40000", "0"},
                                                     {"m", "-28672", "1"},
                                                     {"m", "-1", "32767"},  // beyond 1 MiB
                                                     {"m", "-28672", "0"},  // no machine named
                                                     {"m", "missing.blk"},
                                                     {"m", "short.blk"},
                                                     {"m", "noend.blk"}};
  for (const auto& args : bad) {
    Argv cmd(args);
    ModuleFrame frame(cmd.argc(), cmd.argv(), Module::circuit);
    EXPECT_FALSE(frame.attached()) << args.size() << " " << args.back();
    EXPECT_FALSE(frame.refusal().empty());
    // Two arguments are the launcher's form: a status of its own, so that the run stops.
    EXPECT_EQ(frame.end(), args.size() == 3 ? ModuleFrame::kRefusedStatus : 0) << args.back();
  }
  // A refused frame must leave the file at the length it had.
  EXPECT_EQ(read_raw("short.blk").size(), 455u);
}

TEST_F(FrameTest, BlockFileWrittenBackOnlyByTheModulesThatDoSo) {
  ChainBlock b{};
  b.flag = 0x02;
  set_module_path(b, "netshort.005");
  for (const Module m : {Module::editor, Module::params, Module::circuit, Module::faultcalc, Module::results,
                         Module::picture, Module::printing, Module::setup, Module::texteditor}) {
    // Written anew in each pass, so that a module that writes back cannot affect what the next one
    // finds.
    write_raw("netshort.blk", &b, sizeof b);
    // The name is in capitals while the file on disk is in small letters, so the open must match
    // names without regard to case.
    Argv cmd(std::vector<std::string>{"m", "NETSHORT.BLK"});
    {
      ModuleFrame frame(cmd.argc(), cmd.argv(), m);
      ASSERT_TRUE(frame.attached());
      EXPECT_TRUE(frame.from_block_file());
      // Every module changes its copy, but for the fault calculation, picture, printing and set-up
      // modules the change is dropped with the copy and the file keeps 0x02.
      frame.block().flag = 0x80;
      chain_name_successor(frame.block(), Module::editor);
      frame.end();
    }
    ChainBlock after{};
    ASSERT_TRUE(read_block_file("netshort.blk", after));
    EXPECT_EQ(after.flag, writes_block_file_back(m) ? 0x80 : 0x02) << static_cast<int>(m);
    EXPECT_EQ(module_path(after), writes_block_file_back(m) ? "netshort.002" : "netshort.005");
  }
  // A block file that is gone by the end is not made again.
  write_raw("netshort.blk", &b, sizeof b);
  Argv cmd(std::vector<std::string>{"m", "netshort.blk"});
  ModuleFrame frame(cmd.argc(), cmd.argv(), Module::editor);
  ASSERT_TRUE(frame.attached());
  // The frame already holds its copy, so only the write in end() meets the missing file; it opens
  // without create and fails.
  fs::remove("netshort.blk");
  frame.end();
  EXPECT_FALSE(fs::exists("netshort.blk"));
}

TEST_F(FrameTest, StartupModuleMakesItsBlockFile) {
  {
    Argv cmd(std::vector<std::string>{"m", "netshort.blk"});
    ModuleFrame frame(cmd.argc(), cmd.argv(), Module::startup);
    ASSERT_TRUE(frame.attached());
    // A new block starts out zeroed, and the constructor fills in only modulePath.
    EXPECT_EQ(frame.block().flag, 0);
    // The stem "netshort" of the block file's name plus the editor's ".002".
    EXPECT_EQ(module_path(frame.block()), "netshort.002");
    frame.block().flag = 0x32;
    frame.end();
  }
  ChainBlock after{};
  ASSERT_TRUE(read_block_file("netshort.blk", after));
  EXPECT_EQ(after.flag, 0x32);
  EXPECT_EQ(read_raw("netshort.blk").size(), kChainBlockSize);
  // "netshort.txt" has a 't' as its tenth character, and "short.b" is only seven characters long,
  // so it is refused before any character is looked at.
  for (const char* name : {"netshort.txt", "short.b"}) {
    Argv cmd(std::vector<std::string>{"m", name});
    ModuleFrame frame(cmd.argc(), cmd.argv(), Module::startup);
    EXPECT_FALSE(frame.attached()) << name;
    EXPECT_FALSE(fs::exists(name));
  }
}

}  // namespace
}  // namespace chain
