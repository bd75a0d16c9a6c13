/*
 * Draws a one-line framed message over the screen, in character cells or in pixels as the video
 * mode requires, and waits for a key, mouse movement or right press as the flags ask. The entry
 * points here all end in sch_message_box, which saves the background if asked, draws, waits and
 * puts the background back. The wait only notices a key and leaves it queued, so a caller that
 * wants the answer, or wants the key gone, reads it afterwards. Only messages sent through
 * sch_module_message reach the test log.
 */
#include "scheme/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/common/cp866.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "scheme/pointer.h"
#include "scheme/scheme_block.h"
#include "scheme/screen_cells.h"
#include "uilib/hw.h"
#include "uilib/keys.h"
#include "uilib/mouse.h"
#include "uilib/scr.h"
#include "uilib/settings.h"

namespace scheme {

namespace {

// Pixels a character of font "n2".
constexpr int kFontWidth = 9;

// BIOS modes 0 to 3 and 7 are text; others, such as 12h, take the pixel branch.
bool is_text_mode(int mode) { return mode <= 3 || mode == 7; }

// Clears the motion counters and the waiting keys, then waits as the flags say.
void wait_as_flagged(std::uint16_t flags) {
  machine::Machine& m = machine::the();
  std::int16_t dx = 0, dy = 0;
  ms_motion(dx, dy);
  ui::ui_flush_keys();
  if (!(flags & (MessageFlags::kWaitKey | MessageFlags::kWaitMotion | MessageFlags::kWaitRight))) return;
  for (;;) {
    // The key is tested, not read: sch_message_then_key still finds it in the queue.
    if ((flags & MessageFlags::kWaitKey) && ui::hw_key_waiting() != 0) return;
    ms_motion(dx, dy);
    if ((flags & MessageFlags::kWaitMotion) && (dx != 0 || dy != 0)) return;
    int presses = 0, x = 0, y = 0;
    ui::ms_press_info(1, presses, x, y);
    if ((flags & MessageFlags::kWaitRight) && presses != 0) return;
    // The key test yields already; without it, wait for input here.
    if (!(flags & MessageFlags::kWaitKey) && !m.supply_input()) m.idle_poll();
  }
}

// The wait of a box on a graphics screen: without a mouse driver the keys' arrow stands while
// the box waits for a movement too, as a driver's pointer shows where a movement starts.
void wait_in_graphics(std::uint16_t flags) {
  const bool arrow = (flags & MessageFlags::kWaitMotion) && ui::ui_mouse_present != 1;
  if (arrow) sch_show_pointer();
  wait_as_flagged(flags);
  // The arrow goes before the caller puts the background back over the box.
  if (arrow) sch_hide_pointer();
}

// Test runs name a file in NETSHORT_MESSAGE_LOG that collects every message as a UTF-8 line.
void log_message(int flags, int row, int col, std::string_view text) {
  const char* log = std::getenv("NETSHORT_MESSAGE_LOG");
  if (log == nullptr || *log == '\0') return;
  // Appending keeps earlier messages of the run; a log that cannot be opened is skipped and the
  // box still appears.
  if (std::FILE* f = std::fopen(log, "a")) {
    const std::string utf8 = cp866::to_utf8(text);
    std::fprintf(f, "message %#x (%d,%d): %s\n", static_cast<unsigned>(flags), row, col, utf8.c_str());
    std::fclose(f);
  }
}

}  // namespace

ui::KeyEvent sch_message_then_key(std::uint16_t flags, std::string_view text) {
  sch_message_box(flags, -1, -1, text);
  ui::KeyEvent key{};
  ui::sys_read_key(key);
  return key;
}

bool sch_ask(std::uint16_t flags, std::string_view question) {
  const ui::KeyEvent key = sch_message_then_key(flags, question);
  // Any other key means no, as does an extended key whose code happens to equal the letter's.
  return key.extended == 0 && (key.code == 'Y' || key.code == 'y');
}

void sch_show_task_name() {
  const ChainBlock& b = sch_block();
  constexpr std::uint16_t kTaskNameBox = MessageFlags::kRestore | MessageFlags::kWaitKey | MessageFlags::kWaitMotion |
                                         MessageFlags::kWaitRight | MessageFlags::kFontText;
  static_assert(kTaskNameBox == 0x1F);
  // strnlen bounds the name by its array, so one that fills it without a NUL is not read past the
  // end.
  sch_message_box(kTaskNameBox, 2, 2, std::string_view(b.taskName, strnlen(b.taskName, sizeof b.taskName)));
}

void sch_module_message(int flags, int row, int col, std::string_view text) {
  log_message(flags, row, col, text);
  sch_message_box(static_cast<std::uint16_t>(flags), static_cast<std::int16_t>(row), static_cast<std::int16_t>(col),
                  text);
}

void sch_tell_protocol_not_written() {
  sch_module_message(
      MessageFlags::kRestore | MessageFlags::kWaitKey | MessageFlags::kWaitRight | MessageFlags::kFontText, -1, -1,
      " Не удалось записать протокол netshort.prt!"_cp.view());
  // The wait may also have ended by a right press, which queues no key; only a waiting key is
  // read, so that it does not reach the next screen as input.
  if (ui::hw_key_waiting() != 0) {
    ui::KeyEvent key{};
    ui::sys_read_key(key);
  }
}

void sch_message_box(std::uint16_t flags, std::int16_t row_in, std::int16_t col_in, std::string_view text) {
  const ChainBlock& b = sch_block();
  const GrVideoConfig vc = gr_video_config();
  const bool text_mode = is_text_mode(vc.mode);
  gr_set_viewport(0, 0, b.viewWidth, b.viewHeight);
  // CP866 takes a byte a character, so the byte count is also the width in columns.
  const int n = static_cast<int>(text.size());
  const int row = row_in < 0 ? vc.text_rows / 2 + 1 : row_in;
  // A negative position centres the box: 20 characters on 80 columns start at column 30, and 25
  // text rows give row 13.
  const int col = col_in < 0 ? (vc.text_columns - n) / 2 : col_in;
  bool restore = (flags & MessageFlags::kRestore) != 0;
  std::vector<std::uint8_t> saved;
  const int text_colour = gr_text_colour(), background = gr_background();
  const int colour = gr_colour();

  if (text_mode) {
    const int top = row - 1, left = col - 2, bottom = row + 1, right = col + n - 1;
    if (restore) {
      try {
        saved.assign(ui::saved_rect_bytes(top, left, bottom, right), 0);
        ui::scr_save_rect(top, left, bottom, right, saved.data());
      } catch (const std::bad_alloc&) {
        // Without memory the message is still shown; clearing the flag keeps the empty buffer from
        // being put back.
        restore = false;
      }
    }
    ui::scr_box(top, left, bottom, right, b.colours[clr_box_fg], b.colours[clr_box_bg], b.colours[clr_box_frame_style]);
    gr_set_text_colour(b.colours[clr_message_text]);
    gr_set_background(b.colours[clr_message_fill]);
    gr_cell_goto(col, row + 1);
    gr_cell_write(text);
    gr_set_text_colour(text_colour);
    gr_set_background(background);
    wait_as_flagged(flags);
    if (restore) ui::scr_restore_rect(top, left, bottom, right, saved.data());
    return;
  }

  // Cells count from 1, so column 1 starts at pixel 0. Multiplying before dividing keeps the
  // fraction: row 13 of 25 on 480 pixels starts at 230, where 12 rows of 19 would give 228.
  const int x0 = (col - 1) * vc.width_px / vc.text_columns;
  const int y0 = (row - 1) * vc.height_px / vc.text_rows;
  const int h = vc.height_px / vc.text_rows;
  gr_select_font("n2");
  // Cells too short for the font take the text in the cells' own font, a cell a character.
  const DialogCell cell = sch_dialog_cell();
  const int w = (cell.cells ? cell.width : kFontWidth) * n;
  // The frame lies one pixel outside the text area, and the same rectangle is saved, filled and
  // framed, so restoring covers all that was drawn.
  const int x1 = x0 - 1, y1 = y0 - 1, x2 = x0 + w + 1, y2 = y0 + h + 1;
  if (restore) {
    try {
      saved.resize(gr_image_size(x1, y1, x2, y2));
      gr_get_image(x1, y1, x2, y2, saved);
    } catch (const std::bad_alloc&) {
      restore = false;
    }
  }
  const int fill = b.colours[clr_message_fill];
  const int ink = sch_visible_on(b.colours[clr_message_text], fill);
  gr_set_fill_mask(kGrMaskSolid);
  gr_set_colour(fill);
  gr_fill_rect(x1, y1, x2, y2);
  gr_set_colour(sch_visible_on(b.colours[clr_message_frame], fill));
  gr_rectangle(x1, y1, x2, y2);
  // kFontText counts only where the cells can hold the font; otherwise the text goes out by cells,
  // and the caller's text colours are put back after it.
  if ((flags & MessageFlags::kFontText) && !cell.cells) {
    gr_set_colour(ink);
    gr_out_text_at(x0, y0 + 1, text);
  } else {
    gr_set_text_colour(ink);
    gr_set_background(fill);
    gr_cell_goto(col, row);
    gr_cell_write(text);
    gr_set_text_colour(text_colour);
    gr_set_background(background);
  }
  // The drawing colour returns to the caller's value; the viewport and fill mask set above are not
  // put back here.
  gr_set_colour(colour);
  wait_in_graphics(flags);
  if (restore) gr_put_image(x1, y1, saved);
}

}  // namespace scheme
