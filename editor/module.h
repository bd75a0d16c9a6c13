// The scheme editor: the scheme area with the side panel and the palette, one click at a time.
#pragma once

#include "launcher/chain_block.h"

namespace editor {

// Runs the editor on the module's block until a way out names the successor (or clears flag).
// from_block_file: the module was started with a block file and sets videoMode itself.
void scheme_editor(ChainBlock& block, bool from_block_file);

}  // namespace editor
