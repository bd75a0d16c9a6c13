// The task archive: the current task (netshort.rem, netshort.db0, netshort.db1) kept under its
// name in the archive directory as name.tsk, name.db0, name.db1, and brought back.
#pragma once

#include <string>
#include <string_view>

#include "setupmenu/setup.h"

namespace setupmenu {

// The handlers of " Файлы".
void task_archive(SetupMenu& menu);
void task_read(SetupMenu& menu);
void task_rename(SetupMenu& menu);
void task_copy(SetupMenu& menu);
void task_erase(SetupMenu& menu);

// The file steps under the handlers. Results are those of sys_copy_file: 0, a ui::copy_result
// (source and target alike, no memory, disk full, target exists) or a DOS error code.

// Which file of a task's set could not be replaced, and whether the old files still wait for
// the next start to be put back.
struct SetFailure {
  std::string file;
  bool pending = false;
};

// archiveDir\name + extension (".tsk", ".db0", ".db1").
std::string archive_file(const ChainBlock& block, std::string_view name, const char* extension);
// "*.tsk" of the archive: archiveDir + "\*.tsk" when it names a drive or starts at the root,
// else the current drive and directory, a backslash, archiveDir and "\*.tsk" (no backslash
// doubled).
std::string archive_mask(const ChainBlock& block);

// Copies the current task into the archive under taskName: netshort.db0 (replacing an archived
// one only with overwrite), then netshort.db1 and netshort.rem, the three replaced whole or not
// at all. → the first failure (its file in *failure).
int archive_store(const ChainBlock& block, bool overwrite, SetFailure* failure = nullptr);

// Makes the archived task of tsk_path (its .db0 and .db1 beside it) the current one. All three
// files are copied to temporary names first; only when every copy succeeded do they replace
// netshort.rem, netshort.db0 and netshort.db1 and is the protocol deleted. On a failure the
// current task stays whole. → the first failure.
int task_read_files(const std::string& tsk_path, SetFailure* failure = nullptr);

// Renames the archived task of tsk_path to new_name: the first line of its .tsk names the new
// task ("%5d %8s %50s"), then the three files are renamed. Nothing changes when one of the new
// names exists already. → 0, −4 a new name exists, or a DOS error code.
int task_rename_files(const std::string& tsk_path, std::string_view new_name);

// The result of a copy into a directory whose links lead off the drives.
inline constexpr int kOffTheDrives = -5;

// Copies the archived task of tsk_path into directory (refused with kOffTheDrives when it lies
// off the drives): its .tsk (replacing one only with
// overwrite; this copy's result is the result), then its .db0 and .db1, the three replaced whole
// or not at all.
int task_copy_files(const std::string& tsk_path, const std::string& directory, bool overwrite,
                    SetFailure* failure = nullptr);

// Deletes every name.* of the task in the archive directory tree and every file of the
// auxiliary directory tree. Neither walk follows a link to a directory. A tree that holds
// anything but the system's task and temporary files, or lies off the drives, is left alone,
// and so is an auxiliary tree that holds the current directory, the archive, the data-base
// directory or the installation. → null, or the message that says why something was left.
const char* task_erase_files(const ChainBlock& block, const std::string& tsk_path);

}  // namespace setupmenu
