// How the mode in force takes the scheme screens' drawing: the two-colour screen, which shows a
// colour as its low bit, and character cells too short for the dialogs' font.
#pragma once

namespace scheme {

// The mode shows two colours.
bool sch_two_colours();
// A foreground as the screen can show it on fill: on the two-colour screen the opposite of the
// fill when both would look alike, else the colour itself.
int sch_visible_on(int colour, int fill);
// The same, but the fill itself (erasing) stays.
int sch_visible_or_fill(int colour, int fill);
// The fill of a selected or active cell: on the two-colour screen the opposite of the normal
// cell's fill, so that it stands out; else its own colour.
int sch_marked_fill(int own, int normal_fill);
// A colour drawn on the scheme background (entry 1) as sch_visible_on shows it; the background
// itself (erasing) stays.
int sch_scheme_colour(int colour);

// The dialogs write in the mode's character cells when font "n2" is taller than a cell and
// its border (the 640 x 200 screen); the cell size in pixels.
struct DialogCell {
  bool cells;  // write with the character-cell output, on the cell grid
  int width, height;
};
// The cell of the dialogs with font "n2" selected (its metrics otherwise).
DialogCell sch_dialog_cell();

}  // namespace scheme
