#include "uilib/keys.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "uilib/hw.h"
#include "uilib/scr.h"
#include "uilib/sys.h"

namespace ui {
namespace {

constexpr int kCtrlC = 3;
constexpr int kMaxEditLength = 2000;

using Hook = int (*)(KeyEvent&);
// Indexed by scan code minus 59, so the order must stay F1 to F10: F3 has scan code 61 and takes
// entry 2.
constexpr Hook kFunctionKeyHooks[] = {ui_on_f1, ui_on_f2, ui_on_f3, ui_on_f4, ui_on_f5,
                                      ui_on_f6, ui_on_f7, ui_on_f8, ui_on_f9, ui_on_f10};

bool passes(int filter, int c) {
  if (c == key::kBackspace || c == key::kEnter) return true;
  switch (filter) {
    case kFilterLetters: return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' || (c >= 9 && c <= 13);
    case kFilterDigits: return (c >= '0' && c <= '9') || c == ' ';
    default: return true;
  }
}

}  // namespace

int sys_read_key(KeyEvent& event) {
  RegisterRecord r{};
  // The zeroed record asks for function 0 of interrupt 16h, which waits for a key and returns the
  // character in AL and the scan code in AH.
  hw_interrupt(0x16, r, r);
  const int character = r.al;
  const int scan = r.ah;
  // Ctrl-Break arrives with both bytes 0. It has to be caught before the next test, which would
  // report it as extended code 0, and ui_get_key would then return 0 as for a rejected character.
  if ((character == 0 && scan == 0) || character == kCtrlC) {
    event = {kCtrlC, 1};
  } else if (character == 0) {
    event = {static_cast<std::int16_t>(scan), 1};
  } else {
    event = {static_cast<std::int16_t>(character), 0};
  }
  return event.extended;
}

KeyCode ui_get_key(int filter) {
  while (hw_key_waiting() == 0) ui_idle();
  KeyEvent event{};
  if (sys_read_key(event) != 0) {
    // The scan code is kept apart because the event now carries the negative code, while the hook
    // table needs the positive one.
    const int scan = event.code;
    event.code = static_cast<std::int16_t>(-scan);
    if (scan >= 59 && scan <= 68) kFunctionKeyHooks[scan - 59](event);
    else ui_on_key(event);
    // Extended keys leave here, before the filter, with whatever code the hook left in the event.
    return event.code;
  }
  if (passes(filter, event.code)) return event.code;
  ui_error_beep();
  return 0;
}

int ui_poll_key(int& code) {
  if (hw_key_waiting() == 0) {
    ui_idle();
    return -1;
  }
  // A key is already waiting, so this does not idle. Hooks run as usual, and the sign of the code
  // they leave decides between the results 1 and 0.
  const KeyCode k = ui_get_key(kFilterNone);
  if (k < 0) {
    code = -k;
    return 1;
  }
  code = k;
  return 0;
}

// Reads through sys_read_key rather than ui_get_key, so discarded keys run no hooks and cause no
// beeps.
int ui_flush_keys() {
  KeyEvent event{};
  while (hw_key_waiting() != 0) sys_read_key(event);
  return 0;
}

void ui_error_beep() { hw_sound(500, 4); }

void ui_beep() { hw_sound(500, 2); }

namespace {

// Exit keys by mask bit, from bit 0 up.
constexpr KeyCode kExitKeys[] = {key::kEnter, key::kPgDn, key::kPgUp,  key::kTab, key::kShiftTab, key::kHome,
                                 key::kEnd,   key::kLeft, key::kRight, key::kUp,  key::kDown};

bool is_exit_key(int mask, KeyCode k) {
  for (int bit = 0; bit < 11; ++bit)
    if (kExitKeys[bit] == k && (mask & (1 << bit)) != 0) return true;
  return false;
}

// One field being edited. Invariants: text.size() <= max; cursor <= text.size() and
// cursor <= max - 1; view <= cursor < view + width; the buffer always holds the text.
class LineEditor {
 public:
  // The field starts where the screen cursor stands at construction. A width below 1 is raised to
  // 1 so that the view can hold the cursor.
  LineEditor(int max, char* buffer, int width, int fg, int bg, bool beep, bool colour)
      : max_(max), buffer_(buffer), width_(std::max(width, 1)), fg_(fg), bg_(bg), beep_(beep), colour_(colour) {
    hw_get_cursor(row_, col_);
  }

  void start(bool empty) {
    hw_write_cells(width_, ' ', fg_, bg_);
    // The length is capped at max_, so a buffer without a terminator in its first max_ bytes is
    // cut there, and store() then terminates it.
    if (empty) text_.clear();
    else text_.assign(buffer_, strnlen(buffer_, static_cast<std::size_t>(max_)));
    store();
    // A text longer than the field shows its start with the cursor on the last column; one
    // just as wide keeps the cursor behind it, the view one character on.
    cursor_ = empty ? 0 : (length() > width_ ? width_ - 1 : behind_end());
    // With a field of 8 and a maximum of 10, a text of 8 puts the cursor at 8 and the view at 1; a
    // text of 10 puts them at 7 and 0.
    view_ = cursor_ >= width_ ? cursor_ - width_ + 1 : 0;
    draw();
  }

  int length() const { return static_cast<int>(text_.size()); }

  // The index behind the last character, or on it when the text is full.
  int behind_end() const { return std::min(length(), max_ - 1); }

  void refuse() const {
    if (beep_) ui_beep();
  }

  void normal_cursor() const { colour_ ? scr_cursor_shape(0, 6, 7) : scr_cursor_shape(0, 12, 13); }

  void toggle_insert() {
    insert_ = !insert_;
    if (insert_) colour_ ? scr_cursor_shape(0, 0, 7) : scr_cursor_shape(0, 0, 13);
    else normal_cursor();
  }

  // Drops everything from the cursor on, then appends c: "abcdef" with the cursor at 2 and c = 13
  // becomes "ab" and a carriage return. As the cursor is at most max_ - 1, the result still fits.
  void end_with(char c) {
    text_.resize(static_cast<std::size_t>(cursor_));
    text_.push_back(c);
    store();
    draw();
  }

  void clear() {
    text_.clear();
    store();
    cursor_ = view_ = 0;
    draw();
  }

  void home() {
    cursor_ = view_ = 0;
    draw();
  }

  void end() { move_to(behind_end()); }

  void left() {
    if (cursor_ == 0) return refuse();
    move_to(cursor_ - 1);
  }

  void right() {
    // With max_ 8, "ab" lets the cursor go to 2, behind the text, and no further; a full text of 8
    // stops it at 7.
    if (cursor_ + 1 < length() || (cursor_ + 1 == length() && length() < max_)) move_to(cursor_ + 1);
    else refuse();
  }

  void backspace() {
    if (cursor_ == 0) return refuse();
    text_.erase(static_cast<std::size_t>(cursor_ - 1), 1);
    store();
    move_to(cursor_ - 1);
  }

  void del() {
    if (cursor_ >= length()) return refuse();
    text_.erase(static_cast<std::size_t>(cursor_), 1);
    store();
    draw();
  }

  // Enters one character. → true when it went into the last position.
  bool enter(char c) {
    const auto at = static_cast<std::size_t>(cursor_);
    if (insert_) {
      // A full text refuses insertion and reports false, so ui_edit_line does not take it for a
      // filled last position.
      if (length() >= max_) {
        refuse();
        return false;
      }
      text_.insert(at, 1, c);
    } else if (cursor_ < length()) {
      text_[at] = c;
    } else {
      text_.push_back(c);
    }
    store();
    // The cursor stays on the last position, so the next overwriting character replaces the one
    // just entered.
    if (cursor_ == max_ - 1) {
      draw();
      return true;
    }
    move_to(cursor_ + 1);
    return false;
  }

 private:
  void store() { std::memcpy(buffer_, text_.c_str(), text_.size() + 1); }

  // Scrolls no further than needed to keep the cursor visible: in a field of 5, moving to index 8
  // with the view at 3 sets the view to 4.
  void move_to(int index) {
    cursor_ = index;
    if (cursor_ < view_) view_ = cursor_;
    if (cursor_ >= view_ + width_) view_ = cursor_ - width_ + 1;
    draw();
  }

  void draw() const {
    for (int i = 0; i < width_; ++i) {
      const int at = view_ + i;
      const int c = at < length() ? static_cast<unsigned char>(text_[static_cast<std::size_t>(at)]) : ' ';
      hw_set_cursor(row_, col_ + i);
      hw_write_cell(c, fg_, bg_);
    }
    hw_set_cursor(row_, col_ + cursor_ - view_);
  }

  int max_;
  char* buffer_;
  int width_;
  int fg_, bg_;
  bool beep_;
  bool colour_;
  int row_ = 0, col_ = 0;
  std::string text_;
  int cursor_ = 0;
  int view_ = 0;
  bool insert_ = false;
};

}  // namespace

KeyCode ui_edit_line(int max_length, int start_empty, int exit_mask, int end_character, int beep, int delete_mode,
                     char* buffer, int keep_when_full, int fg, int bg, int field_width) {
  if (max_length < 1 || max_length > kMaxEditLength) return -1;
  LineEditor editor(max_length, buffer, field_width, fg, bg, beep != 0, sys_is_colour() != 0);
  editor.start(start_empty != 0);
  const bool backspace_deletes = delete_mode != kDeleteNone && delete_mode != kDeleteDelOnly;
  const bool del_deletes = delete_mode != kDeleteNone && delete_mode != kDeleteBackspaceOnly;
  for (;;) {
    const KeyCode k = ui_get_key(kFilterNone);
    if (is_exit_key(exit_mask, k)) {
      editor.normal_cursor();
      return k;
    }
    if (end_character != 0 && static_cast<std::int8_t>(k) == static_cast<std::int8_t>(end_character)) {
      editor.end_with(static_cast<char>(end_character));
      editor.normal_cursor();
      return end_character;
    }
    switch (k) {
      case key::kEsc: editor.clear(); break;
      case key::kHome: editor.home(); break;
      case key::kEnd: editor.end(); break;
      case key::kLeft: editor.left(); break;
      case key::kRight: editor.right(); break;
      case key::kIns: editor.toggle_insert(); break;
      case key::kBackspace:
        if (backspace_deletes) editor.backspace();
        break;
      case key::kDel:
        if (del_deletes) editor.del();
        else editor.refuse();
        break;
      case key::kTab:
      case key::kShiftTab:
      case key::kUp:
      case key::kDown:
      case key::kPgUp:
      case key::kPgDn: break;
      default:
        if (editor.enter(static_cast<char>(k & 0xFF))) {
          if (keep_when_full == 0) {
            editor.normal_cursor();
            return -2;
          }
          editor.refuse();
        }
        break;
    }
  }
}

}  // namespace ui
