/*
 * Checks the DOS wrappers, the file copy, the delete walk, the delay, the time difference and the
 * BIOS helpers against real files and the emulated machine's memory. Each test gets a fresh
 * temporary directory, which the fixture fills and inspects through host calls while the code
 * under test reaches it through DOS paths. Effects on disk are therefore judged independently of
 * the wrappers, except for file dates, which go through them both ways. Most tests run a table of
 * cases, and the copy tests replace the reads, writes and memory limit to produce conditions a
 * real disk would not give on demand.
 */
#include "uilib/sys.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "uilib/sys_copy.h"
#include "tests/support/uilib/test_support.h"

namespace ui {
namespace {

namespace fs = std::filesystem;
namespace bda = machine::bda;

class SysTest : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    setenv("NETSHORT_DRIVES", "C=/", 1);  // the host paths of the test directory are DOS paths
    // mkdtemp writes the unique name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/uiXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  // The directory goes with everything in it, so files left by a failed test do not reach the next
  // one.
  void TearDown() override {
    fs::remove_all(dir_);
    UiTest::TearDown();
  }
  // The DOS path of a name in the test directory.
  std::string dos(const std::string& name) const {
    std::string p = dir_.string() + "\\" + name;
    for (char& c : p)
      if (c == '/') c = '\\';
    return p;
  }
  // Missing parent directories are made first, so a name such as TMP/SUB1/DEEP/e.txt builds its
  // whole branch.
  void write(const std::string& name, const std::string& content) {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }
  std::string read(const std::string& name) {
    std::string s(fs::file_size(dir_ / name), '\0');
    std::FILE* f = std::fopen((dir_ / name).c_str(), "rb");
    if (f == nullptr) return "(missing)";
    s.resize(std::fread(s.data(), 1, s.size(), f));
    std::fclose(f);
    return s;
  }
  // The file is opened for reading and writing and must exist already. The assertions end only
  // this helper on failure, not the test that called it.
  void set_time(const std::string& name, std::uint16_t date, std::uint16_t time) {
    int h = -1;
    ASSERT_EQ(sys_open(dos(name).c_str(), 2, h), 0);
    ASSERT_EQ(sys_set_file_time(h, date, time), 0);
    ASSERT_EQ(sys_close(h), 0);
  }
  std::pair<std::uint16_t, std::uint16_t> get_time(const std::string& name) {
    int h = -1;
    std::uint16_t date = 0, time = 0;
    EXPECT_EQ(sys_open(dos(name).c_str(), 0, h), 0);
    EXPECT_EQ(sys_get_file_time(h, date, time), 0);
    sys_close(h);
    return {date, time};
  }
  // Every file and directory under the test directory, relative, directories ending in '/'.
  std::set<std::string> tree() {
    // A set compares without regard to the order in which the host lists the entries, and the
    // trailing slash keeps a directory apart from a file of the same name.
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      std::string rel = fs::relative(e.path(), dir_).string();
      if (e.is_directory()) rel += "/";
      names.insert(rel);
    }
    return names;
  }
  fs::path dir_;
};

// A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day below.
constexpr std::uint16_t kOldDate = (10 << 9) | (3 << 5) | 14;  // 14 March 1990
// Seconds are stored in units of two, so the 5 stands for 10 seconds and an odd second could not
// be kept.
constexpr std::uint16_t kOldTime = (9 << 11) | (30 << 5) | 5;  // 09:30:10

TEST_F(SysTest, CopySamePathTouchesNothing) {
  write("a.txt", "data");
  EXPECT_EQ(sys_copy_file(dos("a.txt").c_str(), dos("a.txt").c_str(), 1), -1);
  // The same-file check comes before the source is opened, so even a missing file copied onto
  // itself gives -1 and not a DOS error.
  EXPECT_EQ(sys_copy_file(dos("none.txt").c_str(), dos("none.txt").c_str(), 1), -1);
  EXPECT_EQ(sys_copy_file(dos("a.txt").c_str(), dos("A.TXT").c_str(), 1), -1) << "one file in two spellings";
  EXPECT_EQ(sys_copy_file(dos("a.txt").c_str(), dos(".\\a.txt").c_str(), 1), -1);
  EXPECT_EQ(read("a.txt"), "data");
  EXPECT_EQ(tree(), (std::set<std::string>{"a.txt"}));
  EXPECT_EQ(sys_copy_file(dos("none.txt").c_str(), dos("b.txt").c_str(), 1), dos::kFileNotFound);
  // The source is opened before the target is created; a missing source must not leave an empty
  // b.txt behind.
  EXPECT_EQ(tree(), (std::set<std::string>{"a.txt"}));
}

TEST_F(SysTest, CopyOntoAnExistingTarget) {
  write("src.txt", "new contents");
  set_time("src.txt", kOldDate, kOldTime);
  write("dst.txt", "old");
  // The target is named in capitals on purpose: the existence check has to find dst.txt whatever
  // the spelling, or the refusal would not happen.
  EXPECT_EQ(sys_copy_file(dos("src.txt").c_str(), dos("DST.TXT").c_str(), 0), -4);
  EXPECT_EQ(read("dst.txt"), "old");
  EXPECT_EQ(sys_copy_file(dos("src.txt").c_str(), dos("DST.TXT").c_str(), 1), 0);
  EXPECT_EQ(read("dst.txt"), "new contents");
  EXPECT_EQ(get_time("dst.txt"), std::make_pair(kOldDate, kOldTime)) << "the source's date and time";
  // With overwrite 0 a copy is refused only when the target exists, so a new name goes through.
  EXPECT_EQ(sys_copy_file(dos("src.txt").c_str(), dos("fresh.txt").c_str(), 0), 0);
  EXPECT_EQ(read("fresh.txt"), "new contents");
}

TEST_F(SysTest, CopyMovesPiecesOfTheLargestBuffer) {
  std::string big(40000, '\0');
  // Adding i / 256 shifts the pattern from one 256-byte block to the next. No two blocks of the
  // file are alike, so a piece lost, repeated or out of place shows in the comparison.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + i / 256);
  write("big.bin", big);
  struct Case {
    std::size_t memory;
    int piece;
    int reads;
  } cases[] = {{1 << 20, 16384, 3}, {16384, 16384, 3}, {5000, 4096, 10}, {1024, 1024, 40}};
  for (const Case& c : cases) {
    std::vector<std::pair<int, int>> reads;  // asked, got
    detail::CopyIo io;
    io.memory_limit = c.memory;
    io.read = [&reads](int handle, int count, void* buffer, int& bytes) {
      const int e = sys_read(handle, count, buffer, bytes);
      reads.emplace_back(count, bytes);
      return e;
    };
    EXPECT_EQ(detail::copy_file(dos("big.bin").c_str(), dos("copy.bin").c_str(), 1, io), 0);
    EXPECT_EQ(read("copy.bin"), big);
    // One read more than the pieces is expected, because the copy loop ends only when a read
    // returns 0 bytes.
    ASSERT_EQ(static_cast<int>(reads.size()), c.reads + 1) << "memory " << c.memory;
    for (const auto& r : reads) EXPECT_EQ(r.first, c.piece) << "memory " << c.memory;
    EXPECT_EQ(reads.back().second, 0) << "the last read finds the end";
  }
}

TEST_F(SysTest, CopyReportsShortMemoryAndAFullDisk) {
  write("src.bin", std::string(3000, 'x'));
  detail::CopyIo io;
  // 1000 bytes is below the smallest buffer of 1024, so no size fits. The target has been created
  // by then, which is why the later copies here pass overwrite 1.
  io.memory_limit = 1000;
  EXPECT_EQ(detail::copy_file(dos("src.bin").c_str(), dos("dst.bin").c_str(), 1, io), -2);

  io = detail::CopyIo{};
  io.memory_limit = 1024;
  int writes = 0;
  // With 1024-byte pieces the 3000 bytes go out as 1024, 1024 and 952. The second write reports
  // success but 0 bytes, so the failure can be told only from the count.
  io.write = [&writes](int handle, int count, const void* buffer, int& bytes) {
    if (++writes == 2) {
      bytes = 0;
      return 0;
    }
    return sys_write(handle, count, buffer, bytes);
  };
  EXPECT_EQ(detail::copy_file(dos("src.bin").c_str(), dos("dst.bin").c_str(), 1, io), -3);
  EXPECT_EQ(read("dst.bin"), std::string(1024, 'x')) << "the part written stays";

  // The disk fills within the last piece: part of it is written, and that is no copy either.
  writes = 0;
  io.write = [&writes](int handle, int count, const void* buffer, int& bytes) {
    // The third piece has 952 bytes, of which 476 are written; with the two full pieces that
    // leaves 2524 bytes in the target.
    return sys_write(handle, ++writes == 3 ? count / 2 : count, buffer, bytes);
  };
  EXPECT_EQ(detail::copy_file(dos("src.bin").c_str(), dos("dst.bin").c_str(), 1, io), -3);
  EXPECT_EQ(read("dst.bin").size(), 2048u + 476u);

  // A write that returns an error code has it passed on unchanged, and the byte count is not
  // looked at.
  io.write = [](int, int, const void*, int& bytes) {
    bytes = 0;
    return static_cast<int>(dos::kAccessDenied);
  };
  EXPECT_EQ(detail::copy_file(dos("src.bin").c_str(), dos("dst.bin").c_str(), 1, io), dos::kAccessDenied);
}

TEST_F(SysTest, DeleteWalkModes) {
  const std::set<std::string> files = {"TMP/a.txt", "TMP/b.dat", "TMP/SUB1/c.txt", "TMP/SUB1/DEEP/e.txt",
                                       "TMP/SUB2/d.dat"};
  // left is the whole tree after the call. A directory that still holds something survives modes 1
  // and 2, since removing it fails and the walk ignores that. With *.txt and mode 2, SUB1 goes
  // because DEEP was removed before it, while TMP stays for b.dat and SUB2.
  struct Case {
    const char* mask;
    int subdirectories;
    int mode;
    std::set<std::string> left;
  } cases[] = {
      {"*.*", 1, 3, {"TMP/", "TMP/SUB1/", "TMP/SUB1/DEEP/", "TMP/SUB2/"}},
      {"*.*", 1, 1, {}},
      {"*.txt", 1, 2, {"TMP/", "TMP/b.dat", "TMP/SUB2/", "TMP/SUB2/d.dat"}},
      {"*.txt", 1, 1, {"TMP/", "TMP/b.dat", "TMP/SUB2/", "TMP/SUB2/d.dat"}},
      {"*.TXT",
       0,
       0,
       {"TMP/", "TMP/b.dat", "TMP/SUB1/", "TMP/SUB1/c.txt", "TMP/SUB1/DEEP/", "TMP/SUB1/DEEP/e.txt", "TMP/SUB2/",
        "TMP/SUB2/d.dat"}},
      {"*.dat",
       0,
       2,
       {"TMP/", "TMP/a.txt", "TMP/SUB1/", "TMP/SUB1/c.txt", "TMP/SUB1/DEEP/", "TMP/SUB1/DEEP/e.txt", "TMP/SUB2/",
        "TMP/SUB2/d.dat"}},
  };
  for (const Case& c : cases) {
    // Each case starts from the full tree again, because the one before has deleted part of it.
    fs::remove_all(dir_ / "TMP");
    for (const std::string& f : files) write(f, "x");
    EXPECT_EQ(sys_delete_files(dos(std::string("TMP\\") + c.mask).c_str(), c.subdirectories, c.mode), 0);
    EXPECT_EQ(tree(), c.left) << c.mask << " subdirectories " << c.subdirectories << " mode " << c.mode;
  }
}

TEST_F(SysTest, DeleteWalkNeverFollowsALinkNorLeavesTheDrives) {
  // Files behind a link to a directory, and the link itself, stay; so does a directory that
  // lies on no drive.
  write("OUTSIDE/keep.txt", "x");
  write("TMP/a.txt", "x");
  fs::create_directory_symlink(dir_ / "OUTSIDE", dir_ / "TMP" / "LINK");
  // Mode 1 tries to remove TMP as well, but the link left inside keeps it from being empty.
  EXPECT_EQ(sys_delete_files(dos("TMP\\*.*").c_str(), 1, 1), 0);
  EXPECT_TRUE(fs::exists(dir_ / "OUTSIDE" / "keep.txt"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "TMP" / "LINK"));
  EXPECT_FALSE(fs::exists(dir_ / "TMP" / "a.txt"));
  // The drive now ends at TMP, so C:\LINK is a valid DOS path whose real directory, OUTSIDE, lies
  // on no drive. The call is refused before the walk begins.
  setenv("NETSHORT_DRIVES", ("C=" + (dir_ / "TMP").string()).c_str(), 1);
  EXPECT_EQ(sys_delete_files("C:\\LINK\\*.*", 1, 3), -1);
  EXPECT_TRUE(fs::exists(dir_ / "OUTSIDE" / "keep.txt"));
}

TEST_F(SysTest, DeleteNeedsADirectoryInThePath) {
  write("a.txt", "x");
  EXPECT_EQ(sys_delete_files("*.*", 1, 1), -1);
  // A directory that does not exist counts as nothing to delete and gives 0, unlike a path without
  // a backslash.
  EXPECT_EQ(sys_delete_files(dos("MISSING\\*.*").c_str(), 0, 1), 0);
  EXPECT_EQ(tree(), (std::set<std::string>{"a.txt"}));
}

TEST_F(SysTest, DelayRefusesTimesOutOfRange) {
  // The arguments are checked from hours down to hundredths and the first bad one decides, so
  // 24:60:60.100 gives -1. A zero delay is valid and returns at the first comparison.
  struct Case {
    int h, m, s, hs, result;
  } cases[] = {{24, 0, 0, 0, -1},  {-1, 0, 0, 0, -1},     {0, 60, 0, 0, -2}, {0, 0, 60, 0, -3},
               {0, 0, 0, 100, -4}, {24, 60, 60, 100, -1}, {0, 0, 0, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(sys_delay(c.h, c.m, c.s, c.hs), c.result) << c.h << ":" << c.m << ":" << c.s << "." << c.hs;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(sys_delay(0, 0, 0, 50), 0);
  // The DOS clock counts in hundredths, so the real wait may come out slightly under half a
  // second; the bound leaves room for that and still proves that time was spent.
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.45);
}

TEST_F(SysTest, TimeDifferenceBorrowsAndWrapsAtMidnight) {
  // In the first case the hundredths give 10 + 100 - 90 = 20 and borrow; seconds then give 0 + 60
  // - 59 - 1 = 0, minutes likewise, and hours 0 + 24 - 23 - 1 = 0. A second time just before the
  // first counts as the next day, hence 23:59:59.99.
  struct Case {
    int a[4], b[4];
    int parts[4];
    double seconds;
  } cases[] = {
      {{23, 59, 59, 90}, {0, 0, 0, 10}, {0, 0, 0, 20}, 0.2},
      {{10, 0, 0, 0}, {11, 30, 15, 50}, {1, 30, 15, 50}, 5415.5},
      {{12, 30, 30, 30}, {12, 30, 30, 30}, {0, 0, 0, 0}, 0.0},
      {{12, 0, 0, 0}, {11, 59, 59, 99}, {23, 59, 59, 99}, 86399.99},
      {{8, 59, 59, 99}, {9, 0, 0, 0}, {0, 0, 0, 1}, 0.01},
  };
  for (const Case& c : cases) {
    // The outputs start at -1, a value no part of a difference can have, so one left unwritten
    // would show.
    int dh = -1, dm = -1, ds = -1, dhs = -1;
    const double t = sys_time_diff(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3], dh, dm, ds, dhs);
    EXPECT_NEAR(t, c.seconds, 1e-9) << c.a[0] << ":" << c.a[1] << " -> " << c.b[0] << ":" << c.b[1];
    EXPECT_EQ(dh, c.parts[0]);
    EXPECT_EQ(dm, c.parts[1]);
    EXPECT_EQ(ds, c.parts[2]);
    EXPECT_EQ(dhs, c.parts[3]);
  }
}

TEST_F(SysTest, CutTail) {
  struct Case {
    const char* text;
    int n;
    int result;
    const char* left;
  } cases[] = {{"abcdef", 3, 3, "abc"}, {"abcd", 9, 4, ""},       {"abcd", 4, 4, ""},
               {"abcd", 0, 0, "abcd"},  {"abcd", -1, -1, "abcd"}, {"", 2, 0, ""}};
  for (const Case& c : cases) {
    char buffer[16];
    // The Z filling marks bytes not written. strcpy ends at index length with its NUL, so the Z at
    // length + 1 must survive, and every byte from the cut up to the old end must be NUL.
    std::memset(buffer, 'Z', sizeof buffer);
    std::strcpy(buffer, c.text);
    EXPECT_EQ(text_cut_tail(c.n, buffer), c.result) << c.text << " " << c.n;
    EXPECT_STREQ(buffer, c.left);
    const std::size_t length = std::strlen(c.text);
    for (std::size_t i = std::strlen(c.left); i <= length; ++i) EXPECT_EQ(buffer[i], '\0');
    EXPECT_EQ(buffer[length + 1], 'Z') << "nothing past the text";
  }
}

TEST_F(SysTest, EquipmentList) {
  // The second word sets each field apart: printers 3, game port 1, serial 2, floppy bits 3 for
  // four drives, and video bits 3 for monochrome. In 0011h bit 0 is set with floppy bits 0, which
  // means one drive.
  struct Case {
    std::uint16_t word;
    int printers, game, serial, floppies, video, colour, mono;
  } cases[] = {
      {machine::kEquipmentWord, 1, 0, 0, 0, 1, 1, 0},
      {0xC031 | (3 << 6) | (2 << 9) | (1 << 12), 3, 1, 2, 4, 0, 0, 1},
      {0x0011, 0, 0, 0, 1, 2, 1, 0},
      {0x0000, 0, 0, 0, 0, -7, 1, 0},  // own BIOS: video not written, counts as colour
  };
  for (const Case& c : cases) {
    pc().set_bda16(bda::kEquipment, c.word);
    // -7 is no video kind, so finding it again proves that sys_equipment left video alone.
    int printers = -1, game = -1, serial = -1, floppies = -1, video = -7, memory = -1;
    sys_equipment(printers, game, serial, floppies, video, memory);
    EXPECT_EQ(printers, c.printers) << std::hex << c.word;
    EXPECT_EQ(game, c.game) << std::hex << c.word;
    EXPECT_EQ(serial, c.serial) << std::hex << c.word;
    EXPECT_EQ(floppies, c.floppies) << std::hex << c.word;
    EXPECT_EQ(video, c.video) << std::hex << c.word;
    EXPECT_EQ(memory, 640);
    EXPECT_EQ(sys_is_colour(), c.colour) << std::hex << c.word;
    EXPECT_EQ(sys_is_mono(), c.mono) << std::hex << c.word;
  }
}

TEST_F(SysTest, StuffKeysReplacesTheBuffer) {
  // This key is waiting when the text is stuffed and must be gone afterwards; otherwise the typed
  // text would come out as more than "dir".
  pc().push_key(0x1E61);
  sys_stuff_keys("dir");
  EXPECT_EQ(pc().bda16(bda::kKeyboardHead), 0x1E);
  EXPECT_EQ(pc().bda16(bda::kKeyboardTail), 0x24);
  std::string typed;
  for (std::uint16_t k = 0; pc().pop_key(k);) typed.push_back(static_cast<char>(k & 0xFF));
  EXPECT_EQ(typed, "dir");

  // The 16 bytes behind the buffer are copied before the long text is stuffed and compared
  // afterwards. Only 15 of the 26 letters may go in.
  std::vector<std::uint8_t> behind(pc().at(machine::bda_address(bda::kKeyboardBufferEnd)),
                                   pc().at(machine::bda_address(bda::kKeyboardBufferEnd)) + 16);
  sys_stuff_keys("abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(pc().keys_waiting(), 15) << "the buffer's capacity";
  EXPECT_EQ(std::vector<std::uint8_t>(pc().at(machine::bda_address(bda::kKeyboardBufferEnd)),
                                      pc().at(machine::bda_address(bda::kKeyboardBufferEnd)) + 16),
            behind)
      << "nothing written behind the buffer";
}

TEST_F(SysTest, WrappersAndMemory) {
  int h = -1;
  EXPECT_EQ(sys_open(dos("x").c_str(), 4, h), -1);
  EXPECT_EQ(sys_open(dos("x").c_str(), -1, h), -1);
  EXPECT_EQ(sys_open(dos("x").c_str(), 0, h), dos::kFileNotFound);
  EXPECT_EQ(sys_mkdir(dos("NEWDIR").c_str()), 0);
  ASSERT_EQ(sys_create(dos("NEWDIR\\f.txt").c_str(), 0, h), 0);
  int bytes = 0;
  EXPECT_EQ(sys_write(h, 5, "hello", bytes), 0);
  EXPECT_EQ(bytes, 5);
  EXPECT_EQ(sys_close(h), 0);
  FindRecord found{};
  EXPECT_EQ(sys_findfirst(dos("NEWDIR\\*.*").c_str(), 0, found), 0);
  EXPECT_STREQ(found.name, "f.txt");
  EXPECT_EQ(found.size(), 5u);
  // With attributes 0 the search finds only the ordinary file, so the second step already reports
  // the end.
  EXPECT_EQ(sys_findnext(found), dos::kNoMoreFiles);
  EXPECT_EQ(sys_rmdir(dos("NEWDIR").c_str()), dos::kAccessDenied) << "not empty";

  char cwd[kDirectoryBufferSize];
  const fs::path here = fs::current_path();
  fs::current_path(dir_);
  EXPECT_EQ(sys_getcwd(0, cwd), 0);
  // The working directory belongs to the whole process, so it is put back at once, before the
  // checks and before TearDown removes the directory.
  fs::current_path(here);
  std::string expected = dir_.string().substr(1);
  for (char& c : expected)
    if (c == '/') c = '\\';
  EXPECT_STREQ(cwd, expected.c_str());
  int drive = -1;
  EXPECT_EQ(sys_get_drive(drive), 0);
  EXPECT_EQ(drive, 2) << "C:";

  // Segment 3000h and offset 10h give the linear address 30010h, segment times 16 plus offset. Of
  // 1ABh only ABh is stored, and with CDh in the next byte the word reads CDABh, low byte first.
  EXPECT_EQ(mem_poke_byte(0x1AB, {0x3000, 0x10}), 0);
  EXPECT_EQ(pc().peek8(0x30010), 0xAB);
  pc().poke8(0x30011, 0xCD);
  EXPECT_EQ(mem_peek_word({0x3000, 0x10}), 0xCDAB);
  EXPECT_EQ(sys_segment_of({0x1234, 0x5678}), 0x1234);
}

}  // namespace
}  // namespace ui
