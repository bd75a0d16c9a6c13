// The task form (name and annotation) and the directories form of the set-up menu.
#pragma once

#include "setupmenu/setup.h"

namespace setupmenu {

inline constexpr int kDirectoryFieldMax = 40;

// " Задача": the task name and annotation; writes the task file, clears the start-up pass and
// leaves flag 0x06. During the start-up pass a name of 1 to 8 characters skips the form.
void menu_task_description(SetupMenu& menu);

// " Директории": the archive, data-base and auxiliary directories (missing ones take their
// defaults); creates the archive directory. During the start-up pass the form is not shown.
void menu_directories(SetupMenu& menu);

}  // namespace setupmenu
