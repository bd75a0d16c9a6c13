// Screen building speed: a full screen of text through the BIOS, a framed box, and saving and
// restoring the screen under a dialog.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/machine/machine.h"
#include "uilib/uilib.h"

namespace {

// Settles both environment variables before create(), then makes the new machine current, so every
// benchmark starts from its own machine.
void fresh_machine() {
  unsetenv(machine::kEnvironmentName);
  setenv("NETSHORT_SCREEN", "headless", 1);
  machine::set_current(machine::Machine::create());
}

void BM_FullScreenOfText(benchmark::State& state) {
  fresh_machine();
  // 79 characters from column 0 leave the last of 80 columns untouched.
  const char line[] = "0123456789012345678901234567890123456789012345678901234567890123456789012345678";
  for (auto _ : state)
    for (int row = 0; row < 25; ++row) ui::scr_text_at(line, 7, 1, row, 0);
  machine::set_current(nullptr);
}
BENCHMARK(BM_FullScreenOfText);

void BM_BoxAndHighlight(benchmark::State& state) {
  fresh_machine();
  for (auto _ : state) {
    // The box spans rows 5 to 19 and columns 10 to 69. The highlight covers row 7 from column 11
    // to 68, the 58 cells between the side frames, and its time includes the retrace wait
    // hw_fill_attr makes per cell.
    ui::scr_clear_rect(0, 15, 3, 5, 10, 19, 69, 0);
    ui::scr_box(5, 10, 19, 69, 14, 3, ui::kFrameDouble);
    ui::hw_fill_attr(7, 11, 7, 68, 0, 7);
  }
  machine::set_current(nullptr);
}
BENCHMARK(BM_BoxAndHighlight);

void BM_SaveAndRestoreDialogArea(benchmark::State& state) {
  fresh_machine();
  // Allocated once outside the loop, so only the copying is measured.
  std::vector<std::uint8_t> saved(ui::saved_rect_bytes(5, 10, 19, 69));
  for (auto _ : state) {
    ui::scr_save_rect(5, 10, 19, 69, saved.data());
    ui::scr_restore_rect(5, 10, 19, 69, saved.data());
  }
  machine::set_current(nullptr);
}
BENCHMARK(BM_SaveAndRestoreDialogArea);

}  // namespace
