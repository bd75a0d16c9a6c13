/*
 * Draws a modal question box in text mode and waits for a key or mouse press to choose a button.
 * The constructor only works out the geometry; take_memory must succeed before run, which saves
 * the screen, opens the box, and puts everything back after answer returns. All button rows are
 * counted up from the bottom of the box, so drawing and hit testing share the same positions.
 * focus_ is the one state that keys and pointer both change, and its value is what Enter returns.
 */
#include "uilib/msgbox.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "uilib/hw.h"
#include "uilib/keys.h"
#include "uilib/menu_detail.h"
#include "uilib/scr.h"
#include "uilib/settings.h"

namespace ui {
namespace {

// The button offsets rely on this width: the three-button set ends at l + 27, inside text columns
// l to l + 28.
constexpr int kTextWidth = 29;

struct Button {
  const char* text;
  int first, last;  // face columns
  int text_col;
  char letter;  // lower case; the upper case chooses too
};

struct Rect {
  int top, left, bottom, right;
};

struct ButtonSet {
  std::array<Button, 3> at{};
  std::size_t size = 0;
};

// The buttons of a kind for a box whose text area starts in column l and whose right column is
// r; f is 1 with a frame.
ButtonSet buttons_of(MessageBoxKind kind, int l, int r, int f) {
  // n makes up for the frame column, so right-hand buttons keep their distance from the text area.
  // NO starts 21 columns after l in both cases: l 20, r 48 without a frame gives 41; l 21, r 50
  // with one gives 42.
  const int n = 1 - f;
  switch (kind) {
    case kBoxYesNo: return {{{{"YES", l + 2, l + 8, l + 4, 'y'}, {"NO", r - 8 + n, r - f - 2, r - 6 + n, 'n'}}}, 2};
    case kBoxOkCancel:
      return {{{{"OK", l + 2, l + 7, l + 4, 'o'}, {"CANCEL", r - 12 + n, r - f - 2, r - 10 + n, 'c'}}}, 2};
    case kBoxYesNoCancel:
      return {{{{"YES", l + 1, l + 7, l + 3, 'y'},
                {"NO", l + 10, l + 15, l + 12, 'n'},
                {"CANCEL", l + 18, l + 27, l + 20, 'c'}}},
              3};
    default: return {};
  }
}

// True for a letter of any button set, not just the one shown; answer uses this to tell a near
// miss from a wrong key.
bool is_button_letter(int code) {
  for (const char c : {'y', 'n', 'o', 'c'})
    if (code == c || code == c - 32) return true;
  return false;
}

void draw_rect(const Rect& r, int fg, int bg, int frame) {
  scr_clear_rect(0, fg, bg, r.top, r.left, r.bottom, r.right, 0);
  scr_box(r.top, r.left, r.bottom, r.right, fg, bg, frame);
}

class MessageBox {
 public:
  MessageBox(MessageBoxKind kind, int row, int col, int frame, int fg, int bg, int button_fg, int button_bg,
             const char* const* lines, int count)
      : frame_(frame), fg_(fg), bg_(bg), button_fg_(button_fg), button_bg_(button_bg), lines_(lines),
        count_(std::max(count, 0)) {
    const int f = frame != kFrameNone ? 1 : 0;
    // Six rows beyond the text hold the frame, spacing and buttons. Row 5 with one line gives
    // bottom 12, and column 20 gives right 48, or 50 framed.
    box_ = {row, col, row + count_ + 6, col + kTextWidth - 1 + 2 * f};
    text_row_ = row + f;
    text_col_ = col + f;
    buttons_ = buttons_of(kind, text_col_, box_.right, f);
    // Middle column of the first button's face, which starts one column further left in the
    // three-button set.
    pointer_col_ = text_col_ + (kind == kBoxYesNoCancel ? 4 : 5);
  }

  bool take_memory() {
    // All buffers are obtained before anything is drawn, so a failure can be reported with the
    // screen untouched.
    try {
      under_.resize(saved_rect_bytes(box_.top, box_.left, box_.bottom, box_.right));
      region_.prepare();
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  int run() {
    cursor_.save();
    scr_hide_cursor();
    // The pointer must be off the screen before the save, or its image could be stored and later
    // put back as text.
    detail::pointer_hide();
    scr_save_rect(box_.top, box_.left, box_.bottom, box_.right, under_.data());
    grow();
    region_.announce(box_.top, box_.left, box_.bottom - box_.top + 1, box_.right - box_.left + 1);
    for (int i = 0; i < count_; ++i) {
      hw_set_cursor(text_row_ + i, text_col_);
      hw_write_max(lines_[i], fg_, bg_, kTextWidth);
    }
    for (std::size_t i = 0; i < buttons_.size; ++i) draw_button(i);
    detail::pointer_to_cell(bottom() - 3, pointer_col_);
    detail::pointer_show();
    const int result = answer();
    detail::pointer_hide();
    region_.restore();
    shrink();
    scr_cursor_normal();
    cursor_.put_back();
    detail::pointer_show();
    return result;
  }

 private:
  int bottom() const { return box_.bottom; }
  // A step of zero or less counts as 1; otherwise the loop in grow would never end.
  static int step() { return std::max<int>(ui_box_step, 1); }

  void grow() const {
    const int w = box_.right - box_.left + 1;
    const int h = box_.bottom - box_.top + 1;
    // Starts from a single cell near the middle: rows 5 to 12 give top and bottom 7, columns 20 to
    // 48 give left and right 33.
    Rect r{box_.top + h / 2 - (h % 2 == 0 ? 2 : 1), box_.left + w / 2 - (w % 2 == 0 ? 2 : 1), box_.bottom - h / 2 - 1,
           box_.right - w / 2 - 1};
    r.top = std::max(r.top, box_.top);
    r.left = std::max(r.left, box_.left);
    r.bottom = std::clamp(r.bottom, r.top, box_.bottom);
    r.right = std::clamp(r.right, r.left, box_.right);
    while (r.top > box_.top || r.left > box_.left || r.bottom < box_.bottom || r.right < box_.right) {
      draw_rect(r, fg_, bg_, frame_);
      r = {std::max(r.top - step(), box_.top), std::max(r.left - step(), box_.left),
           std::min(r.bottom + step(), box_.bottom), std::min(r.right + step(), box_.right)};
    }
    // The loop ends as soon as r equals the box, before drawing it, so the full size is drawn
    // here.
    draw_rect(box_, fg_, bg_, frame_);
  }

  void shrink() const {
    Rect r = box_;
    while (r.right - r.left > step() && r.bottom - r.top > step()) {
      // The whole area is restored before each smaller box, so the cells it no longer covers show
      // the old screen.
      scr_restore_rect(box_.top, box_.left, box_.bottom, box_.right, under_.data());
      draw_rect(r, fg_, bg_, frame_);
      r = {r.top + step(), r.left + step(), r.bottom - step(), r.right - step()};
    }
    scr_restore_rect(box_.top, box_.left, box_.bottom, box_.right, under_.data());
  }

  void draw_button(std::size_t i) const {
    const Button& b = buttons_.at[i];
    scr_clear_rect(0, button_fg_, button_bg_, bottom() - 4, b.first, bottom() - 2, b.last, 0);
    scr_text_at(b.text, button_fg_, button_bg_, bottom() - 3, b.text_col);
    // Focus shows only in the border, drawn with the two button colours exchanged; the text keeps
    // its colours.
    if (i == focus_) scr_box(bottom() - 4, b.first, bottom() - 2, b.last, button_bg_, button_fg_, kFrameDouble);
    else scr_box(bottom() - 4, b.first, bottom() - 2, b.last, button_fg_, button_bg_, kFrameSingle);
  }

  void focus(std::size_t i) {
    if (i == focus_) return;
    detail::pointer_hide();
    const std::size_t old = focus_;
    focus_ = i;
    draw_button(old);
    draw_button(focus_);
    detail::pointer_show();
  }

  void focus_and_follow(std::size_t i) {
    focus(i);
    // The pointer moves along with the focus; left on the old face, its next reading there would
    // take the focus back.
    detail::pointer_to_cell(bottom() - 3, buttons_.at[focus_].text_col);
  }

  int button_at(int row, int col) const {
    if (row < bottom() - 4 || row > bottom() - 2) return -1;
    for (std::size_t i = 0; i < buttons_.size; ++i)
      if (col >= buttons_.at[i].first && col <= buttons_.at[i].last) return static_cast<int>(i);
    return -1;
  }

  // Reads keys and the pointer until an answer.
  int answer() {
    const std::size_t n = buttons_.size;
    detail::PointerReader pointer;
    for (;;) {
      int code = 0;
      if (detail::poll_menu_key(code)) {
        if (code == key::kEnter) return static_cast<int>(focus_);
        // Must come before the focus arithmetic below, which takes remainders by n.
        if (n == 0) {
          ui_error_beep();
          continue;
        }
        if (code == key::kRight || code == key::kTab) {
          focus_and_follow((focus_ + 1) % n);
          continue;
        }
        if (code == key::kLeft || code == key::kShiftTab) {
          // Adding n first keeps the unsigned value from going below zero: from 0 with three
          // buttons, (0 + 3 - 1) % 3 is 2.
          focus_and_follow((focus_ + n - 1) % n);
          continue;
        }
        for (std::size_t i = 0; i < n; ++i)
          if (code == buttons_.at[i].letter || code == buttons_.at[i].letter - 32) {
            focus(i);
            return static_cast<int>(i);
          }
        // A letter belonging only to another button set moves the focus one on instead of
        // answering.
        if (is_button_letter(code)) focus_and_follow((focus_ + 1) % n);
        else ui_error_beep();
        continue;
      }
      if (!pointer.read()) continue;
      const int at = button_at(pointer.row(), pointer.col());
      if (at < 0) continue;
      focus(static_cast<std::size_t>(at));
      // Pointing at a face only focuses it; a left press is needed to answer.
      if (pointer.left_pressed()) return at;
    }
  }

  Rect box_{};
  int frame_, fg_, bg_, button_fg_, button_bg_;
  // Borrowed from the caller, so the array and its strings must stay valid until run has drawn
  // them.
  const char* const* lines_;
  int count_;
  int text_row_ = 0, text_col_ = 0, pointer_col_ = 0;
  ButtonSet buttons_;
  std::size_t focus_ = 0;
  std::vector<std::uint8_t> under_;
  detail::CoveredRegion region_;
  detail::SavedCursor cursor_;
};

}  // namespace

int ui_message_box(MessageBoxKind kind, int row, int col, int frame, int fg, int bg, int button_fg, int button_bg,
                   const char* const* lines, int count) {
  MessageBox box(kind, row, col, frame, fg, bg, button_fg, button_bg, lines, count);
  if (!box.take_memory()) return -1;
  return box.run();
}

}  // namespace ui
