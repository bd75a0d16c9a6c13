// The builder and the fault calculation in memory on the large scheme.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "tests/support/circuit/large_scheme.h"
#include "faultcalc/fault_calculation.h"
#include "tests/support/circuit/pipeline_support.h"

namespace {

using namespace circuit;
using namespace faultcalc;

void BM_BuildCircuit(benchmark::State& state) {
  for (auto _ : state) {
    MemoryBuilderTables t;
    add_large_scheme(t);
    RecordedIo io;
    benchmark::DoNotOptimize(build_circuit(t, shipped_parameter_file(), true, io.io()));
  }
}
BENCHMARK(BM_BuildCircuit);

void BM_FaultCalculation(benchmark::State& state) {
  MemoryBuilderTables t;
  add_large_scheme(t);
  RecordedIo io;
  build_circuit(t, shipped_parameter_file(), true, io.io());
  for (auto _ : state) {
    MemoryBranchStore branches;
    load_branch_store(t, branches);
    MemoryNodeResultStore results;
    RecordingMessenger messages;
    FaultCalculation calc(branches, results, messages);
    benchmark::DoNotOptimize(calc.run_fault_calculation());
  }
}
BENCHMARK(BM_FaultCalculation);

}  // namespace
