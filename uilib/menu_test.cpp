/*
 * Checks the bar menu, the pull-down and the list menu by playing keys and pointer steps into a
 * simulated machine and comparing results, screen cells, beeps and pointer state. A test sets up
 * its input first, since the menu call does not return until an input ends it. What shows only
 * while a menu is up is recorded by a cell watch or by an input source that runs in the middle of
 * the call. Routines of the bars append to the shared calls list, which the bar fixture clears
 * before each test.
 */
#include "uilib/menu.h"

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/common/cp866.h"
#include "tests/support/uilib/alloc_fail.h"
#include "uilib/hw.h"
#include "tests/support/uilib/menu_test_support.h"
#include "uilib/scr.h"

namespace ui {
namespace {

using namespace test;

// What the routines of the test bars saw.
std::vector<std::string> calls;
std::string seen_row_1;  // row 1 when a routine ran

// Row 1 holds the labels of the set-up bar. Its cells start at byte 160, 80 cells of two bytes
// after row 0, and the character is the first byte of each: column 2 is at 164.
void note(const char* what) {
  calls.emplace_back(what);
  seen_row_1.clear();
  for (int c = 0; c < 80; ++c)
    seen_row_1.push_back(
        static_cast<char>(*machine::the().at(machine::kColourTextSegment, static_cast<std::uint16_t>(160 + 2 * c))));
}
void task_form() { note("task"); }
void directories() { note("dirs"); }
void limits() { note("limits"); }
void file_op0() { note("file0"); }
void file_op1() { note("file1"); }
void file_op2() { note("file2"); }

// The tables below hold only pointers from c_str(), so these strings must live as long as they do
// and stay defined above them: objects in one file are initialised from top to bottom.
const auto kTask = " Задача"_cp;
const auto kDirs = " Директории"_cp;
const auto kFiles = " Файлы"_cp;
const auto kParams = " Параметры"_cp;
const auto kColours = " Цвета"_cp;
const auto kExit = " Выход"_cp;
const auto kArchive = " архивировать"_cp;
const auto kRead = " прочитать"_cp;
const auto kRename = " переименовать"_cp;
const auto kCopy = " копировать"_cp;
const auto kErase = " стереть"_cp;
const auto kScheme = " схемы"_cp;
const auto kInput = " окон ввода"_cp;
const auto kMessages = " сообщений"_cp;
const auto kToScheme = " к схеме"_cp;
const auto kQuit = " из программы"_cp;

const char* const kFileEntries[] = {kArchive.c_str(), kRead.c_str(), kRename.c_str(), kCopy.c_str(), kErase.c_str()};
const char* const kColourEntries[] = {kScheme.c_str(), kInput.c_str(), kMessages.c_str()};
const char* const kExitEntries[] = {kToScheme.c_str(), kQuit.c_str()};
const MenuRoutine kTaskRoutine[] = {task_form};
const MenuRoutine kDirRoutine[] = {directories};
const MenuRoutine kLimitRoutine[] = {limits};
const MenuRoutine kFileRoutines[] = {file_op0, file_op1, file_op2, nullptr, nullptr};
const HintLine kFileHints[] = {{"archive hint", 4, 7, 23, 26},
                               {"read hint", 4, 7, 23, 23},
                               {nullptr, 4, 7, 23, 0},
                               {"copy hint", 4, 7, 23, 14},
                               {"erase hint", 4, 7, 23, 22}};
const HintLine kBarHints[] = {{"task hint", 4, 7, 22, 28},    {"dirs hint", 4, 7, 22, 18},
                              {"files hint", 4, 7, 22, 21},   {"params hint", 4, 7, 22, 19},
                              {"colours hint", 4, 7, 22, 20}, {"exit hint", 4, 7, 22, 22}};

// The set-up menu's bar.
const BarItem kSetupBar[] = {
    {kTask.c_str(), nullptr, 0, 0, 4, 7, 0, kTaskRoutine, nullptr},
    {kDirs.c_str(), nullptr, 0, 0, 4, 7, 0, kDirRoutine, nullptr},
    {kFiles.c_str(), kFileEntries, 5, 5, 4, 7, -1, kFileRoutines, kFileHints},
    {kParams.c_str(), nullptr, 0, 0, 4, 7, -1, kLimitRoutine, nullptr},
    {kColours.c_str(), kColourEntries, 3, 3, 4, 7, -1, nullptr, nullptr},
    {kExit.c_str(), kExitEntries, 2, 2, 4, 7, -2, nullptr, nullptr},
};

std::uint16_t cp_key(const char* text) { return char_key(text[0]); }

class MenuBarTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    calls.clear();
    seen_row_1.clear();
  }
  // Returns the menu's result, an item index or -1, while chosen receives the entry or the
  // negative code with which a pull-down ended.
  int setup_bar(int keep_bar, int& chosen) {
    return ui_bar_menu(" NETSHORT-1.11 ", 0, 0, 1, 7, kSetupBar, 6, kFrameDouble, keep_bar, kBarHints, chosen);
  }
};

TEST_F(MenuBarTest, SixFramedItemsShareTheGapsFromTheLeft) {
  static const char* const labels[] = {"Aaaaaaaa", "Bbbbbbbb", "Cccccccc", "Dddddddd", "Eeeeeeee", "Fffffffff"};
  std::array<BarItem, 6> items{};
  for (std::size_t i = 0; i < items.size(); ++i) items[i] = {labels[i], nullptr, 0, 0, 4, 7, 0, nullptr, nullptr};
  fill_screen_pattern();
  const auto before = page_bytes();
  std::vector<std::string> bar;
  run_steps({press(kEscKey)});
  // With keep bar 0 the page is restored before the call returns, so row 1 has to be recorded
  // while the menu is up.
  watch_cells(1, 0, 80);
  int chosen = 5;
  EXPECT_EQ(ui_bar_menu(" T ", 0, 0, 1, 7, items.data(), 6, kFrameDouble, 0, nullptr, chosen), -1);
  EXPECT_EQ(chosen, -1);
  const std::string row1 = watched().at(0);
  // The labels take 5 * 8 + 9 = 49 of the 76 columns from 2 to 77. The 27 left over make five gaps
  // of 5 with 2 to spare, which widen the first two gaps: 2 + 8 + 6 = 16, 16 + 8 + 6 = 30, then 30
  // + 8 + 5 = 43, and the last label begins at 69.
  const int starts[] = {2, 16, 30, 43, 56, 69};
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(row1.substr(static_cast<std::size_t>(starts[i]), std::strlen(labels[i])), labels[i]) << "item " << i;
  EXPECT_EQ(row1[78], ' ') << "the last label ends in column 77";
  EXPECT_EQ(page_bytes(), before) << "the screen under the menu comes back";
  EXPECT_EQ(ui_menu_depth, 0);
}

TEST_F(MenuBarTest, FrameTitleAndHighlightOfTheBar) {
  int chosen = 0;
  const std::string hint_row = text_at(22, 28, 9);
  // Runs when the menu asks for input, so the checks see the bar drawn; the Esc pushed at the end
  // lets the call return.
  pc().set_input_source([this](machine::Machine& m) {
    EXPECT_EQ(char_at(0, 0), 0xC9);
    EXPECT_EQ(char_at(2, 79), 0xBC);
    EXPECT_EQ(text_at(0, 32, 15), " NETSHORT-1.11 ") << "centred on the top frame line";
    // The highlight swaps the two colours over the seven characters of the label, columns 2 to 8;
    // column 9 has the plain bar colours again.
    EXPECT_EQ(attr_at(1, 2), hw_attribute(7, 1)) << "item 0 highlighted";
    EXPECT_EQ(attr_at(1, 8), hw_attribute(7, 1));
    EXPECT_EQ(attr_at(1, 9), hw_attribute(1, 7));
    EXPECT_EQ(text_at(22, 28, 9), "task hint");
    EXPECT_EQ(ui_menu_depth, 1);
    m.push_key(kEscKey);
    return true;
  });
  EXPECT_EQ(setup_bar(1, chosen), -1);
  EXPECT_EQ(text_at(1, 2, 7), std::string(kTask.view())) << "keep bar 1 leaves the bar";
  EXPECT_EQ(text_at(22, 28, 9), hint_row) << "the hint row is put back";
}

TEST_F(MenuBarTest, KeySequencesOfTheSetupBar) {
  // In CP866 the capital is 135 and the small letter 167. Lowered by 32 they give 103 and 135, so
  // the small letter does not match the label's key, 103, and beeps.
  const auto Z = cp_key(kTask.c_str() + 1);  // the capital З
  // Results are item indexes from 0, and chosen keeps what the last pull-down returned: an entry,
  // -1 for Esc, -2 for Left or -3 for Right. Leaving a pull-down by Right keeps the pull-downs
  // open, so going on from the files item past the parameters opens the colours at once, and two
  // Escs are needed to end.
  struct Case {
    const char* name;
    std::vector<std::uint16_t> keys;
    int result, chosen;
    std::vector<std::string> calls;
    // One flag per key; an empty list means the beeps are not compared.
    std::vector<bool> beeps;
  } cases[] = {
      {"Esc at once", {kEscKey}, -1, -1, {}, {}},
      {"right twice", {kRightKey, kRightKey, kEscKey}, 2, -1, {}, {}},
      {"left wraps", {kLeftKey, kEscKey}, 5, -1, {}, {}},
      {"right wraps", {kRightKey, kRightKey, kRightKey, kRightKey, kRightKey, kRightKey, kEscKey}, 0, -1, {}, {}},
      {"space is right", {char_key(' '), kEscKey}, 1, -1, {}, {}},
      {"capital letter", {Z, kEscKey}, 0, -1, {"task"}, {}},
      {"small letter matches nothing", {cp_key(" з"_cp.c_str() + 1), kEscKey}, -1, -1, {}, {true, false}},
      {"enter runs", {kRightKey, kEnterKey, kEscKey}, 1, -1, {"dirs"}, {}},
      {"entry routine", {kRightKey, kRightKey, kEnterKey, kDownKey, kEnterKey, kEscKey}, 2, 1, {"file1"}, {}},
      {"entry without routine", {kRightKey, kRightKey, kEnterKey, kEndKey, kEnterKey, kEscKey}, 2, 4, {}, {}},
      {"pull-down hot keys collide",
       {cp_key(kFiles.c_str() + 1), char_key('\xAF' /* п */), kEscKey, kEscKey},
       2,
       -1,
       {},
       {false, true, false, false}},
      {"pull-down Esc", {kRightKey, kRightKey, kEnterKey, kEscKey, kEscKey}, 2, -1, {}, {}},
      {"right to an item without entries", {kRightKey, kRightKey, kEnterKey, kRightKey, kEscKey}, 3, -3, {}, {}},
      {"pull-downs stay open",
       {kRightKey, kRightKey, kEnterKey, kRightKey, kRightKey, kEscKey, kEscKey},
       4,
       -1,
       {},
       {}},
      {"left out of a pull-down", {kRightKey, kRightKey, kEnterKey, kLeftKey, kEscKey}, 1, -2, {}, {}},
      {"left into the last pull-down", {kLeftKey, kEnterKey, kLeftKey, kDownKey, kEnterKey, kEscKey}, 4, 1, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    keys(c.keys);
    // No case expects 7, so a match proves the call set chosen.
    int chosen = 7;
    EXPECT_EQ(setup_bar(0, chosen), c.result);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(steps_used(), c.keys.size());
    if (!c.beeps.empty()) {
      EXPECT_EQ(step_beeps(), c.beeps);
    }
    EXPECT_EQ(ui_menu_depth, 0);
  }
}

TEST_F(MenuBarTest, ItemWithNeitherEntriesNorRoutinesEndsTheMenu) {
  const BarItem items[] = {{"One", nullptr, 0, 0, 4, 7, 0, kTaskRoutine, nullptr},
                           {"Two", nullptr, 0, 0, 4, 7, 0, nullptr, nullptr}};
  // Enter on the first item runs its routine and the menu goes on; Enter on the second, which has
  // nothing to run or open, returns its index, 1.
  keys({kEnterKey, kRightKey, kEnterKey});
  int chosen = 0;
  EXPECT_EQ(ui_bar_menu("", 0, 10, 1, 7, items, 2, kFrameNone, 0, nullptr, chosen), 1);
  EXPECT_EQ(calls, std::vector<std::string>{"task"});
  keys({char_key('t')});
  EXPECT_EQ(ui_bar_menu("", 0, 10, 1, 7, items, 2, kFrameNone, 0, nullptr, chosen), 1) << "by its letter";
  keys({char_key('x'), char_key('O'), kEscKey});
  EXPECT_EQ(ui_bar_menu("", 0, 10, 1, 7, items, 2, kFrameNone, 0, nullptr, chosen), 0);
  EXPECT_EQ(step_beeps(), (std::vector<bool>{true, false, false}));
}

TEST_F(MenuBarTest, EqualHotKeysRefuseEveryLetter) {
  const BarItem items[] = {{"Open", nullptr, 0, 0, 4, 7, 0, nullptr, nullptr},
                           {"Other", nullptr, 0, 0, 4, 7, 0, nullptr, nullptr}};
  // Both labels start with O, so the typed letter is refused with a beep; the arrow and Enter
  // still reach the second item.
  keys({char_key('o'), kRightKey, kEnterKey});
  int chosen = 0;
  EXPECT_EQ(ui_bar_menu("", 0, 0, 1, 7, items, 2, kFrameNone, 0, nullptr, chosen), 1);
  EXPECT_EQ(step_beeps(), (std::vector<bool>{true, false, false}));
}

TEST_F(MenuBarTest, LabelsWiderThanTheScreenDrawNothing) {
  // Three labels of 26 make 78 columns and are refused; 25 + 26 + 26 = 77 is accepted. With one
  // more column per item these are 81 and 80 of the screen's 80.
  const std::string wide(26, 'w');
  const BarItem items[] = {{wide.c_str(), nullptr, 0, 0, 4, 7, 0, nullptr, nullptr},
                           {wide.c_str(), nullptr, 0, 0, 4, 7, 0, nullptr, nullptr},
                           {wide.c_str(), nullptr, 0, 0, 4, 7, 0, nullptr, nullptr}};
  fill_screen_pattern();
  const auto before = page_bytes();
  int chosen = 3;
  EXPECT_EQ(ui_bar_menu("", 0, 0, 1, 7, items, 3, kFrameNone, 0, nullptr, chosen), -2);
  EXPECT_EQ(page_bytes(), before);
  const std::string fits(25, 'f');
  const BarItem fitting[] = {{fits.c_str(), nullptr, 0, 0, 4, 7, 0, nullptr, nullptr},
                             {wide.c_str(), nullptr, 0, 0, 4, 7, 0, nullptr, nullptr},
                             {wide.c_str(), nullptr, 0, 0, 4, 7, 0, nullptr, nullptr}};
  keys({kEscKey});
  EXPECT_EQ(ui_bar_menu("", 0, 0, 1, 7, fitting, 3, kFrameNone, 0, nullptr, chosen), -1) << "80 columns fit";
}

TEST_F(MenuBarTest, KeepBarDecidesWhatRoutinesAndTheEndSee) {
  // Enter runs the routine of item 0, which records row 1 as it finds it. With 0 the bar is taken
  // off for the routine and at the end; with 1 it is on the screen both times.
  for (const int keep : {0, 1}) {
    SCOPED_TRACE(keep);
    fill_screen_pattern();
    const auto before = page_bytes();
    const std::string under_row_1 = text_at(1, 0, 80);
    keys({kEnterKey, kEscKey});
    int chosen = 0;
    EXPECT_EQ(setup_bar(keep, chosen), 0);
    ASSERT_EQ(calls.size(), 1u);
    if (keep == 0) {
      EXPECT_EQ(seen_row_1, under_row_1) << "the routine sees the screen under the bar";
      EXPECT_EQ(page_bytes(), before);
    } else {
      EXPECT_NE(seen_row_1.find(std::string(kTask.view())), std::string::npos) << "the bar stays";
      EXPECT_EQ(text_at(1, 2, 7), std::string(kTask.view()));
    }
    calls.clear();
  }
}

// The pull-down on its own, under a bar row 2 whose items span columns 0-5, 10-15 and 20-25.
class PulldownTest : public MenuTest {
 protected:
  std::vector<std::string> texts;
  std::vector<const char*> labels;
  void entries(int n) {
    texts.clear();
    labels.clear();
    // First the texts, then the pointers: growing the vector may move short strings. The names
    // E00, E01 and so on share their first letter, which switches hot keys off as soon as there
    // are two entries.
    for (int i = 0; i < n; ++i) texts.push_back("E" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    for (const auto& t : texts) labels.push_back(t.c_str());
  }
  int pulldown(int visible, int left = 10, int frame = kFrameNone) {
    return ui_pulldown(2, kLeft.data(), kRight.data(), 1, 3, 3, left, labels.data(), static_cast<int>(labels.size()),
                       visible, 15, 1, frame, nullptr);
  }
  static constexpr std::array<int, 3> kLeft{0, 10, 20};
  static constexpr std::array<int, 3> kRight{5, 15, 25};
};

TEST_F(PulldownTest, KeysMoveScrollAndChoose) {
  // Traces with 20 entries in 5 rows: five Downs end at entry 5 under top 1; two PgDn and a Down
  // reach 11, and since 11 + 5 exceeds 15 the next PgDn goes to 19. PgUp from 11 gives 6 under top
  // 5, but from 7, which is below 10, it gives 0. In a pull-down PgDn works even when all three
  // entries fit and goes to the last, 2.
  struct Case {
    const char* name;
    int count, visible;
    std::vector<std::uint16_t> keys;  // Enter or another ending key last
    int result;
    const char* first_row;  // on the first row before the last key
  } cases[] = {
      {"down on the last row wraps", 5, 5, {kDownKey, kDownKey, kDownKey, kDownKey, kDownKey, kEnterKey}, 0, "E00"},
      {"down scrolls", 20, 5, {kDownKey, kDownKey, kDownKey, kDownKey, kDownKey, kEnterKey}, 5, "E01"},
      {"space is down", 20, 5, {char_key(' '), kEnterKey}, 1, "E00"},
      {"up at the top wraps in the window", 20, 5, {kUpKey, kEnterKey}, 4, "E00"},
      {"up scrolls back",
       20,
       5,
       {kDownKey, kDownKey, kDownKey, kDownKey, kDownKey, kUpKey, kUpKey, kUpKey, kUpKey, kUpKey, kEnterKey},
       0,
       "E00"},
      {"end", 20, 5, {kEndKey, kEnterKey}, 19, "E15"},
      {"down at the end wraps to the first row", 20, 5, {kEndKey, kDownKey, kEnterKey}, 15, "E15"},
      {"home", 20, 5, {kEndKey, kHomeKey, kEnterKey}, 0, "E00"},
      {"page down", 20, 5, {kPgDnKey, kPgDnKey, kEnterKey}, 10, "E10"},
      {"page down to the end", 20, 5, {kPgDnKey, kPgDnKey, kDownKey, kPgDnKey, kEnterKey}, 19, "E15"},
      {"page down at the end", 20, 5, {kEndKey, kPgDnKey, kEnterKey}, 19, "E15"},
      {"page up near the top",
       20,
       5,
       {kDownKey, kDownKey, kDownKey, kDownKey, kDownKey, kDownKey, kDownKey, kPgUpKey, kEnterKey},
       0,
       "E00"},
      {"page up keeps the row", 20, 5, {kPgDnKey, kPgDnKey, kDownKey, kPgUpKey, kEnterKey}, 6, "E05"},
      {"page up at the top", 20, 5, {kPgUpKey, kEnterKey}, 0, "E00"},
      {"page keys without scrolling", 3, 3, {kPgDnKey, kEnterKey}, 2, "E00"},
      {"left", 5, 3, {kLeftKey}, -2, "E00"},
      {"right", 5, 3, {kDownKey, kRightKey}, -3, "E00"},
      {"esc", 5, 3, {kDownKey, kEscKey}, -1, "E00"},
      {"equal letters", 5, 3, {char_key('e'), kEnterKey}, 0, "E00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    entries(c.count);
    fill_screen_pattern();
    const auto before = page_bytes();
    keys(c.keys);
    watch_cells(3, 10, 3);
    EXPECT_EQ(pulldown(c.visible), c.result);
    EXPECT_EQ(watched().back(), c.first_row);
    EXPECT_EQ(page_bytes(), before);
  }
}

TEST_F(PulldownTest, HotKeysChooseAtOnce) {
  texts = {" Apple", "berry", "Cherry"};
  labels = {texts[0].c_str(), texts[1].c_str(), texts[2].c_str()};
  keys({char_key('C')});
  EXPECT_EQ(pulldown(3), 2);
  keys({char_key('b')});
  EXPECT_EQ(pulldown(3), 1) << "b lowered to B matches berry's b lowered";
  // z becomes 90 and matches none of 65, 66 and 67; a becomes 65, the key of the label whose
  // leading blank is skipped.
  keys({char_key('z'), char_key('a')});
  EXPECT_EQ(pulldown(3), 0);
  EXPECT_EQ(step_beeps(), (std::vector<bool>{true, false}));
}

TEST_F(PulldownTest, BoxesAtTheRightEdgeMoveLeft) {
  texts = {"0123456789", "x"};
  labels = {texts[0].c_str(), texts[1].c_str()};
  keys({kEscKey});
  watch_cells(3, 70, 10);
  // Ten columns from 75 would end at 84, so the box moves left to 70. A frame adds two columns,
  // which makes it 68.
  EXPECT_EQ(pulldown(2, 75), -1);
  EXPECT_EQ(watched()[0], "0123456789") << "the right edge is column 79";
  keys({kEscKey});
  watch_cells(3, 68, 12);
  EXPECT_EQ(pulldown(2, 75, kFrameSingle), -1);
  EXPECT_EQ(watched()[0], "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF") << "framed: the frame in column 79";
}

TEST_F(PulldownTest, PointerHoverClickAndTheBar) {
  with_mouse();
  entries(20);
  // Five down keys scroll to top 1; Up moves inside the window; the pointer on row 2 of the
  // list points at entry 1 + 2.
  run_steps({press(kDownKey), press(kDownKey), press(kDownKey), press(kDownKey), press(kDownKey), press(kUpKey),
             point(5, 11), left_down(5, 11)});
  EXPECT_EQ(pulldown(5), 3);
  // Column 0 lies in the first item's span, 0 to 5, and the pull-down belongs to item 1, hence -4.
  run_steps({point(4, 11), left_down(2, 0)});
  EXPECT_EQ(pulldown(5), -4) << "a click on another item's label";
  run_steps({left_down(2, 12), point(2, 12), left_down(2, 7), press(kEscKey)});
  EXPECT_EQ(pulldown(5), -1) << "clicks on its own item and between labels do nothing";
  // Held right on the first row scrolls one entry a step.
  run_steps({press(kEndKey), point(3, 10), right_down(3, 10), right_down(3, 10), right_down(3, 10), left_down(3, 10)});
  // End shows entries 15 to 19, pointing at the first row selects 15, and three held steps lead to
  // 12.
  EXPECT_EQ(pulldown(5), 12);
  EXPECT_EQ(ui_mouse_visibility, -1) << "shows and hides pair";
}

TEST_F(PulldownTest, KeyMovesPutThePointerOnTheRow) {
  with_mouse();
  entries(5);
  int x = 0, y = 0, left = 0, right = 0;
  // n counts the Downs sent. On the third request both moves are done, so the pointer is read
  // before Enter closes the list: entry 2 is on row 3 + 2 = 5.
  pc().set_input_source([&, n = 0](machine::Machine& m) mutable {
    if (n == 2) {
      ms_status(x, y, left, right);
      m.push_key(kEnterKey);
      return true;
    }
    m.push_key(kDownKey);
    ++n;
    return true;
  });
  EXPECT_EQ(pulldown(5), 2);
  EXPECT_EQ(ms_row_of(y), 5);
  EXPECT_EQ(ms_col_of(x), 10);
}

TEST_F(MenuBarTest, PointerOnTheBar) {
  with_mouse();
  // Row 1: " Файлы" spans columns 32-37, " Параметры" 44-53, " Цвета" 60-65 (gaps of 6). The
  // files pull-down shows its entries from row 4.
  run_steps({left_down(1, 33), point(6, 34), left_down(6, 34), right_down(1, 60)});
  // Row 6 is 4 + 2, the entry with index 2, and its routine adds file2. The right press on the bar
  // row then ends the menu.
  int chosen = 0;
  EXPECT_EQ(setup_bar(1, chosen), 2);
  EXPECT_EQ(calls, std::vector<std::string>{"file2"}) << "row 5 is the third entry";
  EXPECT_EQ(chosen, 2);
  calls.clear();
  // A click on " Цвета" while the files pull-down is open opens the colours pull-down.
  run_steps({left_down(1, 33), point(4, 40), left_down(1, 62), press(kEscKey), press(kEscKey)});
  EXPECT_EQ(setup_bar(1, chosen), 4);
  EXPECT_EQ(chosen, -1);
  // Right out of the files pull-down reaches " Параметры"; the pull-downs being open, merely
  // pointing at " Цвета" opens its pull-down.
  run_steps({left_down(1, 33), press(kRightKey), point(1, 62), press(kEscKey), press(kEscKey)});
  EXPECT_EQ(setup_bar(1, chosen), 4);
  EXPECT_EQ(chosen, -1);
  EXPECT_TRUE(calls.empty());
  run_steps({right_down(5, 5), point(5, 5), right_down(1, 5)});
  EXPECT_EQ(setup_bar(1, chosen), -1) << "the right button counts on the bar row only";
  EXPECT_EQ(steps_used(), 3u);
  EXPECT_EQ(ui_mouse_visibility, -1);
}

// Takes entries() from the pull-down fixture and adds the list menu's call. The box corner is row
// 4, column 10; with a frame the first label starts at row 5, column 11.
class ListMenuTest : public PulldownTest {
 protected:
  int list(int visible, int frame = kFrameSingle, const char* title = "", int below = 0) {
    return ui_list_menu(4, 10, labels.data(), static_cast<int>(labels.size()), visible, 14, 1, frame, title, below,
                        nullptr);
  }
};

TEST_F(ListMenuTest, KeysWithAndWithoutScrolling) {
  // Unlike the pull-down, the list menu treats PgUp and PgDn as unmatched keys when all entries
  // fit, and Left and Right too; such a press beeps.
  struct Case {
    const char* name;
    int count, visible;
    std::vector<std::uint16_t> keys;
    int result;
    const char* first_row;
    std::vector<bool> beeps;
  } cases[] = {
      {"down wraps", 3, 3, {kDownKey, kDownKey, kDownKey, kEnterKey}, 0, "E00", {}},
      {"up wraps", 3, 3, {kUpKey, kEnterKey}, 2, "E00", {}},
      {"page keys beep without scrolling", 3, 3, {kPgUpKey, kPgDnKey, kEnterKey}, 0, "E00", {true, true, false}},
      {"left and right are no arrows here", 3, 3, {kLeftKey, kRightKey, kEscKey}, -1, "E00", {true, true, false}},
      {"end of twenty", 20, 5, {kEndKey, kEnterKey}, 19, "E15", {}},
      {"home again", 20, 5, {kEndKey, kHomeKey, kEnterKey}, 0, "E00", {}},
      {"page down scrolls", 20, 5, {kPgDnKey, kEnterKey}, 5, "E05", {}},
      {"equal letters beep, enter chooses", 3, 3, {char_key('E'), kDownKey, kEnterKey}, 1, "E00", {true, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    entries(c.count);
    keys(c.keys);
    watch_cells(5, 11, 3);
    EXPECT_EQ(list(c.visible), c.result);
    EXPECT_EQ(watched().back(), c.first_row);
    if (!c.beeps.empty()) {
      EXPECT_EQ(step_beeps(), c.beeps);
    }
  }
}

TEST_F(ListMenuTest, EscLeavesEverythingAsItWas) {
  entries(4);
  fill_screen_pattern();
  const auto before = page_bytes();
  hw_set_cursor(17, 33);
  // Not zero, so the check at the end tells a depth put back from one reset.
  ui_menu_depth = 2;
  keys({kDownKey, kEscKey});
  EXPECT_EQ(list(4), -1);
  EXPECT_EQ(page_bytes(), before);
  int row = 0, col = 0;
  hw_get_cursor(row, col);
  EXPECT_EQ(std::make_pair(row, col), std::make_pair(17, 33));
  EXPECT_EQ(ui_menu_depth, 2);
}

TEST_F(ListMenuTest, TitlesAndBoxes) {
  entries(3);
  // A title row of -1 means none. Framed, three labels fill rows 5 to 7, so the frame lines are
  // rows 4 and 8 and carry the title. Unframed, a title above pushes the labels down to row 5,
  // while one below follows them on row 7. The one-letter title is centred over three columns: 11
  // + 1 = 12.
  struct Case {
    const char* name;
    int frame;
    const char* title;
    int below;
    int title_row, title_col;
    int first_text_row;
  } cases[] = {
      {"framed, title on top", kFrameSingle, " Long title ", 0, 4, 11, 5},
      {"framed, title below", kFrameSingle, " Long title ", 1, 8, 11, 5},
      {"framed, short title centred", kFrameSingle, "T", 0, 4, 12, 5},
      {"plain, title above", kFrameNone, " Long title ", 0, 4, 10, 5},
      {"plain, title below", kFrameNone, " Long title ", 1, 7, 10, 4},
      {"plain, no title", kFrameNone, "", 0, -1, 0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string title_seen, text_seen;
    int fill = -1;
    const int n = static_cast<int>(std::strlen(c.title));
    pc().set_input_source([&](machine::Machine& m) {
      if (c.title_row >= 0) title_seen = text_at(c.title_row, c.title_col, n);
      text_seen = text_at(c.first_text_row, c.frame != 0 ? 11 : 10, 3);
      // Looks at the second row because the first is highlighted, in the last column of the box: a
      // title of 12 characters gives 11 + 11 = 22 when framed, while for shorter ones the
      // three-character labels decide and give 11 + 2 = 13.
      fill = attr_at(c.first_text_row + 1, (c.frame != 0 ? 11 : 10) + (n > 3 ? n - 1 : 2));
      m.push_key(kEscKey);
      return true;
    });
    EXPECT_EQ(list(3, c.frame, c.title, c.below), -1);
    if (c.title_row >= 0) {
      EXPECT_EQ(title_seen, c.title);
    }
    EXPECT_EQ(text_seen, "E00");
    EXPECT_EQ(fill, hw_attribute(14, 1)) << "the box is as wide as the longer of title and labels";
  }
}

TEST_F(ListMenuTest, PointerPlacedAtTheOutermostLevelOnly) {
  with_mouse();
  entries(3);
  for (const int depth : {0, 1}) {
    ui_menu_depth = static_cast<std::int16_t>(depth);
    // A known corner, so a pointer still there shows that the call did not place it.
    screen::mouse::move_to(pc(), 0, 0);
    int x = -1, y = -1, l = 0, r = 0;
    pc().set_input_source([&](machine::Machine& m) {
      ms_status(x, y, l, r);
      m.push_key(kEscKey);
      return true;
    });
    EXPECT_EQ(list(3), -1);
    EXPECT_EQ(ms_row_of(y), depth == 0 ? 5 : 0);
    EXPECT_EQ(ms_col_of(x), depth == 0 ? 11 : 0);
  }
  ui_menu_depth = 0;
  run_steps({point(6, 12), left_down(6, 12)});
  EXPECT_EQ(list(3), 1);
  run_steps({point(6, 9), left_down(6, 9), press(kEscKey)});
  EXPECT_EQ(list(3), -1) << "the frame is not a row";
}

// Hooks that note what they are given.
struct HookLog {
  std::vector<const HookRegion*> saved, restored, released;
  // Copied as numbers, since a region may be gone when the areas are checked; the pointers are
  // only counted.
  std::vector<std::array<int, 4>> areas;
} hook_log;
std::int16_t log_save(HookRegion& r) {
  hook_log.saved.push_back(&r);
  hook_log.areas.push_back({r.top, r.left, r.rows, r.cols});
  return 0;
}
void log_restore(HookRegion& r) { hook_log.restored.push_back(&r); }
void log_release(HookRegion& r) { hook_log.released.push_back(&r); }

TEST_F(MenuBarTest, HooksSeeEachRegionOnceAndOnlyWhenActive) {
  hook_install_defaults();
  EXPECT_EQ(ui_hooks_installed, 1);
  EXPECT_EQ(ui_hook_table.save, &hook_default_zero);
  ui_hook_table = {log_save, nullptr, log_restore, log_release};
  hook_install_defaults();
  EXPECT_EQ(ui_hook_table.save, &log_save) << "the defaults go in once";

  hook_log = {};
  keys({kEnterKey, kEscKey});
  int chosen = 0;
  setup_bar(0, chosen);
  EXPECT_TRUE(hook_log.saved.empty()) << "inactive hooks are never called";

  ui_hooks_active = 1;
  for (const int keep : {0, 1}) {
    SCOPED_TRACE(keep);
    hook_log = {};
    // Enter runs the first item's routine, two Rights and Enter open the files pull-down, Down and
    // Enter run its second routine. With keep 0 that makes four regions: bar, bar again,
    // pull-down, bar again; with keep 1 two, bar and pull-down.
    keys({kEnterKey, kRightKey, kRightKey, kEnterKey, kDownKey, kEnterKey, kEscKey});
    EXPECT_EQ(setup_bar(keep, chosen), 2);
    // Bar, then (keep 0) the bar again after each routine, and the pull-down.
    const std::size_t regions = keep == 0 ? 4 : 2;
    EXPECT_EQ(hook_log.saved.size(), regions);
    EXPECT_EQ(hook_log.released.size(), regions) << "each region released once";
    // With keep 1 the bar stays on the screen, so its region is released without a restore and
    // just the pull-down's is restored.
    EXPECT_EQ(hook_log.restored.size(), keep == 0 ? regions : 1u);
    EXPECT_EQ(hook_log.areas.front(), (std::array<int, 4>{0, 0, 3, 80}));
  }
}

TEST_F(MenuBarTest, ShortMemoryChangesNothing) {
  const char* const labels[] = {"E0", "E1", "E2"};
  const int left[] = {0}, right[] = {5};
  ui_hooks_active = 1;
  struct Call {
    const char* name;
    std::function<int()> run;
    std::vector<std::uint16_t> keys;
    int success;
  } calls_to_try[] = {
      {"bar",
       [this] {
         int chosen = 0;
         return setup_bar(0, chosen);
       },
       {kRightKey, kEscKey},
       1},
      {"list",
       [&] { return ui_list_menu(3, 3, labels, 3, 3, 1, 7, kFrameSingle, "t", 0, nullptr); },
       {kDownKey, kEnterKey},
       1},
      {"pull-down",
       [&] { return ui_pulldown(0, left, right, 0, 1, 1, 1, labels, 3, 3, 1, 7, 0, nullptr); },
       {kDownKey, kEnterKey},
       1},
  };
  for (auto& c : calls_to_try) {
    SCOPED_TRACE(c.name);
    // Lets the call run out of memory at its first allocation, then at its second, and so on,
    // until it succeeds. A failure must come before a key is read and leave the page as it was.
    // The limit of 50 stops the loop if success never comes.
    for (std::size_t fail_at = 0;; ++fail_at) {
      ASSERT_LT(fail_at, 50u);
      fill_screen_pattern();
      const auto before = page_bytes();
      keys(c.keys);
      // Switched on after the test's own preparations and off right after the call, so that the
      // test's allocations are not hit.
      fail_allocations_from(fail_at);
      const int result = c.run();
      stop_failing_allocations();
      if (result == c.success) break;
      EXPECT_EQ(result, -1) << "allocation " << fail_at;
      EXPECT_EQ(steps_used(), 0u) << "allocation " << fail_at;
      EXPECT_EQ(page_bytes(), before) << "allocation " << fail_at;
      EXPECT_EQ(ui_menu_depth, 0);
    }
  }
}

}  // namespace
}  // namespace ui
