// netshort.008: the protocol printing. Asks whether to print, waits for the printer, sends the
// protocol line by line with a pause every 60 lines and a cancel on any key, resets the printer
// at the end, and returns to the scheme editor.
#include <string>

#include "launcher/chain.h"
#include "output/output_common.h"
#include "output/printer.h"
#include "platform/common/cp866.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "scheme/message_box.h"
#include "scheme/scheme_block.h"
#include "uilib/hw.h"
#include "uilib/keys.h"

namespace {

constexpr int kQuestionFlags = 0x13;
constexpr std::size_t kLineChars = 79;
constexpr int kLinesPerPause = 60;

// A question; 'Y' or 'y' is yes.
bool yes(std::string_view question) {
  sch_module_message(kQuestionFlags, -1, -1, question);
  ui::KeyEvent key{};
  return ui::sys_read_key(key) == 0 && (key.code == 'Y' || key.code == 'y');
}

void print(const std::string& protocol) {
  using namespace output;
  if (!yes("Распечатать протокол расчета? (Y/N)"_cp)) return;
  const InputFile file(protocol);
  if (!file.is_open()) return;
  while (!printer_ready(printer_status(0))) {
    printer_alarm();
    if (yes("Принтер не готов! Отменить печать? (Y/N)"_cp)) return;
  }
  TextLines lines(file.handle(), kLineChars);
  int counter = 0;
  for (std::string line; lines.next(line);) {
    if (ui::hw_key_waiting() != 0) {
      ui::ui_flush_keys();
      printer_bell();
      printer_alarm();
      if (yes("Отменить печать? (Y/N)"_cp)) return;
    }
    if (!printer_put_string(line)) {
      // Bytes the printer did not take are never dropped without a word.
      printer_alarm();
      sch_module_message(kQuestionFlags, -1, -1, "Принтер не принял протокол: печать прервана!"_cp);
      ui::KeyEvent key{};
      ui::sys_read_key(key);
      return;
    }
    if (++counter == kLinesPerPause) {
      printer_bell();
      printer_alarm();
      if (!yes("Продолжать печать? (Y/N)"_cp)) return;
      counter = 0;
    }
  }
  printer_reset();
}

void print_protocol(ChainBlock& b) {
  const std::string protocol = output::module_base(b, true) + ".prt";
  chain::chain_name_successor(b, Module::editor, true);
  sch_use_block(b);
  gr_bind_machine(machine::the());
  gr_register_fonts("*.FNT");
  print(protocol);
  gr_release_fonts();
  output::make_palette_drawable(b);
}

}  // namespace

int main(int argc, char** argv) {
  chain::ModuleFrame frame(argc, argv, Module::printing);
  if (!frame.attached()) return frame.end();
  print_protocol(frame.block());
  return frame.end();
}
