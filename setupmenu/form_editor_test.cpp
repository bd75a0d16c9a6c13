// The form editor on a headless machine: moves, checks against the limits, typing, Esc.
#include "setupmenu/form_editor.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "tests/support/uilib/test_support.h"

namespace {

using namespace setupmenu;
using namespace ui::test;

// No key on this poll: the keyboard buffer stays empty once (as after a flush).
constexpr std::uint16_t kGap = 0xFFFF;

class FormTest : public ui::test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gr_bind_machine(pc());
    gr_set_mode(kGrModeText);
    for (int i = 0; i < kColourCount; ++i) block_.colours[i] = kDefaultColours[static_cast<std::size_t>(i)];
  }

  // Runs the form on the keys; the first poll (the opening's flush) finds no key. beeped_[i]
  // tells whether key i sounded the speaker.
  int run(FormRecord& form, const std::vector<std::uint16_t>& keys) {
    keys_.assign(1, kGap);
    for (const std::uint16_t k : keys) keys_.push_back(k);
    next_ = 0;
    beeped_.clear();
    pc().state().speaker.divisor = 0;
    pc().set_input_source([this](machine::Machine& m) {
      if (next_ > 1) beeped_.push_back(m.state().speaker.divisor != 0);
      m.state().speaker.divisor = 0;
      if (next_ >= keys_.size()) throw std::runtime_error("the key script ran out");
      const std::uint16_t k = keys_[next_++];
      if (k == kGap) return false;
      m.push_key(k);
      return true;
    });
    const int result = form_edit(form, block_);
    beeped_.push_back(pc().state().speaker.divisor != 0);
    EXPECT_EQ(next_, keys_.size()) << "keys left over";
    return result;
  }
  bool any_beep() const {
    for (bool b : beeped_)
      if (b) return true;
    return false;
  }

  // Fields 0 and 2 are "%3d" 0..15 holding 5 and 12; field 1 is a caption only; field 3 is a
  // "%8s" text holding "sample"; field 4 a real "%g" within -1..1.
  static FormRecord sample_form() {
    FormRecord f = form_layout(10, 30, 5, 5);
    form_set_field(f, 0, " first:", "%3d", 0, 15, 20);
    form_set_value(f, 0, "5");
    form_set_field(f, 1, " caption", "");
    form_set_field(f, 2, " second:", "%3d", 0, 15, 20);
    form_set_value(f, 2, "12");
    form_set_field(f, 3, " name:", "%8s", 0, 0, 20);
    form_set_value(f, 3, "sample");
    form_set_field(f, 4, " real:", "%g", -1, 1, 20);
    form_set_value(f, 4, "0.5");
    return f;
  }

  ChainBlock block_{};
  std::vector<std::uint16_t> keys_;
  std::size_t next_ = 0;
  std::vector<bool> beeped_;
};

TEST_F(FormTest, OpeningFormatsEveryValueAndEnterLeavesAtOnce) {
  FormRecord f = sample_form();
  const std::vector<std::uint8_t> before = page_bytes();
  EXPECT_EQ(run(f, {kEnterKey}), 0);
  EXPECT_STREQ(form_value(f, 0), "  5");
  EXPECT_STREQ(form_value(f, 2), " 12");
  EXPECT_STREQ(form_value(f, 3), "  sample");
  EXPECT_STREQ(form_value(f, 4), "       0.5") << "a real right-aligned in the rest of the line";
  EXPECT_EQ(page_bytes(), before) << "the area under the form comes back";
}

TEST_F(FormTest, GraphicsModesDrawAnOutlineAndPutTheImageBack) {
  gr_set_mode(18);
  const GrTarget t = gr_target();
  auto pixels = [&t] { return std::vector<std::uint8_t>(t.pixels, t.pixels + 480 * t.stride); };
  for (int i = 0; i < 480 * t.stride; ++i) t.pixels[i] = static_cast<std::uint8_t>(i % 7);
  const std::vector<std::uint8_t> before = pixels();
  FormRecord f = sample_form();
  f.saveBackground = 0;
  EXPECT_EQ(run(f, {kEnterKey}), 0);
  const std::vector<std::uint8_t> drawn = pixels();
  EXPECT_NE(drawn, before);
  // The outline's upper-left corner: one pixel above and left of the first cell (8 x 19 cells).
  EXPECT_EQ(t.pixels[(5 * 19 - 1) * t.stride + 9 * 8 - 1], block_.colours[clr_dialog_frame]);

  for (int i = 0; i < 480 * t.stride; ++i) t.pixels[i] = static_cast<std::uint8_t>(i % 7);
  FormRecord g = sample_form();
  EXPECT_EQ(run(g, {kDownKey, kEnterKey}), 2);
  EXPECT_EQ(pixels(), before) << "the saved image comes back";
}

TEST_F(FormTest, MovesWrapAndSkipFieldsThatCannotBeEdited) {
  struct Case {
    std::vector<std::uint16_t> keys;
    int field;
  } cases[] = {
      {{kUpKey, kEnterKey}, 4},              // up from the first: the last
      {{kDownKey, kEnterKey}, 2},            // the caption is skipped
      {{kUpKey, kDownKey, kEnterKey}, 0},    // down from the last: the first
      {{kPgDnKey, kEnterKey}, 4},            // the last editable
      {{kDownKey, kPgUpKey, kEnterKey}, 0},  // the first editable
  };
  for (const Case& c : cases) {
    FormRecord f = sample_form();
    EXPECT_EQ(run(f, c.keys), c.field);
  }
}

TEST_F(FormTest, IntegerLimitsRefuseAndKeepTheStoredValue) {
  FormRecord f = sample_form();
  f.saveBackground = 0;  // the form stays on the screen
  // 16 is over the limit: beep, the old value; 7 is stored right-aligned and the form moves on.
  EXPECT_EQ(run(f, {char_key('1'), char_key('6'), kEnterKey, char_key('7'), kEnterKey, kEnterKey}), 2);
  EXPECT_STREQ(form_value(f, 0), "  7");
  EXPECT_EQ(beeped_, (std::vector<bool>{false, false, true, false, false, false}));
  EXPECT_EQ(text_at(5, 9 + 20, 3), "  7");
}

// 2^32 + 7 is no 7: a typed integer beyond an int is refused as out of range, not wrapped.
TEST_F(FormTest, AnIntegerBeyondAnIntIsRefused) {
  FormRecord f = sample_form();
  form_set_field(f, 0, " first:", "%3d", 0, 15, 10);
  form_set_value(f, 0, "5");
  f.saveBackground = 0;
  std::vector<std::uint16_t> keys;
  for (const char c : std::string("4294967303")) keys.push_back(char_key(c));
  keys.push_back(kEnterKey);
  for (const std::uint16_t k : {char_key('7'), kEnterKey, kEnterKey}) keys.push_back(k);
  EXPECT_EQ(run(f, keys), 2);
  EXPECT_TRUE(beeped_[10]) << "the Enter after the ten digits";
  EXPECT_STREQ(form_value(f, 0), "  7");
}

TEST_F(FormTest, NumericFieldsRefuseOtherCharacters) {
  for (char c : {',', '/', 'x', 'D'}) {
    FormRecord f = sample_form();
    EXPECT_EQ(run(f, {char_key(c), kEnterKey}), 0) << c;
    EXPECT_EQ(beeped_, (std::vector<bool>{true, false})) << c;
    EXPECT_STREQ(form_value(f, 0), "  5");
  }
  FormRecord f = sample_form();
  EXPECT_EQ(run(f, {char_key('1'), char_key('e'), char_key('1'), kEnterKey, kUpKey, kEnterKey}), 0);
  EXPECT_FALSE(any_beep()) << "digits and e are accepted; 1e1 reads as the integer 1";
  EXPECT_STREQ(form_value(f, 0), "  1");
}

TEST_F(FormTest, TypingReplacesTheRestOfATextValue) {
  FormRecord f = sample_form();
  EXPECT_EQ(run(f, {kPgDnKey, kUpKey, char_key('x'), kEnterKey, kUpKey, kEnterKey}), 3);
  EXPECT_STREQ(form_value(f, 3), "x         ") << "the typed text up to the line's width";
}

TEST_F(FormTest, EscUndoesTypingThenLeaves) {
  FormRecord f = sample_form();
  EXPECT_EQ(run(f, {char_key('9'), kEscKey, kEscKey}), kFormEscaped);
  EXPECT_STREQ(form_value(f, 0), "  5");
  // Values accepted before Esc stay.
  FormRecord g = sample_form();
  EXPECT_EQ(run(g, {char_key('3'), kEnterKey, char_key('1'), kEscKey, kEscKey}), kFormEscaped);
  EXPECT_STREQ(form_value(g, 0), "  3");
  EXPECT_STREQ(form_value(g, 2), " 12");
}

TEST_F(FormTest, RealFieldsKeepTheTypedTextWithinTheLimits) {
  FormRecord f = sample_form();
  EXPECT_EQ(
      run(f, {kPgDnKey, char_key('2'), kEnterKey, char_key('.'), char_key('2'), char_key('5'), kEnterKey, kEnterKey}),
      0);
  EXPECT_EQ(beeped_[2], true) << "2 is over the maximum 1";
  EXPECT_EQ(std::string(form_value(f, 4)).substr(0, 3), ".25");
}

// A format holds one conversion of its field's kind with flags, width and precision; any other
// format is taken for its width alone and never handed to the formatting as it stands.
TEST_F(FormTest, FormatsOutsideTheFieldsOwnConversionKeepOnlyTheirWidth) {
  struct Case {
    const char* format;
    const char* value;
    const char* stored;
  } cases[] = {
      {"%-3d", "7", "7  "},
      {"%+04d", "7", "+007"},
      {"%.2d", "7", "07"},
      {"%8s", "sample", "  sample"},
      {"%-8.3s", "sample", "sam     "},
      {"%nd", "7", "7"},
      {"%5nd", "7", "    7"},
      {"%3d%s", "7", "  7"},
      {"%d%n", "7", "7"},
      {"%ld", "7", "7"},
      {"%*d", "7", "7"},
      {"%#8s", "sample", "  sample"},
      {"%s%s%s%s", "sample", "sample"},
      {"%8s%n", "sample", "  sample"},
      {"%-4s%d", "sample", "sample"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    FormRecord f = form_layout(10, 30, 5, 1);
    form_set_field(f, 0, " value:", c.format, 0, 15, 20);
    form_set_value(f, 0, c.value);
    EXPECT_EQ(run(f, {kEnterKey}), 0);
    EXPECT_STREQ(form_value(f, 0), c.stored);
  }
}

TEST_F(FormTest, BackspaceHomeAndEnd) {
  FormRecord f = sample_form();
  // 1, 2, Backspace, Enter: "1" stored; End then Enter checks the untouched value and moves on;
  // Home puts the cursor at the value's start, where Enter leaves.
  EXPECT_EQ(
      run(f, {char_key('1'), char_key('2'), kBackspaceKey, kEnterKey, kUpKey, kEndKey, kEnterKey, kHomeKey, kEnterKey}),
      2);
  EXPECT_STREQ(form_value(f, 0), "  1");
  EXPECT_FALSE(any_beep());
}

}  // namespace
