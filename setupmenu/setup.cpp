#include "setupmenu/setup.h"

#include <cstdint>

#include "platform/common/cp866.h"
#include "platform/dos/dos.h"
#include "model/task_file.h"
#include "uilib/uilib.h"

namespace setupmenu {

// Page 1 has room for one screen, so a second save replaces the first. The pointer is hidden
// during the copy to stay out of it.
void menu_save_screen() {
  ui::ms_hide();
  ui::scr_copy_page(0, 1);
  ui::ms_show();
}

void menu_restore_screen() { ui::scr_copy_page(1, 0); }

// Each message stands alone on the message line: what it covered comes back after its key, so
// a second message is not written over the first.
void menu_message(const ChainBlock& b, const char* text) {
  constexpr int kRow = 23;
  std::uint8_t covered[80 * 2];
  ui::ms_hide();
  ui::scr_save_rect(kRow, 0, kRow, 79, covered);
  ui::hw_set_cursor(kRow, 0);
  ui::scr_text_centered(text, b.colours[clr_status_fg], b.colours[clr_status_bg]);
  ui::ms_show();
  ui::ui_flush_keys();
  ui::ui_get_key(ui::kFilterNone);
  ui::ms_hide();
  ui::scr_restore_rect(kRow, 0, kRow, 79, covered);
  ui::ms_show();
}

const char* task_file_unread_text() { return "Файл NETSHORT.REM не открывается: он не перезаписан!"_cp.c_str(); }

const char* file_failure_text(int result) {
  switch (result) {
    case 0:
    case ui::copy_result::kTargetExists: return nullptr;
    case ui::copy_result::kDiskFull:
    case dos::kDiskFull: return "Недостаточно места на диске!"_cp.c_str();
    case ui::copy_result::kNoMemory: return "Недостаточно памяти!"_cp.c_str();
    case ui::copy_result::kSameFile: return "Нельзя копировать задачу саму в себя!"_cp.c_str();
    default: return "Ошибка DOS!"_cp.c_str();
  }
}

void menu_save_task_file(SetupMenu& menu) {
  if (menu.taskFileUnread) {
    menu_message(menu.block, task_file_unread_text());
    return;
  }
  const int result = task_file_write(menu.block, menu.taskAnnotation);
  if (const char* text = file_failure_text(result)) menu_message(menu.block, text);
}

int menu_read_task_file(SetupMenu& menu, TaskFileInput& in) {
  const int result = task_file_read(in, menu.block, menu.taskAnnotation);
  if (result & kTaskNameReplaced)
    menu_message(menu.block, "Недопустимое имя задачи в NETSHORT.REM заменено на sample!"_cp.c_str());
  if (result & kTaskValuesReplaced) menu_message(menu.block, task_values_replaced_text());
  if (result & kTaskBaseReplaced) menu_message(menu.block, "Директория базы данных не найдена: взята BASE!"_cp.c_str());
  return result;
}

}  // namespace setupmenu
