// Screenshots and text dumps of a machine.
#pragma once

#include <optional>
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
// How the display process of m ended when it ended without letting go of the machine (a crash,
// a kill): "by signal 11 (Segmentation fault)", "with status 1", or "" for an unknown end.
// Nothing while it runs, when none was started or when it ended in order.
std::optional<std::string> display_death(machine::Machine& m);
// Waits until the display process of m has opened its window (true) or has ended without one,
// or none was started (false). A display still deciding after timeout_ms counts as open.
bool wait_for_window(machine::Machine& m, int timeout_ms);

}  // namespace screen
