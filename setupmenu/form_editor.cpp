/*
 * Draws a form on a text or graphics screen, lets the user retype its values and returns how the
 * form was left. form_edit runs the loop: it saves the screen, sends each line through form_field
 * in mode 0 to be formatted and drawn, then turns keys into changes of one edit buffer. form_field
 * in mode 0 checks that buffer and writes an accepted value into the record; in mode 1 it picks
 * the field and draws the buffer. Both work on the same cursor, current and step, so step must be
 * set before each mode 1 call. Typed text stays in the buffer until accepted, so a refused value
 * or Esc is undone by reloading the record's line.
 */
#include "setupmenu/form_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/common/number_text.h"
#include "platform/graphics/graphics.h"
#include "uilib/uilib.h"

namespace setupmenu {

namespace {

// One more than kFormLineSize, so a whole stored line and its NUL always fit.
constexpr int kBufferSize = 82;

// The first of the conversion letters in the format, or 0.
char conversion(const FormRecord& form, int field) {
  // The letter counts wherever it stands, even without a '%' before it: "%nd" gives 'd' and
  // "%3d%s" gives 'd'. Whether the format is usable as it stands is left to format_parts.
  for (const char* p = form.fieldFormat[field]; *p != '\0'; ++p)
    if (std::strchr("dfeEgGs", *p) != nullptr) return *p;
  return 0;
}

int value_start(const FormRecord& form, int field) { return form.valueColumn[field]; }

void write_row(const FormRecord& form, int field, const char* text, int colour) {
  gr_set_text_colour(colour);
  // topRow counts from 0 and the cell position from 1, hence the + 1; leftColumn already counts
  // from 1.
  gr_cell_goto(form.leftColumn, form.topRow + field + 1);
  gr_cell_write(text);
}

// The parts of a format of one conversion, "%[flags][width][.precision]c".
struct FormatParts {
  bool whole = false;  // the format is exactly one such conversion
  int width = 0;
};

// Flags that the conversion takes; each one is defined for it.
const char* flags_of(char conversion) {
  // In C, '#' and '0' are undefined for %s and '#' is undefined for %d, so a format such as "%#8s"
  // must not count as whole.
  switch (conversion) {
    case 'd': return "-+ 0";
    case 's': return "-";
    default: return "-+ 0#";
  }
}

// A width or precision: false beyond the line's characters.
bool read_count(const char*& p, int& count) {
  count = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    count = count * 10 + (*p - '0');
    // Stopping here also keeps count from overflowing on a long run of digits.
    if (count >= kFormLineSize) return false;
  }
  return true;
}

// Reads the format from its first '%'. An early return leaves whole false but keeps the width
// found so far: "%5nd" gives width 5, then 'n' is not the expected 'd', so the value 7 is later
// written as "    7".
FormatParts format_parts(const char* format, char conversion) {
  FormatParts parts;
  const char* p = std::strchr(format, '%');
  if (p == nullptr) return parts;
  bool flags_defined = true;
  for (++p; *p != '\0' && std::strchr("-+ 0#", *p) != nullptr; ++p)
    flags_defined = flags_defined && std::strchr(flags_of(conversion), *p) != nullptr;
  int count = 0;
  const bool width_fits = read_count(p, count);
  // A width too large for a line becomes 80, the longest text a line holds beside its NUL.
  parts.width = width_fits ? count : kFormLineSize - 1;
  if (!width_fits) return parts;
  if (*p == '.') {
    ++p;
    if (!read_count(p, count)) return parts;
  }
  // The conversion must be the entire format: text before the '%' or a second conversion, as in
  // "%d%n", would make snprintf print extra text or take an argument that is not passed.
  parts.whole = format[0] == '%' && flags_defined && *p == conversion && p[1] == '\0';
  return parts;
}

// Formats the value with the field's format when it is one conversion of the field's kind, else
// with the format's width alone: a format from a file never reaches snprintf as it stands.
template <typename T>
void format_value(char* out, std::size_t size, const FormRecord& form, int field, T value) {
  const char c = conversion(form, field);
  const FormatParts parts = format_parts(form.fieldFormat[field], c);
  // The fallback drops flags and precision and right-aligns the value in the width; width 0 writes
  // it without padding.
  if (!parts.whole) {
    if constexpr (std::is_same_v<T, int>) std::snprintf(out, size, "%*d", parts.width, value);
    else std::snprintf(out, size, "%*s", parts.width, value);
    return;
  }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(out, size, form.fieldFormat[field], value);
#pragma GCC diagnostic pop
}

bool is_text_mode(int mode) { return mode == 2 || mode == 3 || mode == 7; }

// The area under the form: text cells or an image.
struct SavedArea {
  // Selects the unit of the rectangle and also which pair of calls saves and restores it. Empty
  // bytes mean that nothing was saved.
  bool text = true;
  int top = 0, left = 0, bottom = 0, right = 0;  // cells, or pixels
  std::vector<std::uint8_t> bytes;
};

bool right_pressed() {
  int count = 0, x = 0, y = 0;
  ui::ms_press_info(1, count, x, y);
  return count > 0;
}

}  // namespace

bool form_field_editable(const FormRecord& form, int field) { return conversion(form, field) != 0; }

bool form_format_valid(const FormRecord& form, int field) {
  const char c = conversion(form, field);
  return c == 0 || format_parts(form.fieldFormat[field], c).whole;
}

bool form_field_numeric(const FormRecord& form, int field) {
  return std::strpbrk(form.fieldFormat[field], "dfeEgG") != nullptr;
}

FormRecord form_layout(int left_column, int line_width, int top_row, int field_count) {
  FormRecord form{};
  form.saveBackground = 1;
  form.leftColumn = static_cast<std::int16_t>(left_column);
  form.lineWidth = static_cast<std::int16_t>(line_width);
  form.topRow = static_cast<std::int16_t>(top_row);
  form.fieldCount = static_cast<std::int16_t>(field_count);
  return form;
}

void form_set_field(FormRecord& form, int field, const char* prompt, const char* format, float minimum, float maximum,
                    int value_column) {
  std::snprintf(form.fieldLines[field], kFormLineSize, "%s", prompt);
  // The default column is measured on the stored line, after any cut to the line size, so it
  // cannot lie beyond the line's text.
  form.valueColumn[field] = static_cast<std::int8_t>(
      value_column >= 0 ? value_column : static_cast<int>(std::strlen(form.fieldLines[field])));
  std::snprintf(form.fieldFormat[field], kFormFormatSize, "%s", format);
  form.limits[field][0] = minimum;
  form.limits[field][1] = maximum;
}

void form_set_value(FormRecord& form, int field, const char* text) {
  char* line = form.fieldLines[field];
  // With the prompt " first:" (7 characters) and value column 20, blanks go to 7 through 19. The
  // first one overwrites the NUL, and the snprintf below ends the line again.
  const int at = value_start(form, field);
  // A prompt shorter than the value column is filled up with blanks.
  for (int k = static_cast<int>(std::strlen(line)); k < at; ++k) line[k] = ' ';
  std::snprintf(line + at, static_cast<std::size_t>(kFormLineSize - at), "%s", text);
}

const char* form_value(const FormRecord& form, int field) {
  const char* line = form.fieldLines[field];
  const auto at = static_cast<std::size_t>(value_start(form, field));
  // A line that stops before its value column has no value yet; pointing past its NUL would read
  // stale characters.
  return std::strlen(line) >= at ? line + at : "";
}

int form_field(char* text, int mode, FormRecord& form, const ChainBlock& block, int& cursor, int& current, int& step) {
  const int n = form.fieldCount;
  if (mode == 1) {
    // Step 0 redraws the buffer as it stands, without changing the field or reloading its line;
    // typing and cursor keys rely on this.
    if (step != 0) {
      current += step;
      bool found = false;
      for (int tries = 0; tries < n; ++tries) {
        // An index outside the form wraps to the opposite end, however far it overshoots. With 5
        // fields, a step of -5 from field 0 gives -5, which becomes 4, and the search then runs
        // upwards from the last field.
        if (current >= n) current = 0;
        else if (current < 0) current = n - 1;
        if (form_field_editable(form, current)) {
          found = true;
          break;
        }
        // After the first jump the search goes one field at a time in the step's direction,
        // passing over captions. The n tries end it when no field can be edited.
        current += step >= 0 ? 1 : -1;
      }
      if (!found) return -1;
      std::snprintf(text, kBufferSize, "%s", form.fieldLines[current]);
      cursor = value_start(form, current);
    }
    write_row(form, current, text, block.colours[clr_form_current]);
    return 0;
  }

  const int at = value_start(form, current);
  cursor = at;
  char* line = form.fieldLines[current];
  const char* value = std::strlen(text) >= static_cast<std::size_t>(at) ? text + at : "";
  const float minimum = form.limits[current][0];
  const float maximum = form.limits[current][1];
  char stored[kFormLineSize];
  bool ok = true;
  switch (conversion(form, current)) {
    case 's':
      format_value(stored, sizeof stored, form, current, value);
      form_set_value(form, current, stored);
      break;
    case 'd': {
      // Parsed within the range of int, so 4294967303 is refused through fits instead of wrapping
      // to 7.
      const IntegerText typed = read_integer_text(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max());
      const int number = static_cast<int>(typed.value);
      if (!typed.fits || minimum > static_cast<float>(number) || maximum < static_cast<float>(number)) {
        ok = false;
        break;
      }
      format_value(stored, sizeof stored, form, current, number);
      form_set_value(form, current, stored);
      break;
    }
    case 'e':
    case 'f':
    case 'g':
    case 'E':
    case 'G': {
      const NumberText typed = read_number_text(value);
      const double number = typed.value;
      if (!typed.number || minimum > number || maximum < number) {
        ok = false;
        break;
      }
      // A real keeps the text as typed; its own format is not applied. It is right-aligned up to
      // the line's width: with width 30 and column 20, "0.5" gets seven blanks before it.
      std::snprintf(stored, sizeof stored, "%*s", form.lineWidth - at, value);
      form_set_value(form, current, stored);
      break;
    }
    default: break;
  }
  if (!ok) {
    // The record's line has not been touched on this path, so the caller can reload the last
    // accepted value from it.
    ui::ui_beep();
    return -1;
  }
  write_row(form, current, line, block.colours[clr_form_fg]);
  return 0;
}

int form_edit(FormRecord& form, const ChainBlock& block) {
  const GrVideoConfig vc = gr_video_config();
  const bool text_mode = is_text_mode(vc.mode);
  SavedArea area;
  int x0 = 0, y0 = 0;
  if (text_mode) {
    // One cell of frame on each side, in coordinates from 0. For column 10, width 30, row 5 and 5
    // fields, the lines fill columns 9 to 38 and rows 5 to 9, and the frame runs from 8 to 39 and
    // 4 to 10.
    area = {
        true, form.topRow - 1, form.leftColumn - 2, form.topRow + form.fieldCount, form.leftColumn + form.lineWidth - 1,
        {}};
  } else {
    const int cw = vc.width_px / vc.text_columns;
    const int ch = vc.height_px / vc.text_rows;
    x0 = (form.leftColumn - 1) * cw;
    y0 = form.topRow * ch;
    const int w = form.lineWidth * cw;
    const int h = form.fieldCount * ch;
    area = {false, y0 - 1, x0 - 1, y0 + h + 1, x0 + w + 1, {}};
    gr_set_colour(block.colours[clr_dialog_frame]);
  }
  if (form.saveBackground != 0) {
    try {
      area.bytes.resize(area.text ? ui::saved_rect_bytes(area.top, area.left, area.bottom, area.right)
                                  : gr_image_size(area.left, area.top, area.right, area.bottom));
      if (area.text) ui::scr_save_rect(area.top, area.left, area.bottom, area.right, area.bytes.data());
      else gr_get_image(area.left, area.top, area.right, area.bottom, area.bytes);
    } catch (const std::bad_alloc&) {
      ui::scr_text_at("Out of memory ...", 7, 0, 11, 30);
      ui::ui_get_key(ui::kFilterNone);
      // Cleared so that the end of the form does not try to put back an area that was not saved.
      form.saveBackground = 0;
    }
  }
  if (text_mode) {
    gr_set_background(block.colours[clr_form_bg]);
    ui::scr_box(area.top, area.left, area.bottom, area.right, block.colours[clr_form_fg], block.colours[clr_form_bg],
                block.colours[clr_form_frame_style]);
  } else {
    gr_rectangle(area.left, area.top, area.right - 1, area.bottom);
  }

  char buffer[kBufferSize] = {};
  int cursor = 0;
  int current = 0;
  int step = 0;
  // Every value formatted and checked; one that fails is not drawn (the check beeps).
  for (current = 0; current < form.fieldCount; ++current) {
    std::snprintf(buffer, sizeof buffer, "%s", form.fieldLines[current]);
    // Mode 0 leaves current and step alone, so current can serve as the loop counter. A caption
    // has no conversion and is just drawn.
    form_field(buffer, 0, form, block, cursor, current, step);
  }

  ui::ui_flush_keys();
  // Starting at -1 with step 1 makes the first move land on field 0, or on the next editable one.
  current = -1;
  step = 1;
  int result = 0;
  if (form_field(buffer, 1, form, block, cursor, current, step) != 0) {
    // Nothing to edit: shown until a key waits or the right button was pressed.
    while (ui::hw_key_waiting() == 0 && !right_pressed()) ui::ui_idle();
    result = -1;
  } else {
    for (;;) {
      // The screen cursor counts from 0: column 10 with the cursor at 20 in the line gives 29.
      ui::hw_set_cursor(form.topRow + current, form.leftColumn + cursor - 1);
      int code = 0;
      bool extended = false;
      if (ui::hw_key_waiting() != 0) {
        extended = ui::ui_poll_key(code) == 1;
      } else if (right_pressed()) {
        code = ui::key::kEnter;
      } else {
        ui::ui_idle();
        continue;
      }
      const int at = value_start(form, current);
      // Drops the typed text: the buffer is reloaded from the record and the cursor returns to the
      // value's start.
      auto restore = [&] {
        std::snprintf(buffer, sizeof buffer, "%s", form.fieldLines[current]);
        cursor = at;
        step = 0;
        form_field(buffer, 1, form, block, cursor, current, step);
      };
      auto check_and_move = [&](int move) {
        // Accepting stores the value before the move, because the move loads the next field's line
        // over the buffer.
        if (form_field(buffer, 0, form, block, cursor, current, step) == 0) {
          step = move;
          form_field(buffer, 1, form, block, cursor, current, step);
        } else {
          restore();
        }
      };
      if (!extended && code == ui::key::kEnter) {
        // At the value's start Enter leaves the form without storing the buffer; further right it
        // accepts the value and moves on. Esc below follows the same split between leaving and
        // undoing.
        if (cursor == at) {
          result = current;
          break;
        }
        check_and_move(1);
      } else if (!extended && code == ui::key::kEsc) {
        if (cursor == at) {
          result = kFormEscaped;
          break;
        }
        restore();
      } else if (!extended && code == ui::key::kBackspace) {
        // The cursor stops at the value's start, so the prompt cannot be erased.
        if (cursor > at) buffer[--cursor] = ' ';
        step = 0;
        form_field(buffer, 1, form, block, cursor, current, step);
      } else if (extended) {
        const int n = form.fieldCount;
        switch (code) {
          // Extended codes are PC scan codes: 71 Home, 79 End, 72 Up, 80 Down, 73 Page Up, 81 Page
          // Down. Page Up steps by +n, which wraps to the first field, and Page Down by -n, which
          // wraps to the last.
          case 71:
            cursor = at;
            step = 0;
            form_field(buffer, 1, form, block, cursor, current, step);
            break;
          case 79:
            cursor = form.lineWidth - 1;
            step = 0;
            form_field(buffer, 1, form, block, cursor, current, step);
            break;
          case 72: check_and_move(-1); break;
          case 80: check_and_move(1); break;
          case 73: check_and_move(n); break;
          case 81: check_and_move(-n); break;
          default: break;
        }
      } else if (code > 0) {
        const char c = static_cast<char>(code);
        if (form_field_numeric(form, current) && std::strchr("+-.0123456789Ee", c) == nullptr) {
          ui::ui_beep();
          continue;
        }
        if (cursor < form.lineWidth) {
          // Typing replaces the rest of the value.
          const int end = std::max(static_cast<int>(form.lineWidth), static_cast<int>(std::strlen(buffer)));
          // Typing 7 at column 20 of a 30-wide line writes it there, blanks 21 to 29 and ends the
          // text at 30. Taking the longer of width and text also wipes the tail of an overlong
          // line.
          buffer[cursor++] = c;
          for (int k = cursor; k < end && k < kBufferSize - 1; ++k) buffer[k] = ' ';
          buffer[std::min(end, kBufferSize - 1)] = '\0';
          step = 0;
          form_field(buffer, 1, form, block, cursor, current, step);
        }
      }
    }
  }

  if (form.saveBackground != 0 && !area.bytes.empty()) {
    if (area.text) ui::scr_restore_rect(area.top, area.left, area.bottom, area.right, area.bytes.data());
    else gr_put_image(area.left, area.top, area.bytes);
  }
  return result;
}

}  // namespace setupmenu
