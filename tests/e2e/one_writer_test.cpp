// One task directory, one writer, with the system's own programs: netshort started twice on a
// task, two scheme editors on one table, and the task directory removed under a running netshort.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/module_tree.h"

namespace {

namespace fs = std::filesystem;
using ns_test::at;
using ns_test::click;
using ns_test::palette;
using ns_test::panel;

// The task name box of the editor's start waits for a movement.
const std::string kDismissName = "move 5 5\nmove 6 6\n";

std::string waits(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "wait\n";
  return s;
}

// The protocol printed from the scheme editor (side-panel row 9): the question answered, then
// empty polls for the lines, so that no later event is taken as a key that cancels.
std::string print_protocol() { return click(panel(9)) + "wait\nkey y\n" + waits(5); }

std::string text_of(const fs::path& file) {
  std::stringstream s;
  if (std::ifstream in(file); in) s << in.rdbuf();
  return s.str();
}

// A directory of the test beside the tree, for what must outlive the tree.
struct Outside {
  Outside() {
    char pattern[] = "/tmp/netshort-outside-XXXXXX";
    dir = ::mkdtemp(pattern);
  }
  ~Outside() { fs::remove_all(dir); }
  fs::path dir;
};

// The number a program writes to a file, once it is there (0 after 30 s).
long number_in(const fs::path& file) {
  long n = 0;
  for (int i = 0; i < 3000 && n == 0; ++i) {
    std::ifstream(file) >> n;
    if (n == 0) ::usleep(10000);
  }
  return n;
}

ns_test::Command launcher(const std::string& script, const fs::path& errors) {
  ns_test::Command c;
  c.program = "netshort";
  c.input = script;
  c.own_machine = true;
  c.error_file = errors.string();
  return c;
}

// A user starts netshort a second time on a task a running netshort works in (here it waits for
// the printer): the second says which process holds the task and ends. Once the first is gone,
// killed as it may be, a new start runs.
TEST(OneWriter, ASecondNetshortOnATaskInUseIsRefused) {
  const ns_test::ModuleTree tree("e2e-twice", ns_test::ModuleTree::Whole{});
  const Outside out;
  const fs::path held = out.dir / "printer.pid";
  tree.write_text("first.txt", kDismissName + print_protocol());
  tree.write_text("second.txt", kDismissName + click(panel(10)));
  ns_test::Command first = launcher("first.txt", out.dir / "first.err");
  first.environment = {{"NETSHORT_PRINTER", "|echo $$ > '" + held.string() + "'; exec sleep 60"}};
  const pid_t a = ns_test::start_in(tree.dir(), first);
  const long printer = number_in(held);
  ASSERT_GT(printer, 0) << text_of(out.dir / "first.err");

  const ns_test::Command second = launcher("second.txt", out.dir / "second.err");
  EXPECT_EQ(ns_test::ModuleTree::exit_code(ns_test::spawn_in(tree.dir(), second)), 1);
  const std::string said = text_of(out.dir / "second.err");
  EXPECT_NE(said.find("is in use by another netshort (process " + std::to_string(a) + ")"), std::string::npos) << said;

  ::kill(a, SIGKILL);
  int status = 0;
  ::waitpid(a, &status, 0);
  ::kill(static_cast<pid_t>(printer), SIGKILL);
  EXPECT_EQ(ns_test::ModuleTree::exit_code(ns_test::spawn_in(tree.dir(), second)), 0)
      << text_of(out.dir / "second.err");
}

// Two scheme editors on one task's tables (started alone on block files): B places a power
// system while A is open, then A places one; both are in the table.
TEST(OneWriter, TwoEditorsOnOneTableKeepBothPlacements) {
  const ns_test::ModuleTree tree("e2e-editors", {"netshort.002", "netshort.db0", "netshort.db1", "netshort.db2",
                                                 "netshort.db3", "netshort.in2", "netshort.FNT"});
  const ChainBlock block = ns_test::scheme_block("netshort.002", chain_flag::kStartupDone);
  for (const char* name : {"a.blk", "b.blk"})
    std::ofstream(tree.file(name), std::ios::binary).write(reinterpret_cast<const char*>(&block), sizeof block);
  const std::string end = click(panel(10));
  // A says that it is open, then holds at a dump into a FIFO until B has ended.
  tree.write_text("a.txt",
                  "dump a-open.txt\ndump a-hold.txt\n" + kDismissName + click(palette(0)) + click(at(110, 110)) + end);
  ASSERT_EQ(::mkfifo(tree.file("a-hold.txt").c_str(), 0600), 0);
  tree.write_text("b.txt", kDismissName + click(palette(0)) + click(at(210, 110)) + end);
  ns_test::Command a;
  a.program = "netshort.002";
  a.args = {"a.blk"};
  a.input = "a.txt";
  a.own_machine = true;
  a.error_file = "a.err";
  ns_test::Command b = a;
  b.args = {"b.blk"};
  b.input = "b.txt";
  b.error_file = "b.err";
  const pid_t first = ns_test::start_in(tree.dir(), a);
  for (int i = 0; i < 3000 && !fs::exists(tree.file("a-open.txt")); ++i) ::usleep(10000);
  EXPECT_EQ(ns_test::ModuleTree::exit_code(ns_test::spawn_in(tree.dir(), b)), 0) << tree.read_text("b.err");
  std::ifstream hold(tree.file("a-hold.txt"), std::ios::binary);
  hold.ignore(std::numeric_limits<std::streamsize>::max());
  int status = 0;
  ::waitpid(first, &status, 0);
  EXPECT_EQ(ns_test::ModuleTree::exit_code(status), 0) << tree.read_text("a.err");
  const std::vector<ns_test::ElementRow> rows = ns_test::read_elements(tree.file("netshort.db0"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].x, 200);  // B's, placed first
  EXPECT_EQ(rows[1].x, 100);
}

// The task directory (here the installation's own, as `make run` has it) removed while netshort
// runs, by the printer's command: the launcher says so and stops; nothing is written in the
// host's root in its place.
TEST(OneWriter, ARemovedTaskDirectoryStopsTheRun) {
  const ns_test::ModuleTree tree("e2e-removed", ns_test::ModuleTree::Whole{});
  const Outside out;
  const fs::path task = fs::canonical(tree.dir());
  std::ofstream(out.dir / "script.txt") << kDismissName + print_protocol() + "key Enter\n";
  ns_test::Command c = launcher((out.dir / "script.txt").string(), out.dir / "errors.txt");
  c.environment = {{"NETSHORT_PRINTER", "|cat > /dev/null; rm -rf '" + task.string() + "'"}};
  const bool had[] = {fs::exists("/netshort.rem"), fs::exists("/TASKS"), fs::exists("/netshort.prt")};
  EXPECT_EQ(ns_test::ModuleTree::exit_code(ns_test::spawn_in(tree.dir(), c)), 1);
  EXPECT_FALSE(fs::exists(task));
  const std::string said = text_of(out.dir / "errors.txt");
  EXPECT_NE(said.find("the task directory " + task.string() + " was removed while netshort ran; the run stops."),
            std::string::npos)
      << said;
  const bool has[] = {fs::exists("/netshort.rem"), fs::exists("/TASKS"), fs::exists("/netshort.prt")};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(has[i], had[i]) << i;
}

}  // namespace
