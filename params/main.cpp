// netshort.003: the element parameter entry.
#include "launcher/chain.h"
#include "params/module.h"

int main(int argc, char** argv) {
  chain::ModuleFrame frame(argc, argv, Module::params);
  // Without an attached block there is nothing to work on, so the entry is not started.
  if (!frame.attached()) return frame.end();
  params::param_input_main(frame.block(), frame.from_block_file());
  return frame.end();
}
