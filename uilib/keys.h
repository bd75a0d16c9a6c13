// Keyboard input: one key with a uniform code, filters, hooks, a poll, the beeps and the
// one-line editor.
#pragma once

#include <cstdint>

namespace ui {

// The key just read: the character's code, or the scan code of an extended key. The hooks get
// it and may change the code before ui_get_key returns it.
struct KeyEvent {
  std::int16_t code;
  std::int16_t extended;  // 0 character, 1 extended key
};
static_assert(sizeof(KeyEvent) == 4);

// Codes returned by ui_get_key: a character 1-255, an extended key minus its scan code, −3
// Ctrl-C and Ctrl-Break, 0 a character the filter rejected.
using KeyCode = int;
namespace key {
inline constexpr KeyCode kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27;
inline constexpr KeyCode kBreak = -3, kShiftTab = -15;
inline constexpr KeyCode kF1 = -59, kF10 = -68;
inline constexpr KeyCode kHome = -71, kUp = -72, kPgUp = -73, kLeft = -75, kRight = -77;
inline constexpr KeyCode kEnd = -79, kDown = -80, kPgDn = -81, kIns = -82, kDel = -83;
}  // namespace key

// Filters of ui_get_key: Backspace and Enter always pass; codes 128-255 only with kFilterNone.
inline constexpr int kFilterNone = 0;
inline constexpr int kFilterLetters = 1;  // A-Z, a-z and white space
inline constexpr int kFilterDigits = 2;   // 0-9 and the blank

// Exit keys of ui_edit_line (a set bit ends the editing with that key's code).
namespace exit_key {
inline constexpr int kEnter = 1, kPgDn = 2, kPgUp = 4, kTab = 8, kShiftTab = 16, kHome = 32;
inline constexpr int kEnd = 64, kLeft = 128, kRight = 256, kUp = 512, kDown = 1024;
}  // namespace exit_key

// Delete modes of ui_edit_line; any other value allows both keys.
inline constexpr int kDeleteNone = 0;
inline constexpr int kDeleteDelOnly = 1;
inline constexpr int kDeleteBackspaceOnly = -1;
inline constexpr int kDeleteBoth = 2;

// Reads one key through the BIOS, waiting. → 0 character (code), 1 extended key (scan code);
// Ctrl-C and Ctrl-Break come back as extended code 3.
int sys_read_key(KeyEvent& event);
KeyCode ui_get_key(int filter);
// → −1 when no key waits; else 0 with a character's code or 1 with an extended key's scan code.
int ui_poll_key(int& code);
int ui_flush_keys();  // → 0

// Hooks: fixed routines of the library, replaced at link time by a module that defines them.
// ui_get_key ignores their results and returns the event's code after them.
void ui_idle();                  // while a key is awaited
int ui_on_key(KeyEvent& event);  // extended keys other than F1-F10
int ui_on_f1(KeyEvent& event);
int ui_on_f2(KeyEvent& event);
int ui_on_f3(KeyEvent& event);
int ui_on_f4(KeyEvent& event);
int ui_on_f5(KeyEvent& event);
int ui_on_f6(KeyEvent& event);
int ui_on_f7(KeyEvent& event);
int ui_on_f8(KeyEvent& event);
int ui_on_f9(KeyEvent& event);
int ui_on_f10(KeyEvent& event);

void ui_error_beep();  // 500 Hz for 4 ticks: a rejected key
void ui_beep();        // 500 Hz for 2 ticks: a refused key or a full field

// Edits the NUL-terminated text in buffer (max_length + 1 bytes) in a field of field_width
// columns at the cursor. → the exit key's code, the end character, −1 for a max length outside
// 1-2000, −2 when a character went into the last position and keep_when_full is 0.
KeyCode ui_edit_line(int max_length, int start_empty, int exit_mask, int end_character, int beep, int delete_mode,
                     char* buffer, int keep_when_full, int fg, int bg, int field_width);

}  // namespace ui
