// The text-mode question box: text lines over two or three buttons, opened and closed with a
// growing and shrinking box.
#pragma once

#include <cstdint>

namespace ui {

// The button set of a message box; the result is the index of the chosen button. Any other
// value shows no buttons: only Enter closes the box (result 0).
using MessageBoxKind = std::int16_t;
inline constexpr MessageBoxKind kBoxYesNo = 0;        // "YES" "NO": y, n
inline constexpr MessageBoxKind kBoxOkCancel = 1;     // "OK" "CANCEL": o, c
inline constexpr MessageBoxKind kBoxYesNoCancel = 2;  // "YES" "NO" "CANCEL": y, n, c

// Box of 29 columns (31 with a frame) by count + 7 rows at (row, col); each line shows at most
// 29 characters. → the chosen button's index, or −1 (nothing drawn) when no memory is left for
// saving the screen under the box. The screen and the cursor position are put back.
int ui_message_box(MessageBoxKind kind, int row, int col, int frame, int fg, int bg, int button_fg, int button_bg,
                   const char* const* lines, int count);

}  // namespace ui
