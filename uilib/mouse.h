// Mouse services over the mouse driver (interrupt 33h), and the text-mode mapping between the
// driver's pixels (640 × 200) and cells.
#pragma once

namespace ui {

// → 0 when no driver is installed (interrupt 33h vector byte 0, no call made); else the
// driver's AX: −1 with a driver, which also sets ui_mouse_present.
int ms_reset();
void ms_hide();  // lowers ui_mouse_visibility
void ms_show();  // raises ui_mouse_visibility up to 0
// Position and buttons (1 = held down).
void ms_status(int& x, int& y, int& left, int& right);
// Presses of button (0 left, 1 right) since the last such call, and where the last was.
void ms_press_info(int button, int& count, int& x, int& y);
void ms_move_to(int x, int y);

// Hooks: do nothing; a module that defines them replaces them.
void ms_hook_prepare();  // before every show and hide
void ms_hook_spare();

// The cell of a pointer position and the position of a cell, with ui_last_col and ui_last_row.
int ms_col_of(int x);
int ms_row_of(int y);
int ms_x_of(int col);
int ms_y_of(int row);

}  // namespace ui
