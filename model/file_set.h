// A set of files replaced whole or not at all: each new file is written completely under a
// temporary name beside its target first, then the set is committed. The commit keeps every old
// target under a backup name until all the new files are in place, and writes a journal
// (netshort.jnl in the current directory) that the next start reads: after any failure or kill
// either every old file or every new one is there.
//
// The journal, a text of LF-ended lines:
//   LINE     CONTENT
//   1        "netshort file set 1"
//   2        "forward" (the new files are to be put in place) or "back" (the old ones restored)
//   then per file four lines: 1 when the target existed, else 0; the temporary's, the
//   target's and the backup's host path.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

inline constexpr char kFileSetJournal[] = "netshort.jnl";

// One file of a set: its complete new contents under temp (a DOS path), to replace target.
struct StagedFile {
  std::string temp, target;
};

struct FileSetResult {
  int error = 0;         // 0, or the DOS error code of the step that failed
  std::size_t file = 0;  // the file whose step failed
  bool pending = false;  // the old files could not all be put back: the next start does it
};

// Puts every temporary in the place of its target. On a failure the targets already replaced
// get their old files back and the remaining temporaries are deleted.
FileSetResult commit_file_set(std::span<const StagedFile> files);

// One file of a set copied: source to temp beside target (DOS paths).
struct FileCopy {
  std::string source, temp, target;
};
// Copies source to temp, replacing it: 0 or a failure code.
using CopyFunction = std::function<int(const std::string& source, const std::string& temp)>;
// A copy short of its source (the disk filled up in its last block).
inline constexpr int kCopyShort = -3;

// Copies every source to its temporary name, then commits the set. On the first failed copy
// (one shorter than its source counts as kCopyShort) the temporaries are deleted and no target
// is touched.
FileSetResult copy_file_set(std::span<const FileCopy> files, const CopyFunction& copy);

// Completes or rolls back the commit that the journal of the current directory records.
// → 0 when there was none or it was finished, else the DOS error code (the journal stays).
int recover_file_set();
