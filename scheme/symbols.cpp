#include "scheme/symbols.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "platform/common/cp866.h"
#include "platform/graphics/graphics.h"
#include "scheme/element_kinds.h"
#include "scheme/panel.h"
#include "scheme/scheme_block.h"

namespace scheme {

namespace {

struct Offset {
  double dx, dy;
};

// Draws the primitives of one symbol given for orientation 1 in offsets of the element box.
// Every point is turned by the orientation about the box centre, a quarter turn clockwise
// taking (dx, dy) to (20 - dy, dx). Without a valid orientation only the primitives marked as
// not depending on it are drawn.
class Symbol {
 public:
  // Orientations 1 to 4 become 0 to 3 quarter turns; for other values valid_ stops the loop in
  // at(), and points stay unturned.
  Symbol(double x, double y, int dc) : x_(x), y_(y), turns_(dc - 1), valid_(dc >= 1 && dc <= 4) {}

  bool valid() const { return valid_; }

  // The terminal at (10, 0) goes to (20, 10) in orientation 2, to (10, 20) in 3 and to (0, 10) in
  // 4.
  GrWorldPoint at(Offset o) const {
    double dx = o.dx, dy = o.dy;
    for (int i = 0; valid_ && i < turns_; ++i) {
      const double t = dx;
      dx = 20 - dy;
      dy = t;
    }
    return {x_ + dx, y_ + dy};
  }

  // Draws one connected line through the points, so the list must hold at least one. A closed
  // figure repeats its first point at the end.
  void line(std::initializer_list<Offset> points) const {
    if (!valid_) return;
    const GrWorldPoint first = at(*points.begin());
    gr_wmove_to(first.x, first.y);
    for (auto it = points.begin() + 1; it != points.end(); ++it) {
      const GrWorldPoint p = at(*it);
      gr_wline_to(p.x, p.y);
    }
  }

  // The centre is turned, the radius needs no turning. any_orientation suits circles about (10,
  // 10), the one point that turning leaves in place.
  void circle(Offset c, double r, bool any_orientation = false) const {
    if (!valid_ && !any_orientation) return;
    const GrWorldPoint p = at(c);
    gr_wellipse(p.x - r, p.y - r, p.x + r, p.y + r);
  }

  // a and b are opposite corners of the box around the ellipse. A turn can exchange left with
  // right or top with bottom, so they are sorted again: in orientation 2, (2, 2) and (15, 18)
  // become (18, 2) and (2, 15), and the box runs from (2, 2) to (18, 15). The end points keep
  // their order, because a turn does not mirror the arc.
  void arc(Offset a, Offset b, Offset from, Offset to) const {
    if (!valid_) return;
    const GrWorldPoint p = at(a), q = at(b), f = at(from), t = at(to);
    gr_warc(std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y), f.x, f.y, t.x, t.y);
  }

  // A rectangle symmetric about the box centre: the same in every orientation.
  void centred_rectangle(Offset a, Offset b, bool filled) const {
    const GrWorldPoint p = at(a), q = at(b);
    if (filled) gr_wfill_rect(p.x, p.y, q.x, q.y);
    else gr_wrectangle(p.x, p.y, q.x, q.y);
  }

  // The outline of the 3 x 3 pixels around the pixel of the box centre.
  void centre_square() const {
    // Worked out in pixels, so that the square keeps its size at every zoom.
    const GrPoint c = gr_world_to_view(x_ + 10, y_ + 10);
    gr_rectangle(c.x - 1, c.y - 1, c.x + 1, c.y + 1);
  }

 private:
  double x_, y_;
  int turns_;
  bool valid_;
};

void draw_winding(Winding w, GrWorldPoint c) {
  switch (w) {
    case Winding::GroundedStar: sch_draw_grounded_star_glyph(c.x, c.y); break;
    case Winding::Delta: sch_draw_delta_glyph(c.x, c.y); break;
    case Winding::Star: sch_draw_star_glyph(c.x, c.y); break;
    case Winding::NotGiven: break;
  }
}

// The letters of a rotating machine, centred in its circle and upright in every orientation.
// Letters wider than the circle less two pixels a side take the smaller font "n3", so that
// they keep clear of it.
void draw_letters(double x, double y, int dc, std::string_view letters) {
  if (dc < 1 || dc > 4) return;
  const GrPoint c = gr_world_to_view(x + 10, y + 10);
  const GrPoint a = gr_world_to_view(x + 5, y + 5), z = gr_world_to_view(x + 15, y + 15);
  if (gr_text_width(letters) + 4 > z.x - a.x) gr_select_font("n3");
  const GrFontMetrics m = gr_font_metrics();
  if (m.average_width <= 0) return;
  const std::int32_t e = gr_text_width(letters);
  const std::int32_t per = letters.size() == 1 ? 2 : 4;
  const auto h = static_cast<std::int16_t>(std::int32_t{m.ascent} * e / (per * m.average_width));
  const auto half = static_cast<std::int16_t>(e / 2);
  gr_move_to(c.x - half, c.y - h);
  gr_set_text_direction(GrDirection::kLeftToRight);
  gr_out_text(letters);
}

void draw_symbol(double x, double y, std::int16_t kc, std::int16_t dc, int colour, int zoom) {
  const ElementKind kind = element_kind(kc);
  const bool fixed = kind == ElementKind::WireTool || kind == ElementKind::NodeTool || kind == ElementKind::FaultPoint;
  const Symbol s(x, y, fixed ? 1 : dc);
  const bool letters = zoom < 3;
  switch (kind) {
    case ElementKind::PowerSystem:
      s.line({{10, 15}, {10, 20}});
      gr_set_fill_mask(kGrMaskCross);
      s.centred_rectangle({5, 5}, {15, 15}, true);
      gr_set_fill_mask(kGrMaskSolid);
      s.centred_rectangle({5, 5}, {15, 15}, false);
      break;
    case ElementKind::OverheadLine:
      s.line({{10, 0}, {10, 20}});
      s.line({{5, 2.5}, {15, 2.5}});
      s.line({{5, 17.5}, {15, 17.5}});
      break;
    case ElementKind::TwoWindingTransformer: {
      // The erase takes its colour from the centre, inside both circles and off every glyph, so
      // a transformer drawn over itself loses its old glyphs.
      const GrPoint c = gr_world_to_view(x + 10, y + 10);
      gr_set_colour(gr_get_pixel(c.x, c.y));
      gr_set_fill_mask(kGrMaskSolid);
      s.centred_rectangle({2.5, 2.5}, {17.5, 17.5}, true);
      gr_set_colour(colour);
      s.line({{10, 0}, {10, 2.5}});
      s.circle({10, 7.5}, 5);
      s.circle({10, 12.5}, 5);
      s.line({{10, 17.5}, {10, 20}});
      if (s.valid()) {
        draw_winding(winding_at(winding_code(kc), 1), s.at({10, 5}));
        draw_winding(winding_at(winding_code(kc), 2), s.at({10, 15}));
      }
      break;
    }
    case ElementKind::SplitWindingTransformer:
      s.line({{10, 0}, {10, 2.5}});
      s.circle({10, 7.5}, 5);
      s.circle({7.5, 12.5}, 5);
      s.circle({12.5, 12.5}, 5);
      s.line({{4, 16}, {0, 20}});
      s.line({{16, 16}, {20, 20}});
      break;
    case ElementKind::ThreeWindingTransformer:
      s.line({{10, 0}, {10, 2.5}});
      s.circle({10, 7.5}, 5);
      s.circle({10, 12.5}, 5);
      s.circle({12.5, 10}, 5);
      s.line({{10, 17.5}, {10, 20}});
      s.line({{17.5, 10}, {20, 10}});
      break;
    case ElementKind::Autotransformer:
      s.circle({10, 10}, 5, true);
      s.line({{10, 0}, {10, 2.5}});
      s.arc({2, 2}, {15, 18}, {15, 10}, {10, 2});
      s.circle({10, 13}, 5);
      s.line({{15, 10}, {20, 10}});
      s.line({{10, 18}, {10, 20}});
      break;
    case ElementKind::Generator:
    case ElementKind::Motor:
    case ElementKind::SynchronousCompensator:
      s.circle({10, 10}, 5, true);
      s.line({{10, 0}, {10, 5}});
      if (letters)
        draw_letters(x, y, dc, kind == ElementKind::Generator ? "G" : kind == ElementKind::Motor ? "M" : "GC");
      break;
    case ElementKind::Reactor:
      s.line({{10, 0}, {10, 5}});
      s.arc({5, 5}, {15, 15}, {5, 10}, {10, 5});
      s.line({{5, 10}, {10, 10}, {10, 20}});
      break;
    case ElementKind::SplitReactor:
      s.line({{10, 0}, {10, 5}});
      s.arc({5, 5}, {15, 15}, {12, 14}, {8, 14});
      s.line({{8, 14}, {8, 10}, {0, 10}});
      s.line({{12, 14}, {12, 10}, {20, 10}});
      break;
    case ElementKind::CableLine:
      s.line({{10, 0}, {10, 20}});
      s.line({{10, 5}, {7, 2}, {13, 2}, {10, 5}});
      s.line({{10, 15}, {7, 18}, {13, 18}, {10, 15}});
      break;
    case ElementKind::RotatingMachine:
      s.circle({10, 10}, 3, true);
      s.circle({10, 10}, 5, true);
      s.line({{10, 0}, {10, 5}});
      s.line({{7, 9}, {4, 9}});
      s.line({{7, 11}, {4, 11}});
      break;
    case ElementKind::PerUnitElement:
      s.line({{10, 0}, {10, 15}});
      s.line({{9, 10}, {10, 15}, {11, 10}});
      s.line({{5, 5}, {15, 5}});
      break;
    case ElementKind::WireTool: s.line({{3, 10}, {17, 10}}); break;
    case ElementKind::NodeTool:
      s.line({{3, 10}, {17, 10}});
      s.line({{10, 3}, {10, 17}});
      s.centre_square();
      break;
    case ElementKind::FaultPoint:
      s.line({{11, 3}, {8, 11}, {12, 9}, {9, 18}, {9, 14}});
      s.line({{12, 14}, {9, 18}});
      s.centre_square();
      break;
    default: break;  // no symbol
  }
}

}  // namespace

void sch_draw_delta_glyph(double cx, double cy) {
  gr_wmove_to(cx, cy - 1.5);
  gr_wline_to(cx - 1.5, cy + 1.5);
  gr_wline_to(cx + 1.5, cy + 1.5);
  gr_wline_to(cx, cy - 1.5);
}

void sch_draw_star_glyph(double cx, double cy) {
  gr_wline(cx, cy, cx - 1.5, cy - 1.5);
  gr_wline(cx, cy, cx + 1.5, cy - 1.5);
  gr_wline(cx, cy, cx, cy + 1.5);
}

// The grounding is a fourth stroke, from the centre to the right.
void sch_draw_grounded_star_glyph(double cx, double cy) {
  sch_draw_star_glyph(cx, cy);
  gr_wline(cx, cy, cx + 1.5, cy);
}

void sch_draw_element(double x, double y, std::int16_t kc, std::int16_t dc, int colour, std::string_view name) {
  const int before = gr_colour();
  const int zoom = sch_block().zoom;
  gr_set_colour(colour);
  gr_select_font(zoom == 1 ? "n2" : "n3");
  draw_symbol(x, y, kc, dc, colour, zoom);
  if (zoom == 1) {
    gr_select_font("n3");
    const std::size_t first = name.find_first_not_of(' ');
    if (first != std::string_view::npos && name[first] != '0') {
      // From (x + 13, y + 0.5), but a pixel clear right of x + 15 and above y + 5: in every
      // orientation the symbols keep out of that corner of the box.
      const GrPoint from = gr_world_to_view(x + 13, y + 0.5), corner = gr_world_to_view(x + 15, y + 5);
      gr_out_text_at(std::max(from.x, corner.x + 2), std::min(from.y, corner.y - 2 - sch_font_ink().descent),
                     name.substr(first));
    }
  }
  gr_set_colour(before);
}

}  // namespace scheme
