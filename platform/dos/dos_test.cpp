/*
 * Checks the DOS file, drive, directory, search and process calls against a real temporary
 * directory. Apart from the table tests for error codes and wildcards, the tests run in a fixture
 * that makes this directory current, so under the default mapping it is the root of D:. They steer
 * the mapping through NETSHORT_DRIVES and the current directory. Both belong to the whole process,
 * so the fixture resets them around each test.
 */
#include "platform/dos/dos.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/cp866.h"

namespace dos {
namespace {

namespace fs = std::filesystem;

class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ns_dos_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // The calls under test give host paths as text, and /tmp may be a symbolic link; the canonical
    // form lets the tests compare plain strings.
    dir = fs::canonical(tmpl);
    old_cwd = fs::current_path();
    fs::current_path(dir);
    unsetenv("NETSHORT_DRIVES");
  }
  void TearDown() override {
    fs::current_path(old_cwd);
    fs::remove_all(dir);
    unsetenv("NETSHORT_DRIVES");
  }
  void touch(const fs::path& p, const std::string& text = "x") { std::ofstream(dir / p) << text; }
  fs::path dir, old_cwd;
};

TEST(DosErrors, CodesFromErrno) {
  const std::pair<int, int> table[] = {{ENOENT, kFileNotFound}, {ENOTDIR, kPathNotFound},
                                       {EACCES, kAccessDenied}, {EPERM, kAccessDenied},
                                       {EROFS, kAccessDenied},  {EMFILE, kTooManyOpenFiles},
                                       {EBADF, kInvalidHandle}, {EXDEV, kNotSameDevice},
                                       {ENOSPC, kDiskFull},     {0, kOk}};
  for (const auto& [err, code] : table) EXPECT_EQ(error_from_errno(err), code) << "errno " << err;
}

// A missing last name gives kFileNotFound, a missing directory on the way kPathNotFound. dos_rmdir
// gives kPathNotFound for the last name too.
TEST_F(DosTest, MissingFileMissingPathAndAccessDenied) {
  fs::create_directory(dir / "Sub");
  int h = -1;
  EXPECT_EQ(dos_open("nofile.dat", 0, h), kFileNotFound);
  EXPECT_EQ(dos_open("nodir\\file.dat", 0, h), kPathNotFound);
  EXPECT_EQ(dos_create("nodir\\file.dat", 0, h), kPathNotFound);
  EXPECT_EQ(dos_open("sub", 0, h), kAccessDenied);  // a directory
  EXPECT_EQ(dos_delete("SUB"), kAccessDenied);
  EXPECT_EQ(dos_mkdir("sub"), kAccessDenied);  // exists
  // The next check needs Sub not empty, and the one with mode 7 needs an existing file, so that
  // only the mode can be refused.
  touch("Sub/f");
  EXPECT_EQ(dos_rmdir("sub"), kAccessDenied);  // not empty
  EXPECT_EQ(dos_rmdir("none"), kPathNotFound);
  EXPECT_EQ(dos_delete("none.txt"), kFileNotFound);
  EXPECT_EQ(dos_open("sub\\f", 7, h), kInvalidAccess);
  EXPECT_EQ(dos_open("bad|name", 0, h), kPathNotFound);
  EXPECT_EQ(dos_open("Q:\\x", 0, h), kInvalidDrive);
}

TEST_F(DosTest, NamesMatchWithoutRegardToCaseAndEitherSeparator) {
  fs::create_directories(dir / "Tasks" / "Old");
  touch("NetShort.db0", "elements");
  touch("Tasks/Old/Задача.prt", "protocol");
  std::string host;
  for (const char* name : {"netshort.db0", "NETSHORT.DB0", "NetShort.db0", ".\\netshort.DB0"}) {
    ASSERT_EQ(resolve_path(name, host), kOk) << name;
    EXPECT_EQ(host, (dir / "NetShort.db0").string()) << name;
  }
  // The argument passes through _cp while the path expected back is a plain literal, so this
  // covers the conversion as well as the case of Cyrillic letters.
  const std::string cyr = std::string("TASKS\\old/") + "ЗАДАЧА.PRT"_cp.c_str();
  ASSERT_EQ(resolve_path(cyr, host), kOk);
  EXPECT_EQ(host, (dir / "Tasks/Old/Задача.prt").string());
  // A new name keeps its own spelling inside the matched directories.
  ASSERT_EQ(resolve_path("tasks\\NEW.bmp", host, Lookup::parent), kOk);
  EXPECT_EQ(host, (dir / "Tasks/NEW.bmp").string());
  ASSERT_EQ(resolve_path("D:\\TASKS", host), kOk);
  EXPECT_EQ(host, (dir / "Tasks").string());
  EXPECT_EQ(resolve_path("tasks\\\\old", host), kPathNotFound);  // empty component
}

TEST_F(DosTest, DriveMappingAndNoClimbingAboveTheRoot) {
  fs::create_directories(dir / "data" / "sub");
  touch("data/File.TXT");
  touch("outside.txt");
  // D: covers only data; dir itself lies above that root and becomes the next free drive, E:.
  setenv("NETSHORT_DRIVES", ("D=" + (dir / "data").string()).c_str(), 1);
  std::string host;
  ASSERT_EQ(resolve_path("D:\\file.txt", host), kOk);
  EXPECT_EQ(host, (dir / "data/File.TXT").string());
  ASSERT_EQ(resolve_path("d:/SUB/../file.txt", host), kOk);
  EXPECT_EQ(host, (dir / "data/File.TXT").string());
  // outside.txt does exist in dir, so the root stops these names, not a missing file. In the
  // second, the first ".." leads from sub back to the root and the next would leave it.
  EXPECT_EQ(resolve_path("D:\\..\\outside.txt", host), kPathNotFound);
  EXPECT_EQ(resolve_path("D:\\sub\\..\\..\\outside.txt", host), kPathNotFound);
  EXPECT_EQ(drive_root('d'), (dir / "data").string());
  EXPECT_EQ(drive_root('E'), dir.string()) << "the current directory, on no other drive";
  EXPECT_EQ(drive_root('F'), "");
  // Inside D:'s root the current drive is D:, and ".." stops at its root as well.
  fs::current_path(dir / "data" / "sub");
  // Drive numbers count from 0 for A:, so 3 is D:. dos_getcwd counts from 1 and takes 0 as the
  // current drive.
  EXPECT_EQ(current_drive(), 3);
  std::string cwd;
  ASSERT_EQ(dos_getcwd(0, cwd), kOk);
  EXPECT_EQ(cwd, "sub");
  ASSERT_EQ(resolve_path("..\\FILE.txt", host), kOk);
  EXPECT_EQ(host, (dir / "data/File.TXT").string());
  EXPECT_EQ(resolve_path("..\\..\\outside.txt", host), kPathNotFound);
  EXPECT_EQ(dos_path_of((dir / "data" / "sub").string()), "D:\\sub");
}

TEST_F(DosTest, TheProgramAndTheStartingDirectoryAreDrivesOfTheirOwn) {
  const fs::path program = fs::canonical("/proc/self/exe").parent_path();
  // A deep host directory with dots in its folder names: the DOS names stay short.
  const fs::path deep = dir / std::string(60, 'a') / "ns-1.11" / std::string(60, 'b');
  fs::create_directories(deep / "Tasks");
  touch(deep.lexically_relative(dir) / "Tasks" / "one.tsk");
  fs::current_path(deep);
  EXPECT_EQ(drive_root('C'), program.string());
  EXPECT_EQ(drive_root('D'), deep.string());
  EXPECT_EQ(drive_root('E'), "");
  EXPECT_EQ(current_drive(), 3);
  EXPECT_EQ(dos_path_of((deep / "Tasks").string()), "D:\\Tasks");
  EXPECT_EQ(dos_path_of((program / "netshort").string()), "C:\\netshort");
  EXPECT_EQ(dos_path_of("/proc"), "") << "on no drive";
  std::string cwd, host;
  ASSERT_EQ(dos_getcwd(0, cwd), kOk);
  EXPECT_EQ(cwd, "");
  ASSERT_EQ(resolve_path("D:\\TASKS\\ONE.TSK", host), kOk);
  EXPECT_EQ(host, (deep / "Tasks" / "one.tsk").string());
  EXPECT_EQ(resolve_path("\\..\\x", host), kPathNotFound) << "nothing above the drive's root";
  // Started inside the program's directory there is no D:.
  fs::current_path(program);
  EXPECT_EQ(drive_root('D'), "");
  EXPECT_EQ(current_drive(), 2);
  // NETSHORT_DRIVES maps more drives and maps C: anew; a current directory that a drive holds
  // needs no D:.
  setenv("NETSHORT_DRIVES", ("E=" + deep.string() + ";C=" + dir.string()).c_str(), 1);
  // The process still stands in the program's directory. With C: moved to dir no listed drive
  // holds it, so it becomes D: until the move to deep, which E: covers.
  EXPECT_EQ(drive_root('E'), deep.string());
  EXPECT_EQ(drive_root('C'), dir.string());
  EXPECT_EQ(drive_root('D'), program.string()) << "the current directory is on no drive now";
  fs::current_path(deep);
  EXPECT_EQ(drive_root('D'), "");
  EXPECT_EQ(current_drive(), 4);
  setenv("NETSHORT_DRIVES", ("D=" + deep.string()).c_str(), 1);
  fs::current_path(dir);
  EXPECT_EQ(drive_root('E'), dir.string()) << "D: is taken: the next free letter";
  // Pinned, the drives stay when the current directory moves.
  unsetenv("NETSHORT_DRIVES");
  fs::current_path(deep);
  // Must run while deep is current: this fixes D: there, and the move to dir no longer shifts it.
  pin_drives();
  fs::current_path(dir);
  EXPECT_EQ(drive_root('D'), deep.string());
}

// The current directory removed while the program runs: no name is resolved against the
// host's root in its place, and no drive stands for it.
TEST_F(DosTest, ARemovedCurrentDirectoryResolvesNoName) {
  fs::create_directories(dir / "task");
  touch("task/netshort.rem");
  fs::current_path(dir / "task");
  setenv("NETSHORT_DRIVES", ("C=" + (dir / "inst").string()).c_str(), 1);
  fs::remove_all(dir / "task");
  std::string host;
  for (const char* name : {"netshort.rem", "TASKS\\a.tsk", "\\netshort.rem", "..\\x", "D:netshort.rem"}) {
    host.clear();
    EXPECT_NE(resolve_path(name, host, Lookup::parent), kOk) << name << " gave " << host;
  }
  // Looks at the host's root first, so that entries already there are neither taken for a failure
  // nor deleted by the cleanup below.
  const bool had_tasks = fs::exists("/TASKS"), had_task_file = fs::exists("/netshort.rem");
  int h = -1;
  EXPECT_NE(dos_create("netshort.rem", 0, h), kOk);
  EXPECT_NE(dos_mkdir("TASKS"), kOk);
  EXPECT_EQ(fs::exists("/TASKS"), had_tasks);
  EXPECT_EQ(fs::exists("/netshort.rem"), had_task_file);
  if (!had_tasks) fs::remove("/TASKS");
  if (!had_task_file) fs::remove("/netshort.rem");
  for (char d = 'A'; d <= 'Z'; ++d) EXPECT_NE(drive_root(d), "/") << d;
  // Drives named by absolute paths still work.
  fs::create_directories(dir / "inst");
  ASSERT_EQ(resolve_path("C:\\netshort.001", host, Lookup::parent), kOk);
  EXPECT_EQ(host, (dir / "inst" / "netshort.001").string());
}

// A ';' in the current directory's path adds no drive: the pinned table carries it whole.
TEST_F(DosTest, ASemicolonInTheTaskDirectoryAddsNoDrive) {
  // ".../s2;E=/.../x": the text after the ';' reads as a drive E: of the directory x.
  const fs::path task = (dir / "s2;E=").string() + (dir / "x").string();
  // The two paths are joined as strings because the / operator would drop its left side before an
  // absolute path. The result is one nested directory with a ';' in the middle of its path.
  fs::create_directories(task);
  fs::create_directories(dir / "x");
  fs::current_path(task);
  pin_drives();
  fs::current_path(dir);
  EXPECT_EQ(drive_root('D'), task.string());
  EXPECT_EQ(drive_root('E'), dir.string()) << "the next free letter holds the current directory";
  fs::current_path(task);
  EXPECT_EQ(current_drive(), 3);
  std::string host;
  ASSERT_EQ(resolve_path("netshort.rem", host, Lookup::parent), kOk);
  EXPECT_EQ(host, (task / "netshort.rem").string());
  fs::current_path(dir);
}

// What NETSHORT_DRIVES may hold: letter=absolute directory, ';' between; anything else is named.
TEST_F(DosTest, BadDriveSettingsAreNamed) {
  fs::create_directories(dir / "e");
  const std::string e = (dir / "e").string();
  // Good means an empty problem text. Lower-case letters, "/" as a root and a trailing ';' pass; a
  // missing directory or a plain file as root does not, and one bad entry spoils the good one
  // before it.
  const struct {
    std::string value;
    bool good;
  } cases[] = {
      {"", true},
      {"C=/", true},
      {"E=" + e, true},
      {"e=" + e + ";F=/", true},
      {"E=" + e + ";", true},
      {"E", false},
      {"E:" + e, false},
      {"EE=" + e, false},
      {"1=" + e, false},
      {"E=relative", false},
      {"E=", false},
      {"E=" + e + "/missing", false},
      {"E=" + e + ";F", false},
      {"E=/etc/passwd", false},
  };
  for (const auto& c : cases) {
    setenv("NETSHORT_DRIVES", c.value.c_str(), 1);
    const std::string problem = drive_setting_problem();
    EXPECT_EQ(problem.empty(), c.good) << c.value << ": " << problem;
  }
}

TEST_F(DosTest, CurrentDirectoryAndDrive) {
  fs::create_directory(dir / "Work");
  // Unlike fs::current_path in the tests above, dos_chdir must keep D: at the starting directory;
  // otherwise Work would become the root and dos_getcwd would give an empty text.
  ASSERT_EQ(dos_chdir("WORK"), kOk);
  int drive = -1;
  ASSERT_EQ(dos_get_drive(drive), kOk);
  EXPECT_EQ(drive, 3);  // D:, the directory the test started in
  std::string cwd;
  ASSERT_EQ(dos_getcwd(0, cwd), kOk);
  EXPECT_EQ(cwd, "Work");
  ASSERT_EQ(dos_chdir("D:\\"), kOk);
  ASSERT_EQ(dos_getcwd(0, cwd), kOk);
  EXPECT_EQ(cwd, "");
  EXPECT_EQ(dos_getcwd(1, cwd), kInvalidDrive);  // A: not mapped
  EXPECT_EQ(dos_rmdir("."), kCurrentDirectory);
}

TEST_F(DosTest, FilesReadWriteSeekTimeAndCut) {
  int h = -1;
  ASSERT_EQ(dos_create("Data.BIN", 0, h), kOk);
  std::size_t n = 0;
  ASSERT_EQ(dos_write(h, "hello world", 11, n), kOk);
  EXPECT_EQ(n, 11u);
  long pos = 0;
  ASSERT_EQ(dos_seek(h, 5, 0, pos), kOk);
  // A write of zero bytes ends the file at the current position: 5 of the 11 bytes stay, "hello".
  ASSERT_EQ(dos_write(h, nullptr, 0, n), kOk);  // cuts at 5
  long len = 0;
  ASSERT_EQ(dos_file_length(h, len), kOk);
  EXPECT_EQ(len, 5);
  // Packed, the date is 15 << 9 | 7 << 5 | 14 = 7918 and the time 13 << 11 | 45 << 5 | 15 = 28079.
  // Seconds are kept in units of two, so 30 survives the round trip where 31 would come back as
  // 30.
  const std::uint16_t date = pack_date(1995, 7, 14), time = pack_time(13, 45, 30);
  ASSERT_EQ(dos_set_file_time(h, date, time), kOk);
  ASSERT_EQ(dos_close(h), kOk);
  EXPECT_EQ(dos_close(h), kInvalidHandle);

  ASSERT_EQ(dos_open("data.bin", 0, h), kOk);
  char buf[16] = {};
  ASSERT_EQ(dos_read(h, buf, sizeof buf, n), kOk);
  EXPECT_EQ(std::string(buf, n), "hello");
  // At the end of the file a read succeeds with a count of 0 instead of giving an error code.
  ASSERT_EQ(dos_read(h, buf, sizeof buf, n), kOk);
  EXPECT_EQ(n, 0u);
  std::uint16_t d = 0, t = 0;
  ASSERT_EQ(dos_get_file_time(h, d, t), kOk);
  EXPECT_EQ(d, date);
  EXPECT_EQ(t, time);
  dos_close(h);
  int y = 0, mo = 0, dd = 0, hh = 0, mi = 0, ss = 0;
  unpack_date(date, y, mo, dd);
  unpack_time(time, hh, mi, ss);
  EXPECT_EQ(std::vector<int>({y, mo, dd, hh, mi, ss}), std::vector<int>({1995, 7, 14, 13, 45, 30}));
  // Creating an existing name in other case empties that same file.
  ASSERT_EQ(dos_create("DATA.bin", 0, h), kOk);
  dos_close(h);
  EXPECT_EQ(fs::file_size(dir / "Data.BIN"), 0u);
  EXPECT_FALSE(fs::exists(dir / "DATA.bin"));
}

TEST_F(DosTest, RenameAndDelete) {
  touch("One.txt");
  touch("Two.txt");
  // An existing target is refused, whatever its case. The next rename finds its own file under the
  // new name, and that is allowed.
  EXPECT_EQ(dos_rename("one.txt", "TWO.TXT"), kAccessDenied);
  ASSERT_EQ(dos_rename("one.txt", "ONE.TXT"), kOk);  // case only
  EXPECT_TRUE(fs::exists(dir / "ONE.TXT"));
  ASSERT_EQ(dos_rename("one.txt", "Three.txt"), kOk);
  EXPECT_EQ(dos_rename("one.txt", "x.txt"), kFileNotFound);
  EXPECT_EQ(dos_rename("three.txt", "nodir\\x.txt"), kPathNotFound);
  fs::create_directory(dir / "other");
  // Both directories lie in the same host tree, so kNotSameDevice must come from the drives, not
  // from the host's rename.
  setenv("NETSHORT_DRIVES", ("D=" + (dir / "other").string()).c_str(), 1);
  EXPECT_EQ(dos_rename("three.txt", "D:\\four.txt"), kNotSameDevice);
  unsetenv("NETSHORT_DRIVES");
  ASSERT_EQ(dos_delete("THREE.TXT"), kOk);
  EXPECT_FALSE(fs::exists(dir / "Three.txt"));
  ASSERT_EQ(dos_mkdir("NewDir"), kOk);
  ASSERT_EQ(dos_rmdir("newdir"), kOk);
}

TEST(DosWildcards, MatchTable) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } table[] = {
      {"*.*", "NETSHORT.DB0", true},
      {"*.*", "README", true},
      {"*", "README", true},
      {"*", "NETSHORT.DB0", false},
      {"*.rem", "netshort.REM", true},
      {"*.rem", "netshort.re", false},
      {"net*.db?", "NETSHORT.DB2", true},
      {"net*.db?", "NETSHORT.DBF", true},
      {"net*.db?", "NETSHORT.DB", true},
      {"????.*", "ABC.X", true},
      {"????.*", "ABCDE.X", false},
      {"a?c", "ABC", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"ab*x.txt", "ABQQ.TXT", true},
  };
  for (const auto& row : table)
    EXPECT_EQ(wildcard_match(row.pattern, row.name), row.match) << row.pattern << " vs " << row.name;
}

TEST_F(DosTest, FindFirstNextOverMixedCaseNames) {
  touch("Alpha.TXT", "12345");
  touch("beta.txt");
  touch("GAMMA.dat");
  // Names that do not fit 8.3, here by length and by a second dot, are expected in none of the
  // lists.
  touch("LongFileName.txt");
  touch("two.dots.txt");
  fs::create_directory(dir / "Sub");
  fs::create_directory(dir / "sub.txt");
  // Collects names until a call returns something other than kOk. An error thus looks like the end
  // of the list, so the codes are checked on their own further down.
  auto list = [](const std::string& pattern, std::uint8_t attr) {
    std::vector<std::string> names;
    FindRecord r{};
    for (int e = dos_findfirst(pattern, attr, r); e == kOk; e = dos_findnext(r)) names.emplace_back(r.name);
    return names;
  };
  // Attribute 0 lists files only; kDirectory adds directories to them. The order is by byte value,
  // so GAMMA.dat and Sub come before beta.txt.
  EXPECT_EQ(list("*.txt", 0), (std::vector<std::string>{"Alpha.TXT", "beta.txt"}));
  EXPECT_EQ(list("*.TXT", kDirectory), (std::vector<std::string>{"Alpha.TXT", "beta.txt", "sub.txt"}));
  // The test's directory is D:'s root, which lists no "." and "..".
  EXPECT_EQ(list("*.*", kDirectory),
            (std::vector<std::string>{"Alpha.TXT", "GAMMA.dat", "Sub", "beta.txt", "sub.txt"}));
  EXPECT_EQ(list("SUB\\*.*", kDirectory), (std::vector<std::string>{".", ".."}));
  EXPECT_EQ(list("SUB\\..\\g*.*", 0), (std::vector<std::string>{"GAMMA.dat"}));
  EXPECT_EQ(list("alpha.txt", 0), (std::vector<std::string>{"Alpha.TXT"}));

  FindRecord r{};
  ASSERT_EQ(dos_findfirst("ALPHA.*", 0, r), kOk);
  EXPECT_EQ(r.size(), 5u);
  EXPECT_EQ(r.attribute, kArchive);
  EXPECT_NE(r.date(), 0);
  EXPECT_EQ(dos_findnext(r), kNoMoreFiles);
  EXPECT_EQ(dos_findnext(r), kNoMoreFiles);
  // No match in an existing directory is kNoMoreFiles even on the first call, not kFileNotFound.
  EXPECT_EQ(dos_findfirst("*.xyz", 0, r), kNoMoreFiles);
  EXPECT_EQ(dos_findfirst("nodir\\*.*", 0, r), kPathNotFound);
}

TEST_F(DosTest, SpawnWaitsAndReportsStatusAndStartErrors) {
  // With C: at the host's root the current drive is C:, and /bin/sh is found from there. The
  // default drives would have it looked for below the test's directory.
  setenv("NETSHORT_DRIVES", "C=/", 1);
  int status = -1;
  ASSERT_EQ(dos_spawn_wait("/bin/sh", {"sh", "-c", "exit 3"}, status), kOk);
  EXPECT_EQ(status, 3);
  // The shell signals itself. It dies only because host_spawn_wait resets SIGINT to the default in
  // the child while the parent ignores it.
  ASSERT_EQ(dos_spawn_wait("\\bin\\SH", {"sh", "-c", "kill -INT $$"}, status), kOk);
  EXPECT_EQ(status, 0x100 | SIGINT);
  EXPECT_EQ(dos_spawn_wait("missing.exe", {"missing.exe"}, status), kFileNotFound);
  EXPECT_EQ(dos_spawn_wait("nodir\\x.exe", {"x"}, status), kPathNotFound);
  EXPECT_EQ(dos_spawn_wait("/tmp", {"x"}, status), kAccessDenied);
}

}  // namespace
}  // namespace dos
