// Library-wide settings of the text-mode user-interface library. Every routine of the library
// reads them; a module may change them at any time.
#pragma once

#include <cstdint>

namespace ui {

extern std::int16_t ui_last_row;           // last text row (24)
extern std::int16_t ui_last_col;           // last text column (79)
extern std::int16_t ui_bright_background;  // 1: sixteen background colours, no blinking
extern std::int16_t ui_mouse_present;      // 1 when a mouse driver answered the reset
extern std::int16_t ui_mouse_visibility;   // the pointer's show counter: 0 visible, below hidden
extern std::int16_t ui_menu_depth;         // bar and list menus open
extern std::int16_t ui_box_step;           // opening step of the message box
extern std::int16_t ui_hooks_active;       // 1: menus and boxes call the save-region hooks
extern std::int16_t ui_hooks_installed;    // 1 once the default hooks are in the hook table

}  // namespace ui
