// The set-up menu's calls of the library's menus, message box and file picker.
#pragma once

#include <string>
#include <vector>

#include "launcher/chain_block.h"

namespace setupmenu {

// The question box of the given button set. → the chosen button, −1 without memory.
int setup_message_box(int buttons, int row, int col, int frame, int fg, int bg, int button_fg, int button_bg,
                      const std::vector<const char*>& lines);

// The archive's file picker on mask (ordinary files sorted by date and time, row 4, column 2,
// 18 rows, colours 35 on 36, frame 37; the note before the directory in its title). → the index
// chosen with its full path in path, −1 Esc, −2 no memory, −3 no file matches.
int setup_pick_file(const ChainBlock& block, const std::string& mask, std::string& path, const char* note = nullptr);

// One entry of the menu bar: its label, its pull-down entries with their hints, its routines
// (one per entry, or one for an item without entries), its frame and its hint on the bar.
struct SetupBarItem {
  const char* label;
  std::vector<const char*> entries;
  std::vector<void (*)()> handlers;
  std::vector<const char*> entry_hints;
  std::vector<int> entry_hint_columns;
  int frame;
  const char* hint;
  int hint_column;
};

// The bar menu of the set-up menu. → the item last reached, −1 when none was or memory is short.
int setup_bar_menu(const std::vector<SetupBarItem>& items);

}  // namespace setupmenu
