// The ChainBlock of the running module, as the scheme display routines read it (zoom, window,
// view size, colours, panel states). The module names its block once it has attached to it.
#pragma once

#include "launcher/chain_block.h"

// Zoom 1, orientation 1, the 597 × 440 scheme area, the zoom-1 window and the default colours;
// the rest zero.
ChainBlock sch_default_block();

void sch_use_block(ChainBlock& block);
// The block named last; before that a block of the module's own, sch_default_block().
ChainBlock& sch_block();
