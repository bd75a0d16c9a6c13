// A small graphics program for the scripted tests: runs one scheme routine on the machine's
// devices (mouse driver, input script) and prints what it gave.
//   scheme_probe click     one sch_wait_click
//   scheme_probe dialog    a form of a numeric row (limits 1 to 10) and a text row
//   scheme_probe message   a question box (flags 0x13) and the key that answered it
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/graphics/graphics.h"
#include "scheme/form_dialog.h"
#include "scheme/message_box.h"
#include "scheme/pointer.h"
#include "scheme/scheme_block.h"
#include "uilib/keys.h"
#include "uilib/mouse.h"

using scheme::DialogHeader;
using scheme::ms_set_graphics_cursor;
using scheme::ParameterEntry;
using scheme::PointerState;
using scheme::sch_form_dialog;
using scheme::sch_message_box;
using scheme::sch_pointer;
using scheme::sch_wait_click;
namespace MessageFlags = scheme::MessageFlags;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string_view what = argv[1];
  if (gr_set_mode(kGrModeVga) != 0) return 2;
  const char* home = std::getenv("NETSHORT_HOME");
  if (gr_register_fonts(std::string(home ? home : ".") + "/netshort.FNT") != 3) return 2;
  ui::ms_reset();
  ms_set_graphics_cursor(0);
  if (what == "click") {
    sch_wait_click();
    const PointerState& p = sch_pointer();
    std::printf("%d %d %d %d\n", p.pointerX, p.pointerY, p.leftPresses, p.rightPresses);
    return 0;
  }
  if (what == "dialog") {
    ParameterEntry rows[2] = {};
    std::strcpy(rows[0].format, "%8.2f");
    std::strcpy(rows[0].min, "1");
    std::strcpy(rows[0].max, "10");
    std::strcpy(rows[0].text, "U, kV       2       ");
    std::strcpy(rows[1].format, "%8s");
    std::strcpy(rows[1].text, "Name        T1      ");
    DialogHeader h{1, 100, 100, 20, 2, 2, nullptr};
    const int result = sch_form_dialog(h, rows);
    std::printf("%d|%s|%s\n", result, rows[0].text, rows[1].text);
    return 0;
  }
  if (what == "message") {
    sch_message_box(MessageFlags::kQuestion, -1, -1, "Delete? (Y/N)");
    std::printf("%d\n", ui::ui_get_key(ui::kFilterNone));
    return 0;
  }
  return 2;
}
