// The press on "СЧЕТ" to the results on the screen, headless, on generated schemes of 3 to 63
// nodes and up to 2,064 elements and 9,908 wires: the scheme editor takes the click and ends,
// the builder, the fault calculation, the results viewer until it waits for input, each started
// on the block in this process's machine as the launcher starts them. Each phase is the median
// of 20 runs; the floor is three starts of /bin/true measured in the same run. Targets: at most
// 4 times the floor at 63 nodes and 106 elements, 10 times at 2,064 elements.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/circuit/generated_scheme.h"
#include "tests/support/circuit/installation.h"
#include "platform/screen/bios/devices.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Three starts of a program that does nothing: what three module starts cost at least.
double floor_ms() {
  const auto start = Clock::now();
  for (int i = 0; i < 3; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/true", "true", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  return ms(start, Clock::now());
}

// The times at which the script's position moved on: the click taken, the viewer's first wait.
class ScriptWatch {
 public:
  explicit ScriptWatch(machine::Machine& m) : m_(m), thread_([this] { watch(); }) {}
  ~ScriptWatch() {
    stop_.store(true);
    thread_.join();
  }
  // When the script's position first reached n (the epoch when it has not).
  Clock::time_point reached(std::uint32_t n) const { return n < std::size(at_) ? at_[n].load() : Clock::time_point{}; }
  // The first time at or after `from` at which the position moved on.
  Clock::time_point first_move_after(Clock::time_point from) const {
    for (const auto& a : at_)
      if (a.load() >= from) return a.load();
    return {};
  }
  void reset() {
    for (auto& a : at_) a.store(Clock::time_point{});
  }

 private:
  void watch() {
    std::uint32_t last = 0;
    while (!stop_.load()) {
      const std::uint32_t n = std::atomic_ref<std::uint32_t>(screen::devices(m_).script.next_event).load();
      // Positions passed between two looks count as reached when the next one is seen; a
      // position below the last one seen is a new run's, which has passed those below it.
      if (n < last) last = 0;
      for (std::uint32_t k = n > last ? last + 1 : n; k <= n && k < std::size(at_); ++k)
        if (at_[k].load() == Clock::time_point{}) at_[k].store(Clock::now());
      last = n;
    }
  }
  machine::Machine& m_;
  std::atomic<Clock::time_point> at_[16]{};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Events: the editor's name box (two moves), the move and the click on "СЧЕТ" (event 3); a
// move for the modules that run through; the key that closes the viewer's first popup, the
// fault point's results (the viewer's first wait for input); the click on "Exit".
constexpr std::uint32_t kPressed = 4;
const char* const kScript =
    "move 5 5\nmove 6 6\nmove 618 260\nclick 618 260 left\nmove 300 300\nmove 300 300\nkey Enter\n"
    "move 620 420\nclick 620 420 left\n";

void BM_PressToResults(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  const int elements = static_cast<int>(state.range(1));
  const int wire_count = static_cast<int>(state.range(2));
  // One machine for the whole program, named in the environment for the modules.
  static machine::Machine& m = [] {
    setenv("NETSHORT_SCREEN", "headless", 1);
    unsetenv(machine::kEnvironmentName);
    return std::ref(machine::the());
  }();
  m.set_video_mode(18);  // as the start-up module leaves it
  Installation in;
  in.copy_in("netshort.002");
  in.copy_in("netshort.006");
  const GeneratedScheme g = generated_scheme(nodes, elements, wire_count);
  in.write_scheme(g.tables);
  std::ofstream(in.file("keys.txt"), std::ios::binary) << kScript;
  namespace fs = std::filesystem;
  fs::copy_file(in.file("netshort.db0"), in.file("scheme.db0"));
  fs::copy_file(in.file("netshort.db1"), in.file("scheme.db1"));
  ScriptWatch watch(m);
  std::vector<double> press, editor, builder, calculation, viewer, floors;
  for (auto _ : state) {
    for (int run = 0; run < 20; ++run) {
      fs::copy_file(in.file("scheme.db0"), in.file("netshort.db0"), fs::copy_options::overwrite_existing);
      fs::copy_file(in.file("scheme.db1"), in.file("netshort.db1"), fs::copy_options::overwrite_existing);
      fs::remove(in.file("netshort.prt"));
      screen::devices(m).script = {};
      watch.reset();
      ChainBlock& b = in.block();
      b = ns_test::scheme_block("netshort.002", chain_flag::kStartupDone);
      std::copy_n("bench", 6, b.taskName);
      Clock::time_point t[5];
      bool ok = true;
      int failed = 0;
      const char* const modules[] = {"netshort.002", "netshort.004", "netshort.005", "netshort.006"};
      for (int k = 0; k < 4 && ok; ++k) {
        t[k] = Clock::now();
        ok = in.run_in_machine(modules[k]) == 0 && (k == 3 || chain::module_path(b) == modules[k + 1]);
        if (!ok) failed = k;
      }
      t[4] = Clock::now();
      const Clock::time_point pressed = watch.reached(kPressed), drawn = watch.first_move_after(t[3]);
      if (!ok || pressed == Clock::time_point{} || drawn == Clock::time_point{}) {
        state.SkipWithError(("the chain did not reach the results: " + std::string(modules[failed]) + " said " +
                             in.messages() + in.errors())
                                .c_str());
        return;
      }
      press.push_back(ms(pressed, drawn));
      editor.push_back(ms(pressed, t[1]));
      builder.push_back(ms(t[1], t[2]));
      calculation.push_back(ms(t[2], t[3]));
      viewer.push_back(ms(t[3], drawn));
      floors.push_back(floor_ms());
    }
  }
  const double f = median(floors);
  state.counters["nodes"] = nodes;
  state.counters["elements"] = static_cast<double>(g.tables.elements.size());
  state.counters["wires"] = static_cast<double>(g.tables.wires.size());
  state.counters["press_ms"] = median(press);
  state.counters["worst_ms"] = *std::max_element(press.begin(), press.end());
  state.counters["floor_ms"] = f;
  state.counters["ratio"] = median(press) / f;
  state.counters["002_end_ms"] = median(editor);
  state.counters["004_ms"] = median(builder);
  state.counters["005_ms"] = median(calculation);
  state.counters["006_drawn_ms"] = median(viewer);
}
BENCHMARK(BM_PressToResults)
    ->Args({3, 4, 8})
    ->Args({32, 50, 172})
    ->Args({63, 106, 371})
    ->Args({63, 266, 1129})
    ->Args({63, 565, 2594})
    ->Args({63, 1066, 5021})
    ->Args({63, 2064, 9908})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
