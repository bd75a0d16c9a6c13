// The six editing operations of the scheme editor. Each changes the element or the wire table,
// draws the change into the scheme area in place and keeps the module's NodeGrid in step.
//
// Coordinates are window-relative world units (a world position minus the block's origin),
// multiples of 10 (of 5 for delete_wire); element positions are the upper-left corner of the
// 20 x 20 symbol box. The caller has selected the scheme area's viewport (its origin the
// screen's upper-left pixel) and the world window (0, 0)-(windowWidth, windowHeight). Every
// operation selects the table it works on.
#pragma once

#include <cstdint>

#include "editor/scheme_tables.h"
#include "scheme/terminals.h"

namespace editor {

// Places the element (kc, dc) with its box at (x, y): an element on the same box is replaced; the
// fault marker (kind 63) moves the scheme's one marker record, wherever it is, and looks at no
// other box. 0: a new record; -1: a record was replaced or the marker moved (its old terminal
// stays counted until the next redraw).
int place_element(EditorTables& tables, double x, double y, std::int16_t kc, std::int16_t dc, scheme::NodeGrid& grid);

// The rubber band from the grid point nearest the pointer to the point of a left click (or
// Enter, Ins), horizontal or vertical; a right click (Esc, Del) cancels. The wire is added
// unless add_wire refuses it.
void draw_wire(EditorTables& tables, int colour, scheme::NodeGrid& grid);

// Appends the wire (x0, y0)-(x1, y1) unless one of its end points lies strictly inside a live
// wire on the same line: 0 added, -1 refused.
int add_wire(EditorTables& tables, double x0, double y0, double x1, double y1);

// Deletes the first live element with its box at (x, y), of any kind. 0.
int delete_element(EditorTables& tables, double x, double y, scheme::NodeGrid& grid);

// Deletes the first live wire that passes strictly between its ends through (x, y): 0, or 1 when
// there is none.
int delete_wire(EditorTables& tables, double x, double y, scheme::NodeGrid& grid);

// Splits every live wire that passes strictly through (x, y) into two records that meet there.
// Nothing is drawn. 0.
int split_wire(EditorTables& tables, double x, double y, scheme::NodeGrid& grid);

}  // namespace editor
