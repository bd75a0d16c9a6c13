/*
 * Runs the set-up menu on the launcher's chain block: draws the background, reads the task file,
 * shows the start-up forms where they are needed, then repeats the bar menu. The bar's routines
 * take no arguments and reach the state through g_menu, which is set only while menu_run is at
 * work. A way out writes the flag and the successor into the block and then throws MenuLeave,
 * which unwinds through the bar menu to the catch in menu_run.
 */
#include "setupmenu/menu.h"

#include <string>
#include <vector>

#include "launcher/chain.h"
#include "platform/common/cp866.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "setupmenu/archive.h"
#include "setupmenu/colours.h"
#include "model/task_file.h"
#include "setupmenu/task_forms.h"
#include "setupmenu/uilib_calls.h"
#include "uilib/uilib.h"

namespace setupmenu {

namespace {

// The module's state for the menu's routines, which take no arguments.
SetupMenu* g_menu = nullptr;

// Thrown by the ways out to leave the bar menu and the module's run.
struct MenuLeave {};

void on_task() { menu_task_description(*g_menu); }
void on_directories() { menu_directories(*g_menu); }
void on_archive() { task_archive(*g_menu); }
void on_read() { task_read(*g_menu); }
void on_rename() { task_rename(*g_menu); }
void on_copy() { task_copy(*g_menu); }
void on_erase() { task_erase(*g_menu); }
void on_colours_scheme() { colours_scheme(*g_menu); }
void on_colours_dialogs() { colours_dialogs(*g_menu); }
void on_colours_messages() { colours_messages(*g_menu); }

// The order matters: " Выход" must stay at index 5, counted from 0, because menu_bar_loop compares
// the result with kExitItem. Within an item the entries, routines, hints and numbers are parallel
// lists, so an entry is added or moved in all of them together.
std::vector<SetupBarItem> bar_items() {
  return {
      {" Задача"_cp.c_str(), {}, {on_task}, {}, {}, 0, " Описание текущей задачи "_cp.c_str(), 28},
      {" Директории"_cp.c_str(),
       {},
       {on_directories},
       {},
       {},
       0,
       " Назначение директориев для размещения файлов "_cp.c_str(),
       18},
      {" Файлы"_cp.c_str(),
       {" архивировать"_cp.c_str(), " прочитать"_cp.c_str(), " переименовать"_cp.c_str(), " копировать"_cp.c_str(),
        " стереть"_cp.c_str()},
       {on_archive, on_read, on_rename, on_copy, on_erase},
       {" Архивировать текущую задачу "_cp.c_str(), " Взять задачу из текущего архива "_cp.c_str(),
        " Переименовать задачу в текущем архиве "_cp.c_str(),
        " Копировать задачу из текущего архива в другой архив "_cp.c_str(),
        " Уничтожить задачу в текущем архиве"_cp.c_str()},
       {26, 23, 20, 14, 22},
       -1,
       " Манипуляции с архивными файлами задачи "_cp.c_str(),
       21},
      {" Параметры"_cp.c_str(),
       {},
       {menu_chain_to_limits},
       {},
       {},
       -1,
       " Ограничения на параметры элементов схемы "_cp.c_str(),
       19},
      {" Цвета"_cp.c_str(),
       {" схемы"_cp.c_str(), " окон ввода"_cp.c_str(), " сообщений"_cp.c_str()},
       {on_colours_scheme, on_colours_dialogs, on_colours_messages},
       {" Изменить цвета экрана со схемой "_cp.c_str(), " Изменить цвета диалоговых окон "_cp.c_str(),
        " Изменить цвета окон сообщений "_cp.c_str()},
       {24, 25, 26},
       -1,
       " Настройка цветового оформления программы "_cp.c_str(),
       20},
      {" Выход"_cp.c_str(),
       {" к схеме"_cp.c_str(), " из программы"_cp.c_str()},
       {menu_chain_to_graphics, menu_quit},
       {" Перейти в графическую часть программы "_cp.c_str(), " Закончить работу с программой "_cp.c_str()},
       {21, 25},
       -2,
       " Возврат к схеме или окончание работы "_cp.c_str(),
       22},
  };
}

// In the manner of the forms' memory message: row 12, column 31 (from 1), then a key.
void tell_menu_failure(int result) {
  ui::scr_text_at(result == -2 ? "The menu does not fit the screen ..." : "Out of memory ...", 7, 0, 11, 30);
  // Drops keys typed ahead, which would otherwise dismiss the message before it is read.
  ui::ui_flush_keys();
  ui::KeyEvent key{};
  ui::sys_read_key(key);
}

}  // namespace

int menu_bar_loop(const std::function<int()>& show, const std::function<std::uint32_t()>& input_count,
                  const std::function<bool()>& key_waiting) {
  for (;;) {
    const std::uint32_t before = input_count();
    // Taken before show(), which may use the key up. An Esc typed ahead gives -1 with the count
    // unchanged, and only this flag tells it from a shortage of memory.
    const bool typed_ahead = key_waiting();
    const int result = show();
    if (result == kExitItem) return result;
    // With the count at 7 before and after and no key waiting, -1 ends the loop; at 8 afterwards
    // it was an Esc, and the bar is shown again. Results such as 2, an item other than the exit,
    // also go round.
    if (result == -2 || (result == -1 && !typed_ahead && input_count() == before)) return result;
  }
}

void menu_fill_background(int first_row, int last_row) {
  for (int row = first_row; row <= last_row; ++row)
    for (int col = 0; col < 80; ++col) {
      // The write takes no position, so the cursor has to be set before each cell.
      ui::hw_set_cursor(row, col);
      ui::hw_write_cell(0xBA, 7, 0);
    }
}

// Must run inside menu_run's try, since it ends by throwing; the block has to be complete before
// that.
void menu_chain_to_graphics() {
  ChainBlock& b = g_menu->block;
  b.flag = chain_flag::kHandOver;
  chain::chain_name_successor(b, Module::editor);
  gr_set_mode(b.videoMode);
  throw MenuLeave{};
}

void menu_quit() {
  ChainBlock& b = g_menu->block;
  b.flag = chain_flag::kStop;
  chain::chain_name_end(b);
  throw MenuLeave{};
}

void menu_chain_to_limits() {
  ChainBlock& b = g_menu->block;
  b.flag = chain_flag::kParameterFile;
  chain::chain_name_successor(b, Module::texteditor);
  throw MenuLeave{};
}

void menu_run(ChainBlock& block) {
  SetupMenu menu{block, {}, false};
  g_menu = &menu;
  ui::ui_mouse_present = ui::ms_reset() == -1 ? 1 : 0;
  ui::scr_hide_cursor();
  ui::hw_set_cursor(100, 100);

  // Page 1 keeps a bare copy of the background, from which page 0 is restored once the start-up
  // forms are done.
  ui::scr_select_page(1);
  menu_fill_background(0, 24);
  ui::scr_copy_page(1, 0);
  ui::scr_select_page(0);
  if (ui::ui_mouse_present == 1) ui::ms_show();

  try {
    TaskFileInput in;
    const bool opened = in.open();
    // A missing file is not "unread": it leads to the start-up pass, which writes a new one. Only
    // a file that exists but does not open sets this.
    menu.taskFileUnread = !opened && dos::dos_exists(kTaskFileName);
    if (menu.taskFileUnread) menu_message(block, task_file_unread_text());
    // Values put back to their defaults are told; the task itself needs no questions for them.
    const bool good = opened && (menu_read_task_file(menu, in) & ~kTaskValuesReplaced) == 0;
    // An unread file skips the pass, whose saving would write over it. Otherwise a missing or bad
    // file, or either directory not found, is enough to start it.
    if (!menu.taskFileUnread && (!good || !dos::dos_exists(block.archiveDir) || !dos::dos_exists(block.databaseDir))) {
      ui::ui_flush_keys();
      menu.startupPass = true;
      menu_task_description(menu);
      menu_save_task_file(menu);
      menu_directories(menu);
      menu.startupPass = false;
    }
    ui::scr_copy_page(1, 0);
    ui::ui_flush_keys();

    const std::vector<SetupBarItem> items = bar_items();
    machine::Machine& pc = machine::the();
    const int end = menu_bar_loop([&] { return setup_bar_menu(items); }, [&] { return pc.input_sequence(); },
                                  [&] { return pc.keys_waiting() > 0; });
    // A menu that cannot be shown is told, and the way back to the scheme taken.
    if (end != kExitItem) tell_menu_failure(end);
    // Also reached after kExitItem, when Esc on " Выход" ends the bar without running a way out;
    // the throw is caught just below.
    menu_chain_to_graphics();
  } catch (const MenuLeave&) {
  }
  // menu is a local of this function, so the pointer must not outlive it.
  g_menu = nullptr;
}

}  // namespace setupmenu
