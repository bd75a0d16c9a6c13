// A module for tests of the chain: attaches as every module does and applies the next step of
// a script of block changes. Runs under the name netshort.001 … netshort.010 and takes its
// number from that name.
//
// NETSHORT_CHAIN_SCRIPT: one step a line, "<module number> <change> ...", changes:
//   flag=<n>        flag (0x.. or decimal)      next=<n>     ordinary successor .00n
//   next_blank=<n>  the same, cut at a blank    startup      '2' over the last character
//   bare=<n>        "netshort.00n"              end_name     cut at the first '.' plus "."
//   task=<name>     taskName                    exit=<n>     end with that status
//   raise=<n>       ends by signal n            hold         writes its pid to <script>.pid and
//                                                            waits for a signal; SIGUSR1 lets
//                                                            it go on
// The step reached is kept in <script>.step. NETSHORT_CHAIN_LOG gets one line a run:
//   "<module number> <launcher|file> <flag on entry, hex> <modulePath on entry>"
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "launcher/chain.h"

namespace {

int own_number() {
  char path[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return 0;
  const char* dot = std::strrchr(path, '.');
  return dot != nullptr ? std::atoi(dot + 1) : 0;
}

std::string next_step(const std::string& script) {
  const std::string counter = script + ".step";
  int step = 0;
  if (std::ifstream in(counter); in) in >> step;
  std::ifstream in(script);
  std::string line;
  for (int i = 0; i <= step; ++i)
    if (!std::getline(in, line)) return {};
  std::ofstream(counter) << step + 1;
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  const int number = own_number();
  chain::ModuleFrame frame(argc, argv, static_cast<Module>(number));
  if (!frame.attached()) return frame.end();
  ChainBlock& b = frame.block();

  if (const char* log = std::getenv("NETSHORT_CHAIN_LOG")) {
    char entry[128];
    std::snprintf(entry, sizeof entry, "%d %s %02x ", number, frame.from_block_file() ? "file" : "launcher", b.flag);
    std::ofstream(log, std::ios::app) << entry << chain::module_path(b) << "\n";
  }
  const char* script = std::getenv("NETSHORT_CHAIN_SCRIPT");
  const std::string step = script != nullptr ? next_step(script) : std::string{};
  std::istringstream words(step);
  int expected = 0;
  if (!(words >> expected) || expected != number) {
    std::fprintf(stderr, "chain test module %d: step \"%s\" is not for this module\n", number, step.c_str());
    b.flag = 0;
    return frame.end();
  }
  int status = 0;
  for (std::string w; words >> w;) {
    const auto eq = w.find('=');
    const std::string key = w.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string{} : w.substr(eq + 1);
    const int n = value.empty() ? 0 : static_cast<int>(std::strtol(value.c_str(), nullptr, 0));
    if (key == "flag") b.flag = static_cast<std::uint8_t>(n);
    else if (key == "next") chain::chain_name_successor(b, static_cast<Module>(n));
    else if (key == "next_blank") chain::chain_name_successor(b, static_cast<Module>(n), true);
    else if (key == "startup") chain::chain_name_startup_successor(b);
    else if (key == "bare") chain::chain_name_bare(b, static_cast<Module>(n));
    else if (key == "end_name") chain::chain_name_end(b);
    else if (key == "task") std::snprintf(b.taskName, sizeof b.taskName, "%s", value.c_str());
    else if (key == "exit") status = n;
    else if (key == "raise") {
      std::signal(n, SIG_DFL);  // a sanitizer's own handler would turn the signal into a status
      std::raise(n);
    } else if (key == "hold") {
      std::signal(SIGUSR1, [](int) {});
      std::ofstream(std::string(script) + ".pid") << getpid() << "\n";
      pause();
    }
  }
  frame.end();
  return status;
}
