// The task file netshort.rem: the persistent part of the ChainBlock with the task annotation.
//
// A DOS text file (CP866, lines ended by CR LF), six lines:
//   LINE  CONTENT                                              WRITTEN AS
//   1     number, task name (one word), annotation (the rest)  "    0 %s %s"
//   2-4   archiveDir, databaseDir, auxiliaryDir (one word)     "%s"
//   5     colours[0..44]                                       45 x "%d "
//   6     toolCodes[0..14]                                     15 x "%d "
// The archive's rename writes line 1 as "%5d %8s %50s"; both forms read the same.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "launcher/chain_block.h"

inline constexpr char kTaskFileName[] = "netshort.rem";
inline constexpr std::size_t kTaskNameMax = 8;
inline constexpr std::size_t kTaskAnnotationMax = 50;
inline constexpr std::size_t kTaskDirectoryMax = 63;
// Values a complete task file holds: name and annotation, three directories, 45 colours,
// 15 palette values.
inline constexpr int kTaskFileValues = 2 + 3 + kColourCount + kToolCount;

// A task name names files in the archive directory and beside the modules: 1 to 8 characters,
// none of them a blank, a path separator, a drive colon, a wildcard or a dot, so that no name
// leads out of the archive.
bool task_name_valid(std::string_view name);

// Why files cannot be put into the archive directory (a DOS path), naming it, in CP866: none
// is set, it does not exist, it is no directory, or it is closed for writing; "" when none of
// these holds.
std::string archive_directory_problem(std::string_view directory);

// Where a DOS file lies, as the user finds it on the host: its host path in CP866 (the home
// directory as "~"), or the DOS path itself when the host path does not fit into room
// characters or holds characters CP866 lacks.
std::string host_place(std::string_view dos_path, std::size_t room);

// Reads the values of a task file's text (its bytes as they stand on disk) in order, as the
// system's formatted input does: an integer skipped, the task name, the annotation, the three
// directories, the colours, the palette values. Each value goes into the block (the annotation
// into *annotation, or nowhere) as soon as it is read; reading stops at the first value that
// is missing. An item longer than its field is cut to it. The annotation is the rest of the
// first line after the blanks that follow the name; a blank rest reads as an empty annotation.
// A name that breaks the rule of task_name_valid is replaced by "sample" (*name_replaced set).
// Returns the number of values read, kTaskFileValues for a complete file.
int task_file_scan(std::string_view text, ChainBlock& block, std::string* annotation, bool* name_replaced = nullptr);

// Replaces every colour and palette value of the block out of its range by its default (a value
// out of range would be drawn invisible or placed as no element). → true when one was replaced.
bool task_values_bound(ChainBlock& block);

// The ranges of the values the modules read: the colours of the roles 0-15 (a frame style -2 to
// 255; the entries no module reads take any value); a palette button's code, without its
// selection mark (64) and sign, 1-17 (button 14: the tools 61-63).
bool colour_value_valid(int entry, int value);
bool tool_value_valid(int button, int value);

// A task file opened for reading; closed when it goes.
class TaskFileInput {
 public:
  TaskFileInput() = default;
  ~TaskFileInput() { close(); }
  TaskFileInput(const TaskFileInput&) = delete;
  TaskFileInput& operator=(const TaskFileInput&) = delete;

  // Opens a task file (netshort.rem unless named) for reading; false when it does not open.
  bool open(std::string_view dos_name = kTaskFileName);
  bool is_open() const { return handle_ >= 0; }
  // The bytes from the file's beginning to its end (empty when it is not open); closes it.
  std::string read_all();
  void close();

 private:
  int handle_ = -1;
};

// Results of task_file_read, bits.
inline constexpr int kTaskFileBad = 1;         // a value missing: the defaults, all of them
inline constexpr int kTaskNameReplaced = 2;    // a bad task name: "sample"
inline constexpr int kTaskBaseReplaced = 4;    // a data-base directory that does not exist: BASE
inline constexpr int kTaskValuesReplaced = 8;  // colours or palette values out of range: defaults
// The message of kTaskValuesReplaced (CP866).
const char* task_values_replaced_text();

// Reads the opened file from its beginning and closes it, filling taskName, the directories,
// colours, toolCodes and the annotation. A file with a value missing gets the defaults; in a
// complete one only a bad name and a data-base directory that does not exist are replaced by
// theirs. A file so changed is written to netshort.rem at once. In every case the view of the
// scheme starts afresh. Returns 0 for a good file, else the bits above.
int task_file_read(TaskFileInput& file, ChainBlock& block, std::string& annotation);

// Creates netshort.rem (replacing one) and writes the six lines from the block and the
// annotation (cut to 50 characters). Returns 0 or the DOS error code.
int task_file_write(const ChainBlock& block, std::string_view annotation);

// Writes a file whole or not at all: into a file beside it first, then in its place in one
// step, so that a full disk or a crash leaves the old file as it was. A read-only file or a
// directory of that name is refused. Returns 0 or the DOS error code.
int write_file_whole(std::string_view dos_name, std::string_view bytes);

// The task that a missing or bad task file is replaced with: "sample", "пробная задача",
// TASKS, BASE, TMP, the default colours and palette values.
void task_file_defaults(ChainBlock& block, std::string& annotation);

// The view of a fresh scheme: zoom 1, the zoom-1 window of 280 x 220 units at the origin.
void task_view_reset(ChainBlock& block);
