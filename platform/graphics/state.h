// The graphics library's settings and the drawing helpers its files share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/font_file.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"

namespace gr_internal {

inline constexpr int kScreenWidth = 640;
inline constexpr int kFrameHeight = 480;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;

struct Rect {
  int x1, y1, x2, y2;  // absolute, inclusive; empty when x1 > x2 or y1 > y2
};

struct State {
  State();
  GrTarget own_target();  // the buffers of our own, for drawing without a machine
  GrTarget target;
  machine::Machine* machine = nullptr;  // the machine drawn into, or null for other targets
  bool frame_mapped = false;            // the machine's framebuffer mapped at once (ready_frame)
  std::vector<std::uint8_t> own_pixels;
  std::vector<std::uint8_t> own_text;
  std::uint8_t own_mode = kGrModeText;
  GrAdapter adapter = GrAdapter::kVga;

  GrViewport viewport{0, 0, kScreenWidth - 1, kFrameHeight - 1, true};
  // World window: view = (world - w1) * s; without a window the world units are pixels.
  bool window_set = false;
  double wx1 = 0, wy1 = 0, wx2 = 0, wy2 = 0, sx = 1, sy = 1;
  int colour = 15;
  int background = 0;
  int text_colour = 7;
  std::uint8_t mask[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  int cur_x = 0, cur_y = 0;  // current position, view pixels

  std::vector<BitmapFont> fonts;
  std::vector<std::string> fonts_later;  // patterns registered when text first needs a font
  int font = -1;                         // index of the selected font
  GrDirection direction = GrDirection::kLeftToRight;
  int cell_column = 1, cell_row = 1;
};

// The library's state, made at its first use; inline, as every pixel and line asks for it.
inline State& st() {
  static State s;
  return s;
}
GrTarget machine_target(machine::Machine& m);

// Tells the display that the screen changed; every public call that draws ends with it.
inline void touched() {
  if (st().machine) st().machine->video_changed();
}

void update_scale();  // after a change of the viewport or the window
int screen_height();  // pixel rows of the mode in force; 0 in text modes
Rect clip_rect();     // absolute pixels drawing may touch

// Absolute-pixel writers, clipped to r.
// The first for loops over many pixels: a target copied into a local is not read again
// after every pixel written.
inline void plot_abs(const GrTarget& t, const Rect& r, int x, int y, int colour) {
  if (x < r.x1 || x > r.x2 || y < r.y1 || y > r.y2) return;
  t.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(t.stride) + static_cast<std::size_t>(x)] =
      static_cast<std::uint8_t>(colour & 0x0F);
}
inline void plot_abs(const Rect& r, int x, int y, int colour) { plot_abs(st().target, r, x, y, colour); }
inline bool mask_bit(int x, int y) { return (st().mask[y & 7] >> (7 - (x & 7))) & 1; }
void span_abs(const Rect& r, int x1, int x2, int y, int colour, bool masked);
// Before the first fill of a process: the machine's framebuffer mapped in one call, which costs
// half of what the page faults of its first writes would.
void ready_frame();

// A line in view pixels, 64-bit so that far-away world points do not overflow.
void line_view(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
// World to view pixels without rounding, clamped far outside any screen.
double world_x(double x);
double world_y(double y);
std::int64_t round_px(double v);

}  // namespace gr_internal
