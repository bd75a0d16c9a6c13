// The set-up menu's state and the pieces its handlers share: the screen kept on page 1 while a
// handler runs, messages and the task file.
#pragma once

#include <string>
#include <string_view>

#include "launcher/chain_block.h"

class TaskFileInput;

namespace setupmenu {

// The module's state while it runs.
struct SetupMenu {
  ChainBlock& block;
  std::string taskAnnotation;   // the current task's annotation (the block does not carry it)
  bool startupPass = false;     // set while the start asks for the task and the directories
  bool taskFileUnread = false;  // netshort.rem is there but could not be opened: never written over
};

// Copies page 0 to page 1 with the mouse pointer hidden meanwhile.
void menu_save_screen();
// Copies page 1 back to page 0.
void menu_restore_screen();

// A message on row 23, centred, in the status colours; one key.
void menu_message(const ChainBlock& b, const char* text);
// The message of a task file that is there but cannot be opened.
const char* task_file_unread_text();
// The message of a copy's or a write's result (sys_copy_file's codes or a DOS error code), or
// null for success and for an existing target.
const char* file_failure_text(int result);
// Writes the task file; a failure is shown as a message, the old file staying as it was. A task
// file that could not be read is not written over (its annotation would be lost): said instead.
void menu_save_task_file(SetupMenu& menu);
// Reads the opened task file (task_file_read) and tells what of it was replaced. → its result.
int menu_read_task_file(SetupMenu& menu, TaskFileInput& in);

}  // namespace setupmenu
