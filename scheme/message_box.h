// One line of text in a framed box, in a text mode or a graphics mode, with an optional wait
// and an optional restore of what the box covered.
#pragma once

#include <cstdint>
#include <string_view>

#include "uilib/keys.h"

namespace scheme {

// Bits of the flags of sch_message_box.
namespace MessageFlags {
inline constexpr std::uint16_t kRestore = 0x01;     // save what the box covers, put it back after
inline constexpr std::uint16_t kWaitKey = 0x02;     // a waiting key ends the wait (left unread)
inline constexpr std::uint16_t kWaitMotion = 0x04;  // any mouse movement ends the wait
inline constexpr std::uint16_t kWaitRight = 0x08;   // a right press ends the wait
inline constexpr std::uint16_t kFontText = 0x10;    // graphics: the text in font "n2"

// The combinations the modules share.
inline constexpr std::uint16_t kWaitKeyOrRight = kWaitKey | kWaitRight;      // 0x0A: a key or a right press
inline constexpr std::uint16_t kNotice = kFontText | kWaitKeyOrRight;        // 0x1A: font text, kept until then
inline constexpr std::uint16_t kNoticeRestore = kNotice | kRestore;          // 0x1B: the same, then put back
inline constexpr std::uint16_t kQuestion = kFontText | kWaitKey | kRestore;  // 0x13: font text, a key answers
}  // namespace MessageFlags

// row, col: text cells (graphics modes count from 1, text modes from 0); a negative row or col
// centres the box that way. text: CP866, one line. Uses the colours of the module's block and
// sets the graphics viewport to the scheme area, which it leaves selected.
void sch_message_box(std::uint16_t flags, std::int16_t row, std::int16_t col, std::string_view text);

// A message by sch_message_box (centred), then one key read: the key.
ui::KeyEvent sch_message_then_key(std::uint16_t flags, std::string_view text);

// A question by sch_message_box (centred) answered by one key read: 'Y' or 'y' is yes, any
// other key no.
bool sch_ask(std::uint16_t flags, std::string_view question);

// The task name of the module's block in a box at row 2, column 2 (flags 0x1F: restore, wait for
// a key, the mouse or a right press, font text).
void sch_show_task_name();

// The modules' messages: sch_message_box with flags, row and column as ints. When the
// environment names a file in NETSHORT_MESSAGE_LOG (test runs), every message is also appended
// there as a UTF-8 line.
void sch_module_message(int flags, int row, int col, std::string_view text);

// The protocol netshort.prt could not be written (a full disk, a file or directory closed to
// writing): said in a centred box that waits for a key or a right press, the key taken.
void sch_tell_protocol_not_written();

}  // namespace scheme
