#include "setupmenu/setup.h"

#include "uilib/uilib.h"

void menu_save_screen() {
  ui::ms_hide();
  ui::scr_copy_page(0, 1);
  ui::ms_show();
}

void menu_restore_screen() { ui::scr_copy_page(1, 0); }
