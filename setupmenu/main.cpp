// netshort.009: the set-up menu. The task and its annotation, the directories, the task archive,
// the colours and the parameter file; back to the scheme or out of the program.
#include "launcher/chain.h"
#include "setupmenu/menu.h"

int main(int argc, char** argv) {
  chain::ModuleFrame frame(argc, argv, Module::setup);
  if (!frame.attached()) return frame.end();
  setupmenu::menu_run(frame.block());
  return frame.end();
}
