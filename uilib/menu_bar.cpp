// The bar menu: items across the screen that run the caller's routines or open pull-downs.
#include <cstring>
#include <new>
#include <vector>

#include "uilib/hw.h"
#include "uilib/keys.h"
#include "uilib/menu.h"
#include "uilib/menu_detail.h"
#include "uilib/scr.h"
#include "uilib/settings.h"

namespace ui {
namespace {

constexpr int kColumns = 80;

// One run of a bar menu. The caller must use fits(), take_memory() and run() in that order: run()
// writes to the column lists and screen buffers that take_memory() sizes. Inside run(), lay_out()
// sets the label columns before anything is drawn or marked, and close() undoes what the start of
// run() did.
class BarMenu {
 public:
  BarMenu(const char* title, int title_below, int row, int fg, int bg, const BarItem* items, int count, int frame,
          int keep_bar, const HintLine* bar_hints)
      : title_(title != nullptr ? title : ""), title_below_(title_below != 0), top_(row), fg_(fg), bg_(bg),
        items_(items), count_(count), frame_(frame), keep_bar_(keep_bar != 0), bar_hints_(bar_hints) {}

  // → false when the labels need more than 80 columns.
  bool fits() const {
    // Counts one separating column after each label: ten labels of 7 characters need exactly 80
    // and fit.
    int total = 0;
    for (int i = 0; i < count_; ++i) total += static_cast<int>(std::strlen(items_[i].label)) + 1;
    return total <= kColumns;
  }

  // → false when memory is short.
  bool take_memory() {
    // Everything is allocated before the first drawing, so a shortage leaves the screen untouched.
    try {
      const auto n = static_cast<std::size_t>(count_);
      left_.resize(n);
      right_.resize(n);
      hot_keys_.resize(n);
      // Two bytes a cell, character and attribute: a framed bar of 3 rows takes 480 bytes.
      const std::size_t bytes = static_cast<std::size_t>(rows()) * kColumns * 2;
      under_.resize(bytes);
      bar_.resize(bytes);
      region_.prepare();
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  int run(int& chosen);

 private:
  bool framed() const { return frame_ != kFrameNone; }
  bool has_title() const { return title_[0] != '\0'; }
  int rows() const { return framed() ? 3 : (has_title() ? 2 : 1); }
  int bottom() const { return top_ + rows() - 1; }
  // Without a frame, a title above pushes the labels down one row: with top_ 5 the title is on 5
  // and the labels on 6. A frame puts the labels on its middle row and the title on a border row.
  int bar_row() const {
    if (framed()) return top_ + 1;
    return has_title() && !title_below_ ? top_ + 1 : top_;
  }
  int title_row() const {
    if (framed()) return title_below_ ? top_ + 2 : top_;
    return title_below_ ? top_ + 1 : top_;
  }
  const BarItem& item() const { return items_[current_]; }
  bool has_entries(int i) const { return items_[i].entry_count > 0 && items_[i].entries != nullptr; }

  void lay_out();
  void draw();
  // Highlights by swapping foreground and background, so mark(false) must run while current_ still
  // names the old item.
  void mark(bool on) const {
    const int r = bar_row();
    if (on) hw_fill_attr(r, left_[cur()], r, right_[cur()], bg_, fg_);
    else hw_fill_attr(r, left_[cur()], r, right_[cur()], fg_, bg_);
  }
  std::size_t cur() const { return static_cast<std::size_t>(current_); }
  void show_hint() { hint_.show(bar_hints_ != nullptr ? &bar_hints_[current_] : nullptr); }
  void move_to(int index);
  int item_at(int row, int col) const;
  // Chooses the current item. → false when the menu ends.
  bool choose();
  void run_routine(MenuRoutine routine);
  void close();

  const char* title_;
  bool title_below_;
  int top_, fg_, bg_;
  const BarItem* items_;
  int count_;
  int frame_;
  bool keep_bar_;
  const HintLine* bar_hints_;

  std::vector<int> left_, right_, hot_keys_;
  std::vector<std::uint8_t> under_, bar_;
  detail::CoveredRegion region_;
  detail::HintRow hint_;
  detail::SavedCursor cursor_;
  int current_ = 0;
  // Stays -1 until the user moves or chooses, which is what run() returns when Esc is the first
  // key.
  int reached_ = -1;
  bool open_pulldowns_ = false;  // the last pull-down was left towards another item
  int* chosen_ = nullptr;
};

// Spreads the labels over the full width, giving the columns left over to the first gaps. Labels
// of 5, 6 and 4 without a frame leave 65 columns for two gaps, 33 and 32 wide, so they start at
// columns 0, 38 and 76 and the last one ends at 79. A frame keeps two columns free on either side.
void BarMenu::lay_out() {
  int sum = 0;
  for (int i = 0; i < count_; ++i) sum += static_cast<int>(std::strlen(items_[i].label));
  const int usable = framed() ? kColumns - 4 : kColumns;
  const int spaces = count_ > 1 ? std::max(usable - sum, 0) : 0;
  // A single label has no gap, and the test avoids dividing by zero.
  const int gap = count_ > 1 ? spaces / (count_ - 1) : 0;
  const int wider = count_ > 1 ? spaces % (count_ - 1) : 0;
  int start = framed() ? 2 : 0;
  for (int i = 0; i < count_; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const int length = static_cast<int>(std::strlen(items_[i].label));
    left_[at] = start;
    right_[at] = start + length - 1;
    hot_keys_[at] = detail::hot_key_of(items_[i].label);
    start = right_[at] + gap + (i < wider ? 1 : 0) + 1;
  }
}

void BarMenu::draw() {
  scr_save_rect(top_, 0, bottom(), kColumns - 1, under_.data());
  scr_clear_rect(0, fg_, bg_, top_, 0, bottom(), kColumns - 1, 0);
  scr_box(top_, 0, bottom(), kColumns - 1, fg_, bg_, frame_);
  if (has_title()) scr_text_at(title_, fg_, bg_, title_row(), (kColumns - static_cast<int>(std::strlen(title_))) / 2);
  for (int i = 0; i < count_; ++i)
    scr_text_at(items_[i].label, fg_, bg_, bar_row(), left_[static_cast<std::size_t>(i)]);
}

void BarMenu::move_to(int index) {
  detail::pointer_hide();
  mark(false);
  // Wraps at both ends: with 4 items, -1 becomes 3 and 4 becomes 0.
  current_ = (index + count_) % count_;
  reached_ = current_;
  mark(true);
  // The pointer goes along with the highlight, because with open_pulldowns_ set run() opens the
  // item the pointer is on.
  detail::pointer_to_cell(bar_row(), left_[cur()]);
  detail::pointer_show();
  show_hint();
}

int BarMenu::item_at(int row, int col) const {
  if (row != bar_row()) return -1;
  for (int i = 0; i < count_; ++i)
    if (col >= left_[static_cast<std::size_t>(i)] && col <= right_[static_cast<std::size_t>(i)]) return i;
  return -1;
}

void BarMenu::run_routine(MenuRoutine routine) {
  hint_.remove();
  detail::pointer_hide();
  // Unless the bar is kept, the routine gets the screen as it was without the bar, and the bar's
  // own cells are set aside in bar_.
  if (!keep_bar_) {
    scr_save_rect(top_, 0, bottom(), kColumns - 1, bar_.data());
    scr_restore_rect(top_, 0, bottom(), kColumns - 1, under_.data());
    region_.restore();
  }
  detail::pointer_show();
  routine();
  detail::pointer_hide();
  if (!keep_bar_) {
    // The routine may have changed these rows, so what lies beneath is saved afresh before the bar
    // returns; the older copy would bring back outdated cells at the end.
    scr_save_rect(top_, 0, bottom(), kColumns - 1, under_.data());
    scr_restore_rect(top_, 0, bottom(), kColumns - 1, bar_.data());
    // A new region for the bar taken again; without memory the hooks hear no more of it.
    try {
      region_.prepare();
    } catch (const std::bad_alloc&) {
    }
    region_.announce(top_, 0, rows(), kColumns);
  }
  detail::pointer_show();
  show_hint();
}

// Each pass handles one item. Left, Right or a click on another label leads to the next pass, so
// pull-downs follow one another without going back to run().
bool BarMenu::choose() {
  for (;;) {
    const BarItem& it = item();
    if (!has_entries(current_)) {
      open_pulldowns_ = false;
      // An item without entries and without a handler list ends the menu. A list whose first
      // routine is null does nothing, and the menu goes on.
      if (it.handlers == nullptr) return false;
      if (it.handlers[0] != nullptr) run_routine(it.handlers[0]);
      return true;
    }
    // The pull-down starts right below the bar, or below the bar's lower border when it is framed.
    const int top = bar_row() + (framed() ? 2 : 1);
    const int r = ui_pulldown(bar_row(), left_.data(), right_.data(), current_, count_, top, left_[cur()], it.entries,
                              it.entry_count, it.visible_rows, it.fg, it.bg, it.frame, it.hints);
    *chosen_ = r;
    // The results -2 to -4 leave towards another item and keep pull-downs open; a choice or Esc
    // ends that state.
    open_pulldowns_ = r <= -2;
    if (r >= 0) {
      if (it.handlers != nullptr && it.handlers[r] != nullptr) run_routine(it.handlers[r]);
      return true;
    }
    // Esc closes the pull-down but not the bar.
    if (r == -1) return true;
    int next = current_;
    if (r == -2) next = current_ - 1;
    if (r == -3) next = current_ + 1;
    if (r == -4) {
      detail::PointerReader pointer;
      pointer.read();
      const int under = item_at(pointer.row(), pointer.col());
      if (under >= 0) next = under;
    }
    move_to(next);
    // Moving onto an item without entries just highlights it and does not run its routine.
    // open_pulldowns_ stays set, so moving on to an item with entries opens its pull-down at once.
    if (!has_entries(current_)) return true;
  }
}

void BarMenu::close() {
  detail::pointer_hide();
  hint_.remove();
  if (!keep_bar_) {
    region_.restore();
    scr_restore_rect(top_, 0, bottom(), kColumns - 1, under_.data());
  }
  --ui_menu_depth;
  detail::pointer_show();
  // Inside another menu the depth is still above 0 here, and the cursor stays as that menu needs
  // it.
  if (ui_menu_depth == 0) scr_cursor_normal();
  cursor_.put_back();
  if (keep_bar_) region_.release();
}

int BarMenu::run(int& chosen) {
  chosen_ = &chosen;
  lay_out();
  cursor_.save();
  scr_hide_cursor();
  detail::pointer_hide();
  draw();
  region_.announce(top_, 0, rows(), kColumns);
  mark(true);
  // Only the outermost menu moves the pointer to its first label.
  if (ui_menu_depth == 0) detail::pointer_to_cell(bar_row(), left_[0]);
  detail::pointer_show();
  show_hint();
  ++ui_menu_depth;

  detail::PointerReader pointer;
  bool running = true;
  while (running) {
    int code = 0;
    // Keys come first; the pointer is read only in a pass without a key.
    if (detail::poll_menu_key(code)) {
      if (code == key::kLeft) move_to(current_ - 1);
      else if (code == key::kRight || code == ' ') move_to(current_ + 1);
      else if (code == key::kEnter) {
        reached_ = current_;
        running = choose();
        // A fresh reader, so that what was read before the pull-down or routine does not carry
        // over.
        pointer = {};
        continue;
      } else if (code == key::kEsc) break;
      else {
        const int hit = detail::match_hot_key(hot_keys_, code);
        if (hit >= 0) {
          move_to(hit);
          running = choose();
          pointer = {};
        } else if (code != 0) {
          ui_error_beep();
        }
        continue;
      }
      // After Left, Right or the blank, the new item's pull-down opens by itself if the last one
      // was left sideways.
      if (open_pulldowns_ && has_entries(current_)) {
        running = choose();
        pointer = {};
      }
      continue;
    }
    if (!pointer.read()) continue;
    const int under = item_at(pointer.row(), pointer.col());
    // Tested before the label check, so a right click between two labels ends the menu too.
    if (pointer.right_pressed() && pointer.row() == bar_row()) break;
    if (under < 0) continue;
    // While pull-downs are open, the pointer need only reach a label with entries; otherwise it
    // takes a click.
    if (pointer.left_pressed() || (open_pulldowns_ && has_entries(under))) {
      if (under != current_) move_to(under);
      reached_ = current_;
      running = choose();
      pointer = {};
    }
  }
  close();
  // Esc and the right button leave the loop with running still true and return the item last
  // reached; running is false only when choose() ended the menu on the current item.
  return running ? reached_ : current_;
}

}  // namespace

int ui_bar_menu(const char* title, int title_below, int row, int fg, int bg, const BarItem* items, int item_count,
                int frame, int keep_bar, const HintLine* bar_hints, int& chosen) {
  // Set first, so that the early returns below also leave -1 in it.
  chosen = -1;
  if (item_count < 1) return -1;
  BarMenu menu(title, title_below, row, fg, bg, items, item_count, frame, keep_bar, bar_hints);
  if (!menu.fits()) return -2;
  if (!menu.take_memory()) return -1;
  return menu.run(chosen);
}

}  // namespace ui
