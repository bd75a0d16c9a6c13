/*
 * Runs the message box on a simulated machine whose input source feeds it keys and pointer steps.
 * Since ui_message_box returns only after the box is closed, the open box is examined through a
 * copy of the screen taken at its first request for input. The tests then compare that copy with
 * the expected cells, and the screen after the call with the one before it. The fixture opens each
 * box at row 5, column 20, so expected positions follow from that corner, the frame and the number
 * of lines.
 */
#include "uilib/msgbox.h"

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/uilib/alloc_fail.h"
#include "uilib/hw.h"
#include "tests/support/uilib/menu_test_support.h"
#include "uilib/scr.h"

namespace ui {
namespace {

using namespace test;

const char* const kOneLine[] = {"Delete the task?"};
const char* const kTwoLines[] = {"Line one", "Line two"};

class MessageBoxTest : public MenuTest {
 protected:
  int box(MessageBoxKind kind, int frame, const char* const* lines = kOneLine, int count = 1) {
    // White-on-blue style attributes aside, what matters is that box colours 15, 1 and button
    // colours 0, 7 differ, so a cell's attribute tells which pair drew it.
    return ui_message_box(kind, 5, 20, frame, 15, 1, 0, 7, lines, count);
  }
  // The screen as the box shows it, taken when it first waits for input.
  std::vector<std::uint8_t> shown;
  void keys_after_look(std::vector<std::uint16_t> ks) {
    keys(ks);
    auto script = [this, ks, n = std::size_t{0}](machine::Machine& m) mutable {
      // Only the first request takes the copy, before any key has been delivered, so the focus is
      // still on button 0.
      if (n == 0) shown = page_bytes();
      // Ends the test with an error when the box asks for more keys than expected, instead of
      // letting it wait forever.
      if (n >= ks.size()) throw std::runtime_error("the key script ran out");
      m.push_key(ks[n++]);
      return true;
    };
    pc().set_input_source(script);
  }
  std::string shown_text(int row, int col, int n) const {
    std::string s;
    // A row is 160 bytes, two for each of 80 cells: the character first, then its attribute.
    for (int i = 0; i < n; ++i)
      s.push_back(static_cast<char>(shown[static_cast<std::size_t>(row * 160 + (col + i) * 2)]));
    return s;
  }
  std::uint8_t shown_char(int row, int col) const { return shown[static_cast<std::size_t>(row * 160 + col * 2)]; }
  std::uint8_t shown_attr(int row, int col) const { return shown[static_cast<std::size_t>(row * 160 + col * 2 + 1)]; }
};

TEST_F(MessageBoxTest, GeometryOfTheYesNoBoxWithoutFrame) {
  fill_screen_pattern();
  const auto before = page_bytes();
  hw_set_cursor(20, 7);
  keys_after_look({kEnterKey});
  EXPECT_EQ(box(kBoxYesNo, kFrameNone), 0);
  EXPECT_EQ(shown_text(5, 20, 16), "Delete the task?");
  // The bottom row is 5 + 1 + 6 = 12, so faces span rows 8 to 10 with their text on row 9.
  EXPECT_EQ(shown_text(9, 24, 3), "YES");
  EXPECT_EQ(shown_text(9, 43, 2), "NO");
  EXPECT_EQ(shown_char(8, 22), 0xC9) << "the focused button has double lines";
  EXPECT_EQ(shown_attr(8, 22), hw_attribute(7, 0)) << "in the button colours exchanged";
  EXPECT_EQ(shown_char(10, 28), 0xBC);
  EXPECT_EQ(shown_char(8, 41), 0xDA) << "the other one single lines";
  EXPECT_EQ(shown_char(10, 46), 0xD9);
  EXPECT_EQ(shown_attr(9, 25), hw_attribute(0, 7));
  // The box covers columns 20-48 and rows 5-12, nothing else.
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      const bool inside = r >= 5 && r <= 12 && c >= 20 && c <= 48;
      const auto at = static_cast<std::size_t>(r * 160 + c * 2);
      if (!inside) {
        // The pattern must survive outside the box while it is open; inside, only the edge cells
        // are checked, since they lie clear of the buttons.
        ASSERT_EQ(shown[at], before[at]) << r << "," << c;
      } else if (r == 5 || r == 12 || c == 20 || c == 48) {
        ASSERT_EQ(shown_attr(r, c), hw_attribute(15, 1)) << r << "," << c;
      }
    }
  EXPECT_EQ(page_bytes(), before) << "the screen comes back";
  int row = 0, col = 0;
  hw_get_cursor(row, col);
  EXPECT_EQ(std::make_pair(row, col), std::make_pair(20, 7));
}

TEST_F(MessageBoxTest, ButtonsOfTheFramedKinds) {
  // Framed at (5, 20): text area from (6, 21), right column 50, bottom row 5 + 1 + 6.
  struct Case {
    MessageBoxKind kind;
    std::vector<std::pair<int, const char*>> texts;  // column on row 9, text
  } cases[] = {
      {kBoxYesNo, {{25, "YES"}, {44, "NO"}}},
      {kBoxOkCancel, {{25, "OK"}, {40, "CANCEL"}}},
      {kBoxYesNoCancel, {{24, "YES"}, {33, "NO"}, {41, "CANCEL"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    keys_after_look({kEnterKey});
    EXPECT_EQ(box(c.kind, kFrameDouble), 0);
    EXPECT_EQ(shown_char(5, 20), 0xC9);
    EXPECT_EQ(shown_char(12, 50), 0xBC);
    // The frame moves the text area one column right but not the button row: the bottom is still
    // 12, so the text stays on row 9.
    for (const auto& [col, text] : c.texts) EXPECT_EQ(shown_text(9, col, static_cast<int>(std::strlen(text))), text);
  }
}

TEST_F(MessageBoxTest, KeysAnswerMoveTheFocusOrBeep) {
  struct Case {
    const char* name;
    MessageBoxKind kind;
    std::vector<std::uint16_t> keys;
    int result;
    // One entry for each key, true where that key beeped; an empty list leaves the beeps
    // unchecked.
    std::vector<bool> beeps;
  } cases[] = {
      {"y", kBoxYesNo, {char_key('y')}, 0, {}},
      {"N", kBoxYesNo, {char_key('N')}, 1, {}},
      {"c of kind 2", kBoxYesNoCancel, {char_key('c')}, 2, {}},
      {"o of another kind moves the focus", kBoxYesNoCancel, {char_key('o'), kEnterKey}, 1, {false, false}},
      {"tab twice comes back", kBoxOkCancel, {kTabKey, kTabKey, kEnterKey}, 0, {}},
      {"right then O", kBoxOkCancel, {kRightKey, char_key('O')}, 0, {}},
      {"left wraps", kBoxYesNoCancel, {kLeftKey, kEnterKey}, 2, {}},
      {"shift-tab wraps", kBoxYesNo, {kShiftTabKey, kEnterKey}, 1, {}},
      {"esc beeps and leaves it open", kBoxYesNo, {kEscKey, char_key('x'), kEnterKey}, 0, {true, true, false}},
      {"no buttons: only enter", 5, {char_key('y'), kTabKey, kEnterKey}, 0, {true, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    keys(c.keys);
    EXPECT_EQ(box(c.kind, kFrameSingle), c.result);
    // Equal counts show that the box read every key and closed on the last one, so a matching
    // letter answers without Enter.
    EXPECT_EQ(steps_used(), c.keys.size());
    if (!c.beeps.empty()) {
      EXPECT_EQ(step_beeps(), c.beeps);
    }
  }
}

TEST_F(MessageBoxTest, LongLinesAreCutAndKindFiveHasNoButtons) {
  const std::string long_line(35, 'L');
  const char* const lines[] = {long_line.c_str(), "second"};
  fill_screen_pattern();
  keys_after_look({kEnterKey});
  EXPECT_EQ(box(5, kFrameNone, lines, 2), 0);
  EXPECT_EQ(shown_text(5, 20, 29), std::string(29, 'L'));
  // Column 49 is the first one past the unframed box, which ends at 20 + 28 = 48.
  EXPECT_NE(shown_char(5, 49), 'L') << "nothing past the box";
  EXPECT_EQ(shown_text(6, 20, 6), "second");
  // With two lines the bottom is 13, so button text would stand on row 10.
  EXPECT_EQ(shown_text(10, 20, 29), std::string(29, ' ')) << "no buttons";
}

TEST_F(MessageBoxTest, AnyOpeningStepEndsOnTheSameBox) {
  std::vector<std::uint8_t> first;
  // 40 reaches full size in one jump, while 0 and −2 are treated as 1; the open box must look the
  // same for all of them.
  for (const int step : {1, 2, 3, 40, 0, -2}) {
    SCOPED_TRACE(step);
    ui_box_step = static_cast<std::int16_t>(step);
    fill_screen_pattern();
    const auto before = page_bytes();
    keys_after_look({kEnterKey});
    EXPECT_EQ(box(kBoxOkCancel, kFrameDouble, kTwoLines, 2), 0);
    if (first.empty()) first = shown;
    EXPECT_EQ(shown, first);
    // Also covers closing, which uses the same step and must leave no trace of the shrinking box.
    EXPECT_EQ(page_bytes(), before);
  }
}

TEST_F(MessageBoxTest, PointerFocusesAndPresses) {
  with_mouse();
  // Kind 0 without a frame at (5, 20): faces YES 22-28, NO 41-46 on rows 8-10.
  int x = 0, y = 0, l = 0, r = 0;
  // Records where the box has put the pointer at the moment it asks for input, then closes it with
  // Enter.
  pc().set_input_source([&](machine::Machine& m) {
    ms_status(x, y, l, r);
    m.push_key(kEnterKey);
    return true;
  });
  EXPECT_EQ(box(kBoxYesNo, kFrameNone), 0);
  EXPECT_EQ(ms_row_of(y), 9) << "the pointer starts on YES";
  EXPECT_EQ(ms_col_of(x), 25);

  // Row 10, column 41 is the lower left corner of NO, so the border counts as part of the face.
  run_steps({point(10, 41), press(kEnterKey)});
  EXPECT_EQ(box(kBoxYesNo, kFrameNone), 1) << "pointing at a face focuses";
  // Column 35 lies between YES, which ends at 28, and NO, which starts at 41, so only the second
  // press answers.
  run_steps({point(9, 35), left_down(9, 35), point(9, 45), left_down(9, 45)});
  EXPECT_EQ(box(kBoxYesNo, kFrameNone), 1) << "a press between the faces does nothing";
  run_steps({press(kTabKey), left_down(9, 45)});
  EXPECT_EQ(box(kBoxOkCancel, kFrameNone), 1);
  // A button still held from before the box opened does not answer it.
  screen::mouse::move_to(pc(), ms_x_of(25), ms_y_of(9));
  screen::mouse::set_buttons(pc(), 1);
  // If the held button counted as a press on YES the result would be 0; the later press on NO must
  // give 1.
  run_steps({left_down(9, 25), point(9, 25), left_down(9, 44)});
  EXPECT_EQ(box(kBoxYesNo, kFrameNone), 1);
  // This is the level ms_reset leaves, so the box's hides and shows have cancelled out.
  EXPECT_EQ(ui_mouse_visibility, -1);
}

TEST_F(MessageBoxTest, ShortMemoryDrawsNothing) {
  ui_hooks_active = 1;
  // Moves the first failing allocation one later on each pass, so each allocation the box makes
  // gets its turn to fail, until a pass succeeds.
  for (std::size_t fail_at = 0;; ++fail_at) {
    ASSERT_LT(fail_at, 10u);
    fill_screen_pattern();
    const auto before = page_bytes();
    keys({char_key('n')});
    fail_allocations_from(fail_at);
    const int result = box(kBoxYesNo, kFrameSingle);
    stop_failing_allocations();
    // The key n answers with index 1, which cannot be confused with the −1 of a failed call.
    if (result == 1) break;
    EXPECT_EQ(result, -1);
    // The unread key shows that the box gave up before waiting for input.
    EXPECT_EQ(steps_used(), 0u);
    EXPECT_EQ(page_bytes(), before);
  }
}

}  // namespace
}  // namespace ui
