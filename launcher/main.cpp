// netshort [directory]: the launcher, run in the task directory given, else in the current
// directory when it holds a task, else in the user's data directory.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "launcher/launcher.h"
#include "launcher/task_directory.h"
#include "launcher/task_lock.h"
#include "platform/screen/bios/devices.h"

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::fprintf(stderr, "usage: netshort [task directory]\n");
    return 2;
  }
  // A file size limit makes a write fail (and the run say so) instead of killing the program;
  // the modules inherit this.
  std::signal(SIGXFSZ, SIG_IGN);
  // The input script is named from where the user started the program.
  screen::anchor_input_script();
  // Without a window or an input script the run stops before it touches the task directory.
  if (!chain::can_have_a_user()) return 1;
  if (const std::string error = chain::enter_task_directory(argc == 2 ? argv[1] : ""); !error.empty()) {
    std::fprintf(stderr, "netshort: %s\n", error.c_str());
    return 1;
  }
  chain::TaskDirectoryLock lock;
  std::error_code ec;
  if (const std::string busy = lock.take(std::filesystem::current_path(ec).string()); !busy.empty()) {
    std::fprintf(stderr, "netshort: %s\n", busy.c_str());
    return 1;
  }
  return chain::run_launcher();
}
