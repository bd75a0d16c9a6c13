// The ChainBlock of the running module, as the scheme display routines read it (zoom, window,
// view size, colours, panel states). The module names its block once it has attached to it.
#pragma once

#include "launcher/chain_block.h"

namespace scheme {

// Zoom 1, orientation 1, the 597 × 440 scheme area, the zoom-1 window and the default colours;
// the rest zero.
ChainBlock sch_default_block();

// The view of a block as every module keeps it: zoom 1 … 8 (else 1), the window 280 × zoom by
// 220 × zoom world units, a finite origin (else 0). A block file that says otherwise is damaged:
// a near-zero window would magnify every symbol past what one redraw can draw in time.
void sch_mend_view(ChainBlock& block);

// Names the module's block, its view mended first.
void sch_use_block(ChainBlock& block);
// The block named last; before that a block of the module's own, sch_default_block().
ChainBlock& sch_block();

}  // namespace scheme
