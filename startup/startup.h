// The start-up module's steps: the task file into the block, the protocol header, the graphics
// mode and the scheme area.
#pragma once

#include <string>
#include <string_view>

#include "launcher/chain_block.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"

namespace startup {

inline constexpr char kProtocolFileName[] = "netshort.prt";

// The header of one run in the protocol (CP866, CR LF): an empty line, the line
//   TAB "   ОРТ (R) NETSHORT-1.11   " month/day/yy "   " hour:minute "   " task name
// and an empty line.
std::string protocol_header(const dos::DateTime& now, std::string_view task_name);

// The message of a task file that cannot be used: values < 0 none found, else the number of
// values it holds (less than kTaskFileValues).
std::string task_file_failure(int values);

// Reads the first "*.rem" of the current directory into the block (task name, directories,
// colours, palette values; the annotation is dropped) and sets orientation 1, toolIndex 0,
// panelRow 0. A task name that could lead out of the archive is replaced by "sample", with a
// message and one key. Returns false, with flag 0, when there is no such file or it ends before
// the fifteenth palette value (what is missing said on the screen, one key, and on stderr);
// true, with flag 0x32, otherwise.
bool startup_load_task(ChainBlock& block, std::string& annotation_buffer);

// Removes the temporaries that a killed run left in the current directory and in the archive
// directory: the hidden ones of the data library and the launcher (".netshort.db0.Ab12Cd",
// ".netshort-Ab12Cd") and those of the task copies (8.3 names whose extension begins with '~').
// Only for a start through the launcher, which holds the directory for its run alone.
void startup_remove_leftovers(const ChainBlock& block);

// Appends the header to the day's protocol, or starts the protocol afresh when it is missing or
// was last changed on another day. A protocol that cannot be written loses the header, and the
// user is told.
void startup_write_protocol_header(const ChainBlock& block, const dos::DateTime& now);

// Sets the best graphics mode of 18, 16 and 6 (through set_mode: 0 set, -1 the adapter lacks
// it) and fills videoMode, the scheme area and the view. When none can be set: the message,
// one key, flag 0; returns false.
bool startup_graphics(ChainBlock& block, int (*set_mode)(int) = gr_set_mode);

// The module's exit status when the task file cannot be used.
inline constexpr int kTaskFileFailureStatus = 2;

// The whole module on an attached block (from_launcher: the launcher's block; then the
// leftovers of killed runs are removed). → 0, or kTaskFileFailureStatus.
int run_startup(ChainBlock& block, bool from_launcher);

}  // namespace startup
