// The data-library work of one calculation run: open the four tables, walk 1,000 element
// records by field name, empty the branch table, append 6,000 branch records field by field and
// create the index on them. Target: under 50 ms for all of it.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/dbase/dbase.h"
#include "tests/support/dbase/test_support.h"
#include "tools/mktables/system_tables.h"

namespace {

void prepare(const dbase::testing::ScratchDir& dir) {
  dbase::Library db;
  system_tables::write_all(db, dir.path().string());
  dbase::Table* el = db.open(dir / "netshort.db0", dbase::Access::exclusive);
  for (int i = 0; i < 1000; ++i) {
    el->blank();
    // The 1,000 elements fill a grid of 50 columns and 20 rows; i = 999 gives XUL 470 and YUL 190.
    el->field("XUL").assign_double(10.0 * (i % 50) - 20);
    el->field("YUL").assign_double(10.0 * (i / 50));
    el->field("KC").assign_int(static_cast<std::int16_t>(((i % 14) + 1) * 256));
    el->field("DC").assign_int(1);
    el->field("PRM0").assign("E" + std::to_string(i));
    // The 14 fields after PRM0 are reached by position, so they must follow it directly in the
    // table; BM_CalculationRun reads them the same way.
    for (int p = 1; p < 15; ++p) el->field(el->field("PRM0").number() + p).assign("10.5");
    el->field("IND").assign_long(0x7FFF);
    el->append();
  }
}

void BM_CalculationRun(benchmark::State& state) {
  const dbase::testing::ScratchDir dir;
  prepare(dir);
  const char* real[] = {"R1", "X1", "R2", "X2", "R0", "X0", "ER", "EI", "KTR", "KTI"};
  const char* vals[] = {"VAL0", "VAL1", "VAL2", "VAL3", "VAL4", "VAL5", "VAL6", "VAL7", "VAL8"};
  // Opening and closing are part of the measured work, so the library is made anew in each pass;
  // prepare() stays outside.
  for (auto _ : state) {
    dbase::Library db;
    dbase::Table* el = db.open(dir / "netshort.db0");
    dbase::Table* wires = db.open(dir / "netshort.db1");
    dbase::Table* br = db.open(dir / "netshort.db2");
    dbase::Table* nodes = db.open(dir / "netshort.db3");
    benchmark::DoNotOptimize(wires);
    benchmark::DoNotOptimize(nodes);
    double sum = 0;
    for (std::int32_t r = 1; r <= el->count(); ++r) {
      el->go(r);
      if (el->deleted()) continue;
      sum += el->field("XUL").as_double() + el->field("YUL").as_double() + el->field("KC").as_int() +
             el->field("DC").as_int() + el->field("IND").as_long();
      for (int p = 1; p < 15; ++p) sum += el->field(el->field("PRM0").number() + p).as_double();
      benchmark::DoNotOptimize(el->field("PRM0").text());
    }
    benchmark::DoNotOptimize(sum);
    // From the second pass on this drops the 6,000 records of the pass before, so the table does
    // not grow with the number of passes.
    br->zap();
    for (int i = 0; i < 6000; ++i) {
      // Six branches per element: i = 5999 gives 5999 / 6 + 1 = 1000, the last element.
      br->field("REC0").assign_long(i / 6 + 1);
      br->field("NAME").assign("E1");
      br->field("XC").assign_long(100);
      br->field("YC").assign_long(200);
      // The keys KC/256 run from 1 to 14 with many duplicates; record 3001 alone gets 63 and sorts
      // last.
      br->field("KC").assign_long(i == 3000 ? 0x3F00 : ((i % 14) + 1) * 256);
      br->field("DC").assign_int(1);
      for (const char* f : real) br->field(f).assign_double(0.123456789 * (i % 97));
      for (const char* f : vals) br->field(f).assign_double(i % 7 == 0 ? 1.0 : 0.0);
      br->append();
    }
    br->top();
    br->create_index(dir / "netshort.in2", "KC/256");
    // Closing inside the loop counts any pending record writes in the time.
    db.close_all();
  }
}
BENCHMARK(BM_CalculationRun)->Unit(benchmark::kMillisecond);

}  // namespace
