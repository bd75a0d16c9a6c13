// The graphic form and pick-list dialog: a framed list of lines drawn over the scheme, some
// with an editable value field, with scrolling, range checks of numbers, mouse and keyboard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "uilib/keys.h"

namespace scheme {

struct DialogHeader {
  std::int16_t flags;         // bit 0: save the background and put it back; bit 1: draw only;
                              // bit 2: Enter takes the form wherever the cursor stands
  std::int16_t x;             // pixel column of the first line's upper-left corner (result -2: overflow)
  std::int16_t y;             // pixel row of it (result -2: overflow)
  std::int16_t width;         // characters a line
  std::int16_t visible;       // lines shown; lowered to count
  std::int16_t count;         // rows
  const std::uint8_t* saved;  // the saved background while the dialog runs; stale afterwards
};

inline constexpr std::int16_t kDialogRestore = 0x01;
inline constexpr std::int16_t kDialogDrawOnly = 0x02;
inline constexpr std::int16_t kDialogEnterTakes = 0x04;

// One row. A row whose format begins with '%' is a field row: the number after '%' (and an
// optional '-') is the field width n, the value field the last n columns of the text's width;
// it is numeric when the format holds any of "dfeEgG". Other rows are captions.
struct ParameterEntry {
  char format[9];
  char min[9];
  char max[9];
  char text[81];  // NUL-terminated
};
static_assert(sizeof(ParameterEntry) == 108);

// Results: the current row when accepted (Enter on the field start, any Enter with bit 2, or a
// right press); 0 for a draw-only call; count when no row is a field row; -27 Esc on the field
// start; -1 no memory for the background; -2 the dialog would leave the scheme area (header x
// and/or y the overflow).
// Draws in pixels of the viewport in force, in font "n2" and the block's dialog colours.
std::int16_t sch_form_dialog(DialogHeader& header, ParameterEntry* rows);

// Waits for a key or a right press: the key read, nothing for the press.
std::optional<ui::KeyEvent> sch_wait_key_or_right_press();

// Whether a format makes a numeric row: it holds any of "dfeEgG".
bool sch_numeric_format(std::string_view format);

// The range test of a numeric row: the value (a blank one reads 0) must be one finite number,
// nothing after it but blanks, within the limits min and max (an empty limit reads 0).
bool sch_value_allowed(std::string_view value, std::string_view min, std::string_view max);

// The range test's message: the limits as the parameter file gives them (an empty one as 0).
std::string sch_refused_value_message(std::string_view min, std::string_view max);

// The message of a text typed beyond its field of width characters: what the field kept.
std::string sch_cut_text_message(int width, std::string_view kept);

// The field width of a row's format: the number after '%' and an optional '-' ("%-8s" → 8).
int sch_field_width(std::string_view format);

// One line: its rectangle (x, y)-(right, y + character height) filled in clr_dialog_fill
// (highlight: clr_dialog_current_fill), the row's text at (x, y) in clr_dialog_text
// (clr_dialog_current_text), with the mouse pointer hidden meanwhile.
void sch_draw_dialog_row(int highlight, const ParameterEntry& row, int x, int y, int right);

}  // namespace scheme
