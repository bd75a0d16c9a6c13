// The cost of one module hand-over through the launcher (start a module, attach, change the
// block, end), and the CPU that a process waiting for a key uses.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/machine/machine.h"
#include "tests/chain/run_dir.h"

namespace {

using chain_test::RunDir;

void BM_HandOver(benchmark::State& state) {
  constexpr int kSteps = 100;
  RunDir run("/tmp", "nsbench", {1, 2, 3});
  std::vector<std::string> steps{"1 flag=0x32 startup"};
  for (int i = 1; i < kSteps - 1; ++i) steps.push_back(i % 2 ? "2 flag=0x80 next=3" : "3 flag=0x80 next=2");
  steps.push_back(kSteps % 2 ? "3 flag=0" : "2 flag=0");
  double total_ms = 0;
  for (auto _ : state) {
    run.write_script(steps);
    chain_test::fs::remove(run.log);
    const auto start = std::chrono::steady_clock::now();
    const auto r = run.run("NETSHORT_SCREEN=headless ./netshort");
    total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (r.exit_code != 0 || run.log_lines().size() != kSteps) state.SkipWithError("the chain did not run through");
  }
  state.SetItemsProcessed(state.iterations() * kSteps);
  state.counters["ms_per_handover"] = total_ms /
                                      (static_cast<double>(kSteps) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HandOver)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A child waits 5 s for a key, reading it (blocking) or polling for it the way the text
// library does; its CPU time comes from wait4.
void wait_for_key(benchmark::State& state, bool polling) {
  setenv("NETSHORT_SCREEN", "headless", 1);
  unsetenv(machine::kEnvironmentName);
  auto m = machine::Machine::create();
  for (auto _ : state) {
    const pid_t child = fork();
    if (child == 0) {
      auto c = machine::Machine::attach();
      if (!c) _exit(2);
      if (polling) {
        for (;;) {
          machine::Registers r;
          r.ax = 0x0100;
          c->interrupt(0x16, r);
          if (!r.zero()) break;
        }
      }
      c->read_key();
      _exit(0);
    }
    std::this_thread::sleep_for(std::chrono::seconds(5));
    m->push_key(0x1C0D);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double cpu_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    state.counters["cpu_percent_of_a_core"] = cpu_s / 5.0 * 100.0;
  }
}
void BM_WaitForKeyBlocking(benchmark::State& state) { wait_for_key(state, false); }
void BM_WaitForKeyPolling(benchmark::State& state) { wait_for_key(state, true); }
BENCHMARK(BM_WaitForKeyBlocking)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_WaitForKeyPolling)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
