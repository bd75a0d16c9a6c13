/*
 * Keeps one pointer to the block in use, aimed at a static default until sch_use_block mends the
 * caller's block in place and switches to it.
 */
#include "scheme/scheme_block.h"

#include <algorithm>
#include <cmath>

namespace scheme {

ChainBlock sch_default_block() {
  ChainBlock b{};
  std::copy(kDefaultColours.begin(), kDefaultColours.end(), b.colours);
  b.zoom = 1;
  b.orientation = 1;
  b.viewWidth = 597;
  b.viewHeight = 440;
  b.windowWidth = 280;
  b.windowHeight = 220;
  return b;
}

namespace {

ChainBlock*& current() {
  static ChainBlock own = sch_default_block();
  static ChainBlock* block = &own;
  return block;
}

}  // namespace

void sch_mend_view(ChainBlock& block) {
  if (block.zoom < 1 || block.zoom > 8) block.zoom = 1;
  block.windowWidth = 280.0 * block.zoom;
  block.windowHeight = 220.0 * block.zoom;
  if (!std::isfinite(block.originX)) block.originX = 0;
  if (!std::isfinite(block.originY)) block.originY = 0;
}

void sch_use_block(ChainBlock& block) {
  sch_mend_view(block);
  // Only the address is kept: the block must outlive its use, and later writes to it are not
  // mended.
  current() = &block;
}

ChainBlock& sch_block() { return *current(); }

}  // namespace scheme
