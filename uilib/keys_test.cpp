#include "uilib/keys.h"

#include <cstring>

#include "uilib/hw.h"
#include "tests/support/uilib/test_support.h"

namespace ui {

// The F3 hook replaced, as a module replaces it: it sees the event before ui_get_key returns.
namespace {
// The hook is a free function without access to the fixture, so it reports through these
// variables.
int f3_calls = 0;
int f3_seen = 0;
}  // namespace

// Defined in namespace ui and outside the unnamed one, because only a function with external
// linkage can stand in for the library's hook. The result 99 is a value that matches no expected
// key code, so it would show up if ui_get_key returned it.
int ui_on_f3(KeyEvent& event) {
  ++f3_calls;
  f3_seen = event.code;
  return 99;
}

namespace {

using namespace test;
namespace bda = machine::bda;

class KeysTest : public UiTest {};

TEST_F(KeysTest, FiltersPassRejectAndBeep) {
  struct Case {
    int filter;
    std::uint16_t key;
    KeyCode code;
    bool beep;
  } cases[] = {
      {kFilterLetters, char_key('a'), 97, false},   {kFilterLetters, char_key('Z'), 90, false},
      {kFilterLetters, char_key('1'), 0, true},     {kFilterLetters, kEnterKey, 13, false},
      {kFilterLetters, kEscKey, 0, true},           {kFilterLetters, kTabKey, 9, false},
      {kFilterLetters, char_key(' '), 32, false},   {kFilterLetters, char_key('\xA0'), 0, true},
      {kFilterLetters, kBackspaceKey, 8, false},    {kFilterDigits, char_key('7'), 55, false},
      {kFilterDigits, char_key(' '), 32, false},    {kFilterDigits, char_key('x'), 0, true},
      {kFilterDigits, kBackspaceKey, 8, false},     {kFilterDigits, kTabKey, 0, true},
      {kFilterNone, char_key('\xA0'), 0xA0, false}, {kFilterNone, kEscKey, 27, false},
      {kFilterDigits, kUpKey, key::kUp, false},
  };
  for (const Case& c : cases) {
    run_keys({c.key});
    EXPECT_EQ(ui_get_key(c.filter), c.code) << "filter " << c.filter << " key " << std::hex << c.key;
    EXPECT_EQ(beeps(), std::vector<bool>{c.beep}) << "filter " << c.filter << " key " << std::hex << c.key;
  }
}

// The letter filter is used on purpose: each of these extended keys must come through it with its
// negative code. Ctrl-Break and Ctrl-C must both give -3, although their key words differ.
TEST_F(KeysTest, ExtendedKeysAndHooks) {
  struct Case {
    std::uint16_t key;
    KeyCode code;
  } cases[] = {{kCtrlBreakKey, -3}, {kCtrlCKey, -3}, {kAltXKey, -45}, {kShiftTabKey, -15},
               {kDelKey, -83},      {kF1Key, -59},   {kUpKey, -72}};
  for (const Case& c : cases) {
    run_keys({c.key});
    EXPECT_EQ(ui_get_key(kFilterLetters), c.code) << std::hex << c.key;
  }
  // Reset here because the counter is global and keeps calls made by other tests.
  f3_calls = 0;
  run_keys({kF3Key});
  // F3 has scan code 61, so -61 is expected both from the call and in the event the hook was
  // given.
  EXPECT_EQ(ui_get_key(kFilterNone), -61) << "the hook's result is ignored";
  EXPECT_EQ(f3_calls, 1);
  EXPECT_EQ(f3_seen, -61) << "the hook sees the negative code";
}

TEST_F(KeysTest, ReadKeyReportsExtendedKeys) {
  KeyEvent e{};
  // A key word holds the scan code in the high byte and the character in the low byte: 0x1E61 is
  // scan code 0x1E with 'a', 0x61.
  pc().push_key(0x1E61);
  EXPECT_EQ(sys_read_key(e), 0);
  EXPECT_EQ(e.code, 'a');
  pc().push_key(kHomeKey);
  EXPECT_EQ(sys_read_key(e), 1);
  // At this level the scan code is still positive; ui_get_key is what negates it.
  EXPECT_EQ(e.code, 71);
  pc().push_key(kCtrlBreakKey);
  EXPECT_EQ(sys_read_key(e), 1);
  EXPECT_EQ(e.code, 3);
}

TEST_F(KeysTest, PollAndFlush) {
  // An arbitrary start value that shows the variable is left alone when no key waits.
  int code = -7;
  EXPECT_EQ(ui_poll_key(code), -1);
  EXPECT_EQ(code, -7);
  pc().push_key(kUpKey);
  EXPECT_EQ(ui_poll_key(code), 1);
  // ui_get_key returns -72 for Up, and the poll turns it back to 72 and reports the kind of key in
  // its result instead.
  EXPECT_EQ(code, 72);
  pc().push_key(0x1E61);
  EXPECT_EQ(ui_poll_key(code), 0);
  EXPECT_EQ(code, 97);
  pc().push_key(kCtrlBreakKey);
  EXPECT_EQ(ui_poll_key(code), 1);
  EXPECT_EQ(code, 3);
  // Several keys are queued so that a flush that reads just one would leave four behind.
  for (int i = 0; i < 5; ++i) pc().push_key(0x1E61);
  EXPECT_EQ(ui_flush_keys(), 0);
  EXPECT_EQ(pc().keys_waiting(), 0);
}

TEST_F(KeysTest, BeepsSoundAndStop) {
  // Cleared before each beep, so the value found afterwards must come from that call.
  pc().state().speaker.divisor = 0;
  ui_beep();
  // The timer divides its clock of 1193180 Hz by this value: 1193180 / 500 gives 2386 in whole
  // numbers.
  EXPECT_EQ(pc().state().speaker.divisor, 1193180 / 500);
  // The two low bits gate the timer channel and the speaker; both clear means the sound has ended
  // by the time the call returns.
  EXPECT_EQ(pc().state().speaker.gate & 3, 0);
  pc().state().speaker.divisor = 0;
  ui_error_beep();
  EXPECT_EQ(pc().state().speaker.divisor, 1193180 / 500);
  EXPECT_EQ(pc().state().speaker.gate & 3, 0);
}

// One call of the line editor: the text before, the arguments, the keys, and what comes out.
struct EditCase {
  const char* name;
  const char* text;
  // The cases are filled in by position, so the order here must match the table below.
  int max_length, field_width, exit_mask, end_character, delete_mode, keep_when_full, start_empty;
  std::vector<std::uint16_t> keys;
  KeyCode result;
  std::string after;
  // One flag per key in the script, including the key that ends the editing.
  std::vector<bool> beeps;
  std::string field;  // the field's characters on the screen afterwards
};

class EditLineTest : public KeysTest, public ::testing::WithParamInterface<EditCase> {};

constexpr int kRow = 10, kCol = 20;

TEST_P(EditLineTest, Edits) {
  const EditCase& c = GetParam();
  // The buffer holds max length + 1 bytes; canaries on both sides.
  std::vector<char> memory(static_cast<std::size_t>(c.max_length) + 1 + 32, '#');
  // The buffer lies between two guard strips of 16 bytes: with a maximum length of 8 the block has
  // 16 + 9 + 16 = 41 bytes.
  char* buffer = memory.data() + 16;
  std::memset(buffer, 0, static_cast<std::size_t>(c.max_length) + 1);
  std::strcpy(buffer, c.text);
  // Clears the 80 by 25 screen at two bytes a cell, so that a cell still 0 afterwards was not
  // written.
  std::memset(cell(0, 0), 0, 4000);
  hw_set_cursor(kRow, kCol);
  run_keys(c.keys);
  // Beeping is switched on for all cases, since the flags are compared. Colours 14 on 1 give the
  // attribute 1 * 16 + 14 = 0x1E checked below.
  const KeyCode result = ui_edit_line(c.max_length, c.start_empty, c.exit_mask, c.end_character, 1, c.delete_mode,
                                      buffer, c.keep_when_full, 14, 1, c.field_width);
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(std::string(buffer), c.after);
  EXPECT_EQ(beeps(), c.beeps);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(memory[static_cast<std::size_t>(i)], '#') << "written before the buffer";
    EXPECT_EQ(memory[16 + static_cast<std::size_t>(c.max_length) + 1 + static_cast<std::size_t>(i)], '#')
        << "written past the buffer";
  }
  EXPECT_EQ(text_at(kRow, kCol, c.field_width), c.field);
  EXPECT_EQ(attr_at(kRow, kCol), 0x1E);
  EXPECT_EQ(char_at(kRow, kCol + c.field_width), 0) << "nothing beyond the field";
  // Checked in each case, including those that leave insert mode on, because every way out of the
  // editor has to restore the shape.
  EXPECT_EQ(pc().bda16(bda::kCursorShape), 0x0607) << "the normal cursor shape";
}

using K = std::vector<std::uint16_t>;
using B = std::vector<bool>;
// Bare characters used as key words have scan code 0, which is enough because sys_read_key looks
// at the scan code only when the character is 0.
constexpr std::uint16_t x = 'x', y = 'y', z = 'z';

INSTANTIATE_TEST_SUITE_P(
    Cases, EditLineTest,
    ::testing::Values(
        EditCase{"sample", "sample", 8, 8, exit_key::kEnter, 0, kDeleteBoth, 1, 0, K{x, y, z, kEnterKey}, 13,
                 "samplexz", B{false, true, true, false}, "samplexz"},
        EditCase{"keep0", "samplex", 8, 8, exit_key::kEnter, 0, kDeleteBoth, 0, 0, K{y}, -2, "samplexy", B{false},
                 "samplexy"},
        EditCase{"insert_full", "abcdefg", 8, 8, exit_key::kEnter, 0, kDeleteBoth, 1, 0,
                 K{kInsKey, kHomeKey, 'X', 'Y', kEnterKey}, 13, "Xabcdefg", B{false, false, false, true, false},
                 "Xabcdefg"},
        EditCase{"insert_middle", "abc", 8, 8, exit_key::kEnter, 0, kDeleteBoth, 1, 0,
                 K{kInsKey, kLeftKey, 'X', kInsKey, 'Y', kEnterKey}, 13, "abXY", B(6, false), "abXY    "},
        EditCase{"esc_empties", "something", 10, 10, exit_key::kEnter, 0, kDeleteBoth, 1, 0, K{kEscKey, kEnterKey}, 13,
                 "", B{false, false}, "          "},
        EditCase{"start_empty", "old", 8, 8, exit_key::kEnter, 0, kDeleteBoth, 1, 1, K{'n', kEnterKey}, 13, "n",
                 B{false, false}, "n       "},
        EditCase{"delete_none", "abc", 8, 8, exit_key::kEnter, 0, kDeleteNone, 1, 0,
                 K{kBackspaceKey, kLeftKey, kDelKey, kEnterKey}, 13, "abc", B{false, false, true, false}, "abc     "},
        EditCase{"delete_backspace_only", "abc", 8, 8, exit_key::kEnter, 0, kDeleteBackspaceOnly, 1, 0,
                 K{kBackspaceKey, kLeftKey, kDelKey, kEnterKey}, 13, "ab", B{false, false, true, false}, "ab      "},
        EditCase{"delete_del_only", "abc", 8, 8, exit_key::kEnter, 0, kDeleteDelOnly, 1, 0,
                 K{kBackspaceKey, kLeftKey, kDelKey, kDelKey, kEnterKey}, 13, "ab", B{false, false, false, true, false},
                 "ab      "},
        EditCase{"backspace_at_start", "abc", 8, 8, exit_key::kEnter, 0, kDeleteBoth, 1, 0,
                 K{kHomeKey, kBackspaceKey, kLeftKey, kEnterKey}, 13, "abc", B{false, true, true, false}, "abc     "},
        EditCase{"end_character", "abcdef", 8, 8, 0, 13, kDeleteBoth, 1, 0,
                 K{kHomeKey, kRightKey, kRightKey, kEnterKey}, 13, "ab\r", B(4, false), "ab\r     "},
        EditCase{"enter_without_exit_is_a_character", "ab", 8, 8, exit_key::kTab, 0, kDeleteBoth, 1, 0,
                 K{kEnterKey, kTabKey}, 9, "ab\r", B(2, false), "ab\r     "},
        EditCase{"exit_keys", "abc", 8, 8, exit_key::kUp | exit_key::kPgDn, 0, kDeleteBoth, 1, 0,
                 K{kDownKey, kPgUpKey, 'd', kUpKey}, key::kUp, "abcd", B(4, false), "abcd    "},
        EditCase{"right_stops_behind_the_text", "ab", 8, 8, exit_key::kEnter, 0, kDeleteBoth, 1, 0,
                 K{kHomeKey, kRightKey, kRightKey, kRightKey, 'c', kEnterKey}, 13, "abc",
                 B{false, false, false, true, false, false}, "abc     "},
        EditCase{"right_stops_on_the_last_column_of_a_full_text", "abcdefgh", 8, 8, exit_key::kEnter, 0, kDeleteBoth, 1,
                 0, K{kRightKey, 'X', kEnterKey}, 13, "abcdefgX", B{true, true, false}, "abcdefgX"},
        EditCase{"function_key_enters_its_low_byte", "", 8, 8, exit_key::kEnter, 0, kDeleteBoth, 1, 0,
                 K{kF1Key, kEnterKey}, 13, "\xC5", B(2, false), "\xC5       "},
        EditCase{"view_scrolls", "", 20, 5, exit_key::kEnter, 0, kDeleteBoth, 1, 0,
                 K{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', kEnterKey}, 13, "abcdefgh", B(9, false), "efgh "},
        EditCase{"view_follows_left_and_home_end", "", 20, 5, exit_key::kEnter, 0, kDeleteBoth, 1, 0,
                 K{'a', 'b', 'c', 'd', 'e', 'f', 'g', kHomeKey, kEndKey, kLeftKey, kLeftKey, kLeftKey, kLeftKey,
                   kLeftKey, kLeftKey, kEnterKey},
                 13, "abcdefg", B(16, false), "bcdef"},
        EditCase{"long_text_shows_its_start", "abcdefghij", 12, 4, exit_key::kEnter, 0, kDeleteBoth, 1, 0,
                 K{'X', kEnterKey}, 13, "abcXefghij", B(2, false), "bcXe"},
        EditCase{"text_as_wide_as_the_field_is_continued", "abcdefgh", 10, 8, exit_key::kEnter, 0, kDeleteBoth, 1, 0,
                 K{'X', kEnterKey}, 13, "abcdefghX", B(2, false), "cdefghX "},
        EditCase{"full_text_starts_on_its_last_character", "abcdefgh", 8, 8, exit_key::kEnter, 0, kDeleteBoth, 1, 0,
                 K{'X', kEnterKey}, 13, "abcdefgX", B{true, false}, "abcdefgX"}),
    [](const ::testing::TestParamInfo<EditCase>& p) { return std::string(p.param.name); });

TEST_F(KeysTest, EditLineRefusesBadLengths) {
  char buffer[8] = "keep";
  hw_set_cursor(3, 3);
  std::memset(cell(0, 0), 0, 4000);
  // 0 and 2001 are the nearest values outside the allowed range of 1 to 2000.
  EXPECT_EQ(ui_edit_line(0, 0, 1, 0, 1, 2, buffer, 1, 7, 0, 8), -1);
  EXPECT_EQ(ui_edit_line(2001, 0, 1, 0, 1, 2, buffer, 1, 7, 0, 8), -1);
  EXPECT_STREQ(buffer, "keep");
  EXPECT_EQ(char_at(3, 3), 0) << "the screen is not touched";
}

TEST_F(KeysTest, InsertModeShowsABlockCursor) {
  char buffer[9] = "ab";
  hw_set_cursor(3, 3);
  std::vector<std::uint16_t> shapes;
  std::vector<std::uint16_t> keys = {kInsKey, 'c', kInsKey, kEnterKey};
  std::size_t next = 0;
  // The source runs when the editor asks for a key, before that key is delivered. So shapes[0] is
  // the shape before the first Ins, shapes[1] the one after it, and shapes[3] the one after the
  // second Ins.
  pc().set_input_source([&](machine::Machine& m) {
    shapes.push_back(m.bda16(bda::kCursorShape));
    // Stops a run that asks for more keys than the script has, instead of letting it wait on.
    if (next >= keys.size()) throw std::runtime_error("the key script ran out");
    m.push_key(keys[next++]);
    return true;
  });
  EXPECT_EQ(ui_edit_line(8, 0, 1, 0, 1, 2, buffer, 1, 7, 0, 8), 13);
  ASSERT_EQ(shapes.size(), 4u);
  EXPECT_EQ(shapes[1], 0x0007) << "insert mode: a block";
  EXPECT_EQ(shapes[3], 0x0607) << "overwrite mode: the normal shape";
  pc().set_bda16(bda::kEquipment, machine::kEquipmentWord | machine::kEquipmentMono);
  // The source holds references to next and shapes, so resetting them replays the same script.
  next = 0;
  shapes.clear();
  EXPECT_EQ(ui_edit_line(8, 0, 1, 0, 1, 2, buffer, 1, 7, 0, 8), 13);
  EXPECT_EQ(shapes[1], 0x000D);
  EXPECT_EQ(shapes[3], 0x0C0D);
}

}  // namespace
}  // namespace ui
