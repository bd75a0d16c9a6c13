// netshort.001: the start-up module. Accepts only a fresh start, loads the task file into the
// block, writes the protocol header, chooses the graphics mode and the scheme area, and hands
// over to the scheme editor.
#include "launcher/chain.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
  chain::ModuleFrame frame(argc, argv, Module::startup);
  if (!frame.attached()) return frame.end();
  const int status = startup::run_startup(frame.block(), !frame.from_block_file());
  const int end = frame.end();
  return status != 0 ? status : end;
}
