/*
 * Checks the screen routines on the emulated machine by reading back its video memory, BIOS data
 * area and cursor. Many tests fill the page with a pattern, or with zeros, and afterwards compare
 * it whole or count the changed cells, so stray writes show up as well as missing ones. Refused
 * calls are checked twice over: by their -1 and by a state that has not changed. Offsets in the
 * tests use 160 bytes per row, two for each of 80 cells.
 */
#include "uilib/scr.h"

#include <cstring>

#include "uilib/hw.h"
#include "tests/support/uilib/test_support.h"

namespace ui {
namespace {

namespace bda = machine::bda;

class ScrTest : public test::UiTest {
 protected:
  // Returns both coordinates as a pair, so that one comparison covers them.
  std::pair<int, int> cursor() {
    int row = 0, col = 0;
    hw_get_cursor(row, col);
    return {row, col};
  }
};

TEST_F(ScrTest, DoubleBoxDrawsOnlyItsBorder) {
  fill_screen_pattern();
  // Starts as a copy of the patterned page and gets just the border cells changed, so the final
  // comparison also proves that the inside and the surroundings are intact.
  auto expected = page_bytes();
  hw_set_cursor(12, 40);
  scr_box(2, 10, 5, 20, 14, 1, kFrameDouble);
  EXPECT_EQ(cursor(), std::make_pair(12, 40)) << "the cursor is put back";
  auto set = [&expected](int r, int c, std::uint8_t ch) {
    expected[static_cast<std::size_t>(r * 160 + c * 2)] = ch;
    // Background 1 and foreground 14: 1 × 16 + 14 = 0x1E.
    expected[static_cast<std::size_t>(r * 160 + c * 2 + 1)] = 0x1E;
  };
  set(2, 10, 0xC9);
  set(2, 20, 0xBB);
  set(5, 10, 0xC8);
  set(5, 20, 0xBC);
  for (int c = 11; c <= 19; ++c) {
    set(2, c, 0xCD);
    set(5, c, 0xCD);
  }
  for (int r = 3; r <= 4; ++r) {
    set(r, 10, 0xBA);
    set(r, 20, 0xBA);
  }
  EXPECT_EQ(page_bytes(), expected);
}

TEST_F(ScrTest, BoxStyles) {
  struct Case {
    int style;
    std::uint8_t corner, horizontal, vertical;
  } cases[] = {
      {kFrameSingle, 0xDA, 0xC4, 0xB3}, {kFrameDouble, 0xC9, 0xCD, 0xBA}, {176, 176, 176, 176}, {'*', '*', '*', '*'}};
  for (const Case& c : cases) {
    // On a zeroed page, any cell with a nonzero character was written by the box.
    std::memset(cell(0, 0), 0, 4000);
    scr_box(1, 1, 4, 6, 7, 0, c.style);
    EXPECT_EQ(char_at(1, 1), c.corner) << c.style;
    EXPECT_EQ(char_at(1, 3), c.horizontal) << c.style;
    EXPECT_EQ(char_at(4, 5), c.horizontal) << c.style;
    EXPECT_EQ(char_at(2, 1), c.vertical) << c.style;
    EXPECT_EQ(char_at(3, 6), c.vertical) << c.style;
    int border = 0;
    for (int r = 0; r < 25; ++r)
      for (int col = 0; col < 80; ++col) border += char_at(r, col) != 0;
    // Columns 1-6 and rows 1-4: two edges of 6 cells and two sides of 2 remaining cells, 16 in
    // all.
    EXPECT_EQ(border, 2 * 6 + 2 * 2) << "style " << c.style << ": border cells only";
  }
  std::memset(cell(0, 0), 0, 4000);
  scr_box(1, 1, 4, 6, 7, 0, kFrameNone);
  EXPECT_EQ(page_bytes(), std::vector<std::uint8_t>(4000, 0));
}

TEST_F(ScrTest, FramesOfOneColumnStayInTheirColumn) {
  // Clears 0x8000 bytes, eight pages of 4096, so that cells written beyond the first page are
  // counted too.
  std::memset(cell(0, 0), 0, 0x8000);
  scr_box(3, 10, 6, 10, 7, 0, kFrameSingle);
  scr_frame(3, 30, 6, 30, 7, 0, 1);
  int written = 0;
  for (int i = 0; i < 0x8000; i += 2) written += cell(0, 0)[i] != 0;
  EXPECT_LE(written, 2 * 6) << "no border runs across the screen";
  // The frame was asked for with double_line 1, hence the double vertical line.
  EXPECT_EQ(char_at(4, 30), 0xBA);
  // Six columns leave four horizontal cells between the corners.
  scr_frame(8, 0, 10, 5, 7, 0, 0);
  EXPECT_EQ(text_at(8, 0, 6), "\xDA\xC4\xC4\xC4\xC4\xBF");
}

TEST_F(ScrTest, TextAtAndCentered) {
  scr_text_at("abc", 7, 0, 3, 5);
  EXPECT_EQ(text_at(3, 5, 3), "abc");
  // The cursor rests behind the text: column 5 plus 3 characters.
  EXPECT_EQ(cursor(), std::make_pair(3, 8));
  EXPECT_EQ(scr_write_at(4, 0, 1, 2, "xy"), 0);
  // Foreground 1 on background 2 gives 2 × 16 + 1 = 0x21.
  EXPECT_EQ(attr_at(4, 1), 0x21);
  hw_set_cursor(9, 3);
  EXPECT_EQ(scr_text_centered("0123456789", 7, 0), 0);
  // (80 - 10) / 2 = 35; the cell to the left of it must still be blank.
  EXPECT_EQ(text_at(9, 35, 10), "0123456789");
  EXPECT_EQ(char_at(9, 34), 0x20);
  hw_set_cursor(10, 3);
  EXPECT_EQ(scr_text_centered("abc", 7, 0), 0);
  // (80 - 3) / 2 = 38.5, cut to 38.
  EXPECT_EQ(text_at(10, 38, 3), "abc");
  const auto before = page_bytes();
  EXPECT_EQ(scr_text_centered("", 7, 0), -1);
  EXPECT_EQ(page_bytes(), before);
}

TEST_F(ScrTest, HintLineSavesItsRow) {
  fill_screen_pattern();
  const auto before = page_bytes();
  // One row of 80 cells, 160 bytes, the size scr_hint_line fills.
  std::vector<std::uint8_t> save(saved_rect_bytes(23, 0, 23, 79));
  scr_hint_line(23, 2, 4, 7, save.data(), "hint");
  EXPECT_EQ(text_at(23, 2, 4), "hint");
  scr_restore_rect(23, 0, 23, 79, save.data());
  EXPECT_EQ(page_bytes(), before);
}

TEST_F(ScrTest, CursorSteps) {
  struct Case {
    bool right;
    // Start position, expected result, then the expected position. In the two refused cases that
    // is the start itself.
    int row, col, result, to_row, to_col;
  } cases[] = {{true, 10, 79, 0, 11, 0},
               {true, 24, 79, -1, 24, 79},
               {true, 5, 5, 0, 5, 6},
               {false, 5, 5, 0, 5, 4},
               {false, 5, 0, -1, 5, 0}};
  for (const Case& c : cases) {
    hw_set_cursor(c.row, c.col);
    EXPECT_EQ(c.right ? scr_cursor_right() : scr_cursor_left(), c.result) << c.row << "," << c.col;
    EXPECT_EQ(cursor(), std::make_pair(c.to_row, c.to_col)) << c.row << "," << c.col;
  }
}

TEST_F(ScrTest, CursorShapes) {
  const std::uint16_t shape = pc().bda16(bda::kCursorShape);
  // One line number out of the range 0-13 is enough for a refusal, as the next call shows with a
  // good start and a bad end.
  EXPECT_EQ(scr_cursor_shape(0, 14, 15), -1);
  EXPECT_EQ(scr_cursor_shape(0, 0, -1), -1);
  EXPECT_EQ(pc().bda16(bda::kCursorShape), shape);
  EXPECT_EQ(scr_hide_cursor(), 0);
  // Hiding sets bit 5 of the start line, so 0x20 is what the video state holds.
  EXPECT_EQ(pc().video().cursor_start, 0x20);
  EXPECT_EQ(scr_cursor_normal(), 0);
  EXPECT_EQ(pc().bda16(bda::kCursorShape), 0x0607);
  pc().set_bda16(bda::kEquipment, machine::kEquipmentWord | machine::kEquipmentMono);
  scr_cursor_normal();
  EXPECT_EQ(pc().bda16(bda::kCursorShape), 0x0B0C);
  EXPECT_EQ(scr_cursor_shape(0, 3, 13), 0);
  EXPECT_EQ(pc().bda16(bda::kCursorShape), 0x030D);
}

TEST_F(ScrTest, PagesSelectAndCopy) {
  EXPECT_EQ(scr_select_page(4), -1) << "mode 3 has four pages";
  EXPECT_EQ(scr_select_page(-1), -1);
  EXPECT_EQ(scr_select_page(1), 0);
  // Selecting changes the page that output goes to, while display_start below shows that the
  // visible page is still page 0.
  EXPECT_EQ(pc().bda8(bda::kActivePage), 1);
  scr_text_at("on page one", 7, 1, 0, 0);
  EXPECT_EQ(cell(0, 0, 1)[0], 'o');
  EXPECT_EQ(pc().video().display_start, 0) << "the page on display stays";
  EXPECT_EQ(scr_select_page(0), 0);

  // Points into live video memory, so the comparison after the copy reads the source page as it is
  // then.
  std::uint8_t* page1 = cell(0, 0, 1);
  // Steps of 5 modulo 256 run through all 256 values before repeating, so neighbouring bytes
  // differ and a shifted copy would not match.
  for (int i = 0; i < 4096; ++i) page1[i] = static_cast<std::uint8_t>(i * 5 + 1);
  std::memset(cell(0, 0, 0), 0, 4096);
  std::memset(cell(0, 0, 2), 0xEE, 4096);
  // Page 4 is no source in mode 3, page 8 no target, page -1 no source; page 0 must still be zero
  // after all three.
  EXPECT_EQ(scr_copy_page(4, 0), -1);
  EXPECT_EQ(scr_copy_page(1, 8), -1);
  EXPECT_EQ(scr_copy_page(-1, 0), -1);
  EXPECT_EQ(cell(0, 0, 0)[0], 0);
  EXPECT_EQ(scr_copy_page(1, 0), 0);
  EXPECT_EQ(std::memcmp(cell(0, 0, 0), page1, 4096), 0) << "4096 bytes from B800:1000";
  EXPECT_EQ(cell(0, 0, 2)[0], 0xEE);

  // Changes the mode byte alone, without a mode switch, since page checks go by the mode that is
  // reported.
  pc().set_bda8(bda::kVideoMode, 1);
  EXPECT_EQ(scr_select_page(7), 0) << "eight pages in the 40-column modes";
  EXPECT_EQ(scr_copy_page(7, 6), 0);
  // No page exists above mode 3, so even page 0 is refused.
  pc().set_bda8(bda::kVideoMode, 7);
  EXPECT_EQ(scr_select_page(0), -1);
  EXPECT_EQ(scr_copy_page(0, 1), -1);
}

TEST_F(ScrTest, TallPagesAreFurtherApart) {
  // Any last row other than 24 selects the tall stride, which puts page 1 at byte 8256.
  ui_last_row = 42;
  std::uint8_t* base = pc().at(machine::kColourTextSegment, 0);
  std::memset(base, 0, 0x10000);
  for (int i = 0; i < 6880; ++i) base[8256 + i] = static_cast<std::uint8_t>(i + 1);
  EXPECT_EQ(scr_copy_page(1, 0), 0);
  EXPECT_EQ(std::memcmp(base, base + 8256, 6880), 0);
  EXPECT_EQ(base[6880], 0);
}

TEST_F(ScrTest, SaveRestoreAndSwapAreIdentities) {
  // The rectangles cover both ways of copying: the two of full width go as one piece, the small
  // block and the single corner cell row by row.
  struct Rect {
    int top, left, bottom, right;
  } rects[] = {{3, 5, 7, 20}, {0, 0, 24, 79}, {10, 0, 12, 79}, {24, 79, 24, 79}};
  for (const Rect& r : rects) {
    fill_screen_pattern();
    const auto before = page_bytes();
    const std::size_t bytes = saved_rect_bytes(r.top, r.left, r.bottom, r.right);
    std::vector<std::uint8_t> saved(bytes);
    ASSERT_EQ(scr_save_rect(r.top, r.left, r.bottom, r.right, saved.data()), 0);
    EXPECT_EQ(saved[0], before[static_cast<std::size_t>(r.top * 160 + r.left * 2)]);
    // The last byte saved is the attribute of the bottom right cell, hence the + 1.
    EXPECT_EQ(saved[bytes - 1], before[static_cast<std::size_t>(r.bottom * 160 + r.right * 2 + 1)]);
    // Blanks the rectangle so that the restore has something to put back.
    scr_clear_rect(0, 7, 0, r.top, r.left, r.bottom, r.right, 0);
    ASSERT_EQ(scr_restore_rect(r.top, r.left, r.bottom, r.right, saved.data()), 0);
    EXPECT_EQ(page_bytes(), before) << r.top << "," << r.left << "," << r.bottom << "," << r.right;

    std::vector<std::uint8_t> other(bytes);
    // Values 0xA0 to 0xA6 in turn, with a copy kept because the swap overwrites the buffer.
    for (std::size_t i = 0; i < bytes; ++i) other[i] = static_cast<std::uint8_t>(0xA0 + i % 7);
    const auto other_before = other;
    ASSERT_EQ(scr_swap_rect(r.top, r.left, r.bottom, r.right, other.data()), 0);
    EXPECT_EQ(other, saved) << "the buffer receives what the screen showed";
    EXPECT_EQ(*cell(r.top, r.left), other_before[0]);
    // A second swap must undo the first on both sides, buffer and screen.
    ASSERT_EQ(scr_swap_rect(r.top, r.left, r.bottom, r.right, other.data()), 0);
    EXPECT_EQ(other, other_before);
    EXPECT_EQ(page_bytes(), before);
  }
}

TEST_F(ScrTest, RectanglesFollowTheOutputPage) {
  fill_screen_pattern();
  // Page 0 holds the pattern and page 1 this one value, so the bytes saved tell which page was
  // read. Two rows of two cells make 8 bytes.
  std::memset(cell(0, 0, 1), 0x55, 4000);
  scr_select_page(1);
  std::vector<std::uint8_t> saved(saved_rect_bytes(2, 2, 3, 3));
  scr_save_rect(2, 2, 3, 3, saved.data());
  EXPECT_EQ(saved, std::vector<std::uint8_t>(8, 0x55));
}

TEST_F(ScrTest, RectanglesNeedATextMode) {
  pc().set_video_mode(6);
  std::vector<std::uint8_t> buffer(saved_rect_bytes(0, 0, 1, 1), 0x11);
  EXPECT_EQ(scr_save_rect(0, 0, 1, 1, buffer.data()), -1);
  EXPECT_EQ(scr_restore_rect(0, 0, 1, 1, buffer.data()), -1);
  // The swap gives up when its own save step fails, before it writes to the screen or the buffer.
  EXPECT_EQ(scr_swap_rect(0, 0, 1, 1, buffer.data()), -1);
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(8, 0x11)) << "the caller's buffer stays";
}

TEST_F(ScrTest, ClearRectRefusals) {
  struct Case {
    // In order: two lines in one row, a bottom below row 24, left beyond right, five lines in four
    // rows, negative lines, top below bottom, a negative left, and a right beyond 80.
    int lines, top, left, bottom, right;
  } bad[] = {{2, 5, 0, 5, 10},  {0, 0, 0, 25, 10}, {0, 0, 10, 3, 9},  {5, 0, 0, 3, 10},
             {-1, 0, 0, 3, 10}, {0, 4, 0, 3, 10},  {0, 0, -1, 3, 10}, {0, 0, 0, 3, 81}};
  fill_screen_pattern();
  const auto before = page_bytes();
  for (const Case& c : bad)
    EXPECT_EQ(scr_clear_rect(c.lines, 7, 0, c.top, c.left, c.bottom, c.right, 0), -1)
        << c.lines << ": " << c.top << "," << c.left << "," << c.bottom << "," << c.right;
  EXPECT_EQ(page_bytes(), before);
}

TEST_F(ScrTest, ClearAndScroll) {
  fill_screen_pattern();
  auto before = page_bytes();
  ASSERT_EQ(scr_clear_rect(0, 14, 1, 2, 3, 4, 6, 0), 0);
  for (int r = 2; r <= 4; ++r)
    for (int c = 3; c <= 6; ++c) {
      EXPECT_EQ(char_at(r, c), ' ');
      EXPECT_EQ(attr_at(r, c), 0x1E);
    }
  // The cells just left of the rectangle and just below it keep their pattern.
  EXPECT_EQ(*cell(2, 2), before[2 * 160 + 4]);
  EXPECT_EQ(*cell(5, 3), before[5 * 160 + 6]);

  fill_screen_pattern();
  before = page_bytes();
  ASSERT_EQ(scr_clear_rect(1, 20, 9, 10, 0, 12, 79, 0), 0);
  // Row 10 now shows what row 11 held, and row 12 is the one freed.
  EXPECT_EQ(std::memcmp(cell(10, 0), before.data() + 11 * 160, 160), 0) << "scrolled up one row";
  EXPECT_EQ(char_at(12, 0), ' ');
  // 9 × 16 + 20 - 16 = 148, which is 0x94.
  EXPECT_EQ(attr_at(12, 0), 0x94) << "fg 20 sets bit 7";
  ASSERT_EQ(scr_clear_rect(1, 7, 0, 10, 0, 12, 79, 1), 0);
  EXPECT_EQ(char_at(10, 0), ' ');
  // Scrolling down moves the saved content from row 10 back to row 11 and blanks row 10.
  EXPECT_EQ(std::memcmp(cell(11, 0), before.data() + 11 * 160, 160), 0) << "scrolled down again";
  EXPECT_EQ(scr_clear_rect(1, 7, 0, 24, 0, 24, 80, 0), 0) << "a one-row rectangle scrolls one line";
  EXPECT_EQ(pc().video().blink, 1);
  ui_bright_background = 1;
  // The smallest clear, a single cell, is enough to write the mode control register.
  scr_clear_rect(0, 7, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(pc().video().blink, 0) << "bright backgrounds switch blinking off";
  EXPECT_EQ(pc().bda8(bda::kModeControl), 0x09);
}

TEST_F(ScrTest, WindowCursorAndWrappedText) {
  std::memset(cell(0, 0), 0, 4000);
  TextWindow framed{5, 3, 30, 10, {}, 0, 0, 1};
  // The frame moves the text origin from row 3, column 5 to row 4, column 6.
  EXPECT_EQ(win_set_cursor(framed, 0, 0), 0);
  EXPECT_EQ(cursor(), std::make_pair(4, 6));
  EXPECT_EQ(framed.cursor_row, 4);
  EXPECT_EQ(framed.cursor_col, 6);
  // 5 + 25 = 30 reaches the right column, and in the next call 3 + 7 = 10 reaches the bottom row.
  // Neither may change the stored cursor.
  EXPECT_EQ(win_set_cursor(framed, 0, 25), -1) << "not left of the right column";
  EXPECT_EQ(win_set_cursor(framed, 7, 0), -1) << "not above the bottom row";
  EXPECT_EQ(framed.cursor_col, 6);

  TextWindow w{10, 2, 16, 7, {}, 0, 0, 0};
  ASSERT_EQ(win_set_cursor(w, 0, 2), 0);
  win_write(w, "abcdef", 7, 0, 0);
  // From column 12 up to right 16 there is room for 4 characters; column 16 stays zero.
  EXPECT_EQ(text_at(2, 12, 5), std::string("abcd") + '\0');
  EXPECT_EQ(w.cursor_col, 16);

  ASSERT_EQ(win_set_cursor(w, 0, 2), 0);
  // Of the 20 characters, 4 fit on row 2 and 5 each on rows 3, 4 and 5. The twentieth, J, is
  // dropped because row 6 is bottom - 1.
  win_write(w, "0123456789ABCDEFGHIJ", 7, 0, 1);
  EXPECT_EQ(text_at(2, 12, 4), "0123");
  EXPECT_EQ(text_at(3, 11, 5), "45678");
  EXPECT_EQ(text_at(4, 11, 5), "9ABCD");
  EXPECT_EQ(text_at(5, 11, 5), "EFGHI");
  EXPECT_EQ(char_at(6, 11), 0) << "nothing at or below row bottom - 1";
  EXPECT_EQ(w.cursor_row, 5);
  // The last row began at column 11 and took 5 characters, so the cursor ends at 16.
  EXPECT_EQ(w.cursor_col, 16);
}

}  // namespace
}  // namespace ui
