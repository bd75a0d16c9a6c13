// The pull-down of the bar menu and the stand-alone list menu: one scrolling list in a box.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "uilib/menu.h"
#include "uilib/menu_detail.h"
#include "uilib/scr.h"
#include "uilib/settings.h"

namespace ui {
namespace {

using detail::HintRow;
using detail::ListLayout;

// Corners are inclusive, hence the + 1 in both sizes.
struct Box {
  int top, left, bottom, right;
  int rows() const { return bottom - top + 1; }
  int cols() const { return right - left + 1; }
};

// Counts bytes, and the callers use the result as columns, one byte to a cell.
int longest(const char* const* labels, int count) {
  std::size_t m = 0;
  for (int i = 0; i < count; ++i) m = std::max(m, std::strlen(labels[i]));
  return static_cast<int>(m);
}

std::vector<int> hot_keys_of(const char* const* labels, int count) {
  std::vector<int> keys(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) keys[static_cast<std::size_t>(i)] = detail::hot_key_of(labels[i]);
  return keys;
}

// The work memory of one list, all taken before anything is drawn.
struct ListMemory {
  std::vector<std::uint8_t> under;
  std::vector<int> hot_keys;
  detail::CoveredRegion region;

  // Turns a failed allocation into false, so the menus return −1 with the screen still untouched.
  bool take(const Box& box, const char* const* labels, int count) {
    try {
      under.resize(saved_rect_bytes(box.top, box.left, box.bottom, box.right));
      hot_keys = hot_keys_of(labels, count);
      region.prepare();
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
};

// Saves the area, clears it and draws its frame; announces it to the hooks.
void open_box(const Box& box, int fg, int bg, int frame, ListMemory& memory) {
  // The save must come before the clear, since close_box puts these cells back.
  scr_save_rect(box.top, box.left, box.bottom, box.right, memory.under.data());
  scr_clear_rect(0, fg, bg, box.top, box.left, box.bottom, box.right, 0);
  scr_box(box.top, box.left, box.bottom, box.right, fg, bg, frame);
  memory.region.announce(box.top, box.left, box.rows(), box.cols());
}

void close_box(const Box& box, HintRow& hint, ListMemory& memory) {
  // Undone in reverse order: the hint may lie across the box, and its saved row then holds box
  // cells.
  hint.remove();
  memory.region.restore();
  scr_restore_rect(box.top, box.left, box.bottom, box.right, memory.under.data());
}

}  // namespace

// Returns what run_list returns; −1 also stands for an empty list or a lack of memory.
int ui_pulldown(int bar_row, const int* item_left, const int* item_right, int item_index, int item_count, int top_row,
                int left_col, const char* const* labels, int label_count, int visible_rows, int fg, int bg, int frame,
                const HintLine* hints) {
  if (label_count < 1) return -1;
  const int visible = std::clamp(visible_rows, 1, label_count);
  const int m = longest(labels, label_count);
  const bool framed = frame != kFrameNone;
  int left = left_col;
  // Shifts the box left so that its last column is 79. Ten-column labels at 75 move to 70
  // unframed; framed, at 70 they move to 68, as the frame takes two more columns.
  if (!framed && left + m > 79) left = 80 - m;
  if (framed && left + m > 77) left = 78 - m;
  const int inset = framed ? 1 : 0;
  const Box box{top_row, left, top_row + visible - 1 + 2 * inset, left + m - 1 + 2 * inset};

  ListMemory memory;
  HintRow hint;
  if (!memory.take(box, labels, label_count)) return -1;
  const detail::BarLabels bar{bar_row, item_left, item_right, item_index, item_count};
  // PgUp and PgDn are enabled here even when all entries fit, and Left and Right leave the list.
  const ListLayout layout{labels, label_count, visible, top_row + inset, left + inset, m, fg, bg, hints, true, true};

  // The pointer is hidden while cells are saved and drawn; run_list shows it, so it is hidden
  // again before the restore.
  detail::pointer_hide();
  open_box(box, fg, bg, frame, memory);
  const int result = detail::run_list(layout, memory.hot_keys, hint, &bar);
  detail::pointer_hide();
  close_box(box, hint, memory);
  detail::pointer_show();
  return result;
}

int ui_list_menu(int row, int col, const char* const* labels, int count, int visible_rows, int fg, int bg, int frame,
                 const char* title, int title_below, const HintLine* hints) {
  if (count < 1) return -1;
  const int visible = std::clamp(visible_rows, 1, count);
  const char* shown_title = title != nullptr ? title : "";
  const int title_length = static_cast<int>(std::strlen(shown_title));
  const int w = std::max(longest(labels, count), title_length);
  const bool framed = frame != kFrameNone;
  Box box{};
  int text_row = row;
  int title_row = -1;
  if (framed) {
    box = {row, col, row + visible + 1, col + w + 1};
    text_row = row + 1;
    if (title_length > 0) title_row = title_below != 0 ? box.bottom : row;
  } else {
    const int extra = title_length > 0 ? 1 : 0;
    // An unframed title takes a row of its own. With row 5 and 6 visible entries the box is rows 5
    // to 11: a title above puts the text on 6, a title below goes on 11.
    box = {row, col, row + visible - 1 + extra, col + w - 1};
    if (title_length > 0) {
      title_row = title_below != 0 ? row + visible : row;
      if (title_below == 0) text_row = row + 1;
    }
  }
  const int text_col = framed ? col + 1 : col;

  ListMemory memory;
  HintRow hint;
  if (!memory.take(box, labels, count)) return -1;
  const ListLayout layout{labels, count, visible, text_row, text_col, w, fg, bg, hints, count > visible, false};

  detail::SavedCursor cursor;
  cursor.save();
  scr_hide_cursor();
  detail::pointer_hide();
  open_box(box, fg, bg, frame, memory);
  // Centres over the whole box: at column 30, a 13-column box and a 10-character title start the
  // text at 31.
  if (title_row >= 0) scr_text_at(shown_title, fg, bg, title_row, col + (box.cols() - title_length) / 2);
  // Only the outermost menu moves the pointer to its first entry.
  if (ui_menu_depth == 0) detail::pointer_to_cell(text_row, text_col);
  ++ui_menu_depth;
  const int result = detail::run_list(layout, memory.hot_keys, hint, nullptr);
  detail::pointer_hide();
  close_box(box, hint, memory);
  --ui_menu_depth;
  // A nested menu leaves the cursor hidden for the menu still open around it.
  if (ui_menu_depth == 0) scr_cursor_normal();
  cursor.put_back();
  detail::pointer_show();
  return result;
}

}  // namespace ui
