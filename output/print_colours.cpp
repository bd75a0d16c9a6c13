/*
 * Swaps the print colours into the block and, by the same exchange on destruction, puts its own
 * back.
 */
#include "output/print_colours.h"

#include <utility>

namespace output {

PrintColours::PrintColours(ChainBlock& block) : block_(block) { exchange(); }

PrintColours::~PrintColours() { exchange(); }

void PrintColours::exchange() {
  for (int i = 0; i < kPrintColourCount; ++i) std::swap(block_.colours[i], other_[static_cast<std::size_t>(i)]);
}

}  // namespace output
