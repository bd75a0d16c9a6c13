// The launcher: owns the block for the whole run and runs the modules one after another.
#pragma once

#include <string>

namespace chain {

// The start-up module's name for a launcher at host_path, run from the host directory cwd:
// the bare file name plus ".001" when the launcher lies in cwd, else its DOS path plus ".001".
// Empty when the name does not fit modulePath.
std::string startup_module_path(const std::string& host_path, const std::string& cwd);

// False, after saying so on stderr, when nothing could answer the run: no input script and no
// display named. A named display that cannot be opened is found by run_launcher.
bool can_have_a_user();

// The launcher's run: returns its exit status: 0 when the chain ends; 1 when no machine can be
// made, the programs lie on no drive, or neither a window nor an input script can answer; a
// module's own non-zero status; 128 + the signal that ended a module; 126 or 127 when a module
// cannot be started (127: not found). main adds 2 for a bad command line and 1 for a task
// directory that cannot be set up; a used-up or malformed input script ends a run with 3.
int run_launcher();

}  // namespace chain
