/*
 * Checks how a task directory is chosen and set up, on real files below a temporary root that is
 * made and removed for each fixture test. The set-up tests fill a directory, call
 * prepare_task_directory with a small file list and compare what lies there afterwards. Each
 * shipped file's text is "shipped " plus its name, so a copy can be told from a file of the
 * user's. The last test needs no directory and looks at the list built into the program.
 */
#include "launcher/task_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using chain::ShippedFile;

// A file that cannot be opened reads as an empty string, so a comparison with read proves that a
// file exists only when the expected text is not empty.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// The task file stands second on purpose of the order check: the set-up has to hold it back itself
// until the others are copied. The list also has a file of the installation and one in a
// subdirectory.
const std::vector<ShippedFile> kFiles = {{"netshort.FNT", true},
                                         {"netshort.rem", false},
                                         {"netshort.tbl", false},
                                         {"netshort.db0", false},
                                         {"TASKS/example.tsk", false}};

// A read-only data directory as installed, and a place for task directories.
class TaskDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so the pattern must be a modifiable
    // string.
    std::string pattern = (fs::temp_directory_path() / "ns-taskdir-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    data_ = root_ / "share";
    for (const ShippedFile& f : kFiles) {
      write(data_ / f.name, std::string("shipped ") + f.name);
      // The sources are read-only so that a copy which took over their permissions would fail the
      // owner_write check. The directory itself stays writable, which lets a test move a file out
      // of it.
      fs::permissions(data_ / f.name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string prepare(const fs::path& dir) const {
    return chain::prepare_task_directory(dir.string(), data_.string(), kFiles);
  }

  fs::path root_, data_;
};

TEST_F(TaskDirectory, NewDirectoryGetsTheShippedFilesWritableAndTheTaskDirectories) {
  // Neither home nor tasks exists yet, so the set-up must create the parent as well.
  const fs::path dir = root_ / "home" / "tasks";
  ASSERT_EQ(prepare(dir), "");
  for (const ShippedFile& f : kFiles) {
    EXPECT_EQ(read(dir / f.name), read(data_ / f.name)) << f.name;
    EXPECT_NE(fs::status(dir / f.name).permissions() & fs::perms::owner_write, fs::perms::none) << f.name;
  }
  for (const char* sub : {"TASKS", "BASE", "TMP"}) EXPECT_TRUE(fs::is_directory(dir / sub)) << sub;
  // Four files at the top level and three directories make 7, as example.tsk lies inside TASKS. A
  // temporary file left by the copying would be an eighth entry.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 7) << "no temporary files left";
}

// What a directory held before, and what it holds after: the user's own files stay, whatever
// their case; a task directory gets nothing but the installation's files brought up to date.
TEST_F(TaskDirectory, UsersFilesAreNeverReplaced) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> before;  // name, text
    std::vector<std::pair<const char*, const char*>> after;   // name, text ("" : missing)
  };
  const Case cases[] = {
      {"new directory with a parameter file of the user's",
       {{"netshort.tbl", "mine"}},
       {{"netshort.tbl", "mine"}, {"netshort.rem", "shipped netshort.rem"}, {"netshort.db0", "shipped netshort.db0"}}},
      {"new directory, the user's file in upper case",
       {{"NETSHORT.TBL", "mine"}},
       {{"NETSHORT.TBL", "mine"}, {"netshort.tbl", ""}, {"netshort.rem", "shipped netshort.rem"}}},
      {"a task: used as it stands, an old font file replaced",
       {{"netshort.rem", "my task"}, {"netshort.tbl", "mine"}, {"netshort.FNT", "old font"}},
       {{"netshort.rem", "my task"},
        {"netshort.tbl", "mine"},
        {"netshort.FNT", "shipped netshort.FNT"},
        {"netshort.db0", ""},
        {"TASKS", ""},
        {"BASE", ""}}},
      {"a task file in upper case",
       {{"NETSHORT.REM", "my task"}},
       {{"NETSHORT.REM", "my task"}, {"netshort.rem", ""}, {"netshort.db0", ""}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a directory of its own, so no case sees the files of another.
    const fs::path dir = root_ / std::to_string(n++);
    for (const auto& [name, text] : c.before) write(dir / name, text);
    ASSERT_EQ(prepare(dir), "");
    // The names come from the listing so that their spelling is compared exactly. Asking for
    // netshort.tbl on a file system that ignores case would also find NETSHORT.TBL.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    for (const auto& [name, text] : c.after) {
      const bool present = std::find(names.begin(), names.end(), name) != names.end();
      if (std::string(text).empty()) EXPECT_FALSE(present) << name;
      else EXPECT_EQ(read(dir / name), text) << name;
    }
  }
}

// A set-up cut short leaves no task file, so the next start finishes it.
TEST_F(TaskDirectory, InterruptedSetUpIsFinishedByTheNextStart) {
  const fs::path dir = root_ / "tasks";
  // With this source gone the set-up fails at netshort.db0, after netshort.FNT and netshort.tbl
  // have been copied and while the task file is still held back.
  fs::rename(data_ / "netshort.db0", root_ / "db0");
  const std::string error = prepare(dir);
  EXPECT_NE(error.find("netshort.db0"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir / "netshort.rem"));
  // Stands for an edit by the user between the two starts. The second start still treats the
  // directory as new, yet must keep this file because it exists.
  write(dir / "netshort.tbl", "changed meanwhile");
  fs::rename(root_ / "db0", data_ / "netshort.db0");
  ASSERT_EQ(prepare(dir), "");
  EXPECT_EQ(read(dir / "netshort.rem"), "shipped netshort.rem");
  EXPECT_EQ(read(dir / "netshort.db0"), "shipped netshort.db0");
  EXPECT_EQ(read(dir / "netshort.tbl"), "changed meanwhile");
}

TEST_F(TaskDirectory, WithoutDataFilesOnlyATaskDirectoryWillDo) {
  write(root_ / "task" / "netshort.rem", "my task");
  EXPECT_EQ(chain::prepare_task_directory((root_ / "task").string(), "", kFiles), "");
  // This directory does not exist beforehand; it is created and then refused, because it holds no
  // task and there is nothing to copy from.
  EXPECT_NE(chain::prepare_task_directory((root_ / "empty").string(), "", kFiles), "");
}

TEST_F(TaskDirectory, DirectoryOfTheRun) {
  // Only the name counts, matched without regard to case, so an empty file in mixed case marks a
  // task.
  write(root_ / "task" / "NetShort.Rem", "");
  fs::create_directory(root_ / "empty");
  const std::string task = (root_ / "task").string(), empty = (root_ / "empty").string();
  const std::string data = data_.string(), link = (root_ / "data-link").string();
  // The link has to exist on disk, because installation directories are recognised by comparing
  // the files that the paths lead to, not their spelling.
  fs::create_directory_symlink(data_, link);
  const std::vector<std::string> installation = {data, (root_ / "lib").string()};
  struct Case {
    std::string given, cwd;
    const char *xdg, *home;
    std::string expected;
  };
  // A given directory of the installation leads to the user's data directory even when cwd holds a
  // task: data given with task as cwd yields /x/netshort.
  const Case cases[] = {
      {"given", task, "/x", "/h", "given"},
      {"", task, "/x", "/h", task},
      {"", empty, "/x", "/h", "/x/netshort"},
      {"", empty, "relative", "/h", "/h/.local/share/netshort"},
      {"", empty, "", "/h", "/h/.local/share/netshort"},
      {"", empty, nullptr, "/h", "/h/.local/share/netshort"},
      {"", empty, nullptr, nullptr, ""},
      // The installation's own directories (here the data directory `share`, holding a task
      // file, and its spelling through a link and a dot) are never the directory of a run.
      {"", data, "/x", "/h", "/x/netshort"},
      {data, task, "/x", "/h", "/x/netshort"},
      {data + "/.", empty, nullptr, "/h", "/h/.local/share/netshort"},
      {link, empty, "/x", "/h", "/x/netshort"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chain::choose_task_directory(c.given, c.cwd, c.xdg, c.home, installation), c.expected)
        << c.given << " | " << c.cwd << " | " << (c.xdg ? c.xdg : "(unset)") << " | " << (c.home ? c.home : "(unset)");
}

// The build ships every file that a new task directory needs: the task file, the tables, the
// parameter, dialog, colour, editor and font files and the documentation.
TEST(ShippedFiles, CoverANewTask) {
  // Held as std::string so that find compares the text and not the pointers. Names beyond the
  // needed ones do not fail the test.
  std::vector<std::string> names;
  for (const ShippedFile& f : chain::shipped_files()) names.push_back(f.name);
  for (const char* needed :
       {"netshort.rem", "netshort.tbl", "netshort.dlg", "netshort.c01", "netshort.c02", "netshort.c03", "netshort.cnf",
        "netshort.doc", "netshort.FNT", "netshort.db0", "netshort.db1", "netshort.db2", "netshort.db3", "netshort.in2"})
    EXPECT_NE(std::find(names.begin(), names.end(), needed), names.end()) << needed;
}

}  // namespace
