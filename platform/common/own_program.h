// Where the running program lies on the host.
#pragma once

#include <string>

namespace common {

// The program's full path (from /proc/self/exe); empty when it cannot be read.
std::string own_program_path();
// The directory of that path; empty when it cannot be read.
std::string own_program_directory();

}  // namespace common
