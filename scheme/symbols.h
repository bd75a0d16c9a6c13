// Element symbols: one element of the scheme drawn in world units into the caller's world
// window, turned by its orientation, with the winding glyphs of a two-winding transformer, the
// letters of the rotating machines and the element's name.
#pragma once

#include <cstdint>
#include <string_view>

namespace scheme {

// Draws the element whose 20 x 20 box has its upper-left corner at (x, y): the symbol of the
// kind of kc in orientation dc (kinds 61 to 63 ignore it), in colour, a rotating machine's
// letters upright in every orientation; at zoom 1 also the name (CP866) from its first
// non-blank character, unless that character is '0': from (x + 13, y + 0.5), but a pixel clear
// right of x + 15 and above y + 5 (the name may rise above the box on low screens). Selects font "n2" at zoom 1, else "n3" (the name is written in "n3"); the drawing colour
// is the caller's again on return. The zoom is the one of the module's block.
void sch_draw_element(double x, double y, std::int16_t kc, std::int16_t dc, int colour, std::string_view name);

// Winding glyphs, upright, centred at (cx, cy) world units, in the current colour.
void sch_draw_delta_glyph(double cx, double cy);
void sch_draw_star_glyph(double cx, double cy);
void sch_draw_grounded_star_glyph(double cx, double cy);

}  // namespace scheme
