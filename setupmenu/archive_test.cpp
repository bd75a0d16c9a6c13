// The task archive's file steps in a temporary current directory: archiving, reading, renaming,
// copying and erasing, and the names and paths they accept.
#include "setupmenu/archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/dos/dos.h"
#include "model/task_file.h"
#include "tests/support/setupmenu/test_files.h"

namespace {

using namespace setupmenu;

namespace fs = std::filesystem;

// Each test runs in a fresh directory under /tmp that is made the current one, since the file
// steps work on relative names such as netshort.db0 and TASKS. The current directory belongs to
// the whole process, so two of these tests cannot run side by side in threads.
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen letters over the X's, so the pattern has to be a writable array.
    char pattern[] = "/tmp/netshort-archive-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    old_ = fs::current_path();
    fs::current_path(dir_);
    fs::create_directory("TASKS");
    fs::create_directory("TMP");
    std::string annotation;
    // The tests rely on these defaults naming the task "sample", the archive TASKS and the
    // auxiliary directory TMP, which is why those two directories are made first.
    task_file_defaults(block_, annotation);
    put("netshort.db0", "elements");
    put("netshort.db1", "wires");
    put("netshort.prt", "protocol");
    // Writes netshort.rem, the third file of the current task beside the two tables.
    task_file_write(block_, annotation);
  }
  void TearDown() override {
    // The step back comes before the removal: a process left in a deleted directory could not ask
    // for its current path in the next SetUp.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
  // before the next step reads it. An existing file is replaced.
  static void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  static std::string text(const fs::path& p) { return setup_test::slurp(p); }
  // An archived task of three files with the given contents.
  static void archived(const std::string& name, const std::string& tsk, const std::string& db0 = "e",
                       const std::string& db1 = "w") {
    put("TASKS/" + name + ".tsk", tsk);
    put("TASKS/" + name + ".db0", db0);
    put("TASKS/" + name + ".db1", db1);
  }

  fs::path dir_, old_;
  ChainBlock block_{};
};

TEST_F(ArchiveTest, TaskNamesStayInTheArchive) {
  // Eight bytes are the longest name, and bytes above 0x7F count like letters.
  for (const char* good : {"sample", "A1", "12345678", "\xAF\xE0\xAE\xA1"}) EXPECT_TRUE(task_name_valid(good)) << good;
  // Separators, a colon and dots would lead out of the archive or change the extension, wildcards
  // would match other tasks, and a blank would end the name when the first line of the .tsk is
  // read back.
  for (const char* bad : {"", "123456789", "..", "a.b", "a\\b", "a/b", "c:x", "a b", "*", "a?", "\x01"})
    EXPECT_FALSE(task_name_valid(bad)) << bad;
}

TEST_F(ArchiveTest, MaskOfTheArchive) {
  std::snprintf(block_.archiveDir, sizeof block_.archiveDir, "D:\\ARC");
  EXPECT_EQ(archive_mask(block_), "D:\\ARC\\*.tsk");
  std::snprintf(block_.archiveDir, sizeof block_.archiveDir, "TASKS");
  const std::string mask = archive_mask(block_);
  // The drive letter itself is not compared, since it depends on where the test runs; only the
  // colon and root after it are.
  EXPECT_EQ(mask.substr(1, 2), ":\\");
  // "\TASKS\*.tsk" has 12 characters, so exactly the tail of the mask is compared.
  EXPECT_EQ(mask.substr(mask.size() - 12), "\\TASKS\\*.tsk");
  // With the drives of a real run the current directory is D:\; a closing separator and a
  // directory from the root name the same directory.
  unsetenv("NETSHORT_DRIVES");
  for (const char* dir : {"TASKS", "TASKS\\", "\\TASKS", "D:\\TASKS\\", "D:TASKS"}) {
    std::snprintf(block_.archiveDir, sizeof block_.archiveDir, "%s", dir);
    std::string host;
    // Cutting the 6 characters of "\*.tsk" leaves the directory: "D:\TASKS\*.tsk" becomes
    // "D:\TASKS". A doubled backslash in the mask would leave one at the end here.
    EXPECT_EQ(dos::resolve_path(archive_mask(block_).substr(0, archive_mask(block_).size() - 6), host), dos::kOk)
        << archive_mask(block_);
    EXPECT_EQ(host, fs::canonical("TASKS").string()) << dir;
    // x.tsk does not exist, so the lookup is for the parent, and the last part is joined to the
    // resolved directory.
    ASSERT_EQ(dos::resolve_path(archive_file(block_, "x", ".tsk"), host, dos::Lookup::parent), dos::kOk) << dir;
    EXPECT_EQ(host, (fs::canonical("TASKS") / "x.tsk").string()) << dir;
  }
}

TEST_F(ArchiveTest, StoringCopiesThreeFilesAndRefusesAnExistingTable) {
  EXPECT_EQ(archive_store(block_, false), 0);
  EXPECT_EQ(text("TASKS/sample.db0"), "elements");
  EXPECT_EQ(text("TASKS/sample.db1"), "wires");
  EXPECT_EQ(text("TASKS/sample.tsk"), text("netshort.rem"));

  put("netshort.db0", "new elements");
  put("netshort.db1", "new wires");
  // −4 is the result for a target that exists. The wire table is checked as well, because new
  // wires beside old elements would be a mixed task.
  EXPECT_EQ(archive_store(block_, false), -4);
  EXPECT_EQ(text("TASKS/sample.db0"), "elements");
  EXPECT_EQ(text("TASKS/sample.db1"), "wires") << "nothing of the new task under the old name";
  EXPECT_EQ(archive_store(block_, true), 0);
  EXPECT_EQ(text("TASKS/sample.db0"), "new elements");
  EXPECT_EQ(text("TASKS/sample.db1"), "new wires");

  // The name comes straight from the block here, past any prompt, so archive_store has to refuse
  // it itself, even with overwriting allowed.
  std::snprintf(block_.taskName, sizeof block_.taskName, "..");
  EXPECT_NE(archive_store(block_, true), 0);
  EXPECT_FALSE(fs::exists("..db0"));
}

// Runs step in a child process whose files cannot grow beyond limit bytes (a full disk);
// the child's exit status.
template <typename Step>
int with_full_disk(rlim_t limit, Step step) {
  // The size limit holds for a whole process, and an ordinary process cannot raise its hard limit
  // again, so it is set only in a child. The child ends with _exit, which runs none of the
  // parent's exit handlers and flushes none of its buffers a second time.
  const pid_t child = ::fork();
  if (child == 0) {
    // By default SIGXFSZ kills the process at the limit; ignored, it lets the write fail with an
    // error that the step can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit counts for each file alone, not for their sum, so a test picks which file fails by
    // its size.
    const rlimit r{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &r);
    ::_exit(step());
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  // A child killed by a signal gives −1, which is never the expected 0, so a crash cannot pass as
  // a reported failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ArchiveTest, AStoreThatFailsLeavesTheArchivedTaskWhole) {
  ASSERT_EQ(archive_store(block_, false), 0);
  const std::string tsk = text("TASKS/sample.tsk");
  // The new wire table is too large for the disk; the element table fits.
  put("netshort.db0", "new elements");
  put("netshort.db1", std::string(40000, 'w'));
  // The child's status is 0 when the store failed as it should, so the lambda turns the result
  // round. With 20000 bytes allowed, the 12 bytes of elements fit and the 40000 of wires do not.
  EXPECT_EQ(with_full_disk(20000, [this] { return archive_store(block_, true) != 0 ? 0 : 1; }), 0)
      << "the failure is reported";
  EXPECT_EQ(text("TASKS/sample.db0"), "elements") << "no new table beside the old ones";
  EXPECT_TRUE(text("TASKS/sample.db1") == "wires") << "the old wire table whole";
  EXPECT_EQ(text("TASKS/sample.tsk"), tsk);
  // The disk fills up in the table's last block.
  put("netshort.db1", std::string(18000, 'w'));
  // A write that crosses the limit is cut short and returns a smaller count, not an error. Of
  // 18000 bytes 17000 fit, so a short count must be taken as a full disk, −3.
  EXPECT_EQ(with_full_disk(17000, [this] { return archive_store(block_, true) == -3 ? 0 : 1; }), 0);
  EXPECT_TRUE(text("TASKS/sample.db1") == "wires") << "the old wire table whole";
  // A '~' in a name marks a temporary copy; none may remain after a failure.
  for (const auto& e : fs::directory_iterator("TASKS"))
    EXPECT_EQ(e.path().filename().string().find('~'), std::string::npos) << "temporary file left: " << e.path();
}

TEST_F(ArchiveTest, ReadingReplacesTheCurrentTaskOnlyWhole) {
  archived("other", "    0 other another task\r\n", "other elements", "other wires");
  EXPECT_EQ(task_read_files("TASKS\\other.tsk"), 0);
  EXPECT_EQ(text("netshort.rem"), "    0 other another task\r\n");
  EXPECT_EQ(text("netshort.db0"), "other elements");
  EXPECT_EQ(text("netshort.db1"), "other wires");
  EXPECT_FALSE(fs::exists("netshort.prt"));

  // A table missing in the archive: the current task stays as it was, protocol included.
  put("netshort.prt", "protocol");
  archived("broken", "    0 broken x\r\n");
  // Two of the three files can still be copied, so replacing each as soon as it is copied would
  // leave the current task mixed.
  fs::remove("TASKS/broken.db1");
  const std::string rem = text("netshort.rem");
  EXPECT_NE(task_read_files("TASKS\\broken.tsk"), 0);
  EXPECT_EQ(text("netshort.rem"), rem);
  EXPECT_EQ(text("netshort.db0"), "other elements");
  EXPECT_EQ(text("netshort.db1"), "other wires");
  EXPECT_EQ(text("netshort.prt"), "protocol");
  for (const auto& e : fs::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().find('~'), std::string::npos) << "temporary file left: " << e.path();
}

TEST_F(ArchiveTest, RenamingRewritesTheFirstLineAndRenamesTheFiles) {
  archived("old", "   12 old the annotation\r\nTASKS\r\nBASE\r\nTMP\r\n1 2 3 \r\n4 5 \r\n");
  put("TASKS/old.prt", "p");
  EXPECT_EQ(task_rename_files("TASKS\\old.tsk", "new"), 0);
  EXPECT_FALSE(fs::exists("TASKS/old.tsk"));
  // "%5d %8s %50s" aligns to the right: 12 gets three blanks before it, "new" five and the 14
  // characters of the annotation 36. The lines after the first are kept byte for byte.
  EXPECT_EQ(text("TASKS/new.tsk"),
            "   12      new                                     the annotation\r\n"
            "TASKS\r\nBASE\r\nTMP\r\n1 2 3 \r\n4 5 \r\n");
  EXPECT_EQ(text("TASKS/new.db0"), "e");
  EXPECT_EQ(text("TASKS/new.db1"), "w");
  EXPECT_TRUE(fs::exists("TASKS/old.prt")) << "other files keep the old name";

  // The rewritten line reads back as the same task.
  ChainBlock b{};
  std::string annotation;
  EXPECT_EQ(task_file_scan(text("TASKS/new.tsk"), b, &annotation), 10);
  EXPECT_STREQ(b.taskName, "new");
  // The 36 blanks of padding are not part of the annotation that is read back.
  EXPECT_EQ(annotation, "the annotation");

  // A new name that is taken: nothing changes.
  archived("taken", "    0 taken t\r\n");
  // Only the .db1 name is taken, so all three new names must be looked up before the first file is
  // renamed or its first line rewritten.
  put("TASKS/third.db1", "stray");
  const std::string before = text("TASKS/new.tsk");
  EXPECT_EQ(task_rename_files("TASKS\\new.tsk", "taken"), -4);
  EXPECT_EQ(task_rename_files("TASKS\\new.tsk", "third"), -4);
  EXPECT_EQ(text("TASKS/new.tsk"), before);
  EXPECT_EQ(text("TASKS/taken.tsk"), "    0 taken t\r\n");
  EXPECT_EQ(text("TASKS/new.db0"), "e");
}

TEST_F(ArchiveTest, CopyingRefusesTheSameFilesUnderAnotherSpelling) {
  archived("task", "    0 task t\r\n", "E", "W");
  fs::create_directory("OUT");
  EXPECT_EQ(task_copy_files("TASKS\\task.tsk", "OUT", false), 0);
  EXPECT_EQ(text("OUT/task.tsk"), "    0 task t\r\n");
  EXPECT_EQ(text("OUT/task.db0"), "E");
  EXPECT_EQ(text("OUT/task.db1"), "W");
  EXPECT_EQ(task_copy_files("TASKS\\task.tsk", "OUT", false), -4);
  EXPECT_EQ(task_copy_files("TASKS\\task.tsk", "OUT", true), 0);

  EXPECT_EQ(task_copy_files("TASKS\\task.tsk", "TASKS", true), -1);
  // The spellings differ but lead to the same files, so the comparison must be made on resolved
  // paths. With overwrite given, a copy onto itself could destroy the archived task.
  EXPECT_EQ(task_copy_files("TASKS\\task.tsk", "tasks\\..\\TASKS", true), -1);
  EXPECT_EQ(text("TASKS/task.tsk"), "    0 task t\r\n");
  EXPECT_EQ(text("TASKS/task.db0"), "E");
  EXPECT_NE(task_copy_files("TASKS\\task.tsk", "NOWHERE", false), 0);

  // The prompt's "[директорий\]": a trailing separator names the same directory.
  for (const char* dir : {"OUT\\", "OUT/", ".\\OUT\\"})
    EXPECT_EQ(task_copy_files("TASKS\\task.tsk", dir, true), 0) << dir;

  // A table that cannot be written makes the copy fail, not succeed without it.
  fs::create_directories("HALF/task.db1");
  EXPECT_NE(task_copy_files("TASKS\\task.tsk", "HALF", false), 0);
}

TEST_F(ArchiveTest, ACopyOverAnOldCopyOnAFullDiskLeavesTheOldCopyWhole) {
  archived("task", "    0 task new\r\n", std::string(50324, 'E'), std::string(3000, 'W'));
  fs::create_directory("OUT");
  put("OUT/task.tsk", "    0 task old\r\n");
  put("OUT/task.db0", "old elements");
  put("OUT/task.db1", "old wires");
  // Only the element table, 50324 bytes, passes the limit of 24576; the .tsk and the 3000 bytes of
  // wires fit. A .tsk put in place before the tables were written would already be the new one
  // here.
  EXPECT_EQ(with_full_disk(24576, [] { return task_copy_files("TASKS\\task.tsk", "OUT", true) == -3 ? 0 : 1; }), 0)
      << "a full disk is reported";
  EXPECT_EQ(text("OUT/task.tsk"), "    0 task old\r\n");
  EXPECT_TRUE(text("OUT/task.db0") == "old elements") << "the old element table whole";
  EXPECT_EQ(text("OUT/task.db1"), "old wires");
  for (const auto& e : fs::directory_iterator("OUT"))
    EXPECT_EQ(e.path().filename().string().find('~'), std::string::npos) << "temporary file left: " << e.path();
  // Into a new directory: nothing at all.
  fs::create_directory("NEW");
  EXPECT_EQ(with_full_disk(24576, [] { return task_copy_files("TASKS\\task.tsk", "NEW", false) == -3 ? 0 : 1; }), 0);
  // An empty directory rules out both finished files and temporary ones.
  EXPECT_TRUE(fs::is_empty("NEW"));
  // The same copy without the limit succeeds, so the failure above came from the limit alone.
  EXPECT_EQ(task_copy_files("TASKS\\task.tsk", "OUT", true), 0);
  EXPECT_EQ(text("OUT/task.db0").size(), 50324u);
  EXPECT_EQ(text("OUT/task.tsk"), "    0 task new\r\n");
}

TEST_F(ArchiveTest, ErasingDeletesTheTaskAndEmptiesTheAuxiliaryTree) {
  archived("gone", "g");
  put("TASKS/gone.prt", "p");
  put("TASKS/gone.bmp", "b");
  fs::create_directory("TASKS/SUB");
  // The same name one level down must go too: the whole archive tree is walked.
  put("TASKS/SUB/gone.db0", "s");
  archived("kept", "k");
  fs::create_directory("TMP/DEEP");
  put("TMP/a.tmp", "a");
  put("TMP/DEEP/b.tmp", "b");
  // Only the name "gone" is taken from this path; the directory searched is the block's archive,
  // as C:\whatever does not exist.
  EXPECT_EQ(task_erase_files(block_, "C:\\whatever\\TASKS\\gone.tsk"), nullptr);
  for (const char* f : {"gone.tsk", "gone.db0", "gone.db1", "gone.prt", "gone.bmp", "SUB/gone.db0"})
    EXPECT_FALSE(fs::exists(fs::path("TASKS") / f)) << f;
  for (const char* f : {"kept.tsk", "kept.db0", "kept.db1"}) EXPECT_TRUE(fs::exists(fs::path("TASKS") / f)) << f;
  EXPECT_FALSE(fs::exists("TMP/a.tmp"));
  EXPECT_FALSE(fs::exists("TMP/DEEP/b.tmp"));
  EXPECT_TRUE(fs::exists("TMP/DEEP")) << "directories stay";
}

TEST_F(ArchiveTest, ErasingNeverEmptiesTheCurrentTaskOrTheArchive) {
  archived("gone", "g");
  archived("kept", "k");
  // In turn the directory of the current task, the one above it and the archive itself; emptying
  // any of them would lose tasks.
  for (const char* aux : {".", "..", "TASKS"}) {
    std::snprintf(block_.auxiliaryDir, sizeof block_.auxiliaryDir, "%s", aux);
    task_erase_files(block_, "TASKS\\gone.tsk");
    EXPECT_TRUE(fs::exists("netshort.db0")) << aux;
    EXPECT_TRUE(fs::exists("netshort.rem")) << aux;
    EXPECT_TRUE(fs::exists("TASKS/kept.tsk")) << aux;
  }
}

TEST_F(ArchiveTest, ErasingTouchesOnlyTheSystemsFilesOnItsDrives) {
  // The drives of a real run: this directory is D:; the folder beside it is on no drive.
  unsetenv("NETSHORT_DRIVES");
  char pattern[] = "/tmp/netshort-outside-XXXXXX";
  const fs::path outside = ::mkdtemp(pattern);
  put(outside / "x.tmp", "theirs");
  fs::create_directory("BASE");
  put("BASE/cat.dbf", "catalogue");
  fs::create_directories("OWN/SUB");
  put("OWN/a.tmp", "a");
  put("OWN/SUB/notes.txt", "the user's");
  fs::create_directory_symlink(outside, "LINK");
  // The link's own name looks like a temporary file, so the name alone must not decide what is
  // deleted.
  fs::create_directory_symlink(outside, "TMP/old.tmp");
  put("TMP/a.tmp", "a");
  std::string outside_dos = outside.string();
  // The host path in DOS spelling names no drive, so it is taken from the root of the current one.
  std::replace(outside_dos.begin(), outside_dos.end(), '/', '\\');
  const struct {
    std::string aux;
    bool refused;
  } cases[] = {
      {"OWN", true},         // a file that is not the system's
      {"BASE", true},        // the catalogues
      {"LINK", true},        // on no drive once its link is followed
      {outside_dos, false},  // names D:\tmp\..., which does not exist: nothing to erase
      {"TMP", false},        // its link to a directory is not followed
  };
  for (const auto& c : cases) {
    // Archived anew in each round, because the round before has erased it.
    archived("gone", "g");
    std::snprintf(block_.auxiliaryDir, sizeof block_.auxiliaryDir, "%s", c.aux.c_str());
    EXPECT_EQ(task_erase_files(block_, "TASKS\\gone.tsk") != nullptr, c.refused) << c.aux;
    // A refused auxiliary tree does not keep the archived task from being erased.
    EXPECT_FALSE(fs::exists("TASKS/gone.tsk")) << c.aux;
    EXPECT_EQ(text(outside / "x.tmp"), "theirs") << c.aux;
    EXPECT_TRUE(fs::exists("BASE/cat.dbf")) << c.aux;
    EXPECT_TRUE(fs::exists("OWN/a.tmp")) << c.aux;
  }
  EXPECT_FALSE(fs::exists("TMP/a.tmp"));
  EXPECT_TRUE(fs::is_symlink("TMP/old.tmp"));
  // An empty data-base directory is not emptied either, nor an archive with other files.
  fs::remove("BASE/cat.dbf");
  std::snprintf(block_.auxiliaryDir, sizeof block_.auxiliaryDir, "BASE");
  // BASE is empty now, so the refusal can only come from its being the data-base directory, not
  // from what it holds.
  EXPECT_NE(task_erase_files(block_, "TASKS\\gone.tsk"), nullptr);
  archived("gone", "g");
  // One foreign file in the archive leaves the whole tree alone, so gone.tsk stays although its
  // name matches.
  put("TASKS/readme.txt", "r");
  std::snprintf(block_.auxiliaryDir, sizeof block_.auxiliaryDir, "TMP");
  EXPECT_NE(task_erase_files(block_, "TASKS\\gone.tsk"), nullptr);
  EXPECT_TRUE(fs::exists("TASKS/gone.tsk"));
  // This directory lies beside the fixture's own, so TearDown would not remove it.
  fs::remove_all(outside);
}

}  // namespace
