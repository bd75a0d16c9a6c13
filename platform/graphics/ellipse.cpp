// Ellipses, filled ellipses and arcs (the midpoint ellipse).
#include <cmath>
#include <numbers>

#include "platform/graphics/state.h"

using namespace gr_internal;

namespace {

// Calls plot(dx, dy) for every pixel of the ellipse outline with radii rx, ry, once each.
template <typename F>
void ellipse_points(int rx, int ry, F plot) {
  // Mirrors one point into the four quadrants. Points on an axis are their own mirror image, and
  // the tests for 0 keep them from being plotted twice.
  auto four = [&](int x, int y) {
    plot(x, y);
    if (x != 0) plot(-x, y);
    if (y != 0) plot(x, -y);
    if (x != 0 && y != 0) plot(-x, -y);
  };
  // A zero radius leaves a straight line, or one pixel if both are zero. With rx = 3 and ry = 0 it
  // covers x from -3 to 3.
  if (rx <= 0 || ry <= 0) {
    for (int x = 0; x <= rx; ++x) four(x, 0);
    for (int y = 1; y <= ry; ++y) four(0, y);
    return;
  }
  // Doubles, because products of squared radii soon exceed the range of int.
  const double a2 = double(rx) * rx, b2 = double(ry) * ry;
  int x = 0, y = ry;
  // The ellipse equation at the midpoint (1, ry - 1/2). A negative value means the midpoint is
  // inside, so y stays. With rx = ry = 2 it starts at -3, and the quadrant becomes (0,2), (1,2),
  // (2,1), (2,0).
  double d1 = b2 - a2 * ry + 0.25 * a2;
  while (b2 * x < a2 * y) {
    four(x, y);
    if (d1 < 0) {
      d1 += b2 * (2 * x + 3);
    } else {
      d1 += b2 * (2 * x + 3) + a2 * (-2 * y + 2);
      --y;
    }
    ++x;
  }
  // Past the slope of -1 each step goes down a row, so the test moves to the midpoint (x + 1/2, y
  // - 1). The current point has not been plotted yet; the next loop begins with it.
  double d2 = b2 * (x + 0.5) * (x + 0.5) + a2 * (y - 1.0) * (y - 1.0) - a2 * b2;
  while (y >= 0) {
    four(x, y);
    if (d2 > 0) {
      d2 += a2 * (-2 * y + 3);
    } else {
      d2 += b2 * (2 * x + 2) + a2 * (-2 * y + 3);
      ++x;
    }
    --y;
  }
}

void outline(int cx, int cy, int rx, int ry) {
  const State& s = st();
  const Rect r = clip_rect();
  const int ox = s.viewport.x1 + cx, oy = s.viewport.y1 + cy;
  ellipse_points(rx, ry, [&](int dx, int dy) { plot_abs(r, ox + dx, oy + dy, s.colour); });
  touched();
}

void fill(int cx, int cy, int rx, int ry) {
  const State& s = st();
  const Rect r = clip_rect();
  const int ox = s.viewport.x1 + cx, oy = s.viewport.y1 + cy;
  for (int dy = -ry; dy <= ry; ++dy) {
    const double t = ry > 0 ? double(dy) / ry : 0;
    // Half the row's width, rounded to the nearest pixel: rx = 10, ry = 5, dy = 3 gives t = 0.6
    // and half = 8.
    const int half = static_cast<int>(std::floor(rx * std::sqrt(std::max(0.0, 1 - t * t)) + 0.5));
    span_abs(r, ox - half, ox + half, oy + dy, s.colour, true);
  }
}

struct PixelEllipse {
  int cx, cy, rx, ry;
  double fx, fy;  // unrounded centre
};

// The corners may come in either order, since the radii use absolute differences. The centre is
// kept unrounded as well, for the angles of gr_warc.
PixelEllipse from_box(double x1, double y1, double x2, double y2) {
  const double a = world_x(x1), b = world_y(y1), c = world_x(x2), d = world_y(y2);
  PixelEllipse e;
  e.fx = (a + c) / 2;
  e.fy = (b + d) / 2;
  e.cx = static_cast<int>(round_px(e.fx));
  e.cy = static_cast<int>(round_px(e.fy));
  e.rx = static_cast<int>(round_px(std::fabs(c - a) / 2));
  e.ry = static_cast<int>(round_px(std::fabs(d - b) / 2));
  return e;
}

// Angle on the screen, counterclockwise from the x axis, 0..2pi.
double screen_angle(double dx, double dy) {
  // Screen y grows downwards, hence the minus sign. atan2 gives negative angles for the lower
  // half, which are moved up by a full turn.
  const double a = std::atan2(-dy, dx);
  return a < 0 ? a + 2 * std::numbers::pi : a;
}

}  // namespace

void gr_ellipse(int cx, int cy, int rx, int ry) { outline(cx, cy, std::abs(rx), std::abs(ry)); }

void gr_fill_ellipse(int cx, int cy, int rx, int ry) {
  fill(cx, cy, std::abs(rx), std::abs(ry));
  // Drawn over the fill because the two compute their edges differently. It also makes the
  // touched() call, which fill does not.
  outline(cx, cy, std::abs(rx), std::abs(ry));
}

void gr_wellipse(double x1, double y1, double x2, double y2) {
  const PixelEllipse e = from_box(x1, y1, x2, y2);
  outline(e.cx, e.cy, e.rx, e.ry);
}

void gr_wfill_ellipse(double x1, double y1, double x2, double y2) {
  const PixelEllipse e = from_box(x1, y1, x2, y2);
  fill(e.cx, e.cy, e.rx, e.ry);
  outline(e.cx, e.cy, e.rx, e.ry);
}

void gr_warc(double x1, double y1, double x2, double y2, double px, double py, double qx, double qy) {
  const PixelEllipse e = from_box(x1, y1, x2, y2);
  const double from = screen_angle(world_x(px) - e.fx, world_y(py) - e.fy);
  const double to = screen_angle(world_x(qx) - e.fx, world_y(qy) - e.fy);
  constexpr double kTurn = 2 * std::numbers::pi;
  // Adding a turn keeps the operand of fmod from going negative: from 350 to 10 degrees gives a
  // sweep of 20. Equal angles give 0, which is taken as the whole ellipse.
  double sweep = std::fmod(to - from + kTurn, kTurn);
  if (sweep == 0) sweep = kTurn;
  const State& s = st();
  const Rect r = clip_rect();
  const int ox = s.viewport.x1 + e.cx, oy = s.viewport.y1 + e.cy;
  ellipse_points(e.rx, e.ry, [&](int dx, int dy) {
    const double along = std::fmod(screen_angle(dx, dy) - from + kTurn, kTurn);
    // The small tolerance keeps a pixel that lies exactly on the end angle from being lost to
    // rounding.
    if (along <= sweep + 1e-9) plot_abs(r, ox + dx, oy + dy, s.colour);
  });
  touched();
}
