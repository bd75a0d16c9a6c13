// Crashes and failing writes in the middle of a change: the table opens afterwards and holds
// every record, in its old or its new state.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/dbase/dbase.h"
#include "tests/support/dbase/test_support.h"

namespace dbase {
namespace {

using testing::ScratchDir;

// Runs `body` in a child process; returns its wait status.
template <class F>
int in_child(F body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// Names of the records in order, "*" before a deleted one.
std::vector<std::string> contents(const std::string& path) {
  testing::QuietLibrary db;
  Table* t = db.open(path);
  EXPECT_NE(t, nullptr) << db.last_error().reason;
  std::vector<std::string> out;
  if (t == nullptr) return out;
  for (t->top(); !t->eof(); t->skip()) out.push_back((t->deleted() ? "*" : "") + t->field("NAME").text().substr(0, 1));
  return out;
}

void make_abcd(const std::string& path) {
  Library db;
  Table* t = db.create(path, testing::sample_fields());
  for (const char* n : {"A", "B", "C", "D"}) {
    t->blank();
    t->field("NAME").assign(n);
    t->field("KC").assign_long(n[0]);
    t->append();
  }
}

TEST(Crash, PackKilledAtEveryStageLeavesAWholeTable) {
  for (const char* stage : {"temp written", "temp synced", "renamed"}) {
    SCOPED_TRACE(stage);
    ScratchDir dir;
    const std::string path = dir / "t.dbf";
    make_abcd(path);
    const int status = in_child([&] {
      Library db;
      db.set_stage_hook([&](std::string_view s) {
        if (s == stage) ::kill(::getpid(), SIGKILL);
      });
      Table* t = db.open(path, Access::exclusive);
      t->go(2);
      t->remove();
      t->pack();
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto after = contents(path);
    if (std::string(stage) == "renamed") EXPECT_EQ(after, (std::vector<std::string>{"A", "C", "D"}));
    else EXPECT_EQ(after, (std::vector<std::string>{"A", "*B", "C", "D"}));
  }
}

TEST(Crash, IndexCreationKilledLeavesTheOldIndex) {
  ScratchDir dir;
  const std::string path = dir / "t.dbf";
  make_abcd(path);
  {
    Library db;
    db.open(path)->create_index(dir / "t.ndx", "KC");
  }
  const std::string old_index = testing::slurp(dir / "t.ndx");
  const int status = in_child([&] {
    Library db;
    db.set_stage_hook([](std::string_view s) {
      if (s == "temp synced") ::kill(::getpid(), SIGKILL);
    });
    db.open(path)->create_index(dir / "t.ndx", "-KC");
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(testing::slurp(dir / "t.ndx"), old_index);
}

// The file may grow by only a few bytes: the write of an append fails halfway.
TEST(Crash, AppendThatFailsHalfwayKeepsTheTable) {
  ScratchDir dir;
  const std::string path = dir / "t.dbf";
  make_abcd(path);
  const auto size = std::filesystem::file_size(path);
  const int status = in_child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{size + 10, size + 10};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Library db;  // the default hook: message, status 1
    Table* t = db.open(path);
    t->blank();
    t->field("NAME").assign("E");
    t->append();
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(contents(path), (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST(Crash, PackThatCannotWriteKeepsTheTable) {
  ScratchDir dir;
  const std::string path = dir / "t.dbf";
  make_abcd(path);
  const int status = in_child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    testing::QuietLibrary db;
    Table* t = db.open(path);
    t->go(1);
    t->remove();
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    if (t->pack() != Result::io) ::_exit(3);
    if (t->count() != 4) ::_exit(4);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(contents(path), (std::vector<std::string>{"*A", "B", "C", "D"}));
  // No temporary file is left behind.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace dbase
