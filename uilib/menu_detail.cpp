/*
 * Runs the scrolling list of a menu and supplies what surrounds it: hot-key matching, key and
 * pointer polling, the hint row, the hook region and the cursor. run_list draws the window and
 * loops; a waiting key is served first and the pointer is read only when there is none. Keys and
 * pointer both change the window through ListWindow::go, which does the redrawing. What a piece
 * has saved must be put back through its counterpart.
 */
#include "uilib/menu_detail.h"

#include <algorithm>

#include "uilib/hw.h"
#include "uilib/keys.h"
#include "uilib/mouse.h"
#include "uilib/scr.h"
#include "uilib/settings.h"
#include "uilib/sys.h"

namespace ui::detail {

// A label of blanks alone yields 0, as the scan stops at the terminator. The cast keeps characters
// above 127 positive where char is signed; otherwise they would not exceed 90.
int hot_key_of(const char* label) {
  const char* p = label;
  while (*p == ' ') ++p;
  return lowered_key(static_cast<unsigned char>(*p));
}

// 'b' is 98 and becomes 66, the code of 'B'; 'B' itself and the negative codes of extended keys
// pass unchanged.
int lowered_key(int code) { return code > 90 ? code - 32 : code; }

// One repeated key anywhere refuses every letter, even one that is unique. The check sorts a copy
// because the result is an index into the original order.
int match_hot_key(const std::vector<int>& keys, int code) {
  std::vector<int> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return -1;
  const int k = lowered_key(code);
  const auto it = std::find(keys.begin(), keys.end(), k);
  return it == keys.end() ? -1 : static_cast<int>(it - keys.begin());
}

bool poll_menu_key(int& code) {
  int c = 0;
  const int kind = ui_poll_key(c);
  if (kind < 0) return false;
  code = kind == 1 ? -c : c;
  return true;
}

void pointer_hide() {
  if (ui_mouse_present == 1) ms_hide();
}

void pointer_show() {
  if (ui_mouse_present == 1) ms_show();
}

void pointer_to_cell(int row, int col) {
  if (ui_mouse_present == 1) ms_move_to(ms_x_of(col), ms_y_of(row));
}

PointerReader::PointerReader() {
  // Presses from before the start are dropped.
  read();
  left_pressed_ = right_pressed_ = false;
}

// Clearing first means a press lasts until the next read, so callers must look at it before
// reading again. The cell comes from the status call, not from where the press happened.
bool PointerReader::read() {
  left_pressed_ = right_pressed_ = false;
  if (ui_mouse_present != 1) return false;
  int x = 0, y = 0, left = 0, right = 0;
  int presses = 0, px = 0, py = 0;
  ms_press_info(0, presses, px, py);
  left_pressed_ = presses > 0;
  ms_press_info(1, presses, px, py);
  right_pressed_ = presses > 0;
  ms_status(x, y, left, right);
  row_ = ms_row_of(y);
  col_ = ms_col_of(x);
  right_down_ = right != 0;
  return true;
}

void HintRow::show(const HintLine* hint) {
  // saved_ has room for one row of 80 two-byte cells, so the old row must go back before it is
  // overwritten.
  remove();
  if (hint == nullptr || hint->text == nullptr) return;
  row_ = hint->row;
  scr_hint_line(hint->row, hint->column, hint->fg, hint->bg, saved_.data(), hint->text);
}

void HintRow::remove() {
  if (row_ < 0) return;
  scr_restore_rect(row_, 0, row_, 79, saved_.data());
  row_ = -1;
}

void CoveredRegion::prepare() {
  hook_install_defaults();
  if (ui_hooks_active == 1) region_ = std::make_unique<HookRegion>();
}

void CoveredRegion::announce(int row, int col, int rows, int cols) {
  hook_save_region(row, col, rows, cols, region_.get());
}

void CoveredRegion::restore() { hook_restore_region(std::move(region_)); }

void CoveredRegion::release() { hook_free_region(std::move(region_)); }

void SavedCursor::save() { hw_get_cursor(row, col); }

void SavedCursor::put_back() const { hw_set_cursor(row, col); }

namespace {

// The window over the labels. Invariants: 0 <= top <= count - visible; top <= current <
// top + visible.
class ListWindow {
 public:
  explicit ListWindow(const ListLayout& l) : l_(l) {}

  int current() const { return current_; }
  int row_of_current() const { return current_ - top_; }

  void draw_all() const {
    for (int r = 0; r < l_.visible; ++r) {
      const int row = l_.text_row + r;
      hw_set_cursor(row, l_.text_col);
      const int written = hw_write_max(l_.labels[top_ + r], l_.fg, l_.bg, l_.width);
      // Blanks fill the rest of the width, or a shorter label would leave the tail of the one
      // scrolled away.
      if (written < l_.width) {
        hw_set_cursor(row, l_.text_col + written);
        hw_write_cells(l_.width - written, ' ', l_.fg, l_.bg);
      }
    }
    mark(true);
  }

  // Moves to a new window and current entry, redrawing what changed.
  void go(int top, int current) {
    if (top != top_) {
      top_ = top;
      current_ = current;
      draw_all();
      return;
    }
    // mark takes its row from current_, so the old highlight is removed before current_ changes.
    mark(false);
    current_ = current;
    mark(true);
  }

  // The movement keys. → true when the key is one of them (moved or not).
  bool move_key(int code) {
    const int v = l_.visible;
    const int last = l_.count - 1;
    const int bottom_top = l_.count - v;
    switch (code) {
      case key::kUp:
        // At top 0 the key wraps to the last row of the window, not of the list: entry 4 of 20
        // with 5 rows.
        if (row_of_current() > 0) go(top_, current_ - 1);
        else if (top_ > 0) go(top_ - 1, current_ - 1);
        else go(0, v - 1);
        return true;
      case key::kDown:
      case ' ':
        if (row_of_current() < v - 1) go(top_, current_ + 1);
        else if (top_ + v < l_.count) go(top_ + 1, current_ + 1);
        else go(top_, top_);
        return true;
      case key::kPgUp:
        if (!l_.scrolls) return false;
        if (current_ == 0) return true;
        // With 5 rows, entry 7 goes to 0, while entry 11 under top 10 goes to 6 under top 5. From
        // 2 * v on, top exceeds v, so the subtraction stays positive.
        if (current_ < 2 * v) go(0, 0);
        else go(top_ - v, current_ - v);
        return true;
      case key::kPgDn:
        if (!l_.scrolls) return false;
        if (current_ == last) return true;
        // With 20 entries in 5 rows, entry 10 pages to 15, but 11 would pass the highest top, 15,
        // and goes to the last entry, 19.
        if (current_ + v > bottom_top) go(bottom_top, last);
        else go(top_ + v, current_ + v);
        return true;
      case key::kHome: go(0, 0); return true;
      case key::kEnd: go(bottom_top, last); return true;
      default: return false;
    }
  }

  // The entry on a screen cell of the text rows, or −1.
  int entry_at(int row, int col) const {
    const int r = row - l_.text_row;
    if (r < 0 || r >= l_.visible || col < l_.text_col || col >= l_.text_col + l_.width) return -1;
    return top_ + r;
  }

  // One step of scrolling while the right button is held on the first or last row.
  bool scroll_step() {
    // Top and entry move together, so the highlight stays on the row under the held pointer.
    if (row_of_current() == 0 && top_ > 0) {
      go(top_ - 1, current_ - 1);
      return true;
    }
    if (row_of_current() == l_.visible - 1 && top_ + l_.visible < l_.count) {
      go(top_ + 1, current_ + 1);
      return true;
    }
    return false;
  }

 private:
  void mark(bool on) const {
    const int row = l_.text_row + row_of_current();
    const int right = l_.text_col + l_.width - 1;
    if (on) hw_fill_attr(row, l_.text_col, row, right, l_.bg, l_.fg);
    else hw_fill_attr(row, l_.text_col, row, right, l_.fg, l_.bg);
  }

  const ListLayout& l_;
  int top_ = 0;
  int current_ = 0;
};

}  // namespace

bool BarLabels::other_item_at(int r, int c) const {
  if (r != row) return false;
  for (int j = 0; j < count; ++j)
    if (j != own && c >= left[j] && c <= right[j]) return true;
  return false;
}

int run_list(const ListLayout& layout, const std::vector<int>& hot_keys, HintRow& hint, const BarLabels* bar) {
  ListWindow list(layout);
  list.draw_all();
  const auto show_hint = [&] { hint.show(layout.hints != nullptr ? &layout.hints[list.current()] : nullptr); };
  const auto after_move = [&] {
    // The pointer follows the key; left behind on another row, it would take the selection back at
    // the next read.
    pointer_to_cell(layout.text_row + list.row_of_current(), layout.text_col);
    show_hint();
  };
  pointer_show();
  show_hint();
  PointerReader pointer;
  for (;;) {
    int code = 0;
    if (poll_menu_key(code)) {
      const int before = list.current();
      if (list.move_key(code)) {
        if (list.current() != before) after_move();
        continue;
      }
      if (code == key::kEsc) return -1;
      if (code == key::kEnter) return list.current();
      if (layout.arrows_leave && code == key::kLeft) return -2;
      if (layout.arrows_leave && code == key::kRight) return -3;
      const int hit = match_hot_key(hot_keys, code);
      if (hit >= 0) return hit;
      if (code != 0) ui_error_beep();
      continue;
    }
    if (!pointer.read()) continue;
    // Tested before the list rows, because entry_at turns a bar cell into −1 and the click would
    // be dropped.
    if (pointer.left_pressed() && bar != nullptr && bar->other_item_at(pointer.row(), pointer.col())) return -4;
    const int entry = list.entry_at(pointer.row(), pointer.col());
    if (entry < 0) continue;
    if (entry != list.current()) {
      // The current entry minus its row is top, so pointing never scrolls.
      list.go(list.current() - list.row_of_current(), entry);
      show_hint();
    }
    if (pointer.left_pressed()) return list.current();
    if (layout.scrolls && pointer.right_held() && list.scroll_step()) {
      show_hint();
      sys_delay(0, 0, 0, 5);
    }
  }
}

}  // namespace ui::detail
