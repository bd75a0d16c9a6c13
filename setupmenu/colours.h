// The colour forms (netshort.c01, .c02, .c03) and the message-box file netshort.dlg.
//
// ColourFormFile, free-format text:
//   saveBackground leftColumn lineWidth topRow fieldCount        (five integers)
//   then per field: value column, format, minimum, maximum, prompt (the rest of the line)
// The prompt starts the field's line; the value stands at the value column.
//
// DialogFile: entries, each a line holding "box" (a first word, then id, button set, top row,
// left column, frame style, text colour, background, button text colour, button background)
// followed by its text lines (at most 15) up to the next "box" line. Lines are read 79
// characters at a time; each loses its last character (its line end).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "setupmenu/form_editor.h"
#include "setupmenu/setup.h"

namespace setupmenu {

inline constexpr char kDialogFileName[] = "netshort.dlg";
inline constexpr int kDialogLinesMax = 15;

// The handlers of " схемы", " окон ввода" and " сообщений": the form of netshort.c01 (entries
// 0-7 and 9-12), netshort.c02 (from entry 14) and netshort.c03 (from entry 24; its first field
// is shown only); then the task file is written. A missing form file changes nothing.
void colours_scheme(SetupMenu& menu);
void colours_dialogs(SetupMenu& menu);
void colours_messages(SetupMenu& menu);

// The sample of the bright foregrounds on the eight backgrounds, rows 19 to 23.
void colours_show_palette();

// Reads a colour form's file (its bytes, a DOS text) into the record: the header and up to
// field_lines field lines (fewer when the text ends). A number that does not fit is no number. → the number of field lines read, −1 without a header, −2 for a
// field whose format the form editor does not take (form_format_valid), its line's number
// (from 1) then in refused_line.
int colours_read_form(std::string_view text, FormRecord& form, int field_lines, int* refused_line = nullptr);

struct DialogEntry {
  int id = 0, buttons = 0, top = 0, left = 0, frame = 0, fg = 0, bg = 0, button_fg = 0, button_bg = 0;
  std::vector<std::string> lines;
  int line = 0;      // the number of its box line, from 1
  bool fits = true;  // false: a box that cannot be shown (numbers missing, taller than the screen)
};

// The entry of the file's bytes (a DOS text) with this id; false when the text holds none. Its numbers are
// bounded as they are read: a box is moved onto the screen (ui_last_row, ui_last_col), its
// colours into 0-15, its button set into -1 (none shown) to 3 (no buttons).
bool dialog_find_entry(std::string_view text, int id, DialogEntry& entry);

// Shows the question of entry id from netshort.dlg after half a second, with earlier clicks and
// keys dropped. → the chosen button, −1 when the file does not open, holds no such entry, or
// the box has no memory, and after a message naming the line of a box that cannot be shown; an
// entry with a negative button set shows nothing and gives its number of lines.
int dialog_show_box(int id);

}  // namespace setupmenu
