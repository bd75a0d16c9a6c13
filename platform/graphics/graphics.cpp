// Binding, modes, viewport and window, pixels, lines, rectangles, polygons, flood fill, images.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/graphics/state.h"

namespace gr_internal {

namespace {

// Matches all-lower or all-upper spellings exactly: "ega" and "EGA" give kEga, while "Ega", an
// unknown word or an unset variable falls through to kVga.
GrAdapter adapter_from_environment() {
  const char* a = std::getenv("NETSHORT_ADAPTER");
  // std::string_view must not be built from a null pointer, which is what getenv returns for an
  // unset variable.
  const std::string_view v = a ? a : "";
  if (v == "ega" || v == "EGA") return GrAdapter::kEga;
  if (v == "cga" || v == "CGA") return GrAdapter::kCga;
  return GrAdapter::kVga;
}

}  // namespace

// The mode byte points into the machine's BIOS data area, so gr_mode and screen_height read
// whatever that byte holds now rather than a copy kept by the library.
GrTarget machine_target(machine::Machine& m) {
  return {m.framebuffer(), static_cast<int>(machine::kFrameStride), m.text_memory(),
          m.at(machine::bda_address(machine::bda::kVideoMode))};
}

State::State() : adapter(adapter_from_environment()) {
  try {
    machine = &machine::the();
    target = machine_target(*machine);
  } catch (const machine::MachineError&) {
    machine = nullptr;  // no shared memory: draw into the buffers of our own
    target = own_target();
  }
}

// Made on first use: a module drawing into the machine never needs them.
GrTarget State::own_target() {
  // The vectors are sized once and not again, so pointers handed out by an earlier call stay
  // valid. Pixels take one byte, text cells two.
  if (own_pixels.empty()) {
    own_pixels.assign(static_cast<std::size_t>(kScreenWidth) * kFrameHeight, 0);
    own_text.assign(static_cast<std::size_t>(kTextColumns) * kTextRows * 2, 0);
  }
  return {own_pixels.data(), kScreenWidth, own_text.data(), &own_mode};
}

// Text modes, and any mode not listed, have height 0. clip_rect then ends at row -1, which is
// empty, so pixel drawing does nothing there.
int screen_height() {
  switch (*st().target.mode_byte) {
    case kGrModeVga: return 480;
    case kGrModeEga: return 350;
    case kGrModeCga: return 200;
    default: return 0;
  }
}

// Inclusive absolute bounds, cut to the screen even when viewport clipping is off. A viewport of
// (0, 440)-(640, 480) in the VGA mode gives (0, 440)-(639, 479). The result can be empty, with a
// far edge before the near one, and callers must cope with that.
Rect clip_rect() {
  const State& s = st();
  Rect r{0, 0, kScreenWidth - 1, screen_height() - 1};
  if (s.viewport.clip) {
    r.x1 = std::max(r.x1, s.viewport.x1);
    r.y1 = std::max(r.y1, s.viewport.y1);
    r.x2 = std::min(r.x2, s.viewport.x2);
    r.y2 = std::min(r.y2, s.viewport.y2);
  }
  return r;
}

// Asks the kernel to map the machine's frame for writing in one go, once per binding. The flag is
// set before the attempt and the result is ignored: if the call fails, the pages are mapped as
// they are touched.
void ready_frame() {
  State& s = st();
  if (s.frame_mapped || s.machine == nullptr) return;
  s.frame_mapped = true;
  std::uint8_t* frame = s.machine->framebuffer();
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // madvise wants a page-aligned start. With 4096-byte pages and a frame 512 bytes into its page,
  // the range starts 512 bytes earlier and is 512 bytes longer.
  const std::size_t before = reinterpret_cast<std::uintptr_t>(frame) % page;
  madvise(frame - before, before + machine::kFrameSize, MADV_POPULATE_WRITE);  // older systems: faults
}

// Takes absolute pixels with inclusive ends and cuts them to r, so callers may pass rows and ends
// outside the box. x1 must not exceed x2, or nothing is drawn. It leaves the call to touched to
// its callers, which make many spans per shape.
void span_abs(const Rect& r, int x1, int x2, int y, int colour, bool masked) {
  ready_frame();
  if (y < r.y1 || y > r.y2) return;
  x1 = std::max(x1, r.x1);
  x2 = std::min(x2, r.x2);
  if (x1 > x2) return;
  State& s = st();
  std::uint8_t* row = s.target.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(s.target.stride);
  const auto c = static_cast<std::uint8_t>(colour & 0x0F);
  // The mask row follows the absolute y, so y = 13 uses row 5 and neighbouring shapes share one
  // continuous pattern. A row of 0xFF sets all eight columns, so a plain memset gives the same
  // pixels.
  if (!masked || s.mask[y & 7] == 0xFF) {
    std::memset(row + x1, c, static_cast<std::size_t>(x2 - x1 + 1));
    return;
  }
  for (int x = x1; x <= x2; ++x)
    if (mask_bit(x, y)) row[x] = c;
}

// Pixels per world unit, taken between corner pixels: a viewport from 597 to 639 with a window
// from 0 to 20 gives 42 / 20 = 2.1, so world 20 lands on view pixel 42. It must run after a change
// to either the viewport or the window.
void update_scale() {
  State& s = st();
  if (!s.window_set) {
    s.wx1 = s.wy1 = 0;
    s.sx = s.sy = 1;
    return;
  }
  // gr_set_window refuses a window of zero width or height, so neither divisor is zero. A viewport
  // one pixel wide does give a scale of 0.
  s.sx = (s.viewport.x2 - s.viewport.x1) / (s.wx2 - s.wx1);
  s.sy = (s.viewport.y2 - s.viewport.y1) / (s.wy2 - s.wy1);
}

// Halves go up, also below zero: 2.5 becomes 3 and -1.5 becomes -1. std::round would give -2 there
// and make the pixel grid uneven around the origin.
std::int64_t round_px(double v) { return static_cast<std::int64_t>(std::floor(v + 0.5)); }

// The limit of 1e9 keeps the rounded value within an int, which gr_world_to_view and gr_wline_to
// rely on when they narrow it.
double world_x(double x) { return std::clamp((x - st().wx1) * st().sx, -1e9, 1e9); }

double world_y(double y) { return std::clamp((y - st().wy1) * st().sy, -1e9, 1e9); }

namespace {

// Cuts the segment to the box; false when nothing of it lies inside.
bool clip_segment(double& x1, double& y1, double& x2, double& y2, double bx1, double by1, double bx2, double by2) {
  // The visible part is the stretch t0..t1 of the segment, where 0 is the first end and 1 the
  // second. Each box edge can raise t0 or lower t1. For x from 0 to 10 and a box from 2 to 6, t0
  // becomes 0.2 and t1 0.6, giving 2 and 6.
  double t0 = 0, t1 = 1;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - bx1, bx2 - x1, y1 - by1, by2 - y1};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge, so a division is impossible: it is either wholly
    // outside, or this edge does not limit it.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // Both new ends are measured from the old first end, which the next two lines overwrite.
  const double ox = x1, oy = y1;
  x1 = ox + t0 * dx;
  y1 = oy + t0 * dy;
  x2 = ox + t1 * dx;
  y2 = oy + t1 * dy;
  return true;
}

}  // namespace

// Takes view pixels in 64 bits, so adding the viewport origin to an int near its limit cannot
// overflow. Outlines and lines, in pixels or world units, end up here; they use the current colour
// and ignore the fill mask.
void line_view(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  const State& s = st();
  const Rect r = clip_rect();
  if (r.x1 > r.x2 || r.y1 > r.y2) return;
  x1 += s.viewport.x1;
  x2 += s.viewport.x1;
  y1 += s.viewport.y1;
  y2 += s.viewport.y1;
  // A line lies in the box of its ends: one whose box misses the clip box draws nothing.
  if (std::max(x1, x2) < r.x1 || std::min(x1, x2) > r.x2 || std::max(y1, y2) < r.y1 || std::min(y1, y2) > r.y2) return;
  // A line with both ends inside skips the cut and keeps its exact ends.
  auto inside = [&](std::int64_t x, std::int64_t y) { return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2; };
  if (!inside(x1, y1) || !inside(x2, y2)) {
    // Bring far ends in to a margin around the clip box, so long lines cost what they show.
    double a = static_cast<double>(x1), b = static_cast<double>(y1);
    double c = static_cast<double>(x2), d = static_cast<double>(y2);
    // The margin of 2 puts a cut end outside the visible box even after rounding, so the line
    // still reaches the last visible pixel. It also brings the coordinates into int range for the
    // casts below.
    if (!clip_segment(a, b, c, d, r.x1 - 2.0, r.y1 - 2.0, r.x2 + 2.0, r.y2 + 2.0)) return;
    x1 = round_px(a);
    y1 = round_px(b);
    x2 = round_px(c);
    y2 = round_px(d);
  }
  if (y1 == y2) {  // a row: the pixels the steps below would set, at once
    // A line whose two ends coincide also comes this way and sets one pixel. A row lying in the
    // margin is dropped by span_abs.
    span_abs(r, static_cast<int>(std::min(x1, x2)), static_cast<int>(std::max(x1, x2)), static_cast<int>(y1), s.colour,
             false);
    touched();
    return;
  }
  if (x1 == x2) {  // a column
    const int x = static_cast<int>(x1);
    // This branch writes without a per-pixel check, so it must clip itself. A column cut to
    // 98..201 by the margin, with a clip box of 100..199, is written from 100 to 199.
    if (x >= r.x1 && x <= r.x2) {
      const int top = std::max(static_cast<int>(std::min(y1, y2)), r.y1);
      const int bottom = std::min(static_cast<int>(std::max(y1, y2)), r.y2);
      const auto stride = static_cast<std::size_t>(s.target.stride);
      std::uint8_t* p = s.target.pixels + static_cast<std::size_t>(top) * stride + static_cast<std::size_t>(x);
      const auto c = static_cast<std::uint8_t>(s.colour & 0x0F);
      for (int y = top; y <= bottom; ++y, p += stride) *p = c;
    }
    touched();
    return;
  }
  // dy is kept negative so that one error term serves both axes. For (10, 10)-(20, 15), dx = 10,
  // dy = -5 and err = 5: the first step goes to (11, 11), the next to (12, 11), and 11 pixels are
  // set in all.
  std::int64_t dx = std::llabs(x2 - x1), dy = -std::llabs(y2 - y1);
  const int stepx = x1 < x2 ? 1 : -1, stepy = y1 < y2 ? 1 : -1;
  std::int64_t err = dx + dy;
  int x = static_cast<int>(x1), y = static_cast<int>(y1);
  const int ex = static_cast<int>(x2), ey = static_cast<int>(y2);
  const GrTarget target = s.target;
  const int colour = s.colour;
  for (;;) {
    plot_abs(target, r, x, y, colour);
    // Tested after plotting, so the end pixel is drawn too.
    if (x == ex && y == ey) break;
    // Computed once for both tests: the second must see the error as it was before the x step
    // changed it, or diagonal steps would be misjudged.
    const std::int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += stepx;
    }
    if (e2 <= dx) {
      err += dx;
      y += stepy;
    }
  }
  touched();
}

}  // namespace gr_internal

using namespace gr_internal;

// Binding and modes ----------------------------------------------------------------------------

void gr_bind_machine(machine::Machine& m) {
  // Keeps the address of m and pointers into its memory, so m must outlive the binding. Colour,
  // viewport and other settings stay as they were.
  State& s = st();
  // Another machine has another frame to map, so ready_frame must do its work again; binding the
  // same one twice keeps the flag.
  if (s.machine != &m) s.frame_mapped = false;
  s.machine = &m;
  s.target = machine_target(m);
}

void gr_bind(const GrTarget& target) {
  State& s = st();
  // Without a machine, gr_set_mode writes the mode byte but programs no video hardware state.
  s.machine = nullptr;
  // The library's own buffers are asked for when at least one member is null, so a complete target
  // does not allocate them.
  const GrTarget own = target.pixels && target.text_cells && target.mode_byte ? GrTarget{} : s.own_target();
  s.target.pixels = target.pixels ? target.pixels : own.pixels;
  // The stride belongs to the pixels: one given along with null pixels is ignored.
  s.target.stride = target.pixels ? target.stride : own.stride;
  s.target.text_cells = target.text_cells ? target.text_cells : own.text_cells;
  s.target.mode_byte = target.mode_byte ? target.mode_byte : own.mode_byte;
}

GrTarget gr_target() { return st().target; }
void gr_set_adapter(GrAdapter adapter) { st().adapter = adapter; }
GrAdapter gr_adapter() { return st().adapter; }

// The adapter check comes before any write, so a refused mode leaves screen and settings alone.
// After that the order matters: the mode byte must hold the new mode before the viewport is set
// and the screen cleared, since both depend on it through screen_height or gr_is_text_mode.
int gr_set_mode(int mode) {
  State& s = st();
  bool available = false;
  switch (mode) {
    case kGrModeText:
    case kGrModeCga: available = true; break;
    case kGrModeEga: available = s.adapter != GrAdapter::kCga; break;
    case kGrModeVga: available = s.adapter == GrAdapter::kVga; break;
    default: break;
  }
  if (!available) return -1;
  if (s.machine) {
    machine::Machine& m = *s.machine;
    m.set_video_mode(static_cast<std::uint8_t>(mode));
    if (mode != kGrModeText) {  // 25 text rows in every graphics mode
      const int h = m.video().height_px;
      m.video().rows = kTextRows;
      // Whole division: 480 / 25 = 19, 350 / 25 = 14, 200 / 25 = 8. In the VGA mode 25 rows of 19
      // cover 475 pixel rows, leaving 5 over.
      m.video().char_height = static_cast<std::uint8_t>(h / kTextRows);
      // The BIOS byte holds the number of rows less one, here 24.
      m.set_bda8(machine::bda::kRows, kTextRows - 1);
      m.set_bda16(machine::bda::kCharHeight, static_cast<std::uint16_t>(h / kTextRows));
    }
    s.target = machine_target(m);
  }
  *s.target.mode_byte = static_cast<std::uint8_t>(mode);
  s.colour = 15;
  s.background = 0;
  s.text_colour = 7;
  std::memcpy(s.mask, kGrMaskSolid, sizeof s.mask);
  s.direction = GrDirection::kLeftToRight;
  s.cell_column = s.cell_row = 1;
  // Cleared before gr_set_viewport, whose update_scale would otherwise scale the old window to the
  // new screen.
  s.window_set = false;
  // In text mode the height is 0; raising it to 1 gives a viewport whose last row is 0 instead of
  // -1.
  gr_set_viewport(0, 0, kScreenWidth - 1, std::max(screen_height(), 1) - 1, true);
  gr_clear_screen();
  return 0;
}

int gr_mode() { return *st().target.mode_byte; }

bool gr_is_text_mode() {
  const int m = gr_mode();
  return m <= 3 || m == 7;
}

GrVideoConfig gr_video_config() {
  const int m = gr_mode();
  // The 400 is written out because screen_height gives 0 in text modes.
  if (gr_is_text_mode()) return {kScreenWidth, 400, 16, kTextColumns, kTextRows, m};
  return {kScreenWidth, screen_height(), m == kGrModeCga ? 2 : 16, kTextColumns, kTextRows, m};
}

// Covers the whole screen whatever the viewport. Pixel rows are cleared one at a time because the
// stride may be wider than the screen; bytes past the screen width are left alone.
void gr_clear_screen() {
  State& s = st();
  if (gr_is_text_mode()) {
    // The background goes into the high four bits: background 1 with text colour 14 gives 0x1E.
    const auto attr = static_cast<std::uint8_t>((s.background & 0x0F) << 4 | (s.text_colour & 0x0F));
    for (int i = 0; i < kTextColumns * kTextRows; ++i) {
      s.target.text_cells[2 * i] = ' ';
      s.target.text_cells[2 * i + 1] = attr;
    }
    touched();
    return;
  }
  ready_frame();
  for (int y = 0; y < screen_height(); ++y)
    std::memset(s.target.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(s.target.stride),
                s.background & 0x0F, kScreenWidth);
  touched();
}

// Viewport and window ----------------------------------------------------------------------------

void gr_set_viewport(int x1, int y1, int x2, int y2, bool clip) {
  State& s = st();
  // A viewport may reach past the screen's right and lower edges (callers give the screen's
  // width and height as the far corner); the screen clips what lies there.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  // A far corner before the near one is pulled up to it, so the viewport has at least one pixel: x
  // from 50 to 20 becomes 50 to 50.
  s.viewport = {x1, y1, std::max(x2, x1), std::max(y2, y1), clip};
  s.cur_x = s.cur_y = 0;
  // A world window set earlier stays in force and is rescaled to the new size: a window 280 wide
  // on a viewport from 0 to 560 has scale 2, so world 140 falls on pixel 280.
  update_scale();
}

GrViewport gr_viewport() { return st().viewport; }

void gr_set_window(double x1, double y1, double x2, double y2) {
  State& s = st();
  // The previous window stays in force. Reversed corners are accepted and give a negative scale,
  // which mirrors the drawing.
  if (x2 == x1 || y2 == y1) return;
  s.window_set = true;
  s.wx1 = x1;
  s.wy1 = y1;
  s.wx2 = x2;
  s.wy2 = y2;
  update_scale();
}

GrPoint gr_world_to_view(double x, double y) {
  return {static_cast<int>(round_px(world_x(x))), static_cast<int>(round_px(world_y(y)))};
}

GrWorldPoint gr_view_to_world(int px, int py) {
  const State& s = st();
  // The scale is 0 for a viewport one pixel wide or high; that axis then answers with the window's
  // near edge instead of dividing by zero.
  return {s.wx1 + (s.sx != 0 ? px / s.sx : 0), s.wy1 + (s.sy != 0 ? py / s.sy : 0)};
}

// Colours and pixels ------------------------------------------------------------------------------

void gr_set_colour(int colour) { st().colour = colour & 0x0F; }
int gr_colour() { return st().colour; }
void gr_set_background(int colour) { st().background = colour & 0x0F; }
int gr_background() { return st().background; }
// The mask is copied, so the caller's array may go away afterwards.
void gr_set_fill_mask(const GrFillMask& mask) { std::memcpy(st().mask, mask, sizeof st().mask); }

void gr_put_pixel(int x, int y, int colour) {
  const State& s = st();
  plot_abs(clip_rect(), s.viewport.x1 + x, s.viewport.y1 + y, colour);
  touched();
}

// Checked against the screen and not the clip box, so pixels outside the viewport can be read with
// negative or large coordinates. Text modes have height 0 and read as 0.
int gr_get_pixel(int x, int y) {
  const State& s = st();
  const int ax = s.viewport.x1 + x, ay = s.viewport.y1 + y;
  if (ax < 0 || ax >= kScreenWidth || ay < 0 || ay >= screen_height()) return 0;
  return s.target
      .pixels[static_cast<std::size_t>(ay) * static_cast<std::size_t>(s.target.stride) + static_cast<std::size_t>(ax)];
}

// Lines, rectangles, polygons -------------------------------------------------------------------

void gr_move_to(int x, int y) {
  st().cur_x = x;
  st().cur_y = y;
}

GrPoint gr_position() { return {st().cur_x, st().cur_y}; }

void gr_line_to(int x, int y) {
  // The line starts at the old position, so it must be drawn before the move. The new position is
  // stored unclipped.
  line_view(st().cur_x, st().cur_y, x, y);
  gr_move_to(x, y);
}

void gr_line(int x1, int y1, int x2, int y2) { line_view(x1, y1, x2, y2); }

void gr_rectangle(int x1, int y1, int x2, int y2) {
  line_view(x1, y1, x2, y1);
  line_view(x2, y1, x2, y2);
  line_view(x2, y2, x1, y2);
  line_view(x1, y2, x1, y1);
}

// Corners may come in any order and both are included: (20, 20)-(29, 24) covers 50 pixels. Rows
// off the clip box are passed on and dropped by span_abs.
void gr_fill_rect(int x1, int y1, int x2, int y2) {
  const State& s = st();
  const Rect r = clip_rect();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  for (int y = y1; y <= y2; ++y) span_abs(r, s.viewport.x1 + x1, s.viewport.x1 + x2, s.viewport.y1 + y, s.colour, true);
  touched();
}

namespace {

void polygon_outline(std::span<const std::int64_t> xs, std::span<const std::int64_t> ys) {
  const std::size_t n = xs.size();
  // The remainder joins the last point back to the first. A single point draws itself, and with
  // none the loop does not run, so there is no remainder by zero.
  for (std::size_t i = 0; i < n; ++i) line_view(xs[i], ys[i], xs[(i + 1) % n], ys[(i + 1) % n]);
}

// Even-odd fill of the pixel centres inside the polygon.
void polygon_fill(std::span<const std::int64_t> xs, std::span<const std::int64_t> ys) {
  const State& s = st();
  const Rect r = clip_rect();
  const std::size_t n = xs.size();
  if (n < 3) return;
  // The points are in view pixels, so the clip rows are shifted back by the viewport origin.
  // Limiting the rows here keeps the cost down for polygons far larger than the screen.
  const std::int64_t ymin = std::max<std::int64_t>(*std::min_element(ys.begin(), ys.end()), r.y1 - s.viewport.y1);
  const std::int64_t ymax = std::min<std::int64_t>(*std::max_element(ys.begin(), ys.end()), r.y2 - s.viewport.y1);
  std::vector<double> cross;
  for (std::int64_t y = ymin; y <= ymax; ++y) {
    cross.clear();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = (i + 1) % n;
      // An edge counts on its upper row but not its lower one, and a horizontal edge not at all.
      // Crossings therefore come in pairs even through a corner. For (10, 10), (30, 10), (10, 30)
      // at y = 15, the crossings are 25 and 10.
      const std::int64_t ya = ys[i], yb = ys[j];
      if ((ya <= y && y < yb) || (yb <= y && y < ya))
        cross.push_back(static_cast<double>(xs[i]) + static_cast<double>(y - ya) * static_cast<double>(xs[j] - xs[i]) /
                                                         static_cast<double>(yb - ya));
    }
    std::sort(cross.begin(), cross.end());
    for (std::size_t k = 0; k + 1 < cross.size(); k += 2) {
      // Crossings at 10.2 and 14.7 fill pixels 11 to 14. The limits of 1e6 keep the casts and the
      // added viewport origin within an int.
      const double a = std::max(std::ceil(cross[k]), -1e6), b = std::min(std::floor(cross[k + 1]), 1e6);
      if (a <= b)
        span_abs(r, s.viewport.x1 + static_cast<int>(a), s.viewport.x1 + static_cast<int>(b),
                 s.viewport.y1 + static_cast<int>(y), s.colour, true);
    }
  }
}

// Turns either kind of point into two parallel 64-bit arrays, so pixel and world polygons share
// one fill and one outline.
template <typename P, typename F>
void split(std::span<const P> points, F to_px, std::vector<std::int64_t>& xs, std::vector<std::int64_t>& ys) {
  xs.clear();
  ys.clear();
  for (const P& p : points) {
    const auto [x, y] = to_px(p);
    xs.push_back(x);
    ys.push_back(y);
  }
}

auto pixel_of(const GrPoint& p) { return std::pair<std::int64_t, std::int64_t>{p.x, p.y}; }
auto pixel_of_world(const GrWorldPoint& p) {
  return std::pair<std::int64_t, std::int64_t>{round_px(world_x(p.x)), round_px(world_y(p.y))};
}

}  // namespace

void gr_polygon(std::span<const GrPoint> points) {
  std::vector<std::int64_t> xs, ys;
  split(points, pixel_of, xs, ys);
  polygon_outline(xs, ys);
}

void gr_fill_polygon(std::span<const GrPoint> points) {
  std::vector<std::int64_t> xs, ys;
  split(points, pixel_of, xs, ys);
  // The fill goes first so that the solid outline overlies the masked interior; it also draws the
  // lowest row, which the fill's edge rule leaves out.
  polygon_fill(xs, ys);
  polygon_outline(xs, ys);
}

void gr_wpolygon(std::span<const GrWorldPoint> points) {
  std::vector<std::int64_t> xs, ys;
  split(points, pixel_of_world, xs, ys);
  polygon_outline(xs, ys);
}

void gr_wfill_polygon(std::span<const GrWorldPoint> points) {
  std::vector<std::int64_t> xs, ys;
  split(points, pixel_of_world, xs, ys);
  polygon_fill(xs, ys);
  polygon_outline(xs, ys);
}

// Paints whole rows from a stack of seeds. Only the border colour and the clip box stop it; other
// colours inside the area are painted over.
void gr_flood_fill(int x, int y, int border) {
  State& s = st();
  const Rect r = clip_rect();
  const int sx = s.viewport.x1 + x, sy = s.viewport.y1 + y;
  // With an empty clip box no point passes this test, so w and h below are at least 1.
  if (sx < r.x1 || sx > r.x2 || sy < r.y1 || sy > r.y2) return;
  const int w = r.x2 - r.x1 + 1, h = r.y2 - r.y1 + 1;
  // Painted pixels cannot be recognised by colour, since clear mask bits leave them as they were.
  // Without this map they would be found open again and the fill would not end.
  std::vector<std::uint8_t> seen(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  auto idx = [&](int ax, int ay) {
    return static_cast<std::size_t>(ay - r.y1) * static_cast<std::size_t>(w) + static_cast<std::size_t>(ax - r.x1);
  };
  // Indexes the map directly, so callers must test against r first.
  auto open = [&](int ax, int ay) {
    return !seen[idx(ax, ay)] && gr_get_pixel(ax - s.viewport.x1, ay - s.viewport.y1) != (border & 0x0F);
  };
  if (!open(sx, sy)) return;
  std::vector<GrPoint> stack{{sx, sy}};
  while (!stack.empty()) {
    const GrPoint p = stack.back();
    stack.pop_back();
    // Another seed may have covered this pixel since it was pushed.
    if (!open(p.x, p.y)) continue;
    int a = p.x, b = p.x;
    while (a > r.x1 && open(a - 1, p.y)) --a;
    while (b < r.x2 && open(b + 1, p.y)) ++b;
    // The whole run is marked before the rows above and below are searched.
    for (int ax = a; ax <= b; ++ax) seen[idx(ax, p.y)] = 1;
    for (const int ny : {p.y - 1, p.y + 1}) {
      if (ny < r.y1 || ny > r.y2) continue;
      // Pushes one seed per unbroken run of open pixels: with 3..5 and 8..9 open, the seeds are 3
      // and 8. When popped, a seed widens both ways, also past a and b.
      bool run = false;
      for (int ax = a; ax <= b; ++ax) {
        const bool o = open(ax, ny);
        if (o && !run) stack.push_back({ax, ny});
        run = o;
      }
    }
    span_abs(r, a, b, p.y, s.colour, true);
  }
  touched();
}

// World units --------------------------------------------------------------------------------------

void gr_wmove_to(double x, double y) {
  const GrPoint p = gr_world_to_view(x, y);
  gr_move_to(p.x, p.y);
}

void gr_wline_to(double x, double y) {
  const std::int64_t px = round_px(world_x(x)), py = round_px(world_y(y));
  line_view(st().cur_x, st().cur_y, px, py);
  st().cur_x = static_cast<int>(px);
  st().cur_y = static_cast<int>(py);
}

void gr_wline(double x1, double y1, double x2, double y2) {
  line_view(round_px(world_x(x1)), round_px(world_y(y1)), round_px(world_x(x2)), round_px(world_y(y2)));
}

void gr_wrectangle(double x1, double y1, double x2, double y2) {
  const GrPoint a = gr_world_to_view(x1, y1), b = gr_world_to_view(x2, y2);
  gr_rectangle(a.x, a.y, b.x, b.y);
}

void gr_wfill_rect(double x1, double y1, double x2, double y2) {
  // The corners may swap order under a mirrored window; gr_fill_rect sorts them again.
  const GrPoint a = gr_world_to_view(x1, y1), b = gr_world_to_view(x2, y2);
  gr_fill_rect(a.x, a.y, b.x, b.y);
}

void gr_wflood_fill(double x, double y, int border) {
  const GrPoint p = gr_world_to_view(x, y);
  gr_flood_fill(p.x, p.y, border);
}

// Images ---------------------------------------------------------------------------------------

std::size_t gr_image_size(int x1, int y1, int x2, int y2) {
  // Corners may come in any order. (2, 2)-(6, 7) needs 4 + 5 * 6 = 34 bytes: a header of four,
  // then one byte a pixel.
  const std::size_t w = static_cast<std::size_t>(std::abs(x2 - x1)) + 1;
  const std::size_t h = static_cast<std::size_t>(std::abs(y2 - y1)) + 1;
  return 4 + w * h;
}

void gr_get_image(int x1, int y1, int x2, int y2, std::span<std::uint8_t> image) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Too small a buffer is left untouched.
  if (image.size() < gr_image_size(x1, y1, x2, y2)) return;
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  // Width, then height, low byte first: 640 is stored as 0x80, 0x02. The pixels follow row by row
  // from the top.
  image[0] = static_cast<std::uint8_t>(w);
  image[1] = static_cast<std::uint8_t>(w >> 8);
  image[2] = static_cast<std::uint8_t>(h);
  image[3] = static_cast<std::uint8_t>(h >> 8);
  std::size_t at = 4;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) image[at++] = static_cast<std::uint8_t>(gr_get_pixel(x, y));
}

void gr_put_image(int x, int y, std::span<const std::uint8_t> image) {
  if (image.size() < 4) return;
  const int w = image[0] | image[1] << 8, h = image[2] | image[3] << 8;
  // An image shorter than its header promises draws nothing, so the loop cannot read past the end.
  if (image.size() < 4 + static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return;
  const State& s = st();
  const Rect r = clip_rect();
  std::size_t at = 4;
  // The read index advances for clipped pixels too, which keeps the rows aligned. Colour 0 is
  // copied like the others, not treated as transparent.
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) plot_abs(r, s.viewport.x1 + x + i, s.viewport.y1 + y + j, image[at++]);
  touched();
}
