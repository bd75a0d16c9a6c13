// netshort.008: the protocol printing. Asks whether to print, waits for the printer, sends the
// protocol line by line with a pause every 60 lines and a cancel on any key, resets the printer
// at the end, and returns to the scheme editor. A printer that fails on the way stops the
// printout with its reason on the screen.
#include <string>

#include "launcher/chain.h"
#include "output/output_common.h"
#include "output/printer.h"
#include "platform/common/cp866.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "platform/screen/bios/printer.h"
#include "scheme/message_box.h"
#include "scheme/scheme_block.h"
#include "uilib/hw.h"
#include "uilib/keys.h"

using scheme::sch_module_message;
using scheme::sch_use_block;
namespace MessageFlags = scheme::MessageFlags;

namespace {

constexpr int kQuestionFlags = MessageFlags::kQuestion;
constexpr std::size_t kLineChars = 79;
constexpr int kLinesPerPause = 60;

// A message, then a key: the key's code (0 when none could be read).
int told(std::string_view text) {
  sch_module_message(kQuestionFlags, -1, -1, text);
  ui::KeyEvent key{};
  return ui::sys_read_key(key) == 0 ? key.code : 0;
}

// A question; 'Y' or 'y' is yes.
bool yes(std::string_view question) {
  const int code = told(question);
  return code == 'Y' || code == 'y';
}

// A key during the printout asks whether to cancel it.
bool cancelled() {
  ui::ui_flush_keys();
  output::printer_bell();
  output::printer_alarm();
  return yes("Отменить печать? (Y/N)"_cp);
}

enum class Sent { kDone, kFailed, kCancelled };

// The bytes of text to printer 0, each line feed as CR LF. While the printer is busy with a byte
// it is given again; a key that comes meanwhile (from the window) may cancel the printout.
Sent send(std::string_view text) {
  for (const char c : text) {
    for (const char byte : c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1)) {
      int status = 0;
      while (!output::printer_ready(status = output::printer_put_char(0, static_cast<unsigned char>(byte)))) {
        if (!output::printer_busy(status)) return Sent::kFailed;
        if (machine::the().keys_waiting() > 0 && cancelled()) return Sent::kCancelled;
      }
    }
  }
  return Sent::kDone;
}

// A printout that failed on its way: the printer's reason (a printer command's end, then the
// first line of its error output) on the screen, each line until a key.
void tell_failure() {
  constexpr std::size_t kFits = 76;
  const std::string& why = screen::printer_failure();
  const std::size_t cut = why.find('\n');
  std::string text(("Принтер не готов!"_cp).view());
  if (!why.empty()) text += " " + cp866::from_utf8(why.substr(0, cut));
  told(text.substr(0, kFits));
  if (cut != std::string::npos) told(cp866::from_utf8(why.substr(cut + 1)).substr(0, kFits));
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
    if (ui::hw_key_waiting() != 0 && cancelled()) return;
    if (const Sent sent = send(line); sent != Sent::kDone) {
      if (sent == Sent::kFailed) tell_failure();
      return;
    }
    if (++counter == kLinesPerPause) {
      printer_bell();
      printer_alarm();
      if (!yes("Продолжать печать? (Y/N)"_cp)) return;
      counter = 0;
    }
  }
  // The reset ends the printout (a printer command's job: it is waited for).
  if (send("\x1B@") == Sent::kFailed) tell_failure();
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
