// The mouse driver of interrupt 33h over MouseState, and the entry points of the front ends
// that feed it (the SDL window, the input script).
#pragma once

#include "platform/machine/machine.h"
#include "platform/screen/bios/devices.h"

namespace screen::mouse {

// Size of the driver's virtual screen in the mode in force: 640 across; 200 rows in text modes.
struct VirtualSize {
  int width, height;
};
VirtualSize virtual_size(const machine::VideoState& video);

// A fresh driver: pointer hidden in the centre, ranges of the whole screen, counters cleared,
// the arrow as graphics pointer.
void reset(MouseState& mouse, const machine::VideoState& video);

// The driver's functions: AX selects (0 reset, 1 show, 2 hide, 3 status, 4 move, 5 press and 6
// release information, 7 and 8 ranges, 9 graphics pointer, 0Bh motion counters).
void service(machine::Machine& m, machine::Registers& r);

// Front ends: the pointer moved to (x, y) in virtual pixels (kept inside the ranges).
void move_to(machine::Machine& m, int x, int y);
// Front ends: the buttons held now; presses and releases are counted at the pointer position.
void set_buttons(machine::Machine& m, unsigned buttons);

}  // namespace screen::mouse
