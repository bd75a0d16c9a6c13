// The bodies of the set-up menu's fuzz targets, shared with the test that replays their inputs:
// any bytes as a colour-form file and as the message-box file, read and shown on a headless
// machine on which Enter answers every wait.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "launcher/chain_block.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "setupmenu/colours.h"
#include "setupmenu/form_editor.h"
#include "setupmenu/uilib_calls.h"
#include "uilib/uilib.h"

namespace setup_fuzz {

// A machine of its own for one input, in text mode. Every other time the keyboard is found
// empty it gets Enter, so that emptying the keyboard ends and every wait is answered.
class HeadlessScreen {
 public:
  HeadlessScreen() {
    machine::set_current(machine::Machine::create());
    machine::Machine& pc = machine::the();
    gr_bind_machine(pc);
    gr_set_mode(kGrModeText);
    pc.set_input_source([polls = 0](machine::Machine& m) mutable { return ++polls % 2 == 0 && m.push_key(0x1C0D); });
  }
  ~HeadlessScreen() { machine::set_current(nullptr); }
  HeadlessScreen(const HeadlessScreen&) = delete;
  HeadlessScreen& operator=(const HeadlessScreen&) = delete;
};

inline ChainBlock default_block() {
  ChainBlock b{};
  for (int i = 0; i < kColourCount; ++i) b.colours[i] = kDefaultColours[static_cast<std::size_t>(i)];
  return b;
}

// Any bytes as a colour-form file: read as the colour handlers read it, every field given a
// value as they give it, and the form opened (which formats and checks every value) and left.
inline void colour_form_input(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  setupmenu::FormRecord form{};
  if (setupmenu::colours_read_form(text, form, setupmenu::kFormFieldsMax) < 0) return;
  for (int i = 0; i < form.fieldCount; ++i) setupmenu::form_set_value(form, i, "  7");
  HeadlessScreen screen;
  setupmenu::form_edit(form, default_block());
}

// Any bytes as the message-box file: the entries of the set-up menu's questions read, each one
// that can be shown checked to lie on the screen and shown as a question box.
inline void dialog_file_input(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const int id : {7, 8, 9, 10}) {
    setupmenu::DialogEntry e;
    if (!setupmenu::dialog_find_entry(text, id, e) || !e.fits || e.buttons < 0) continue;
    const int bottom = e.top + static_cast<int>(e.lines.size()) + 6;
    const int right = e.left + (e.frame != 0 ? 30 : 28);
    if (e.top < 0 || e.left < 0 || bottom > ui::ui_last_row || right > ui::ui_last_col) std::abort();
    for (const int colour : {e.fg, e.bg, e.button_fg, e.button_bg})
      if (colour < 0 || colour > 15) std::abort();
    std::vector<const char*> lines;
    for (const std::string& l : e.lines) lines.push_back(l.c_str());
    HeadlessScreen screen;
    setupmenu::setup_message_box(e.buttons, e.top, e.left, e.frame, e.fg, e.bg, e.button_fg, e.button_bg, lines);
  }
}

}  // namespace setup_fuzz
