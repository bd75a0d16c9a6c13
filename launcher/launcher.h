// The launcher: owns the block for the whole run and runs the modules one after another.
#pragma once

#include <string>

namespace chain {

// The start-up module's name for a launcher at host_path, run from the host directory cwd:
// the bare file name plus ".001" when the launcher lies in cwd, else its DOS path plus ".001".
// Empty when the name does not fit modulePath.
std::string startup_module_path(const std::string& host_path, const std::string& cwd);

// The launcher's run: returns its exit status (0; 1 when no machine can be made).
int run_launcher();

}  // namespace chain
