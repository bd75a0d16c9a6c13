// The picture of the largest scheme area (597 x 440) read back from the screen and written:
// about 263 000 pixel reads; it should take well under a tenth of a second.
#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

#include "output/bmp.h"
#include "platform/graphics/graphics.h"

namespace {

void BM_PictureOfTheLargestArea(benchmark::State& state) {
  gr_bind(GrTarget{});
  gr_set_mode(kGrModeVga);
  for (int x = 0; x < 597; x += 7) gr_line(x, 0, 596 - x, 439);
  const std::string file = "/tmp/bench-picture-" + std::to_string(::getpid()) + ".bmp";
  for (auto _ : state) {
    const int e = output::write_bmp(file, 597, 440, [](int x, int y) { return gr_get_pixel(x, y); });
    benchmark::DoNotOptimize(e);
  }
  ::unlink(file.c_str());
}
BENCHMARK(BM_PictureOfTheLargestArea)->Unit(benchmark::kMillisecond);

}  // namespace
