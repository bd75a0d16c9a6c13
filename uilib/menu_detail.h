// Pieces shared by the menus and the message box: hot keys, the pointer, hint rows, the region
// hooks of a covered area, and the scrolling list of the pull-down and the list menu.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "uilib/menu.h"

namespace ui::detail {

// Hot key of a label: its first non-blank character, above 90 lowered by 32 (a typed key is
// lowered the same way).
int hot_key_of(const char* label);
int lowered_key(int code);
// The index whose hot key matches code, or −1 when none does or the keys are not all
// different.
int match_hot_key(const std::vector<int>& keys, int code);

// The next key as the menus read it: −1 none waiting, else the character or minus the scan
// code of an extended key.
bool poll_menu_key(int& code);

// Pointer calls made only when a mouse is present.
void pointer_hide();
void pointer_show();
void pointer_to_cell(int row, int col);

// The pointer's cell and buttons. A press (the driver's press count) counts once; presses made
// before the reader starts, and a button already held then, do not count.
class PointerReader {
 public:
  PointerReader();
  // Reads the driver; false without a mouse.
  bool read();
  int row() const { return row_; }
  int col() const { return col_; }
  bool left_pressed() const { return left_pressed_; }
  bool right_pressed() const { return right_pressed_; }
  bool right_held() const { return right_down_; }

 private:
  int row_ = -1, col_ = -1;
  bool right_down_ = false;
  bool left_pressed_ = false, right_pressed_ = false;
};

// One hint on the screen at a time; showing another puts the first one's row back.
class HintRow {
 public:
  void show(const HintLine* hint);
  void remove();

 private:
  std::array<std::uint8_t, 160> saved_{};
  int row_ = -1;
};

// The hooks' view of a covered area: a region allocated and announced when the hooks are
// active, restored or freed exactly once.
class CoveredRegion {
 public:
  // Allocates the region when the hooks are active; throws std::bad_alloc.
  void prepare();
  void announce(int row, int col, int rows, int cols);
  void restore();  // hook_restore_region
  void release();  // hook_free_region

 private:
  HookRegionPtr region_;
};

// The cursor position at the start of a menu or box, put back at its end.
struct SavedCursor {
  int row = 0, col = 0;
  void save();
  void put_back() const;
};

// The scrolling list of the pull-down and the list menu.
struct ListLayout {
  const char* const* labels;
  int count;
  int visible;
  int text_row, text_col, width;
  int fg, bg;
  const HintLine* hints;
  bool scrolls;       // PgUp and PgDn work (otherwise they are unmatched keys)
  bool arrows_leave;  // Left → −2, Right → −3
};

// The labels of a bar over a pull-down: row, first and last columns, the pull-down's own item.
struct BarLabels {
  int row;
  const int* left;
  const int* right;
  int own;
  int count;
  bool other_item_at(int r, int c) const;
};

// Draws the list, runs it until a choice and returns the chosen entry, −1 Esc, −2 Left, −3
// Right, or −4 for a left click on another item of the bar (when there is one). The hint is
// left shown; the caller removes it.
int run_list(const ListLayout& layout, const std::vector<int>& hot_keys, HintRow& hint, const BarLabels* bar);

}  // namespace ui::detail
