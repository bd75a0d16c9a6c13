// The results viewer's side panel of eleven cells and its bar of four fault-kind tabs.
#pragma once

#include <cstdint>

namespace results {

// Per side-panel row: 0 drawn; 1 to be drawn plain (then 0); 2 to 4 drawn highlighted on every
// drawing, 3 the left choice active, 4 the right one. Draws the rows whose state is above 0.
void draw_results_side_panel(std::int16_t* resultPanelStates);

// Per tab: the tab code 1..4 plus 64 when selected; positive values are drawn and negated.
void draw_fault_tabs(std::int16_t* faultTabStates);
// One tab's pictogram in the current colour at world x0 of the tab bar.
void draw_fault_tab(int tab, double x0);

}  // namespace results
