// Two writers of one table, and a table that can only be read: no write lands in a file that
// another program has put aside, none lands on a record another program appended, and a refused
// write names its cause.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "platform/dbase/dbase.h"
#include "tests/support/dbase/test_support.h"

namespace dbase {
namespace {

using testing::QuietLibrary;
using testing::ScratchDir;

void add(Table* t, const char* name) {
  t->blank();
  t->field("NAME").assign(name);
  ASSERT_EQ(t->append(), Result::ok) << name;
}

std::vector<std::string> names(const std::string& path) {
  Library db;
  Table* t = db.open(path);
  std::vector<std::string> out;
  if (t == nullptr) return out;
  for (t->top(); !t->eof(); t->skip()) {
    std::string n = t->field("NAME").text();
    n.erase(n.find_last_not_of(' ') + 1);
    out.push_back(t->deleted() ? "*" + n : n);
  }
  return out;
}

class Writers : public ::testing::Test {
 protected:
  void SetUp() override {
    Library db;
    Table* t = db.create(path_, testing::sample_fields());
    ASSERT_NE(t, nullptr);
    add(t, "one");
    add(t, "two");
  }
  ScratchDir dir_;
  const std::string path_ = dir_ / "netshort.db0";
};

// Two editors on one task: B places an element, then A places one; both are in the table.
TEST_F(Writers, AnAppendGoesAfterTheRecordsAnotherWriterAppended) {
  Library a, b;
  Table* ta = a.open(path_);
  Table* tb = b.open(path_);
  ASSERT_NE(ta, nullptr);
  ASSERT_NE(tb, nullptr);
  add(tb, "B");
  add(ta, "A");
  EXPECT_EQ(ta->count(), 4);
  EXPECT_EQ(ta->recno(), 4);
  a.close_all();
  b.close_all();
  EXPECT_EQ(names(path_), (std::vector<std::string>{"one", "two", "B", "A"}));
}

// B packs the table into a new file while A holds the old one open: A's next writes, of every
// kind, are refused with the library's error instead of going into the file no name leads to.
TEST_F(Writers, AWriteToATableAnotherWriterReplacedIsRefused) {
  const struct {
    const char* what;
    Result (*write)(Table*);
  } writes[] = {
      {"append",
       [](Table* t) {
         t->blank();
         t->field("NAME").assign("A");
         return t->append();
       }},
      {"write back",
       [](Table* t) {
         t->go(1);
         t->field("NAME").assign("A");
         return t->flush();
       }},
      {"delete",
       [](Table* t) {
         t->go(1);
         return t->remove();
       }},
      {"pack", [](Table* t) { return t->pack(); }},
      {"zap", [](Table* t) { return t->zap(); }},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.what);
    SetUp();
    QuietLibrary a;
    Table* ta = a.open(path_);
    ASSERT_NE(ta, nullptr);
    {
      Library b;
      Table* tb = b.open(path_);
      add(tb, "B");
      tb->go(2);
      ASSERT_EQ(tb->remove(), Result::ok);
      ASSERT_EQ(tb->pack(), Result::ok);
    }
    EXPECT_EQ(w.write(ta), Result::io);
    EXPECT_NE(a.last_error().reason.find("replaced"), std::string::npos) << a.last_error().reason;
    EXPECT_EQ(a.last_error().file, path_);
    a.close_all();
    EXPECT_EQ(names(path_), (std::vector<std::string>{"one", "B"}));
  }
}

// One program holding a table twice, in one library or in two: what one handle writes, appends,
// packs away or zaps, the other reads at its next move, never an older copy of the records.
TEST_F(Writers, TwoHandlesInOneProgramReadWhatTheOtherWrote) {
  for (const bool one_library : {true, false}) {
    SCOPED_TRACE(one_library ? "one library" : "two libraries");
    SetUp();
    QuietLibrary a, b_own;
    Library& b = one_library ? static_cast<Library&>(a) : b_own;
    Table* ta = a.open(path_);
    Table* tb = b.open(path_);
    ASSERT_NE(ta, nullptr);
    ASSERT_NE(tb, nullptr);
    ASSERT_EQ(ta->go(1), Result::ok);
    ASSERT_EQ(tb->go(1), Result::ok);
    tb->field("NAME").assign("first");
    ASSERT_EQ(tb->go(2), Result::ok);  // writes record 1 back
    ASSERT_EQ(ta->go(1), Result::ok);
    EXPECT_EQ(ta->field("NAME").text().substr(0, 5), "first");
    add(tb, "three");
    add(ta, "four");                          // takes in B's append first
    ASSERT_EQ(tb->go(4), Result::no_record);  // B has not seen A's append
    ASSERT_EQ(ta->go(3), Result::ok);
    EXPECT_EQ(ta->field("NAME").text().substr(0, 5), "three");
    // B zaps: A's records are gone from the file, and A says so rather than showing them.
    ASSERT_EQ(tb->zap(), Result::ok);
    EXPECT_EQ(ta->go(2), Result::bad_file);
    a.close_all();
    b.close_all();
    EXPECT_EQ(names(path_), std::vector<std::string>{});
  }
}

// A derived table holds its writes back for a block: another handle of the program that opens
// it, or another library's append, finds them in the file first, and close writes the rest.
TEST_F(Writers, HeldBackWritesOfADerivedTableAreInTheFileBeforeAnotherHandleLooks) {
  Library a;
  Table* ta = a.open(path_);
  ASSERT_NE(ta, nullptr);
  ta->set_derived(true);
  add(ta, "x");
  add(ta, "y");
  ASSERT_EQ(ta->go(1), Result::ok);
  ta->field("NAME").assign("first");
  ASSERT_EQ(ta->flush(), Result::ok);
  add(ta, "z");
  {
    Library b;
    Table* tb = b.open(path_);
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(tb->count(), 5);
    add(tb, "B");
  }
  add(ta, "A");
  EXPECT_EQ(ta->recno(), 7);
  a.close_all();
  EXPECT_EQ(names(path_), (std::vector<std::string>{"first", "two", "x", "y", "z", "B", "A"}));
}

// A table whose file and directory the user may only read: the refused write says why.
TEST_F(Writers, AWriteToATableOpenedOnlyForReadingNamesTheCause) {
  ::chmod(path_.c_str(), 0444);
  ::chmod(dir_.path().c_str(), 0555);
  const pid_t child = ::fork();
  if (child == 0) {
    // Root may write anyway: the user is someone else.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
    QuietLibrary db;
    Table* t = db.open(path_);
    if (t == nullptr) ::_exit(11);
    t->blank();
    t->field("NAME").assign("A");
    const Result r = t->append();
    std::fprintf(stderr, "%s\n", db.last_error().reason.c_str());
    const std::string& why = db.last_error().reason;
    ::_exit(r == Result::io && why.find("Permission denied") != std::string::npos &&
                    why.find("Bad file descriptor") == std::string::npos
                ? 0
                : 12);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod(dir_.path().c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(names(path_), (std::vector<std::string>{"one", "two"}));
}

}  // namespace
}  // namespace dbase
