// netshort.007: the picture export. Redraws the scheme area in print colours on the screen the
// scheme editor left, reads it back pixel by pixel and writes it as the 24-bit BMP file
// "TASKS\" + taskName + ".bmp"; then back to the scheme editor.
#include <algorithm>
#include <cstring>
#include <string>

#include "launcher/chain.h"
#include "output/bmp.h"
#include "output/output_common.h"
#include "output/print_colours.h"
#include "platform/common/cp866.h"
#include "platform/dbase/dbase.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "scheme/message_box.h"
#include "scheme/redraw.h"
#include "scheme/scheme_block.h"
#include "scheme/scheme_tables.h"
#include "model/task_file.h"
#include "uilib/keys.h"

using scheme::NodeGrid;
using scheme::sch_module_message;
using scheme::sch_redraw;
using scheme::sch_use_block;
using scheme::sch_use_tables;
using scheme::SchemeDataTables;
namespace MessageFlags = scheme::MessageFlags;

namespace {

constexpr int kMessageFlags = MessageFlags::kWaitKey | MessageFlags::kWaitMotion | MessageFlags::kWaitRight;
constexpr int kRestore = MessageFlags::kRestore;
// Characters of font "n2" a message line holds across the 640-pixel screen.
constexpr std::size_t kMessageColumns = 68;

void tell(std::string_view text, int flags = kMessageFlags) {
  sch_module_message(flags, -1, -1, text);
  ui::KeyEvent key{};
  ui::sys_read_key(key);
}

dbase::Table* open_table(dbase::Library& db, const char* name) {
  dbase::Table* t = db.open(name, dbase::Access::shared);
  if (t == nullptr) db.report(db.last_error());
  return t;
}

std::string task_name(const ChainBlock& b) { return std::string(b.taskName, strnlen(b.taskName, sizeof b.taskName)); }

// Draws the scheme and writes the picture; false when the font file is missing.
bool draw_and_write(ChainBlock& b) {
  const int w = std::max<int>(b.viewWidth, 0), h = std::max<int>(b.viewHeight, 0);
  gr_clear_screen();
  if (gr_register_fonts("*.FNT") == 0) {
    tell(" Не найден файл NETSHORT.FNT!"_cp);
    return false;
  }
  gr_select_font("n2");
  dbase::Library db;
  dbase::Table* elements = open_table(db, "NetShort.db0");
  dbase::Table* wires = open_table(db, "NetShort.db1");
  if (elements == nullptr || wires == nullptr) return true;
  db.select(elements);
  SchemeDataTables tables(db, elements, wires);
  sch_use_tables(tables);
  NodeGrid grid;
  sch_redraw(grid);

  const std::string name = "TASKS\\" + task_name(b) + ".bmp";
  // A name that would lead out of TASKS is never a file name.
  if (!task_name_valid(task_name(b)) ||
      output::write_bmp(name, w, h, [](int x, int y) { return gr_get_pixel(x, y); }) != 0) {
    const std::string problem = archive_directory_problem("TASKS");
    tell(problem.empty() ? std::string(" Не удалось записать файл "_cp.view()) + name + "!" : " " + problem);
    return true;
  }
  const std::string_view saved = " Схема записана: "_cp.view();
  // Taken away after its key: the screen shows again what the picture holds.
  tell(std::string(saved) + host_place(name, kMessageColumns - saved.size() - 1) + " ", kMessageFlags | kRestore);
  return true;
}

void export_picture(ChainBlock& b) {
  b.flag = chain_flag::kHandOver;
  chain::chain_name_successor(b, Module::editor);
  sch_use_block(b);
  gr_bind_machine(machine::the());
  {
    const output::PrintColours print(b);
    if (!draw_and_write(b)) b.flag = chain_flag::kStop;
    gr_release_fonts();
  }
  output::make_palette_drawable(b);
}

}  // namespace

int main(int argc, char** argv) {
  chain::ModuleFrame frame(argc, argv, Module::picture);
  if (!frame.attached()) return frame.end();
  export_picture(frame.block());
  return frame.end();
}
