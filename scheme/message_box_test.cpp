/*
 * Draws message boxes and judges them by what is left on the screen: counts of pixels by colour in
 * the graphics mode, characters and attributes in the text mode. The fixture first paints the 640
 * x 480 screen in a colour the box does not use, so a stray pixel shows. Waits are ended by events
 * scripted in mouse_ before the call, and the key queue is read afterwards to see what the box
 * took or left.
 */
#include "scheme/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/cp866.h"
#include "tests/support/scheme/test_support.h"

using namespace scheme;
using namespace scheme_test;

namespace {

constexpr int kText = 14, kFill = 8, kFrame = 15, kUntouched = 3;

class MessageBox : public Screen {
 protected:
  void SetUp() override {
    Screen::SetUp();
    gr_set_colour(kUntouched);
    gr_fill_rect(0, 0, 639, 479);
  }
  // Copies the pixels, one byte each, so that a picture taken before a call can be compared with
  // the screen after it.
  static std::vector<std::uint8_t> screen() {
    const GrTarget t = gr_target();
    return {t.pixels, t.pixels + 640 * 480};
  }
  static std::vector<std::uint8_t> cells() {
    const GrTarget t = gr_target();
    return {t.text_cells, t.text_cells + 80 * 25 * 2};
  }
  // Two bytes a cell, character then attribute, counted from 0: row 13, column 19 starts at (13 *
  // 80 + 19) * 2 = 2118.
  static int cell_char(int row, int col) { return gr_target().text_cells[(row * 80 + col) * 2]; }
  static int cell_attr(int row, int col) { return gr_target().text_cells[(row * 80 + col) * 2 + 1]; }
  // Paints the text screen into the graphics mode for a picture of it.
  static void text_picture(const std::string& file) {
    // Taken before the mode changes, since the loop repaints from this copy. An attribute holds
    // the text colour in its low four bits and the background above them: 0x8E is 14 on 8. A
    // failed mode switch ends this helper only, not the calling test.
    const std::vector<std::uint8_t> saved = cells();
    const int text = gr_text_colour(), background = gr_background();
    ASSERT_EQ(gr_set_mode(kGrModeVga), 0);
    for (int row = 0; row < 25; ++row)
      for (int col = 0; col < 80; ++col) {
        const std::uint8_t a = saved[static_cast<std::size_t>((row * 80 + col) * 2 + 1)];
        gr_set_text_colour(a & 0x0F);
        gr_set_background((a >> 4) & 0x0F);
        gr_cell_goto(col + 1, row + 1);
        gr_cell_write(std::string(1, static_cast<char>(saved[static_cast<std::size_t>((row * 80 + col) * 2)])));
      }
    gr_set_text_colour(text);
    gr_set_background(background);
    EXPECT_TRUE(gr_write_png(artefact(file)));
  }

  FakeMouse mouse_;
};

}  // namespace

TEST_F(MessageBox, CentredGeometryInModeEighteen) {
  const std::string text(40, 'x');
  sch_message_box(0x10, -1, -1, text);
  // Box x 151 to 513, y 229 to 250: frame on its edges, nothing outside.
  EXPECT_EQ(count(kFrame, 151, 229, 513, 229), 363);
  EXPECT_EQ(count(kFrame, 151, 250, 513, 250), 363);
  EXPECT_EQ(count(kFrame, 151, 229, 151, 250), 22);
  EXPECT_EQ(count(kFrame, 513, 229, 513, 250), 22);
  // The rectangle is one pixel wider on every side, so 365 * 24 - 363 * 22 = 774 pixels around the
  // box must keep the background colour.
  EXPECT_EQ(count(kUntouched, 150, 228, 514, 251), 365 * 24 - 363 * 22);
  EXPECT_GT(count(kText, 152, 230, 512, 249), 0);
  EXPECT_GT(count(kFill, 152, 230, 512, 249), 0);
  EXPECT_EQ(gr_viewport().x2, 597);
  gr_set_colour(kUntouched);
  gr_fill_rect(0, 0, 639, 479);
  sch_message_box(0x10, -1, -1, cp866::from_utf8(" Не найден файл *.FNT! "));
  sch_message_box(0x10, 16, -1, cp866::from_utf8(" Расчет токов короткого замыкания "));
  sch_message_box(0x00, 19, -1, cp866::from_utf8(" Нет результатов расчета! "));
  EXPECT_TRUE(gr_write_png(artefact("message_box_mode18.png"), 0, 200, 640, 180));

  gr_set_colour(kUntouched);
  gr_fill_rect(0, 0, 639, 479);
  sch_message_box(0x10, -1, -1, "");
  EXPECT_EQ(count(kFrame, 0, 0, 639, 479), 3 * 22 - 20);  // x 311 to 313: the border around one column
  EXPECT_EQ(count(kFrame, 311, 229, 313, 250), 3 * 22 - 20);
}

TEST_F(MessageBox, CellTextWithoutTheFontFlag) {
  sch_message_box(0x00, 5, 10, "abc");
  // Cells of column 10, row 5 (from 1): pixels x 72.., y 76..
  EXPECT_GT(count(kText, 72, 76, 95, 94), 0);
  EXPECT_EQ(count(kText, 0, 0, 71, 479), 0);
}

TEST_F(MessageBox, KeyWaitRestoresAndLeavesTheKey) {
  const std::vector<std::uint8_t> before = screen();
  // The 'a' is waiting before the box opens and must not answer it; the 'y' comes during the wait,
  // ends it and stays queued. The failing second pop below shows that the 'a' was dropped.
  machine::the().push_key('a');
  mouse_.play({chr('y')});
  sch_message_box(0x13, -1, -1, cp866::from_utf8("Удалить старый протокол? (Y/N)"));
  EXPECT_EQ(screen(), before);
  std::uint16_t k = 0;
  ASSERT_TRUE(machine::the().pop_key(k));
  EXPECT_EQ(k & 0xFF, 'y');
  EXPECT_FALSE(machine::the().pop_key(k));
}

TEST_F(MessageBox, RightPressOrMovementEndsTheWait) {
  const std::vector<std::uint8_t> before = screen();
  mouse_.play({right(10, 10)});
  sch_message_box(0x1A, -1, -1, "right");
  EXPECT_NE(screen(), before);  // stays on the screen
  std::uint16_t k = 0;
  // No key is queued and the script is used up, so it was the press that ended the wait, although
  // 0x1A accepts a key as well.
  EXPECT_FALSE(machine::the().peek_key(k));
  EXPECT_TRUE(mouse_.script.empty());

  // Movement before the call does not count; movement during the wait does.
  mouse_.motion_x = 4;
  mouse_.play({move(1, 0)});
  sch_message_box(0x0E, 2, 2, "move");
  // Had the leftover motion of 4 ended the wait, the scripted move would still be here.
  EXPECT_TRUE(mouse_.script.empty());

  // Without bit 3 a right press is consumed and the wait goes on until the key.
  mouse_.play({right(5, 5), chr('n')});
  sch_message_box(0x12, -1, -1, "key");
  EXPECT_EQ(mouse_.presses[1], 0);
  ASSERT_TRUE(machine::the().pop_key(k));
  EXPECT_EQ(k & 0xFF, 'n');
}

TEST_F(MessageBox, TextModeFrameAroundTheText) {
  ASSERT_EQ(gr_set_mode(kGrModeText), 0);
  const std::vector<std::uint8_t> before = cells();
  const std::string text = cp866::from_utf8(" Невозможно инициировать базу данных! ");
  const int n = static_cast<int>(text.size());
  // With n = 38 col is 21: the frame's sides stand in columns 19 and 58, the text in 20 to 57.
  const int row = 13, col = (80 - n) / 2;
  mouse_.play({chr('x')});
  // 0x0B waits and restores, so the cells must match again; the 0x10 call after it does neither
  // and leaves its box up for the checks.
  sch_message_box(0x0B, -1, -1, text);
  EXPECT_EQ(cells(), before);

  sch_message_box(0x10, -1, -1, text);
  EXPECT_EQ(cell_char(row - 1, col - 2), 0xDA);
  EXPECT_EQ(cell_char(row + 1, col + n - 1), 0xD9);
  EXPECT_EQ(cell_char(row, col - 2), 0xB3);
  EXPECT_EQ(cell_char(row, col + n - 1), 0xB3);
  EXPECT_EQ(cell_char(row - 1, col + 3), 0xC4);
  EXPECT_EQ(cell_attr(row - 1, col - 2), 1 << 4 | 15);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(cell_char(row, col - 1 + i), static_cast<unsigned char>(text[static_cast<std::size_t>(i)]));
    EXPECT_EQ(cell_attr(row, col - 1 + i), kFill << 4 | kText);
  }
  text_picture("message_box_text_mode.png");
}
