// netshort.002: the scheme editor.
#include "editor/module.h"
#include "launcher/chain.h"

// Runs the scheme editor on the frame's block once attached; both paths return through
// frame.end().
int main(int argc, char** argv) {
  chain::ModuleFrame frame(argc, argv, Module::editor);
  if (!frame.attached()) return frame.end();
  editor::scheme_editor(frame.block(), frame.from_block_file());
  return frame.end();
}
