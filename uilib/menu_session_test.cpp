// The menus and boxes as a user meets them in the set-up menu: an input script drives the bar
// with its files pull-down, a list menu, a question box and the file picker, and the headless
// display takes a screenshot and a text dump of each. The pictures stay in the test output
// directory for a person to look at.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/common/cp866.h"
#include "tests/support/uilib/test_support.h"
#include "uilib/uilib.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

// Base names used by the clean-up and the existence check; they must match the names in the
// script.
const char* const kShots[] = {"bar_and_pulldown", "list_menu", "message_box", "file_picker"};

// Prepares the drive directory, the script and the two environment variables before the base
// set-up runs, and removes the variables after the base tear-down, so later tests do not inherit
// them.
class MenuSessionTest : public test::UiTest {
 protected:
  void SetUp() override {
    fs::create_directories(kOutput);
    // Pictures from an earlier run would let the existence checks pass although this run drew
    // nothing.
    for (const char* shot : kShots) {
      fs::remove(kOutput / (std::string(shot) + ".png"));
      fs::remove(kOutput / (std::string(shot) + ".txt"));
    }
    tasks_ = kOutput / "drive_c";
    // The directory is rebuilt so that the picker lists exactly the four files written below.
    fs::remove_all(tasks_);
    fs::create_directories(tasks_ / "TASKS");
    for (const char* name : {"SUBST110.TSK", "LINE35.TSK", "PLANT6.TSK", "GRID220.TSK"})
      std::ofstream(tasks_ / "TASKS" / name) << name;
    // The drive letter C maps to tasks_, which makes C:\TASKS\*.TSK in the test mean the TASKS
    // directory created above.
    setenv("NETSHORT_DRIVES", ("C=" + tasks_.string()).c_str(), 1);
    // Two Rights lead from item 0 to the files item, Enter opens it and two Downs reach its third
    // entry. The first Esc closes the pull-down, the second ends the bar. The other blocks feed
    // the list, the question and the picker in the order the test calls them. The temporary stream
    // closes at the end of the statement, so the script is complete before the base set-up.
    std::ofstream(kOutput / "menus.script") << "# the files pull-down of the set-up bar\n"
                                               "key Right\nkey Right\nkey Enter\nkey Down\nkey Down\n"
                                               "shot bar_and_pulldown.png\ndump bar_and_pulldown.txt\n"
                                               "key Esc\nkey Esc\n"
                                               "# a list menu that scrolls\n"
                                               "key Down\nkey Down\n"
                                               "shot list_menu.png\ndump list_menu.txt\nkey Enter\n"
                                               "# a question with three buttons, the focus moved to NO\n"
                                               "key Tab\n"
                                               "shot message_box.png\ndump message_box.txt\nkey Enter\n"
                                               "# the archived tasks, oldest first\n"
                                               "shot file_picker.png\ndump file_picker.txt\nkey Esc\n";
    setenv("NETSHORT_INPUT", (kOutput / "menus.script").c_str(), 1);
    UiTest::SetUp();
  }
  void TearDown() override {
    UiTest::TearDown();
    unsetenv("NETSHORT_INPUT");
    unsetenv("NETSHORT_DRIVES");
  }
  // The line index equals the screen row. A file that cannot be opened gives an empty vector,
  // which is why the test asserts the size before it indexes.
  std::vector<std::string> dump(const char* shot) const {
    std::ifstream in(kOutput / (std::string(shot) + ".txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  const fs::path kOutput = NETSHORT_TEST_OUTPUT;
  fs::path tasks_;
};

void fill_background() {
  for (int r = 0; r <= 24; ++r)
    for (int c = 0; c < 80; ++c) {
      hw_set_cursor(r, c);
      hw_write_cell(0xBA, 7, 0);
    }
}

void no_op() {}

TEST_F(MenuSessionTest, SetupMenuScreens) {
  fill_background();
  const auto& task = " Задача"_cp;
  const auto& dirs = " Директории"_cp;
  const auto& files = " Файлы"_cp;
  const auto& params = " Параметры"_cp;
  const auto& colours = " Цвета"_cp;
  const auto& out = " Выход"_cp;
  const char* const file_entries[] = {" архивировать"_cp.c_str(), " прочитать"_cp.c_str(), " переименовать"_cp.c_str(),
                                      " копировать"_cp.c_str(), " стереть"_cp.c_str()};
  const char* const colour_entries[] = {" схемы"_cp.c_str(), " окон ввода"_cp.c_str(), " сообщений"_cp.c_str()};
  const char* const exit_entries[] = {" к схеме"_cp.c_str(), " из программы"_cp.c_str()};
  const MenuRoutine routine[] = {no_op};
  // The last two numbers are row and column: these hints appear on row 23, those of the bar on row
  // 22.
  const HintLine file_hints[] = {{" Архивировать текущую задачу "_cp.c_str(), 4, 7, 23, 26},
                                 {" Взять задачу из текущего архива "_cp.c_str(), 4, 7, 23, 23},
                                 {" Переименовать задачу в текущем архиве "_cp.c_str(), 4, 7, 23, 20},
                                 {" Копировать задачу из текущего архива в другой архив "_cp.c_str(), 4, 7, 23, 14},
                                 {" Уничтожить задачу в текущем архиве"_cp.c_str(), 4, 7, 23, 22}};
  const HintLine bar_hints[] = {{" Описание текущей задачи "_cp.c_str(), 4, 7, 22, 28},
                                {" Назначение директориев для размещения файлов "_cp.c_str(), 4, 7, 22, 18},
                                {" Манипуляции с архивными файлами задачи "_cp.c_str(), 4, 7, 22, 21},
                                {" Ограничения на параметры элементов схемы "_cp.c_str(), 4, 7, 22, 19},
                                {" Настройка цветового оформления программы "_cp.c_str(), 4, 7, 22, 20},
                                {" Возврат к схеме или окончание работы "_cp.c_str(), 4, 7, 22, 22}};
  const BarItem bar[] = {
      {task.c_str(), nullptr, 0, 0, 4, 7, 0, routine, nullptr},
      {dirs.c_str(), nullptr, 0, 0, 4, 7, 0, routine, nullptr},
      {files.c_str(), file_entries, 5, 5, 4, 7, -1, nullptr, file_hints},
      {params.c_str(), nullptr, 0, 0, 4, 7, -1, routine, nullptr},
      {colours.c_str(), colour_entries, 3, 3, 4, 7, -1, nullptr, nullptr},
      {out.c_str(), exit_entries, 2, 2, 4, 7, -2, nullptr, nullptr},
  };
  int chosen = 0;
  // 2 is the index of the files item; chosen is -1 because Esc left its pull-down.
  EXPECT_EQ(ui_bar_menu(" NETSHORT-1.11 ", 0, 0, 1, 7, bar, 6, kFrameDouble, 1, bar_hints, chosen), 2);
  EXPECT_EQ(chosen, -1);

  std::vector<std::string> names;
  for (int i = 1; i <= 12; ++i) names.push_back(" Вариант "_cp.c_str() + std::to_string(i));
  std::vector<const char*> labels;
  // Taken only after names is full: growing the vector may move the strings and leave the pointers
  // dangling.
  for (const auto& n : names) labels.push_back(n.c_str());
  // Two Downs from entry 0 give 2, still inside the first six rows, so the window has not
  // scrolled.
  EXPECT_EQ(ui_list_menu(5, 30, labels.data(), 12, 6, 15, 3, kFrameDouble, " Варианты "_cp.c_str(), 0, nullptr), 2);

  const char* const question[] = {"Задача с таким именем"_cp.c_str(), "уже есть в архиве."_cp.c_str(),
                                  "Заменить её?"_cp.c_str()};
  // Tab moved the focus from the first button to the second, NO, whose index is 1.
  EXPECT_EQ(ui_message_box(kBoxYesNoCancel, 8, 24, kFrameDouble, 14, 4, 0, 7, question, 3), 1);

  // Filled beforehand so that the empty string below proves the picker wrote to it on Esc.
  char picked[kPickedPathSize] = "unchanged";
  EXPECT_EQ(ui_pick_file("C:\\TASKS\\*.TSK", 0, picked, kSortByName, 4, 2, 18, 15, 1, kFrameSingle), -1);
  EXPECT_STREQ(picked, "");

  for (const char* shot : kShots) EXPECT_TRUE(fs::exists(kOutput / (std::string(shot) + ".png"))) << shot;
  const auto bar_dump = dump("bar_and_pulldown");
  ASSERT_GE(bar_dump.size(), 24u);
  EXPECT_NE(bar_dump[0].find(" NETSHORT-1.11 "), std::string::npos);
  EXPECT_NE(bar_dump[1].find("Задача"), std::string::npos);
  // The entries start on row 4, under the bar's three rows and the frame line, so the third one is
  // on row 6.
  EXPECT_NE(bar_dump[6].find(" переименовать"), std::string::npos);
  EXPECT_NE(bar_dump[23].find("Переименовать задачу в текущем архиве"), std::string::npos);
  const auto box_dump = dump("message_box");
  ASSERT_GE(box_dump.size(), 18u);
  // The box starts on row 8 with its frame; text lines follow from row 9, the third on row 11.
  EXPECT_NE(box_dump[11].find("Заменить её?"), std::string::npos);
  EXPECT_NE(box_dump[14].find("YES"), std::string::npos);
  const auto picker_dump = dump("file_picker");
  ASSERT_GE(picker_dump.size(), 10u);
  EXPECT_NE(picker_dump[4].find(" C:\\TASKS\\ "), std::string::npos);
  // G sorts before L, P and S, so this file comes first, directly under the title row.
  EXPECT_NE(picker_dump[5].find("GRID220.TSK"), std::string::npos) << "by name";
}

}  // namespace
}  // namespace ui
