// The ChainBlock of the running module, as the scheme display routines read it (zoom, window,
// view size, colours, panel states). The module names its block once it has attached to it.
#pragma once

#include "launcher/chain_block.h"

void sch_use_block(ChainBlock& block);
// The block named last; before that a block of the module's own with zoom 1, the zoom-1 window
// and the default colours.
ChainBlock& sch_block();
