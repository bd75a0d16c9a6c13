// The data library's fatal error screen, the hook that the modules install in place of the
// default one: the error's line on stderr for the log, then the library's own English screen
// (operation, file, reason) on whatever screen the module has, text or graphics mode, a key
// (when a window or an input script can give one), and the end of the module with status 1.
#pragma once

#include <string>
#include <vector>

#include "platform/dbase/dbase.h"

namespace dbase {

inline constexpr int kErrorScreenStatus = 1;

// The lines of the screen's box, each at most kErrorLineWidth characters.
inline constexpr std::size_t kErrorLineWidth = 60;
std::vector<std::string> error_screen_lines(const ErrorInfo& error);

[[noreturn]] void error_screen(const ErrorInfo& error);

// Makes error_screen the hook of every Library that the process makes from now on.
void install_error_screen();

}  // namespace dbase
