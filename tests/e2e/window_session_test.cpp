// The launcher in its window on a virtual X server, with a click and keys the way a user gives
// them: keys pressed while the calculation runs do not answer the results' start popup.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/common/cp866.h"
#include "platform/screen/testing/xvfb.h"
#include "tests/support/module_tree.h"

namespace {

namespace fs = std::filesystem;

// Waits up to 20 s for a process of the run, working in dir, whose program name ends in name.
bool wait_for_module(const fs::path& dir, const std::string& name) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code e;
    for (const fs::directory_entry& p : fs::directory_iterator("/proc", e)) {
      std::error_code ignored;
      if (fs::read_symlink(p.path() / "cwd", ignored) != dir) continue;
      std::ifstream cmdline(p.path() / "cmdline");
      std::string program;
      std::getline(cmdline, program, '\0');
      if (program.ends_with(name)) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Waits up to 20 s for the file to exist.
bool wait_for_file(const fs::path& file) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return fs::exists(file);
}

// Waits up to 20 s for the file's modification time to differ from since.
bool wait_for_write(const fs::path& file, fs::file_time_type since) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code e;
    if (fs::last_write_time(file, e) != since && !e) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

const std::string kFaultPointLine = "       К1   3М        К1     Ia1=";

}  // namespace

TEST(WindowSession, KeysTypedDuringTheCalculationDoNotCloseTheStartPopup) {
  if (!screen::VirtualX::installed()) GTEST_SKIP() << "Xvfb is not installed";
  screen::VirtualX x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  const ns_test::ModuleTree tree("e2e-window", ns_test::ModuleTree::Whole{});
  // The worked example of the archive as the current task.
  for (const char* table : {"db0", "db1"})
    fs::copy_file(tree.file(std::string("TASKS/example.") + table), tree.file(std::string("netshort.") + table),
                  fs::copy_options::overwrite_existing);
  // The script passes the task-name box; the rest is done in the window.
  tree.write_text("script.txt", "move 5 5\nmove 6 6\nmove 1 1\nshot ready.png\n");
  ns_test::Command c;
  c.program = "netshort";
  c.input = tree.file("script.txt").string();
  c.headless = false;
  c.own_machine = true;
  c.cleared = {"NETSHORT_SCREEN"};
  c.environment = {{"NETSHORT_PRINTER", ""}, {"DISPLAY", x.display()}, {"NETSHORT_SCALE", "1"}};
  // Closing the window ends the run.
  std::thread run([&] { tree.spawn(c); });

  ASSERT_TRUE(wait_for_file(tree.file("ready.png")) && x.find_window()) << tree.read_text("errors.txt");
  // A click on СЧЕТ, then two keys as soon as the fault calculation has written its node results
  // (it takes milliseconds, too short to find its process): the user is still waiting for the
  // results.
  const fs::file_time_type node_results = fs::last_write_time(tree.file("netshort.db3"));
  x.move(618, 260);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  x.button(1, true);
  x.button(1, false);
  const bool calculated = wait_for_write(tree.file("netshort.db3"), node_results);
  x.keys({"x"});
  x.keys({"x"});
  const bool viewer = wait_for_module(tree.dir(), "netshort.006");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const std::string before_answer = cp866::to_utf8(tree.read_text("netshort.prt"));
  // The popup's answer: a key once it is seen.
  x.keys({"Return"});
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const std::string after_answer = cp866::to_utf8(tree.read_text("netshort.prt"));
  x.close_window();
  run.join();

  ASSERT_TRUE(calculated && viewer) << tree.read_text("errors.txt");
  EXPECT_EQ(before_answer.find(kFaultPointLine), std::string::npos) << "closed by the keys typed before it\n"
                                                                    << before_answer;
  EXPECT_NE(after_answer.find(kFaultPointLine), std::string::npos) << after_answer;
}
