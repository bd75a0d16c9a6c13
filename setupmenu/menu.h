// The set-up menu module: its start (the task file, the start-up pass), its bar menu and its
// three ways out.
#pragma once

#include <cstdint>
#include <functional>

#include "launcher/chain_block.h"

namespace setupmenu {

// Row after row, columns 0 to 79: the double vertical line in colour 7 on 0, cell by cell.
void menu_fill_background(int first_row, int last_row);

// The whole module on an attached block: returns once a way out has set flag and modulePath
// (" к схеме" also sets the video mode videoMode).
void menu_run(ChainBlock& block);

// The bar menu's loop: show() again and again until it ends on " Выход" (kExitItem, returned).
// A bar menu that cannot be shown ends the loop with its result: −2 (the labels need more than
// the screen's width), or −1 when no input came while it ran (input_count() unchanged and no
// key waiting before), which no Esc can give: a shortage of memory.
inline constexpr int kExitItem = 5;
int menu_bar_loop(const std::function<int()>& show, const std::function<std::uint32_t()>& input_count,
                  const std::function<bool()>& key_waiting);

// The ways out, run from inside the bar menu; each leaves menu_run.
void menu_chain_to_graphics();
void menu_quit();
void menu_chain_to_limits();

}  // namespace setupmenu
