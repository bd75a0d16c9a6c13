// Wall time of netshort.004 and netshort.005, process start included, on a scheme of 63 nodes
// and about 120 elements of mixed kinds. Target: each under 10 ms.
#include <benchmark/benchmark.h>

#include "tests/support/circuit/installation.h"
#include "tests/support/circuit/large_scheme.h"

namespace {

void BM_Netshort004(benchmark::State& state) {
  Installation in;
  MemoryBuilderTables t;
  add_large_scheme(t);
  in.write_scheme(t);
  // The module runs on the block file each time (it refuses to run without one) and must hand
  // over to the fault calculation: a refusal is no measurement.
  const ChainBlock start = in.block();
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(in.file("netshort.prt"));
    in.block() = start;
    state.ResumeTiming();
    if (in.run("netshort.004") != 0 || in.block().flag != chain_flag::kToFaultCalc) {
      state.SkipWithError("netshort.004 did not build the circuit");
      break;
    }
  }
  state.counters["elements"] = static_cast<double>(t.elements.size());
}
BENCHMARK(BM_Netshort004)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Netshort005(benchmark::State& state) {
  Installation in;
  MemoryBuilderTables t;
  add_large_scheme(t);
  in.write_scheme(t);
  if (in.run("netshort.004") != 0 || in.block().flag != chain_flag::kToFaultCalc) {
    state.SkipWithError("netshort.004 did not build the circuit");
    return;
  }
  for (auto _ : state)
    if (in.spawn("netshort.005", "/dev/null") != 0) state.SkipWithError("netshort.005 failed");
}
BENCHMARK(BM_Netshort005)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
