#include "scheme/form_dialog.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/cp866.h"
#include "platform/common/number_text.h"
#include "platform/graphics/graphics.h"
#include "scheme/message_box.h"
#include "scheme/scheme_block.h"
#include "scheme/screen_cells.h"
#include "uilib/hw.h"
#include "uilib/keys.h"
#include "uilib/mouse.h"

namespace scheme {

// Looks for a conversion letter anywhere in the format: "%6.2f" is numeric, "%-8s" is not.
bool sch_numeric_format(std::string_view format) { return format.find_first_of("dfeEgG") != std::string_view::npos; }

// Both limits belong to the range. A blank value skips the test for a proper number but is still
// compared with the limits, by whatever leading_number makes of it.
bool sch_value_allowed(std::string_view value, std::string_view min, std::string_view max) {
  const bool blank = value.find_first_not_of(" \t") == std::string_view::npos;
  if (!blank && !is_finite_number(value)) return false;
  const double v = leading_number(value);
  return v >= leading_number(min) && v <= leading_number(max);
}

// Reads digits after the '%' and one optional '-', and stops at the first other character:
// "%-8.3f" gives 8. A format without digits, or an empty one, gives 0.
int sch_field_width(std::string_view format) {
  std::size_t i = 1;
  if (i < format.size() && format[i] == '-') ++i;
  int n = 0;
  for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) n = n * 10 + (format[i] - '0');
  return n;
}

namespace {

constexpr int kTextSize = sizeof(ParameterEntry::text);

bool is_field(const ParameterEntry& r) { return r.format[0] == '%'; }

// The number after '%' and an optional '-'.
int field_width(const ParameterEntry& r) {
  // The bounded length lets a format fill its whole array without a terminator.
  return sch_field_width(std::string_view(r.format, strnlen(r.format, sizeof r.format)));
}

bool is_numeric(const ParameterEntry& r) {
  return sch_numeric_format(std::string_view(r.format, strnlen(r.format, sizeof r.format)));
}

std::string_view text_of(const char* text, std::size_t size) { return {text, strnlen(text, size)}; }

bool numeric_key(int c) { return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 'E' || c == 'e'; }

// A limit as the message names it: its text without blanks; an empty limit reads 0.
std::string limit_text(std::string_view limit) {
  const std::size_t a = limit.find_first_not_of(' '), b = limit.find_last_not_of(' ');
  return a == std::string_view::npos ? std::string("0") : std::string(limit.substr(a, b - a + 1));
}

// The field's value without the blanks after it.
std::string_view kept_value(std::string_view value) {
  const std::size_t end = value.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : value.substr(0, end + 1);
}

// One line's text at (x, y) in ink on fill: in the font, or in the character cells the line
// stands on.
void line_text(std::string_view text, int x, int y, int right, int ink, int fill) {
  const DialogCell cell = sch_dialog_cell();
  ink = sch_visible_on(ink, fill);
  if (!cell.cells) {
    gr_set_colour(ink);
    gr_out_text_at(x, y, text);
    return;
  }
  // The text colour and background are settings shared with other cell output, so they are read
  // here and put back after the write.
  const int text_colour = gr_text_colour(), background = gr_background();
  // Whole cells between x and the right edge; longer text is cut there. The branch for the font
  // above does not cut.
  const auto room = static_cast<std::size_t>(std::max((right - x) / cell.width, 0));
  gr_set_text_colour(ink);
  gr_set_background(fill);
  // Cells count from 1: with cells of 8 by 16, pixel (0, 16) is column 1, row 2.
  gr_cell_goto(x / cell.width + 1, y / cell.height + 1);
  gr_cell_write(text.substr(0, std::min(text.size(), room)));
  gr_set_text_colour(text_colour);
  gr_set_background(background);
}

// The scroll marker centred on x.
void draw_dots(std::string_view dots, int centre, int y, int ink, int fill) {
  const DialogCell cell = sch_dialog_cell();
  const int width = cell.cells ? cell.width * static_cast<int>(dots.size()) : gr_text_width(dots);
  const int x = centre - width / 2;
  // On the cell grid the start is rounded down to a cell boundary: three dots of 8 pixels centred
  // on 105 start at 93, which becomes 88.
  line_text(dots, cell.cells ? x / cell.width * cell.width : x, y, x + width + cell.width, ink, fill);
}

class Dialog {
 public:
  Dialog(DialogHeader& header, ParameterEntry* rows) : h_(header), rows_(rows) {}

  std::int16_t run();

 private:
  // kNewRow sends run back to its loop with current_ set, possibly out of range or on the same
  // row; kReturn ends the form.
  enum class Edit { kNewRow, kReturn };

  ChainBlock& block() { return sch_block(); }
  int line_y(int line) const { return h_.y + line * ch_; }
  void draw_line(int line);
  void draw_all_lines();
  void draw_row(int highlight, int row);
  void cursor_line(int colour, int at);
  // The field start of a row: never left of the row's first column, however wide the field.
  int field_start(const ParameterEntry& r) const { return std::max(0, h_.width - field_width(r)); }
  bool allowed(ParameterEntry& r);
  void refuse(ParameterEntry& r);
  bool told_of_cut(ParameterEntry& r);
  void drop_answer_key();
  Edit edit(std::int16_t& result);
  void wait_no_fields();
  void fit_cells();

  DialogHeader& h_;
  ParameterEntry* rows_;
  int cw_ = 9, ch_ = 16;
  int right_ = 0;
  int current_ = 0, top_ = 0, step_ = 1;
  bool b0_ = false, b1_ = false;
  int cursor_ = 0, visited_ = 0;
  // Characters were typed beyond the field's end since the row became current: the field
  // holds a cut text that the user has not been told of yet.
  bool cut_ = false;
  int remembered_fill_ = 0;
  // The row's text as it was on entry, for Esc and for a refused value.
  char copy_[kTextSize] = {};
};

// The character cell of the lines; on a screen whose cells are too short for the font the
// dialog stands on the cell grid.
void Dialog::fit_cells() {
  const DialogCell cell = sch_dialog_cell();
  cw_ = cell.width;
  ch_ = cell.height;
  if (!cell.cells || cw_ <= 0 || ch_ <= 0) return;
  // Dividing and multiplying again drops the remainder: with cells 8 wide, x 45 becomes 40. This
  // must come before run derives the right edge from x.
  h_.x = static_cast<std::int16_t>(h_.x / cw_ * cw_);
  h_.y = static_cast<std::int16_t>(h_.y / ch_ * ch_);
}

void Dialog::draw_row(int highlight, int row) {
  sch_draw_dialog_row(highlight, rows_[row], h_.x, line_y(b0_ + row - top_), right_);
}

void Dialog::draw_line(int k) {
  const ChainBlock& b = block();
  const bool marker = (k == 0 && b0_) || (k == h_.visible - 1 && b1_);
  if (!marker) {
    const int row = top_ - b0_ + k;
    if (row >= 0 && row < h_.count) sch_draw_dialog_row(0, rows_[row], h_.x, line_y(k), right_);
    return;
  }
  ui::ms_hide();
  gr_set_fill_mask(kGrMaskSolid);
  gr_set_colour(b.colours[clr_dialog_fill]);
  gr_fill_rect(h_.x, line_y(k), right_, line_y(k + 1));
  const std::string_view dots = "...";
  draw_dots(dots, (h_.x + right_) / 2, line_y(k), b.colours[clr_dialog_frame], b.colours[clr_dialog_fill]);
  ui::ms_show();
}

void Dialog::draw_all_lines() {
  for (int k = 0; k < h_.visible; ++k) draw_line(k);
}

// Under the character at the cursor column; a field typed full keeps the cursor under its last
// column, inside the frame.
void Dialog::cursor_line(int colour, int at) {
  const int line = b0_ + current_ - top_;
  const int column = std::max(0, std::min(at, h_.width - 1));
  const int x = h_.x + column * cw_, y = line_y(line + 1) - 1;
  const int fill = block().colours[clr_dialog_current_fill];
  ui::ms_hide();
  gr_set_colour(sch_visible_or_fill(colour, fill));
  gr_line(x, y, x + cw_ - 1, y);
  ui::ms_show();
}

bool Dialog::allowed(ParameterEntry& r) {
  if (!is_numeric(r)) return true;
  const int start = field_start(r);
  // Only the part from the field start is the value; the label before it is left out. A start
  // beyond the array gives an empty value.
  const std::string_view value = start < kTextSize ? text_of(r.text + start, kTextSize - start) : std::string_view{};
  if (sch_value_allowed(value, text_of(r.min, sizeof r.min), text_of(r.max, sizeof r.max))) return true;
  refuse(r);
  return false;
}

// The key that dismissed a message, dropped, so that an Enter does not act again.
void Dialog::drop_answer_key() {
  if (ui::hw_key_waiting() != 0) {
    ui::KeyEvent key{};
    ui::sys_read_key(key);
  }
}

// The text as it was, the message naming the row's limits, and the field ready for a new
// value: the cursor on the field start.
void Dialog::refuse(ParameterEntry& r) {
  std::memcpy(r.text, copy_, kTextSize);
  cut_ = false;
  sch_module_message(MessageFlags::kNoticeRestore, -1, -1,
                     sch_refused_value_message(text_of(r.min, sizeof r.min), text_of(r.max, sizeof r.max)));
  drop_answer_key();
  cursor_ = field_start(r);
  draw_row(1, current_);
  ui::ui_beep();
}

// Before the row is left or the form taken: when characters did not fit the field, the user is
// told what the field kept, and the row stays current with the cursor on the field start (the
// next Enter, move or press goes on). True when told.
bool Dialog::told_of_cut(ParameterEntry& r) {
  if (!cut_) return false;
  cut_ = false;
  const int start = field_start(r);
  const std::string_view value = start < kTextSize ? text_of(r.text + start, kTextSize - start) : std::string_view{};
  sch_module_message(MessageFlags::kNoticeRestore, -1, -1, sch_cut_text_message(field_width(r), kept_value(value)));
  drop_answer_key();
  cursor_ = start;
  draw_row(1, current_);
  return true;
}

void Dialog::wait_no_fields() { sch_wait_key_or_right_press(); }

// One row being edited, until the user leaves it (kNewRow, current_ and step_ set) or the
// dialog ends (kReturn with result).
Dialog::Edit Dialog::edit(std::int16_t& result) {
  ChainBlock& b = block();
  ParameterEntry& r = rows_[current_];
  const int n = field_width(r);
  const int start = field_start(r);
  const bool numeric = is_numeric(r);
  const int width = h_.width;
  auto leave_to = [&](int row, int step) {
    current_ = row;
    step_ = step;
    return Edit::kNewRow;
  };
  for (;;) {
    // The cursor is taken away where it was drawn, wherever the pass moves it.
    const int shown_at = cursor_;
    if (n > 0) cursor_line(b.colours[clr_dialog_current_text], shown_at);
    int presses = 0, px = 0, py = 0;
    ui::ms_press_info(0, presses, px, py);
    if (presses != 0 && px > h_.x && px < right_ && ch_ > 0) {
      const int line = (py - h_.y) / ch_;
      if (line >= 0 && line < h_.visible && !told_of_cut(r)) {
        if (n > 0) cursor_line(b.colours[clr_dialog_current_fill], shown_at);
        draw_row(0, current_);
        if (line == 0 && b0_) return leave_to(top_ - 1, step_);
        if (line == h_.visible - 1 && b1_) return leave_to(top_ + h_.visible - b0_ - b1_, step_);
        return leave_to(top_ - b0_ + line, step_);
      }
    }
    ui::ms_press_info(1, presses, px, py);
    if (presses != 0 && !told_of_cut(r)) {
      result = static_cast<std::int16_t>(current_);
      return Edit::kReturn;
    }
    if (ui::hw_key_waiting() != 0) {
      ui::KeyEvent key{};
      const bool extended = ui::sys_read_key(key) != 0;
      // A decimal comma, as Russian users type it, is the decimal point of a number.
      const int c = !extended && numeric && key.code == ',' ? '.' : key.code;
      if (!extended) {
        if (c == 8) {
          cut_ = false;
          if (cursor_ > start) {
            --cursor_;
            r.text[cursor_] = ' ';
            draw_row(1, current_);
          }
        } else if (c == 13) {
          if (allowed(r) && !told_of_cut(r)) {
            if (cursor_ == start || (h_.flags & kDialogEnterTakes)) {
              result = static_cast<std::int16_t>(current_);
              return Edit::kReturn;
            }
            if (n > 0) cursor_line(b.colours[clr_dialog_current_fill], shown_at);
            draw_row(0, current_);
            return leave_to(current_, step_);
          }
        } else if (c == 27) {
          if (cursor_ == start) {
            result = -27;
            return Edit::kReturn;
          }
          std::memcpy(r.text, copy_, kTextSize);
          cut_ = false;
          draw_row(1, current_);
          cursor_ = start;
        } else if ((numeric && !numeric_key(c)) || cursor_ < 0) {
          ui::ui_beep();
        } else if (cursor_ >= width) {
          // Beyond the field's end: the character is lost, which the user is told of before
          // the row is left.
          cut_ = cut_ || n > 0;
          ui::ui_beep();
        } else {
          r.text[cursor_] = static_cast<char>(c);
          ++cursor_;
          for (int k = cursor_; k < width && k < kTextSize - 1; ++k) r.text[k] = ' ';
          r.text[std::min(width, kTextSize - 1)] = '\0';
          b.colours[clr_dialog_current_fill] = 14;
          draw_row(1, current_);
        }
      } else {
        switch (c) {
          case 71: cursor_ = start; break;
          case 79: {
            int last = start;
            for (int k = start; k < width && k < kTextSize && r.text[k] != '\0'; ++k)
              if (static_cast<unsigned char>(r.text[k]) > ' ') last = k;
            cursor_ = last;
            break;
          }
          case 75: cursor_ = std::max(start, cursor_ - 1); break;
          case 77:  // not beyond width - 1, nor off a field of width 0
            cursor_ = std::max(start, std::min(width - 1, cursor_ + 1));
            break;
          case 83: {
            cut_ = false;
            const int len = static_cast<int>(strnlen(r.text, kTextSize));
            if (cursor_ >= 0 && cursor_ < len) {
              std::memmove(r.text + cursor_, r.text + cursor_ + 1, static_cast<std::size_t>(len - cursor_));
              draw_row(1, current_);
            }
            break;
          }
          case 72:
          case 80:
          case 73:
          case 81:
            if (allowed(r) && !told_of_cut(r)) {
              b.colours[clr_dialog_current_fill] = static_cast<std::int16_t>(remembered_fill_);
              if (n > 0) cursor_line(b.colours[clr_dialog_current_fill], shown_at);
              draw_row(0, current_);
              switch (c) {
                case 72: return leave_to(current_ - 1, -1);
                case 80: return leave_to(current_ + 1, +1);
                case 73: return leave_to(current_ - h_.visible, -1);
                default: return leave_to(current_ + (h_.visible - b0_ - b1_ - 1), +1);
              }
            }
            break;
          default: break;
        }
      }
    }
    if (n > 0) cursor_line(b.colours[clr_dialog_current_fill], shown_at);
  }
}

std::int16_t Dialog::run() {
  ChainBlock& b = block();
  gr_select_font("n2");
  fit_cells();
  if (h_.visible > h_.count) h_.visible = h_.count;
  right_ = h_.x + h_.width * cw_;
  const int bottom = h_.y + h_.visible * ch_;
  // The frame a pixel beyond the lines stays inside the scheme area, off the side panel's and
  // the palette's first pixel line.
  bool outside = false;
  if (right_ + 1 >= b.viewWidth) {
    h_.x = static_cast<std::int16_t>(b.viewWidth - 2 - right_);
    outside = true;
  }
  if (bottom + 1 >= b.viewHeight) {
    h_.y = static_cast<std::int16_t>(b.viewHeight - 2 - bottom);
    outside = true;
  }
  if (outside) return -2;

  std::vector<std::uint8_t> saved;
  const int x1 = h_.x - 1, y1 = h_.y - 1, x2 = right_ + 1, y2 = bottom + 1;
  h_.saved = nullptr;
  if (h_.flags & kDialogRestore) {
    try {
      saved.resize(gr_image_size(x1, y1, x2, y2));
    } catch (const std::bad_alloc&) {
      return -1;
    }
    ui::ms_hide();
    gr_get_image(x1, y1, x2, y2, saved);
    ui::ms_show();
    h_.saved = saved.data();
  }
  gr_set_colour(b.colours[clr_dialog_frame]);
  gr_rectangle(x1, y1, x2, y2);
  remembered_fill_ = b.colours[clr_dialog_current_fill];
  ui::ui_flush_keys();
  int presses = 0, px = 0, py = 0;
  ui::ms_press_info(0, presses, px, py);
  ui::ms_press_info(1, presses, px, py);
  ui::ms_show();

  current_ = 0;
  top_ = 0;
  step_ = 1;
  b0_ = false;
  b1_ = h_.visible < h_.count;
  int drawn_top = -1;
  std::int16_t result = 0;
  for (;;) {
    if (current_ < 0) {
      current_ = h_.count - 1;
    } else if (current_ >= h_.count) {
      if (visited_ == 0) {
        if (drawn_top < 0) draw_all_lines();
        wait_no_fields();
        result = h_.count;
        break;
      }
      current_ = 0;
    }
    if (current_ < top_) {
      b0_ = current_ >= 1;
      b1_ = h_.visible + current_ - b0_ < h_.count;
      top_ = current_;
    } else if (current_ >= top_ + h_.visible - b0_ - b1_) {
      top_ = current_ - h_.visible + 1;
      b0_ = b1_ = false;
      if (top_ + h_.visible < h_.count) {
        b1_ = true;
        ++top_;
      }
      if (top_ != 0) {
        b0_ = true;
        ++top_;
      }
    }
    if (top_ != drawn_top) {
      draw_all_lines();
      drawn_top = top_;
    }
    if (h_.flags & kDialogDrawOnly) {
      result = 0;
      break;
    }
    ParameterEntry& r = rows_[current_];
    if (!is_field(r)) {
      current_ += step_;
      continue;
    }
    ++visited_;
    const int line = b0_ + current_ - top_;
    draw_row(1, current_);
    cursor_ = field_start(r);
    cut_ = false;
    // The pointer on the row's own bottom pixel row: a second press where it stands (the second
    // half of a double click) stays on this row.
    ui::ms_move_to((h_.x + right_) / 2, line_y(line + 1) - 1);
    std::memcpy(copy_, r.text, kTextSize);
    if (edit(result) == Edit::kReturn) break;
  }

  if (!saved.empty()) {
    ui::ms_hide();
    gr_put_image(x1, y1, saved);
    ui::ms_show();
  }
  b.colours[clr_dialog_current_fill] = static_cast<std::int16_t>(remembered_fill_);
  return result;
}

}  // namespace

std::string sch_refused_value_message(std::string_view min, std::string_view max) {
  return std::string(" Не разрешенное значение! Пределы: "_cp.view()) + limit_text(min) + " - " + limit_text(max) + " ";
}

std::string sch_cut_text_message(int width, std::string_view kept) {
  return std::string(" Не вошло в поле (длина "_cp.view()) + std::to_string(width) +
         std::string("), оставлено: "_cp.view()) + std::string(kept) + " ";
}

// Fills the whole line before writing, so that a shorter text leaves nothing of the old one. Only
// a highlight of 1 selects the colours of the current row.
void sch_draw_dialog_row(int highlight, const ParameterEntry& row, int x, int y, int right) {
  const ChainBlock& b = sch_block();
  const int h = sch_dialog_cell().height;
  const int fill = b.colours[highlight == 1 ? clr_dialog_current_fill : clr_dialog_fill];
  ui::ms_hide();
  gr_set_fill_mask(kGrMaskSolid);
  gr_set_colour(fill);
  gr_fill_rect(x, y, right, y + h);
  line_text(std::string_view(row.text, strnlen(row.text, sizeof row.text)), x, y, right,
            b.colours[highlight == 1 ? clr_dialog_current_text : clr_dialog_text], fill);
  ui::ms_show();
}

// Polls until something happens. The key is taken out of the queue and returned; a right press
// gives an empty optional.
std::optional<ui::KeyEvent> sch_wait_key_or_right_press() {
  for (;;) {
    int presses = 0, x = 0, y = 0;
    ui::ms_press_info(1, presses, x, y);
    if (presses != 0) return std::nullopt;
    if (ui::hw_key_waiting() != 0) {
      ui::KeyEvent key{};
      ui::sys_read_key(key);
      return key;
    }
  }
}

std::int16_t sch_form_dialog(DialogHeader& header, ParameterEntry* rows) { return Dialog(header, rows).run(); }

}  // namespace scheme
