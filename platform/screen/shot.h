// Screenshots and text dumps of a machine.
#pragma once

#include <string>

#include "platform/machine/machine.h"

namespace screen {

// The picture as the headless front end renders it (blink phase on), as PNG.
bool write_screenshot(machine::Machine& m, const std::string& path);
// The display process's window as PNG; false when no display runs or it does not answer within
// 10 s.
bool request_window_shot(machine::Machine& m, const std::string& path);
// What a user sees: the window when a display runs, else the headless picture.
bool take_screenshot(machine::Machine& m, const std::string& path);
// The text screen as UTF-8.
bool write_text_dump(machine::Machine& m, const std::string& path);

// Whether a display process is running for m.
bool display_running(machine::Machine& m);

}  // namespace screen
