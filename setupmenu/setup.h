// The set-up menu's state and the pieces its handlers share: the screen kept on page 1 while a
// handler runs, and task names.
#pragma once

#include <string>
#include <string_view>

#include "launcher/chain_block.h"

// The module's state while it runs.
struct SetupMenu {
  ChainBlock& block;
  std::string taskAnnotation;  // the current task's annotation (the block does not carry it)
  bool startupPass = false;    // set while the start asks for the task and the directories
};

// Copies page 0 to page 1 with the mouse pointer hidden meanwhile.
void menu_save_screen();
// Copies page 1 back to page 0.
void menu_restore_screen();

// A task name names files in the archive directory: 1 to 8 characters, none of them a blank, a
// path separator, a drive colon, a wildcard or a dot, so that no name leads out of the archive.
bool task_name_valid(std::string_view name);
