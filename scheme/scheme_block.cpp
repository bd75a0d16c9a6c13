/*
 * Keeps one pointer to the block in use, aimed at a static default until sch_use_block stores
 * another address; that block must then outlive its use here.
 */
#include "scheme/scheme_block.h"

#include <algorithm>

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

void sch_use_block(ChainBlock& block) { current() = &block; }

ChainBlock& sch_block() { return *current(); }
