#include "setupmenu/task_forms.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/common/cp866.h"
#include "platform/dos/dos.h"
#include "setupmenu/form_editor.h"
#include "model/task_file.h"
#include "uilib/uilib.h"

namespace setupmenu {

namespace {

// The first word of text, or "" for blanks only.
std::string first_word(const char* text) {
  // Only blanks separate words here, so "my task" gives "my".
  const char* p = text;
  while (*p == ' ') ++p;
  const char* end = p;
  while (*end != '\0' && *end != ' ') ++end;
  return {p, end};
}

// Cuts the value to size - 1 characters and always ends it with a zero.
void set_text(char* field, std::size_t size, const std::string& value) {
  std::snprintf(field, size, "%s", value.c_str());
}

// The handler's own save area around the form; without memory, the message at (row, 31), a
// key, and the form runs without saving.
class FormArea {
 public:
  FormArea(FormRecord& form, int message_row)
      : top_(form.topRow - 1), left_(form.leftColumn - 1), bottom_(form.topRow + form.fieldCount),
        right_(form.leftColumn + form.lineWidth) {
    try {
      bytes_.resize(ui::saved_rect_bytes(top_, left_, bottom_, right_));
      ui::scr_save_rect(top_, left_, bottom_, right_, bytes_.data());
    } catch (const std::bad_alloc&) {
      ui::scr_text_at("Out of memory ...", 7, 0, message_row - 1, 30);
      ui::ui_get_key(ui::kFilterNone);
      // The form is taken by reference so that this change reaches the form_edit call that
      // follows.
      form.saveBackground = 0;
    }
  }
  ~FormArea() {
    // An empty buffer means that the allocation failed and nothing was saved, so there is nothing
    // to put back.
    if (!bytes_.empty()) ui::scr_restore_rect(top_, left_, bottom_, right_, bytes_.data());
  }
  FormArea(const FormArea&) = delete;
  FormArea& operator=(const FormArea&) = delete;

 private:
  int top_, left_, bottom_, right_;
  std::vector<std::uint8_t> bytes_;
};

void clear_presses() {
  int count = 0, x = 0, y = 0;
  ui::ms_press_info(0, count, x, y);
  ui::ms_press_info(1, count, x, y);
}

}  // namespace

void menu_task_description(SetupMenu& menu) {
  ChainBlock& b = menu.block;
  menu_save_screen();
  const std::size_t name_length = strnlen(b.taskName, sizeof b.taskName);
  // When a name is already there the form is skipped and startupPass stays set, so a following
  // menu_directories does not show its form either.
  if (!(menu.startupPass && name_length >= 1 && name_length <= kTaskNameMax)) {
    FormRecord form = form_layout(9, 62, 5, 2);
    form_set_field(form, 0, " наименование задачи (8 латинских букв и/или цифр):   "_cp.c_str(), "%8s");
    form_set_field(form, 1, " аннотация: "_cp.c_str(), "%50s");
    form_set_value(form, 0, std::string(b.taskName, strnlen(b.taskName, sizeof b.taskName)).c_str());
    form_set_value(form, 1, menu.taskAnnotation.c_str());
    clear_presses();
    ui::ui_flush_keys();
    {
      // The inner block ends the area's life here, putting back the screen under the form before
      // the values are used.
      FormArea area(form, 24);
      form_edit(form, b);
    }
    const std::string name = first_word(form_value(form, 0));
    // A bad name leaves the old one in force with a beep; an empty one leaves it without a sound.
    // The annotation is taken over in both cases.
    if (task_name_valid(name)) set_text(b.taskName, sizeof b.taskName, name);
    else if (!name.empty()) ui::ui_beep();  // a name that would lead out of the archive
    menu.taskAnnotation = form_value(form, 1);
    if (menu.taskAnnotation.size() > kTaskAnnotationMax) menu.taskAnnotation.resize(kTaskAnnotationMax);
    menu.startupPass = false;
    menu_save_task_file(menu);
  }
  // Outside the condition, because the screen was saved whether or not the form was shown.
  menu_restore_screen();
  b.flag = 0x06;
}

void menu_directories(SetupMenu& menu) {
  ChainBlock& b = menu.block;
  menu_save_screen();
  FormRecord form = form_layout(6, 70, 5, 3);
  struct Directory {
    char* field;
    const char* prompt;
    const char* fallback;
  };
  const Directory dirs[3] = {
      {b.archiveDir, " для файлов архива -          "_cp.c_str(), "TASKS"},
      {b.databaseDir, " с файлами базы данных -      "_cp.c_str(), "BASE"},
      {b.auxiliaryDir, " для вспомогательных файлов - "_cp.c_str(), "TMP"},
  };
  for (int i = 0; i < 3; ++i) {
    // Runs in the start-up pass too, so missing directories get their defaults even when no form
    // appears.
    if (!dos::dos_exists(dirs[i].field)) set_text(dirs[i].field, sizeof b.archiveDir, dirs[i].fallback);
    form_set_field(form, i, dirs[i].prompt, "%-40s");
    const std::string value(dirs[i].field, strnlen(dirs[i].field, kDirectoryFieldMax));
    form_set_value(form, i, value.c_str());
  }
  if (!menu.startupPass) {
    FormArea area(form, 12);
    form_edit(form, b);
  }
  for (int i = 0; i < 3; ++i) {
    // A field of blanks keeps the directory: an empty name would put the files at the root.
    // So does a field left as shown: a directory longer than the field is shown cut.
    const std::string value = first_word(form_value(form, i));
    // With a directory of 50 characters the form shows 40; if those come back unchanged, the 50 in
    // the block stay.
    const std::string shown(dirs[i].field, strnlen(dirs[i].field, kDirectoryFieldMax));
    if (!value.empty() && value != shown) set_text(dirs[i].field, sizeof b.archiveDir, value);
  }
  // Comes after the loop so that the directory created is the one just entered.
  ui::sys_mkdir(b.archiveDir);
  menu_restore_screen();
}

}  // namespace setupmenu
