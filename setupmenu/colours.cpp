/*
 * Turns text files into two kinds of dialogue: forms that edit the task's colours, and message
 * boxes looked up by number. A colour form is read into a FormRecord, filled from the block's
 * colours, edited above a palette sample, copied back and saved with the task file. entry_of ties
 * fields to colours in both directions, so filling and copying back stay in step. A message box is
 * found and bounded first, and shown only when it fits the screen. Damaged files end in a message
 * with the line number, or in nothing being shown.
 */
#include "setupmenu/colours.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "platform/common/cp866.h"
#include "model/task_file.h"
#include "platform/common/dos_text.h"
#include "platform/common/number_text.h"
#include "setupmenu/uilib_calls.h"
#include "uilib/uilib.h"

namespace setupmenu {

namespace {

// The bytes of a file; false when it does not open.
bool read_bytes(const char* name, std::string& bytes) {
  TaskFileInput in;
  if (!in.open(name)) return false;
  bytes = in.read_all();
  return true;
}

constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

// The message of a file that the set-up menu refuses, with the line that it cannot take.
std::string file_line_message(const char* file, int line) {
  return std::string("Ошибка в файле "_cp.view()) + file + std::string(", строка "_cp.view()) + std::to_string(line);
}

// The form decides which colours are edited, how many field lines are read and whether the first
// field is stored.
enum class ColourForm { scheme, dialogs, messages };

// The colours entry that field i edits.
int entry_of(ColourForm form, int i) {
  switch (form) {
    // Entry 8 is passed over: field 7 edits entry 7, field 8 entry 9 and field 11 entry 12.
    case ColourForm::scheme: return i < 8 ? i : i + 1;
    case ColourForm::dialogs: return 14 + i;
    case ColourForm::messages: return 24 + i;
  }
  return 0;
}

void run_colour_form(SetupMenu& menu, ColourForm which, const char* file) {
  std::string text;
  if (!read_bytes(file, text)) return;
  FormRecord form{};
  const int wanted = which == ColourForm::scheme ? 12 : kFormFieldsMax;
  int refused_line = 0;
  const int read = colours_read_form(text, form, wanted, &refused_line);
  // Only a refused format is reported; a file without a readable header (−1) just ends the
  // command, with no colour changed.
  if (read == -2) menu_message(menu.block, file_line_message(file, refused_line).c_str());
  if (read < 0) return;
  const int fields = which == ColourForm::scheme ? 12 : form.fieldCount;
  ChainBlock& b = menu.block;
  for (int i = 0; i < fields; ++i) {
    // The longest 16-bit value, "-32768", takes 6 characters and the closing null, so 8 are
    // enough.
    char value[8];
    std::snprintf(value, sizeof value, "%3d", b.colours[entry_of(which, i)]);
    form_set_value(form, i, value);
  }
  // Saved before the palette is drawn, so that the restore at the end removes both the palette and
  // the form.
  menu_save_screen();
  colours_show_palette();
  form_edit(form, b);
  for (int i = which == ColourForm::messages ? 1 : 0; i < fields; ++i) {
    const IntegerText value = read_integer_text(form_value(form, i), INT16_MIN, INT16_MAX);
    // A field that holds no number, or one beyond 16 bits, leaves its colour as it was.
    if (value.fits) b.colours[entry_of(which, i)] = static_cast<std::int16_t>(value.value);
  }
  menu_save_task_file(menu);
  menu_restore_screen();
}

}  // namespace

namespace {

// A field line of a colour form, read as "%d %40s %g %g %50[^\n]" reads it. → how many of its
// five items were read.
int read_field_line(std::string_view line, int& column, std::string& format, float& minimum, float& maximum,
                    std::string& prompt) {
  // For example "30 %3d 0 15 Text" gives column 30, format "%3d", limits 0 and 15, the prompt
  // "Text" and the result 5.
  const IntegerText c = read_integer_text(line, kIntMin, kIntMax);
  if (!c.fits) return 0;
  column = static_cast<int>(c.value);
  line.remove_prefix(c.end);
  while (!line.empty() && dos_text::is_space(line.front())) line.remove_prefix(1);
  std::size_t word = 0;
  while (word < line.size() && word < kFormFormatSize - 1 && !dos_text::is_space(line[word])) ++word;
  if (word == 0) return 1;
  format.assign(line.substr(0, word));
  line.remove_prefix(word);
  for (float* limit : {&minimum, &maximum}) {
    while (!line.empty() && dos_text::is_space(line.front())) line.remove_prefix(1);
    const NumberText n = read_number_text(line);
    // Two items were read when the minimum is missing, three when only the maximum is.
    if (!n.number) return limit == &minimum ? 2 : 3;
    *limit = static_cast<float>(n.value);
    line.remove_prefix(n.end);
  }
  while (!line.empty() && dos_text::is_space(line.front())) line.remove_prefix(1);
  // A line without a prompt still counts four items, which colours_read_form accepts.
  if (line.empty()) return 4;
  prompt.assign(line.substr(0, 50));
  return 5;
}

}  // namespace

int colours_read_form(std::string_view bytes, FormRecord& form, int field_lines, int* refused_line) {
  const std::string text = dos_text::text_of(bytes);
  std::size_t at = 0;
  int header[5] = {};
  // The five numbers may stand on one line or on several, since only the position in the text
  // moves on.
  for (int& h : header) {
    const IntegerText n = read_integer_text(std::string_view(text).substr(at), kIntMin, kIntMax);
    if (!n.fits) return -1;
    h = static_cast<int>(n.value);
    at += n.end;
  }
  // The line where the header ends: 1 plus the line ends passed so far, so a header over two lines
  // gives 2.
  int line_number = 1 +
                    static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  form.saveBackground = static_cast<std::int16_t>(header[0]);
  form.leftColumn = static_cast<std::int16_t>(header[1]);
  // The upper end leaves one place free in a line of kFormLineSize; the column of a field is held
  // to the same end below.
  form.lineWidth = static_cast<std::int16_t>(std::clamp(header[2], 1, kFormLineSize - 1));
  form.topRow = static_cast<std::int16_t>(header[3]);
  form.fieldCount = static_cast<std::int16_t>(std::clamp(header[4], 1, kFormFieldsMax));
  field_lines = std::min(field_lines, kFormFieldsMax);
  // The header's line ends; each field is one line of its own.
  at = std::min(text.find('\n', at), text.size());
  int i = 0;
  while (i < field_lines && at < text.size()) {
    // Here the position always stands on a line end, left there by the search before the loop or
    // by the round before.
    ++at;  // past the line end
    ++line_number;
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = std::string_view(text).substr(at, end - at);
    at = end;
    // A blank line takes no field number but is counted, so a refused line is named by its place
    // in the file.
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    int column = 0;
    std::string format, prompt;
    float minimum = 0, maximum = 0;
    // A line with too few items ends the reading without an error; the fields before it are kept
    // and counted.
    if (read_field_line(line, column, format, minimum, maximum, prompt) < 4) break;
    form_set_field(form, i, prompt.c_str(), format.c_str(), minimum, maximum, std::clamp(column, 0, kFormLineSize - 1));
    if (!form_format_valid(form, i)) {
      if (refused_line != nullptr) *refused_line = line_number;
      return -2;
    }
    ++i;
  }
  return i;
}

void colours_show_palette() {
  // The centred heading is given no row of its own, so the cursor puts it on row 19, just above
  // the samples.
  ui::hw_set_cursor(19, 0);
  ui::scr_text_centered("Возможные индексы цветов (в знаменателе индекс фона):"_cp.c_str(), 15, 8);
  // Backgrounds 0-3 fill the left half and 4-7 the right. Foreground 10 on background 2 stands at
  // row 22, column 10, and on background 6 at column 50 of the same row.
  for (int b = 0; b < 4; ++b) {
    for (int f = 8; f <= 15; ++f) {
      char sample[16];
      std::snprintf(sample, sizeof sample, " %2d/%d ", f, b);
      ui::scr_text_at(sample, f, b, 20 + b, 5 * (f - 8));
      std::snprintf(sample, sizeof sample, " %2d/%d ", f, b + 4);
      ui::scr_text_at(sample, f, b + 4, 20 + b, 40 + 5 * (f - 8));
    }
  }
}

void colours_scheme(SetupMenu& menu) { run_colour_form(menu, ColourForm::scheme, "netshort.c01"); }
void colours_dialogs(SetupMenu& menu) { run_colour_form(menu, ColourForm::dialogs, "netshort.c02"); }
void colours_messages(SetupMenu& menu) { run_colour_form(menu, ColourForm::messages, "netshort.c03"); }

namespace {

// The integers after a line's first word, read as "%*s%d%d..." reads them, a number beyond an
// int's range taken as its nearest end. → how many were read.
int read_box_numbers(std::string_view line, std::array<int, 9>& numbers) {
  std::size_t p = 0;
  while (p < line.size() && dos_text::is_space(line[p])) ++p;
  if (p == line.size()) return 0;
  while (p < line.size() && !dos_text::is_space(line[p])) ++p;
  int n = 0;
  for (; n < static_cast<int>(numbers.size()); ++n) {
    const IntegerText v = read_integer_text(line.substr(p), kIntMin, kIntMax);
    // Unlike in the colour forms, a number too large still counts as read, at the end of int's
    // range; bound_box then brings it into bounds.
    if (!v.number) break;
    numbers[static_cast<std::size_t>(n)] = static_cast<int>(v.value);
    p += v.end;
  }
  return n;
}

// The box onto the screen and its colours into 0-15; false when it is taller or wider than the
// screen.
bool bound_box(DialogEntry& e) {
  e.buttons = std::clamp(e.buttons, -1, 3);
  for (int* colour : {&e.fg, &e.bg, &e.button_fg, &e.button_bg}) *colour = std::clamp(*colour, 0, 15);
  // The height grows with the text: 15 lines make 22 rows.
  const int rows = static_cast<int>(e.lines.size()) + 7;
  const int columns = e.frame != 0 ? 31 : 29;
  // This test must come before the clamps below, since std::clamp needs a lower end not above the
  // upper one. On a screen of 25 rows, 3 lines make 10 rows and the top can be at most 15.
  if (rows > ui::ui_last_row + 1 || columns > ui::ui_last_col + 1) return false;
  e.top = std::clamp(e.top, 0, ui::ui_last_row + 1 - rows);
  e.left = std::clamp(e.left, 0, ui::ui_last_col + 1 - columns);
  return true;
}

}  // namespace

bool dialog_find_entry(std::string_view bytes, int id, DialogEntry& entry) {
  // Lines of at most 79 characters, as a line read into 80 bytes gives them, each with the
  // number of the file's line it comes from.
  const std::string text = dos_text::text_of(bytes);
  std::vector<std::pair<std::string, int>> pieces;
  int file_line = 1;
  for (std::size_t at = 0;;) {
    // A line longer than 79 characters yields several pieces, each treated as a line of its own
    // but carrying the same file line number.
    const std::string_view piece = dos_text::piece_at(text, at, 79);
    if (piece.empty()) break;
    pieces.emplace_back(piece, file_line);
    if (piece.back() == '\n') ++file_line;
    at += piece.size();
  }
  bool found = false;
  bool complete = false;
  for (const auto& [line, line_number] : pieces) {
    // The word counts anywhere in a line, so a text line that contains "box" ends the entry before
    // it.
    const bool box = line.find("box") != std::string::npos;
    if (found) {
      if (box || static_cast<int>(entry.lines.size()) >= kDialogLinesMax) break;
      // Empty pieces are never collected, so the length less one cannot wrap round.
      entry.lines.push_back(line.substr(0, line.size() - 1));
      continue;
    }
    if (!box) continue;
    std::array<int, 9> n{};
    const int read = read_box_numbers(line, n);
    // The id alone selects the entry, and the first match wins; numbers missing after it stay 0
    // and leave the entry incomplete.
    if (read >= 1 && n[0] == id) {
      entry = {n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], {}, line_number, true};
      complete = read == 9;
      found = true;
    }
  }
  if (found) {
    // Bounded only now, because the height depends on the lines collected. It also turns a button
    // set of −7 into −1 before the sign is tested.
    const bool bounded = bound_box(entry);
    // An entry of no box (a negative button set) is not shown: it has no place to keep.
    entry.fits = entry.buttons < 0 || (complete && bounded);
  }
  return found;
}

int dialog_show_box(int id) {
  std::string text;
  if (!read_bytes(kDialogFileName, text)) return -1;
  DialogEntry entry;
  if (!dialog_find_entry(text, id, entry)) return -1;
  if (!entry.fits) {
    // No menu is passed in, so the message gets a block of its own with the default colours.
    ChainBlock defaults{};
    std::copy(kDefaultColours.begin(), kDefaultColours.end(), defaults.colours);
    menu_message(defaults, file_line_message(kDialogFileName, entry.line).c_str());
    return -1;
  }
  ui::sys_delay(0, 0, 0, 50);
  int count = 0, x = 0, y = 0;
  // The counts are asked for and thrown away, so that presses made before the box appeared do not
  // answer it.
  ui::ms_press_info(0, count, x, y);
  ui::ms_press_info(1, count, x, y);
  ui::ui_flush_keys();
  int result = static_cast<int>(entry.lines.size());
  if (entry.buttons >= 0) {
    std::vector<const char*> lines;
    // The pointers refer to the strings of entry, which must stay unchanged until the box is
    // closed.
    for (const std::string& l : entry.lines) lines.push_back(l.c_str());
    result = setup_message_box(entry.buttons, entry.top, entry.left, entry.frame, entry.fg, entry.bg, entry.button_fg,
                               entry.button_bg, lines);
  }
  ui::ui_flush_keys();
  return result;
}

}  // namespace setupmenu
