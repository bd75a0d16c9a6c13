// The display's costs: the CPU an idle machine with its window open takes, and how long a key
// takes from the script or from the display to the module that waits for it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/machine/machine.h"
#include "platform/screen/devices.h"

namespace {

// Nanoseconds that all threads of a process have run.
long long cpu_ns(pid_t pid) {
  long long total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(tasks.c_str());
  if (d == nullptr) return 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream f(tasks + "/" + e->d_name + "/schedstat");
    long long ns = 0;
    if (f >> ns) total += ns;
  }
  closedir(d);
  return total;
}

// Starts Xvfb and returns its display name, or an empty name.
std::string start_xvfb(pid_t& pid) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) return {};
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (!freopen("/dev/null", "w", stderr)) _exit(127);
    const std::string fd = std::to_string(fds[1]);
    execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(fds[0]);
  return number.empty() ? std::string{} : ":" + number;
}

// A text screen with a blinking cursor in an open window, nothing typed: the display's share of
// one core.
void BM_IdleWindowCpu(benchmark::State& state) {
  pid_t xvfb = 0;
  const std::string display = start_xvfb(xvfb);
  if (display.empty()) {
    state.SkipWithError("Xvfb is not installed");
    for (auto _ : state) {
    }
    return;
  }
  setenv("DISPLAY", display.c_str(), 1);
  setenv("NETSHORT_HOME", NETSHORT_INSTALL, 0);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("NETSHORT_SCREEN");
  unsetenv("NETSHORT_INPUT");
  unsetenv(machine::kEnvironmentName);
  {
    auto m = machine::Machine::create();
    setenv("NETSHORT_SCREEN", "headless", 1);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // window up
    const pid_t screen = m->state().display_pid;
    if (screen <= 0) state.SkipWithError("the display did not start");
    double percent = 0;
    for (auto _ : state) {
      const long long before = cpu_ns(screen);
      const auto t0 = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(std::chrono::seconds(5));
      const double wall_ns = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                     std::chrono::steady_clock::now() - t0)
                                                     .count());
      percent = 100.0 * static_cast<double>(cpu_ns(screen) - before) / wall_ns;
    }
    state.counters["display_cpu_percent_of_a_core"] = percent;
  }
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
}
BENCHMARK(BM_IdleWindowCpu)->Iterations(1)->Unit(benchmark::kSecond);

// A scripted key: the module's poll finds none waiting, the script supplies it, the module
// reads it.
void BM_ScriptedKeyToModule(benchmark::State& state) {
  char name[] = "/tmp/bench_script_XXXXXX";
  const int fd = mkstemp(name);
  close(fd);
  {
    std::ofstream f(name);
    for (int i = 0; i < 200000; ++i) f << "key a\n";
  }
  setenv("NETSHORT_SCREEN", "headless", 1);
  setenv("NETSHORT_INPUT", name, 1);
  unsetenv(machine::kEnvironmentName);
  {
    auto m = machine::Machine::create();
    unsetenv("NETSHORT_INPUT");
    for (auto _ : state) {
      machine::Registers poll_regs;
      poll_regs.ax = 0x0100;
      m->interrupt(0x16, poll_regs);
      machine::Registers read_regs;
      m->interrupt(0x16, read_regs);
      benchmark::DoNotOptimize(read_regs.ax);
    }
  }
  std::remove(name);
}
BENCHMARK(BM_ScriptedKeyToModule)->Iterations(100000);

// A key pushed by the display (another thread here, another process in a run) to a module that
// waits in the BIOS keyboard service.
void BM_DisplayKeyToWaitingModule(benchmark::State& state) {
  setenv("NETSHORT_SCREEN", "headless", 1);
  unsetenv("NETSHORT_INPUT");
  unsetenv(machine::kEnvironmentName);
  auto m = machine::Machine::create();
  for (auto _ : state) {
    std::chrono::steady_clock::time_point pushed;
    std::thread display([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      pushed = std::chrono::steady_clock::now();
      m->push_key(0x1E61);
    });
    machine::Registers r;
    m->interrupt(0x16, r);
    const auto got = std::chrono::steady_clock::now();
    display.join();
    state.SetIterationTime(std::chrono::duration<double>(got - pushed).count());
  }
}
BENCHMARK(BM_DisplayKeyToWaitingModule)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
