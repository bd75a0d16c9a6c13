// Menus: the bar menu with its pull-downs, the stand-alone list menu, and the save-region hooks
// through which menus and boxes can announce the screen regions they cover.
// Results: the chosen index; −1 for Esc and for a memory shortage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ui {

// A hint shown while an item or entry is highlighted; the 80 cells of its row are saved before
// and put back afterwards. A null text: no hint.
struct HintLine {
  const char* text;
  std::int16_t fg, bg;
  std::int16_t row, column;
};

using MenuRoutine = void (*)();

// One item of a bar menu (static data of the caller).
struct BarItem {
  const char* label;            // may begin with blanks
  const char* const* entries;   // pull-down entry texts; null: no pull-down
  std::int16_t entry_count;     // 0: no pull-down
  std::int16_t visible_rows;    // rows the pull-down shows at a time (1 to entry_count)
  std::int16_t fg, bg;          // colours of the pull-down
  std::int16_t frame;           // frame style of the pull-down
  const MenuRoutine* handlers;  // one per entry; without entries the first runs; null: none
  const HintLine* hints;        // one per entry; null: none
};

// A screen region announced to the hooks: 40 bytes, zero-filled when allocated.
struct HookRegion {
  std::int16_t top, left, rows, cols;
  std::uint8_t hook_data[32];  // for the hooks' own use
};
static_assert(sizeof(HookRegion) == 40);
using HookRegionPtr = std::unique_ptr<HookRegion>;

// The four replaceable hook routines: 0 save, 1 spare (never called), 2 restore, 3 release.
struct HookTable {
  std::int16_t (*save)(HookRegion&);
  std::int16_t (*spare)(HookRegion&);
  void (*restore)(HookRegion&);
  void (*release)(HookRegion&);
};

// The library's hook table; a module that fills it with its own routines sets
// ui_hooks_installed to keep the defaults out. Reached only while ui_hooks_active is 1.
extern HookTable ui_hook_table;

// Fills the table with the defaults once (sets ui_hooks_installed).
void hook_install_defaults();
std::int16_t hook_default_zero(HookRegion&);  // → 0
void hook_default_empty(HookRegion&);         // does nothing
// Fills the region's position and size and calls the save hook (nothing for a null region).
void hook_save_region(int row, int col, int rows, int cols, HookRegion* region);
// Calls the restore and release hooks, then frees the region (nothing for a null region).
void hook_restore_region(HookRegionPtr region);
// Calls the release hook, then frees the region (nothing for a null region).
void hook_free_region(HookRegionPtr region);

// Runs the bar menu until Esc, the right button on the bar, or the choice of an item that has
// neither entries nor routines. → the index of the item last reached (−1 when none was), −1
// when memory is short, −2 when the labels need more than 80 columns. chosen receives the
// result of the last pull-down (−1 when none was opened). keep_bar 1 leaves the bar on the
// screen while routines run and when the menu ends.
int ui_bar_menu(const char* title, int title_below, int row, int fg, int bg, const BarItem* items, int item_count,
                int frame, int keep_bar, const HintLine* bar_hints, int& chosen);

// Shows a pull-down under bar item item_index and lets the user choose. → the entry's index,
// −1 Esc (or memory short), −2 Left, −3 Right, −4 a click on another bar item's label. The
// item columns are the first and last columns of each bar label.
int ui_pulldown(int bar_row, const int* item_left, const int* item_right, int item_index, int item_count, int top_row,
                int left_col, const char* const* labels, int label_count, int visible_rows, int fg, int bg, int frame,
                const HintLine* hints);

// A vertical list at (row, col). → the chosen entry's index, −1 on Esc or when memory is short
// (then nothing is drawn).
int ui_list_menu(int row, int col, const char* const* labels, int count, int visible_rows, int fg, int bg, int frame,
                 const char* title, int title_below, const HintLine* hints);

}  // namespace ui
