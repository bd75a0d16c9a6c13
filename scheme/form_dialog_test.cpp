#include "scheme/form_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/common/cp866.h"
#include "tests/support/scheme/test_support.h"

using namespace scheme;
using namespace scheme_test;

namespace {

constexpr std::uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kBackspace = 0x0E08;
constexpr int kUp = 72, kDown = 80, kHome = 71, kEnd = 79, kDel = 83;
// Dialog colours of the test, all different: text, fill, frame, current text, current fill.
constexpr int kText = 10, kFill = 1, kFrame = 12, kCurrentText = 0, kCurrentFill = 11;
constexpr int kW = 9, kH = 16;  // font "n2"

ParameterEntry row(const char* format, const char* min, const char* max, const std::string& text) {
  ParameterEntry r{};
  std::strncpy(r.format, format, sizeof r.format - 1);
  std::strncpy(r.min, min, sizeof r.min - 1);
  std::strncpy(r.max, max, sizeof r.max - 1);
  std::strncpy(r.text, text.c_str(), sizeof r.text - 1);
  return r;
}

// width 20: a caption of 12 and a field of 8.
ParameterEntry number(const std::string& caption, const std::string& value, const char* min = "1",
                      const char* max = "10") {
  std::string t = caption;
  t.resize(12, ' ');
  std::string v = value;
  v.resize(8, ' ');
  return row("%8.2f", min, max, t + v);
}

std::string value(const ParameterEntry& r) { return std::string(r.text).substr(12); }

class FormDialog : public Screen {
 protected:
  void SetUp() override {
    Screen::SetUp();
    block_.colours[clr_dialog_text] = kText;
    block_.colours[clr_dialog_fill] = kFill;
    block_.colours[clr_dialog_frame] = kFrame;
    block_.colours[clr_dialog_current_text] = kCurrentText;
    block_.colours[clr_dialog_current_fill] = kCurrentFill;
    gr_set_viewport(0, 0, block_.viewWidth, block_.viewHeight);
    ::setenv("NETSHORT_MESSAGE_LOG", log_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("NETSHORT_MESSAGE_LOG");
    std::filesystem::remove(log_);
    Screen::TearDown();
  }
  // The texts of the messages shown since the last call, one UTF-8 line each.
  std::string message_texts() {
    std::ifstream in(log_);
    std::string all, line;
    while (std::getline(in, line)) all += line + "\n";
    in.close();
    std::filesystem::remove(log_);
    return all;
  }
  // Messages shown since the last call.
  int messages() {
    std::ifstream in(log_);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    in.close();
    std::filesystem::remove(log_);
    return n;
  }
  DialogHeader header(int count, int visible, int flags = 0) {
    return {static_cast<std::int16_t>(flags), 100,    100, 20, static_cast<std::int16_t>(visible),
            static_cast<std::int16_t>(count), nullptr};
  }
  // Screen pixels of colour c on dialog line k of a header at (100, 100).
  int on_line(int c, int k) const { return count(c, 101, 100 + k * kH + 1, 100 + 20 * kW - 1, 100 + (k + 1) * kH - 1); }

  FakeMouse mouse_;
  std::string log_ = "/tmp/netshort-form-dialog-" + std::to_string(::getpid()) + ".log";
};

}  // namespace

TEST_F(FormDialog, TooLargeGivesTheOverflowAndDrawsNothing) {
  std::vector<ParameterEntry> rows(5, number("a", "1"));
  const std::vector<std::uint8_t> before(gr_target().pixels, gr_target().pixels + 640 * 480);
  DialogHeader h = header(5, 5);
  h.x = 500;  // right = 500 + 20 * 9 = 680
  EXPECT_EQ(sch_form_dialog(h, rows.data()), -2);
  EXPECT_EQ(h.x, 595 - 680);  // the frame at most at 596
  EXPECT_EQ(h.y, 100);
  h = header(5, 9);  // visible lowered to 5
  h.y = 400;         // bottom = 400 + 5 * 16 = 480
  EXPECT_EQ(sch_form_dialog(h, rows.data()), -2);
  EXPECT_EQ(h.visible, 5);
  EXPECT_EQ(h.y, 438 - 480);  // the frame at most at 439
  EXPECT_EQ(h.x, 100);
  EXPECT_EQ(std::vector<std::uint8_t>(gr_target().pixels, gr_target().pixels + 640 * 480), before);
}

// The frame, a pixel beyond the lines, stays inside the scheme area (rows to 439, columns to
// 596): it neither covers the palette's top line nor the side panel's left one, nor is lost under
// them.
TEST_F(FormDialog, TheFrameStaysInsideTheSchemeArea) {
  constexpr int kUntouched = 3;
  std::vector<ParameterEntry> rows(5, number("a", "1"));
  const struct {
    int x, y;  // the lines' corner: the last line ends at y + 80, the field at x + 180
    std::int16_t result;
  } cases[] = {{100, 360, -2}, {100, 359, -2}, {100, 358, 0}, {417, 100, -2}, {416, 100, -2}, {415, 100, 0}};
  for (const auto& c : cases) {
    gr_set_viewport(0, 0, 639, 479);
    gr_set_colour(kUntouched);
    gr_fill_rect(0, 0, 639, 479);
    gr_set_viewport(0, 0, block_.viewWidth, block_.viewHeight);
    DialogHeader h = header(5, 5, kDialogDrawOnly);
    h.x = static_cast<std::int16_t>(c.x);
    h.y = static_cast<std::int16_t>(c.y);
    const std::int16_t shown = sch_form_dialog(h, rows.data());
    EXPECT_EQ(shown, c.result) << c.x << "," << c.y;
    if (shown == -2) {
      EXPECT_TRUE(h.x < 0 || h.y < 0) << c.x << "," << c.y;
      continue;
    }
    EXPECT_EQ(count(kFrame, c.x - 1, c.y + 81, c.x + 181, c.y + 81), 183) << c.x << "," << c.y;
    EXPECT_EQ(count(kFrame, c.x + 181, c.y - 1, c.x + 181, c.y + 81), 83) << c.x << "," << c.y;
    EXPECT_EQ(count(kUntouched, 0, 440, 639, 440), 640) << c.x << "," << c.y;
    EXPECT_EQ(count(kUntouched, 597, 0, 597, 479), 480) << c.x << "," << c.y;
  }
}

TEST_F(FormDialog, PickListReturnsTheRowAtOnce) {
  std::vector<ParameterEntry> rows = {row("%0s", "", "", "first"), row("%0s", "", "", "second"),
                                      row("%0s", "", "", "third")};
  DialogHeader h = header(3, 3);
  mouse_.play({chr('x'), ext(kDown), key(kEnter)});
  EXPECT_EQ(sch_form_dialog(h, rows.data()), 1);
  EXPECT_STREQ(rows[0].text, "first");
  mouse_.play({ext(kUp), ext(kUp), key(kEnter)});  // wraps from row 0 to the last row
  EXPECT_EQ(sch_form_dialog(h, rows.data()), 1);
}

TEST_F(FormDialog, ArrowsKeepThePickListCaptionsUntouched) {
  // Right on a field of width 0 leaves the cursor on the field start: typing beeps and the
  // caption keeps its last character.
  const std::string full = "catalogue entry 0001";
  std::vector<ParameterEntry> rows = {row("%0s", "", "", full)};
  DialogHeader h = header(1, 1);
  mouse_.play({ext(77), chr('x'), key(kEnter)});
  EXPECT_EQ(sch_form_dialog(h, rows.data()), 0);
  EXPECT_EQ(std::string(rows[0].text), full);
}

TEST_F(FormDialog, CaptionsOnlyWaitAndReturnTheCount) {
  std::vector<ParameterEntry> rows = {row("", "", "", "I = 12.5 kA"), row("", "", "", "U = 0.4 kV")};
  DialogHeader h = header(2, 2);
  mouse_.play({chr('q')});
  EXPECT_EQ(sch_form_dialog(h, rows.data()), 2);
  EXPECT_GT(on_line(kText, 0), 0);
  EXPECT_GT(on_line(kText, 1), 0);
  mouse_.play({right(5, 5)});
  EXPECT_EQ(sch_form_dialog(h, rows.data()), 2);
  EXPECT_EQ(h.flags & kDialogDrawOnly, 0);
  h.flags = kDialogDrawOnly;
  EXPECT_EQ(sch_form_dialog(h, rows.data()), 0);
}

TEST_F(FormDialog, TenRowsScrollWithMarkers) {
  std::vector<ParameterEntry> rows;
  for (int i = 0; i < 10; ++i)
    rows.push_back(number(cp866::from_utf8("Параметр ") + std::to_string(i), std::to_string(i + 1)));
  DialogHeader h = header(10, 5, kDialogDrawOnly);
  EXPECT_EQ(sch_form_dialog(h, rows.data()), 0);
  EXPECT_EQ(on_line(kFrame, 0), 0);  // rows 0 to 3, the marker last
  for (int k = 0; k < 4; ++k) EXPECT_GT(on_line(kText, k), 0);
  EXPECT_GT(on_line(kFrame, 4), 0);
  EXPECT_EQ(on_line(kText, 4), 0);
  EXPECT_TRUE(gr_write_png(artefact("form_dialog_first.png"), 90, 90, 200, 100, 2));

  h = header(10, 5);
  mouse_.play({ext(kDown), ext(kDown), ext(kDown), ext(kDown), key(kEnter)});
  EXPECT_EQ(sch_form_dialog(h, rows.data()), 4);
  EXPECT_GT(on_line(kFrame, 0), 0);  // rows above and below now
  EXPECT_GT(on_line(kFrame, 4), 0);
  EXPECT_GT(on_line(kCurrentFill, 3), 0);
  EXPECT_TRUE(gr_write_png(artefact("form_dialog_scrolled.png"), 90, 90, 200, 100, 2));
}

TEST_F(FormDialog, NumbersAreCheckedAgainstTheirLimits) {
  std::vector<ParameterEntry> rows = {row("", "", "", "Caption"), number("U, kV", "")};
  DialogHeader h = header(2, 2);
  // "5" and Enter: the cursor goes back to the field start; a second Enter accepts.
  mouse_.play({chr('5'), key(kEnter), key(kEnter)});
  EXPECT_EQ(sch_form_dialog(h, rows.data()), 1);
  EXPECT_EQ(value(rows[1]), "5       ");
  EXPECT_EQ(block_.colours[clr_dialog_current_fill], kCurrentFill);

  // "50": refused with the message (a blank ends it), the old text back and the cursor on the
  // field start: Esc leaves.
  mouse_.play({chr('5'), chr('0'), key(kEnter), chr(' '), key(kEsc)});
  EXPECT_EQ(sch_form_dialog(h, rows.data()), -27);
  EXPECT_EQ(value(rows[1]), "5       ");

  // Letters are refused in a numeric row; a right press takes the row unchecked.
  mouse_.play({chr('x'), chr('9'), chr('9'), right(0, 0)});
  EXPECT_EQ(sch_form_dialog(h, rows.data()), 1);
  EXPECT_EQ(value(rows[1]), "99      ");
}

TEST_F(FormDialog, EditingKeys) {
  std::vector<ParameterEntry> rows = {row("%-8s", "", "", "Name        abcdef  ")};
  DialogHeader h = header(1, 1);
  // Backspace at the field start does nothing; End goes to the last character; Del closes up.
  mouse_.play({key(kBackspace), ext(kEnd), ext(kDel), ext(kHome), ext(kDel), key(kEnter)});
  EXPECT_EQ(sch_form_dialog(h, rows.data()), 0);
  EXPECT_STREQ(rows[0].text, "Name        bcde  ");
  // Typing blanks the rest of the field; Backspace blanks the character left of the cursor.
  mouse_.play({chr('X'), chr('Y'), key(kBackspace), key(kEnter), key(kEnter)});
  EXPECT_EQ(sch_form_dialog(h, rows.data()), 0);
  EXPECT_STREQ(rows[0].text, "Name        X       ");
  // Cyrillic letters are characters (CP866 E0h is "р").
  mouse_.play({chr('\xE0'), key(kEnter), key(kEnter)});
  EXPECT_EQ(sch_form_dialog(h, rows.data()), 0);
  EXPECT_STREQ(rows[0].text, "Name        \xE0       ");
  mouse_.play({chr('X'), key(kEnter), key(kEnter)});
  EXPECT_EQ(sch_form_dialog(h, rows.data()), 0);
  // Esc after typing restores the text and needs a second Esc.
  mouse_.play({chr('Z'), key(kEsc), key(kEsc)});
  EXPECT_EQ(sch_form_dialog(h, rows.data()), -27);
  EXPECT_STREQ(rows[0].text, "Name        X       ");
}

TEST_F(FormDialog, MouseChoosesALineAndTheBackgroundComesBack) {
  std::vector<ParameterEntry> rows = {number("a", "1"), number("b", "2"), number("c", "3")};
  gr_set_colour(5);
  gr_fill_rect(0, 0, 596, 439);
  const std::vector<std::uint8_t> before(gr_target().pixels, gr_target().pixels + 640 * 480);
  DialogHeader h = header(3, 3, kDialogRestore);
  // A press at the line of row 2, then a press outside the dialog (ignored), then Enter.
  mouse_.play({left(150, 100 + 2 * kH + 3), left(50, 100), key(kEnter)});
  EXPECT_EQ(sch_form_dialog(h, rows.data()), 2);
  EXPECT_EQ(std::vector<std::uint8_t>(gr_target().pixels, gr_target().pixels + 640 * 480), before);
  EXPECT_NE(h.saved, nullptr);
}

TEST_F(FormDialog, OnlyAFiniteNumberWithinTheLimitsPasses) {
  struct Case {
    const char* name;
    const char* before;  // the field's text when the dialog starts
    const char* min;
    const char* max;
    std::vector<Action> script;
    int result;
    const char* after;
    int messages;
  };
  // Each message is dismissed with a blank (refused by the numeric field if it came through).
  const Case cases[] = {
      {"in range", "", "1", "10", {chr('5'), key(kEnter), key(kEnter)}, 1, "5       ", 0},
      {"blank reads 0", "", "0", "10", {key(kEnter)}, 1, "        ", 0},
      // The builder would read these as 0, 1 and infinity: refused, Esc leaves.
      {"overflow", "1e999", "0", "10", {key(kEnter), chr(' '), key(kEsc)}, -27, "1e999   ", 1},
      {"underflow", "1e-999", "0", "10", {ext(kDown), chr(' '), key(kEsc)}, -27, "1e-999  ", 1},
      {"trailing garbage", "1,5", "1", "10", {key(kEnter), chr(' '), key(kEsc)}, -27, "1,5     ", 1},
      {"infinity", "inf", "0", "inf", {key(kEnter), chr(' '), key(kEsc)}, -27, "inf     ", 1},
      // After a refused value the cursor is back on the field start.
      {"typing after a full field",
       "",
       "0.1",
       "1150",
       {chr('9'), chr('9'), chr('9'), chr('9'), chr('9'), chr('9'), chr('9'), chr('9'), ext(kDown), chr(' '), chr('1'),
        chr('1'), chr('0'), key(kEnter), key(kEnter)},
       1,
       "110     ",
       1},
      {"typing after a short value",
       "",
       "0.1",
       "1150",
       {chr('5'), chr('0'), chr('0'), chr('0'), ext(kDown), chr(' '), chr('7'), key(kEnter), key(kEnter)},
       1,
       "7       ",
       1},
      // The Enter that dismisses the message is not read again as the row's Enter.
      {"enter dismisses", "", "1", "10", {key(kEnter), key(kEnter), key(kEsc)}, -27, "        ", 1},
  };
  for (const Case& c : cases) {
    std::vector<ParameterEntry> rows = {row("", "", "", "Caption"),
                                        number(cp866::from_utf8("Uср,кВ"), c.before, c.min, c.max)};
    DialogHeader h = header(2, 2);
    mouse_.script.assign(c.script.begin(), c.script.end());
    mouse_.empty_polls = 0;
    EXPECT_EQ(sch_form_dialog(h, rows.data()), c.result) << c.name;
    EXPECT_EQ(value(rows[1]), c.after) << c.name;
    EXPECT_EQ(messages(), c.messages) << c.name;
    EXPECT_TRUE(mouse_.script.empty()) << c.name;
    mouse_.script.clear();
  }
}

TEST_F(FormDialog, FieldWiderThanItsRowStartsAtTheRowsFirstColumn) {
  // "%30s" on a 20-wide row: Right then Backspace blanks column 0, never the limit texts.
  std::vector<ParameterEntry> rows = {row("%30s", "lo", "hi", "Name        abcdef  ")};
  DialogHeader h = header(1, 1);
  mouse_.play({ext(77), key(kBackspace), key(kEnter), key(kEnter)});
  EXPECT_EQ(sch_form_dialog(h, rows.data()), 0);
  EXPECT_STREQ(rows[0].min, "lo");
  EXPECT_STREQ(rows[0].max, "hi");
  EXPECT_STREQ(rows[0].text, " ame        abcdef  ");
}

// Russian users type a decimal comma: in a number it is the decimal point; a text keeps it.
TEST_F(FormDialog, DecimalCommaIsTheDecimalPointOfANumber) {
  std::vector<ParameterEntry> rows = {number("L, km", "", "0", "100"), row("%-8s", "", "", "Name        abcdef  ")};
  DialogHeader h = header(2, 2);
  mouse_.play({chr('1'), chr(','), chr('2'), key(kEnter), ext(kDown), ext(kHome), chr('a'), chr(','), chr('b'),
               key(kEnter), key(kEnter)});
  EXPECT_EQ(sch_form_dialog(h, rows.data()), 1);
  EXPECT_EQ(value(rows[0]), "1.2     ");
  EXPECT_STREQ(rows[1].text, "Name        a,b     ");
  EXPECT_EQ(messages(), 0);
}

// The second press of a double click comes where the dialog put the pointer when the first
// press made its line current: it stays on that line, and typing goes into it.
TEST_F(FormDialog, DoubleClickOnALineKeepsThatLine) {
  std::vector<ParameterEntry> rows = {number("U1", "1"), number("U2", "2"), number("U3", "3")};
  DialogHeader h = header(3, 3);
  mouse_.play({left(150, 100 + 1 * kH + 3), left_here(), chr('7'), key(kEnter), key(kEnter)});
  EXPECT_EQ(sch_form_dialog(h, rows.data()), 1);
  EXPECT_EQ(value(rows[1]), "7       ");
  EXPECT_EQ(value(rows[2]), "3       ");
  // The pointer goes onto the line of the row made current: row 0's at the start, then row 1's
  // after each press and after the first Enter.
  std::vector<int> lines;
  for (const auto& [x, y] : mouse_.moves) lines.push_back((y - 100) / kH);
  EXPECT_EQ(lines, (std::vector<int>{0, 1, 1, 1}));
}

// A field typed full keeps its cursor inside the dialog's frame: nothing is drawn right of it,
// and the picture under the dialog comes back whole.
TEST_F(FormDialog, FullFieldKeepsTheCursorInsideTheFrame) {
  std::vector<ParameterEntry> rows = {row("%8s", "", "", "Type        ")};
  gr_set_colour(5);
  gr_fill_rect(0, 0, 596, 439);
  const std::vector<std::uint8_t> before(gr_target().pixels, gr_target().pixels + 640 * 480);
  DialogHeader h = header(1, 1, kDialogRestore);
  mouse_.play(
      {chr('T'), chr('D'), chr('N'), chr('2'), chr('5'), chr('0'), chr('0'), chr('0'), key(kEnter), key(kEnter)});
  EXPECT_EQ(sch_form_dialog(h, rows.data()), 0);
  EXPECT_STREQ(rows[0].text, "Type        TDN25000");
  EXPECT_EQ(std::vector<std::uint8_t>(gr_target().pixels, gr_target().pixels + 640 * 480), before);
}

// Characters typed beyond the field's end are lost: before the row is left or the form taken,
// the user is told what the field kept, and the row stays for a correction. A field typed
// exactly full says nothing.
TEST_F(FormDialog, TextCutAtItsFieldIsToldOf) {
  struct Case {
    const char* name;
    std::vector<Action> script;
    int result;
    const char* text;
    const char* said;
  };
  auto typed = [](std::string_view utf8) {
    std::vector<Action> a;
    for (char c : cp866::from_utf8(utf8)) a.push_back(chr(c));
    return a;
  };
  auto join = [](std::vector<Action> a, std::initializer_list<Action> b) {
    a.insert(a.end(), b);
    return a;
  };
  const char* told = "message 0x1b (-1,-1):  Не вошло в поле (длина 8), оставлено: ТДН-2500 \n";
  const Case cases[] = {
      // Enter: the message (a blank ends it), the cursor on the field start; Enter takes it.
      {"enter", join(typed("ТДН-25000/110"), {key(kEnter), chr(' '), key(kEnter)}), 0, "ТДН-2500", told},
      // A right press is told of too; the next one takes the form.
      {"right press", join(typed("ТДН-25000/110"), {right(5, 5), chr(' '), right(5, 5)}), 0, "ТДН-2500", told},
      // Down is held back once; the row can be typed again before it is left.
      {"down, then a correction", join(typed("ТДН-25000/110"), {ext(kDown), chr(' '), ext(kEnd)}), -1, "", told},
      {"exactly full", join(typed("ТДН25000"), {key(kEnter), key(kEnter)}), 0, "ТДН25000", ""},
  };
  for (const Case& c : cases) {
    std::vector<ParameterEntry> rows = {row("%8s", "", "", cp866::from_utf8("Марка       "))};
    DialogHeader h = header(1, 1);
    mouse_.script.assign(c.script.begin(), c.script.end());
    if (c.result < 0) mouse_.script.insert(mouse_.script.end(), {chr('5'), key(kEnter), key(kEnter)});
    mouse_.empty_polls = 0;
    EXPECT_EQ(sch_form_dialog(h, rows.data()), 0) << c.name;
    std::string text = rows[0].text + 12;
    text.erase(text.find_last_not_of(' ') + 1);
    EXPECT_EQ(cp866::to_utf8(text), c.result < 0 ? "ТДН-2505" : c.text) << c.name;
    EXPECT_EQ(message_texts(), c.said) << c.name;
    EXPECT_TRUE(mouse_.script.empty()) << c.name;
    mouse_.script.clear();
  }
}

// The refusal of a number names the limits it must lie within, as the parameter file gives them.
TEST_F(FormDialog, RefusedNumberNamesItsLimits) {
  std::vector<ParameterEntry> rows = {number(cp866::from_utf8("U1,кВ"), "115", "0.1", "1150"),
                                      number("n", "", "", "20")};
  DialogHeader h = header(2, 2);
  mouse_.play({chr('2'), chr('0'), chr('0'), chr('0'), key(kEnter), chr(' '), ext(kDown), chr('-'), chr('1'),
               key(kEnter), chr(' '), key(kEsc), key(kEsc)});
  EXPECT_EQ(sch_form_dialog(h, rows.data()), -27);
  EXPECT_EQ(message_texts(),
            "message 0x1b (-1,-1):  Не разрешенное значение! Пределы: 0.1 - 1150 \n"
            "message 0x1b (-1,-1):  Не разрешенное значение! Пределы: 0 - 20 \n");
}
