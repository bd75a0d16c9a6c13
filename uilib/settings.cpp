/*
 * Defines the library's shared settings with their starting values: 25 rows of 80 columns,
 * blinking on, pointer hidden.
 */
#include "uilib/settings.h"

namespace ui {

std::int16_t ui_last_row = 24;
std::int16_t ui_last_col = 79;
std::int16_t ui_bright_background = 0;
std::int16_t ui_mouse_present = 0;
std::int16_t ui_mouse_visibility = -1;
std::int16_t ui_menu_depth = 0;
std::int16_t ui_box_step = 1;
std::int16_t ui_hooks_active = 0;
std::int16_t ui_hooks_installed = 0;

}  // namespace ui
