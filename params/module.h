// The parameter entry, netshort.003: the scheme editor's screen, where a left click on an
// element opens its parameter form; the batch pass over the elements without parameters; the
// side panel's ways to the other modules; a palette click hands the chosen kind to the editor.
#pragma once

#include "launcher/chain_block.h"

namespace params {

void param_input_main(ChainBlock& block, bool from_block_file);

}  // namespace params
