// The time of one redraw of a scheme of 500 elements and 1,000 wires.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/graphics/graphics.h"
#include "scheme/redraw.h"
#include "scheme/scheme_block.h"
#include "tests/support/scheme/test_tables.h"

namespace {

using namespace scheme;

using scheme_test::MemoryTables;

// Elements of every kind in a grid of 40-unit steps over width x height world units, a wire
// below and one to the right of each, and 500 more long ones.
MemoryTables make_scheme(double width, double height) {
  MemoryTables t;
  const int across = static_cast<int>(width / 40);
  static constexpr std::int16_t kKinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  for (int i = 0; i < 500; ++i) {
    const double x = 40.0 * (i % across), y = 40.0 * (i / across);
    const std::int16_t kind = kKinds[i % 14];
    t.elements.push_back({std::fmod(x, width), std::fmod(y, height), static_cast<std::int16_t>(kind << 8),
                          static_cast<std::int16_t>(1 + i % 4), "N" + std::to_string(i)});
  }
  for (int i = 0; i < 500; ++i) {
    const scheme_test::ElementRow& e = t.elements[static_cast<std::size_t>(i)];
    t.wires.push_back({e.x + 10, e.y + 20, e.x + 10, e.y + 40});
  }
  for (int i = 0; i < 500; ++i) {
    const double y = 10.0 * (i % 220);
    t.wires.push_back({0, y, width, y});
  }
  return t;
}

void redraw(benchmark::State& state, int zoom, bool all_inside) {
  ChainBlock block{};
  std::copy(kDefaultColours.begin(), kDefaultColours.end(), block.colours);
  block.zoom = static_cast<std::int16_t>(zoom);
  block.viewWidth = 597;
  block.viewHeight = 440;
  block.windowWidth = 280.0 * zoom;
  block.windowHeight = 220.0 * zoom;
  sch_use_block(block);
  gr_set_mode(kGrModeVga);
  const char* home = std::getenv("NETSHORT_HOME");
  gr_register_fonts(std::string(home ? home : ".") + "/netshort.FNT");
  MemoryTables tables = all_inside ? make_scheme(280, 220) : make_scheme(2240, 1760);
  sch_use_tables(tables);
  NodeGrid grid;
  for (auto _ : state) {
    sch_redraw(grid);
    benchmark::DoNotOptimize(grid.counters.data());
  }
  gr_release_fonts();
}

}  // namespace

BENCHMARK_CAPTURE(redraw, zoom_1, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(redraw, zoom_1_all_in_window, 1, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(redraw, zoom_8, 8, false)->Unit(benchmark::kMillisecond);
