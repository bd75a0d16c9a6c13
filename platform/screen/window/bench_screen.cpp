// The display's costs: the CPU an idle machine with its window open takes, how long a key
// takes from the script or from the display to the module that waits for it, and how soon a
// picture a module waits with is in the window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/screen/bios/devices.h"
#include "platform/screen/testing/xvfb.h"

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

// The benchmark skipped, saying why.
void skip(benchmark::State& state, const char* why) {
  state.SkipWithError(why);
  for (auto _ : state) {
  }
}

// A machine whose display opens its window on the virtual X server; none (the benchmark
// skipped) without one. The processes it starts later run headless.
std::unique_ptr<machine::Machine> machine_with_window(benchmark::State& state, const screen::VirtualX& x) {
  if (x.display().empty()) {
    skip(state, "Xvfb is not installed or does not start");
    return nullptr;
  }
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("NETSHORT_HOME", NETSHORT_INSTALL, 0);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("NETSHORT_SCREEN");
  unsetenv("NETSHORT_INPUT");
  unsetenv(machine::kEnvironmentName);
  auto m = machine::Machine::create();
  setenv("NETSHORT_SCREEN", "headless", 1);
  return m;
}

// The display's share of one core over five seconds, with an open window on a virtual X server,
// while the module does what busy() does (nothing when it is empty).
void window_cpu(benchmark::State& state, const std::function<void(machine::Machine&)>& busy) {
  const screen::VirtualX x;
  auto m = machine_with_window(state, x);
  if (!m) return;
  std::this_thread::sleep_for(std::chrono::seconds(1));  // window up
  const pid_t screen = m->state().display_pid;
  if (screen <= 0) state.SkipWithError("the display did not start");
  double percent = 0;
  for (auto _ : state) {
    const long long before = cpu_ns(screen);
    const auto t0 = std::chrono::steady_clock::now();
    const auto end = t0 + std::chrono::seconds(5);
    if (busy) {
      while (std::chrono::steady_clock::now() < end) busy(*m);
    } else {
      std::this_thread::sleep_until(end);
    }
    const auto wall_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0);
    percent = 100.0 * static_cast<double>(cpu_ns(screen) - before) / static_cast<double>(wall_ns.count());
  }
  state.counters["display_cpu_percent_of_a_core"] = percent;
}

// A text screen with a blinking cursor, nothing typed (target: under 1 %).
void BM_IdleWindowCpu(benchmark::State& state) { window_cpu(state, nullptr); }
BENCHMARK(BM_IdleWindowCpu)->Iterations(1)->Unit(benchmark::kSecond);

// A module that draws for a few milliseconds (the display shows a picture a frame meanwhile),
// ends with a whole new 640 x 480 picture and begins to wait for a key: the time from its last
// change until the display has sent that picture to the window (target: 2 ms). The median and
// the worst of 50 pictures.
void BM_WaitToPictureInWindow(benchmark::State& state) {
  const screen::VirtualX x;
  auto m = machine_with_window(state, x);
  if (!m) return;
  const auto open_by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto& status = screen::devices(*m).display;
  auto presented = [&] { return std::atomic_ref<std::uint32_t>(status.presented).load(); };
  while (std::atomic_ref<std::uint32_t>(status.window_open).load() == 0 && std::chrono::steady_clock::now() < open_by)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (std::atomic_ref<std::uint32_t>(status.window_open).load() == 0) return skip(state, "the window did not open");
  m->set_video_mode(18);
  using Clock = std::chrono::steady_clock;
  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < 50; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      std::atomic<std::uint32_t> picture{0};
      std::atomic<Clock::rep> drawn{0};
      std::thread module([&] {
        for (int k = 0; k < 6; ++k) {
          if (k > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          std::fill_n(m->framebuffer(), machine::kFrameSize, static_cast<std::uint8_t>((i * 6 + k) % 16));
          m->video_changed();
        }
        picture.store(m->video_generation());
        drawn.store(Clock::now().time_since_epoch().count());
        // The keyboard polled as a module waiting for a key polls it: the second empty poll waits.
        for (int k = 0; k < 2; ++k) {
          machine::Registers r;
          r.ax = 0x0100;
          m->interrupt(0x16, r);
        }
      });
      const auto give_up = Clock::now() + std::chrono::seconds(1);
      while ((drawn.load() == 0 || presented() != picture.load()) && Clock::now() < give_up) {
      }
      const Clock::rep shown = Clock::now().time_since_epoch().count();
      m->push_key(0x1E61);  // ends the module's wait
      module.join();
      machine::Registers r;  // the key taken away again
      m->interrupt(0x16, r);
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::duration(shown - drawn.load())).count());
    }
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
  state.counters["worst_ms"] = ms.empty() ? 0 : ms.back();
}
BENCHMARK(BM_WaitToPictureInWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

// A module writing characters through the BIOS without pause: the display keeps to one picture a
// frame.
void BM_DrawingWindowCpu(benchmark::State& state) {
  int n = 0;
  window_cpu(state, [&n](machine::Machine& m) {
    machine::Registers r;
    r.ax = static_cast<std::uint16_t>(0x0900 | ('A' + n % 26));
    r.bx = 0x001E;
    r.cx = 1;
    m.interrupt(0x10, r);
    ++n;
  });
}
BENCHMARK(BM_DrawingWindowCpu)->Iterations(1)->Unit(benchmark::kSecond);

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
