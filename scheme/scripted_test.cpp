// The scheme routines in a program of their own, driven by input scripts through the machine's
// mouse driver and keyboard.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct ProbeRun {
  int status;
  std::string out;
};

// Each interaction's opening flush of the keyboard takes one event; the scripts give it a
// pointer move to take.
ProbeRun run(const std::string& what, const std::string& script) {
  const fs::path dir = fs::path(NETSHORT_ARTEFACTS) / ("probe_" + what);
  fs::create_directories(dir);
  std::ofstream(dir / "script.txt") << script;
  const std::string command = "env -u NETSHORT_MACHINE NETSHORT_SCREEN=headless NETSHORT_INPUT=" +
                              (dir / "script.txt").string() + " " + NETSHORT_PROBE + " " + what + " > " +
                              (dir / "out.txt").string() + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(dir / "out.txt");
  std::stringstream s;
  s << in.rdbuf();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, s.str()};
}

}  // namespace

TEST(Scripted, ClicksFromTheMouseAndTheKeyboard) {
  EXPECT_EQ(run("click", "move 1 1\nclick 300 200 right\n").out, "300 200 0 1\n");
  EXPECT_EQ(run("click", "move 1 1\nkey Home\nkey PgDn\nkey Right\nkey Ins\n").out, "23 460 1 0\n");
}

TEST(Scripted, FormDialogEditsAndChecks) {
  // Row 0: "50" is refused; the Esc that ends the message then reaches the dialog, which puts
  // the cursor back on the field start; "7"; row 1: a new name; Enter on the field start accepts.
  const ProbeRun r = run("dialog",
                         "move 1 1\ntext 50\nkey Enter\nmove 2 2\nkey Esc\ntext 7\nkey Enter\nkey Down\n"
                         "text G2\nkey Enter\nshot dialog.png\nkey Enter\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "1|U, kV       7       |Name        G2      \n");
}

TEST(Scripted, QuestionLeavesItsKey) { EXPECT_EQ(run("message", "move 1 1\nmove 2 2\ntext y\n").out, "121\n"); }
