// The picture a user sees: text modes from video memory with the VGA font, graphics modes from
// the framebuffer through the palette and the DAC, the mouse pointer over it (never in the
// machine's memory). The SDL window and the headless screenshots both show this picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace screen {

// Pixels 0x00RRGGBB, rows from the top.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  bool operator==(const Picture&) const = default;
};

// Blinking: the text cursor and blinking characters are shown in the "on" phase.
struct BlinkPhase {
  bool cursor_on = true;
  bool text_on = true;
};

// Size of the picture of the mode in force: text 8 x 16 pixels a cell; graphics modes at their
// size, with 200-line modes shown twice in height and 320-pixel modes twice in width (as a VGA
// scans them).
void picture_size(const machine::VideoState& video, int& width, int& height);

void render(machine::Machine& m, Picture& out, BlinkPhase phase = {});

// Whether the picture changes with the blink phase (a visible cursor or blinking characters).
bool blinks(machine::Machine& m);

// The text screen as UTF-8: one line a row, trailing blanks dropped.
std::string text_dump(machine::Machine& m);

}  // namespace screen
