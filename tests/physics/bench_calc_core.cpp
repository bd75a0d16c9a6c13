// The builder and the fault calculation in memory on the large scheme and on the chain
// benchmark's generated schemes.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "tests/support/circuit/generated_scheme.h"
#include "tests/support/circuit/large_scheme.h"
#include "faultcalc/fault_calculation.h"
#include "tests/support/circuit/pipeline_support.h"

namespace {

using namespace circuit;
using namespace faultcalc;

// Filling the tables sits inside the timed loop, so the reported time is that of adding the large
// scheme plus building it.
void BM_BuildCircuit(benchmark::State& state) {
  for (auto _ : state) {
    // The builder writes its branches into the tables it reads, so each pass starts from new ones.
    MemoryBuilderTables t;
    add_large_scheme(t);
    RecordedIo io;
    benchmark::DoNotOptimize(build_circuit(t, shipped_parameter_file(), true, io.io()));
  }
}
BENCHMARK(BM_BuildCircuit);

// Expects t to hold a scheme already and builds its branches once, before the loop, so the
// builder's time stays out of the measurement.
void run_calculations(benchmark::State& state, MemoryBuilderTables& t) {
  RecordedIo io;
  build_circuit(t, shipped_parameter_file(), true, io.io());
  for (auto _ : state) {
    // New stores in each pass keep one calculation from starting on what the previous one left;
    // loading the branches is therefore timed along with the calculation.
    MemoryBranchStore branches;
    load_branch_store(t, branches);
    MemoryNodeResultStore results;
    RecordingMessenger messages;
    FaultCalculation calc(branches, results, messages);
    benchmark::DoNotOptimize(calc.run_fault_calculation());
  }
}

void BM_FaultCalculation(benchmark::State& state) {
  MemoryBuilderTables t;
  add_large_scheme(t);
  run_calculations(state, t);
}
BENCHMARK(BM_FaultCalculation);

// Nodes, elements, wires as in the chain benchmark.
void BM_FaultCalculationGenerated(benchmark::State& state) {
  GeneratedScheme g = generated_scheme(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                       static_cast<int>(state.range(2)));
  run_calculations(state, g.tables);
}
// Both runs keep 63 nodes; only elements (106 to 2064) and wires (371 to 9908) grow, so the
// difference in time comes from those two.
BENCHMARK(BM_FaultCalculationGenerated)->Args({63, 106, 371})->Args({63, 2064, 9908})->Unit(benchmark::kMicrosecond);

}  // namespace
