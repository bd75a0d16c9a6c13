// The side panel of 11 command cells right of the scheme area and the palette of 15 tool cells
// below it. Both draw only the cells whose entry asks for it.
//
// panelStates (module's block), per cell top to bottom: 0 or below drawn; 1 draw in the
// normal colour, then 0; 2 left-click choice active, 4 right-click choice active (drawn in the
// active colour, the entry stays).
// toolCodes: |v| the tool code (1..17 element kinds, 61 wire, 62 node, 63 fault marker), plus
// 64 when selected; v > 0 asks for the cell to be drawn, and drawing negates it.
#pragma once

#include <cstdint>
#include <string_view>

namespace scheme {

// The side panel's rows on the scheme editor's and the parameter entry's screens.
namespace PanelRow {
inline constexpr int kSetup = 0;
inline constexpr int kZoom = 1;
inline constexpr int kPanX = 2;
inline constexpr int kPanY = 3;
inline constexpr int kOrientation = 4;
inline constexpr int kParameters = 5;
inline constexpr int kCalculation = 6;
inline constexpr int kOutput = 9;
inline constexpr int kEnd = 10;
}  // namespace PanelRow

// panelStates of a cell whose left-click or right-click choice is active.
inline constexpr std::int16_t kPanelLeftChoice = 2;
inline constexpr std::int16_t kPanelRightChoice = 4;

// The colours of a side-panel cell in a state: its pictogram, the normal and the active colour
// and the fill (details are cut out of the pictograms in the fill). The two-colour screen shows
// an active cell reversed, with its inactive pieces in the fill so that only the active choice
// shows.
struct PanelColours {
  int pictogram, normal, cut, active;
};
PanelColours sch_panel_colours(int state);
// The colours of a cell split into a left and a right choice: on the two-colour screen the cell
// stays unreversed in every state, so that the other choice shows too, and the active choice
// alone stands reversed (sch_panel_choice); elsewhere sch_panel_colours.
PanelColours sch_split_panel_colours(int state);
// One choice's text of a split cell, its upper-left corner at pixel (x, y) of the panel's
// viewport, in the current font: in the active or the normal colour of c; on the two-colour
// screen an active choice in the fill's colour on a box of the active colour around its ink.
void sch_panel_choice(int x, int y, std::string_view text, bool active, const PanelColours& c);
// A side-panel cell in pixels of the panel's viewport (its window selected): the separator rows
// above and below it and its right edge.
struct PanelCellPixels {
  int top, bottom, right;
};
PanelCellPixels sch_panel_cell_pixels(double y0);
// Whether three lines of the current font fit the cell; shorter cells set their texts in two
// lines by the font's ink.
bool sch_panel_three_lines(const PanelCellPixels& cell);
// The current font's ink below a text's top: a capital's first row, a small letter's first
// row, the baseline row and the descenders' last row.
struct FontInk {
  int capital, small, base, descent;
};
FontInk sch_font_ink();

// Leaves the side panel's viewport, world window (0..20 x 0..220) and font "n3" selected.
void sch_draw_side_panel();

// tool_codes: 15 entries (the block's toolCodes); orientation: DC of the element symbols.
// Leaves the palette's viewport and world window (0..300 x 0..20) selected.
void sch_draw_palette(std::int16_t* tool_codes, std::int16_t orientation);

}  // namespace scheme
