// The set-up menu module: its start (the task file, the start-up pass), its bar menu and its
// three ways out.
#pragma once

#include "launcher/chain_block.h"

// Row after row, columns 0 to 79: the double vertical line in colour 7 on 0, cell by cell.
void menu_fill_background(int first_row, int last_row);

// The whole module on an attached block: returns once a way out has set flag and modulePath
// (" к схеме" also sets the video mode videoMode).
void menu_run(ChainBlock& block);

// The ways out, run from inside the bar menu; each leaves menu_run.
void menu_chain_to_graphics();
void menu_quit();
void menu_chain_to_limits();
