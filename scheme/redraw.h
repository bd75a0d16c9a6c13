// The scheme area of a graphics module drawn anew from the element and wire tables, with the
// module's NodeGrid rebuilt on the way and the junction marks drawn from it.
//
// Everything is drawn in window-relative world units: a stored point (X, Y) at
// (X - originX, Y - originY) in the world window (0, 0)-(windowWidth, windowHeight) that maps
// onto the scheme area of viewWidth x viewHeight pixels (all from the module's block).
#pragma once

#include <cstdint>
#include <string_view>

#include "scheme/terminals.h"

namespace scheme {

// One live element record as the redraw reads it.
struct SchemeElement {
  double x;               // XUL
  double y;               // YUL
  std::int16_t kc;        // KC
  std::int16_t dc;        // DC
  std::string_view name;  // PRM0; valid until the next call on the tables
};

// One live wire record.
struct SchemeWire {
  double xb, yb, xe, ye;
};

// The module's element and wire tables, record by record.
class SchemeTables {
 public:
  virtual ~SchemeTables() = default;
  // Selects the element table (wire table); its record count.
  virtual std::int32_t select_elements() = 0;
  virtual std::int32_t select_wires() = 0;
  // Goes to record r (1 .. count) of the selected table; false when it is marked deleted.
  virtual bool element(std::int32_t record, SchemeElement& out) = 0;
  virtual bool wire(std::int32_t record, SchemeWire& out) = 0;
};

// The tables the scheme routines read from now on; the module names them once it has opened
// them. Before that the scheme is empty.
void sch_use_tables(SchemeTables& tables);

// Clears and frames the scheme area, sets its viewport and world window, draws every element
// inside the window and every wire, rebuilds grid, and at zoom 1 draws the junction marks.
// Leaves the scheme area's viewport and world window and the wire table selected.
void sch_redraw(NodeGrid& grid);

// Every live element whose upper-left corner lies inside the window, in colour (the fault
// marker in clr_fault_point), its terminals counted into grid. Result 0.
int sch_draw_elements(int colour, NodeGrid& grid);

// Every live wire in colour; the ends of wires with both ends inside the window counted into
// grid. Result 0.
int sch_draw_wires(int colour, NodeGrid& grid);

// The junction marks of every counter of 2 or more, in the current world window: a clean joint
// where two ends meet, a 3 x 3 dot where three or more do. Points within 2 pixels of the area's
// left or top edge get none.
void sch_draw_junctions(const NodeGrid& grid);

}  // namespace scheme
