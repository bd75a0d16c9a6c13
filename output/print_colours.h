// The print colours of the scheme picture: for the time of the export they stand in entries 0 to
// 29 of the block's colours (the scheme in 7 on background 0, its border in 0, the fault marker
// in 15).
#pragma once

#include <array>
#include <cstdint>

#include "launcher/chain_block.h"

namespace output {

inline constexpr int kPrintColourCount = 30;
inline constexpr std::array<std::int16_t, kPrintColourCount> kPrintColours = {
    7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 0, 15, 15, 0, 15, 0, 15, 15, 0, 15, 0, 15, 15, 0, 15};
static_assert(kPrintColours[clr_scheme_line] == 7 && kPrintColours[clr_fault_point] == 15);

// Exchanges entries 0 to 29 of the block's colours with the print colours while it lives.
class PrintColours {
 public:
  explicit PrintColours(ChainBlock& block);
  ~PrintColours();
  PrintColours(const PrintColours&) = delete;
  PrintColours& operator=(const PrintColours&) = delete;

 private:
  void exchange();
  ChainBlock& block_;
  std::array<std::int16_t, kPrintColourCount> other_ = kPrintColours;
};

}  // namespace output
