/*
 * Checks the hardware layer against the emulated machine. Tests prepare registers, BIOS data or
 * video memory, call one or more hw_ functions, and then look at memory, the cursor, the speaker
 * state or the returned values. Interrupt passing is observed through handlers that the tests
 * install themselves. Tables of cases cover the carry and AX results, the attribute rule, refused
 * rectangles, text lengths and the adapter types that choose between the block copy and the timed
 * copy.
 */
#include "uilib/hw.h"

#include <chrono>
#include <cstring>

#include "tests/support/uilib/test_support.h"

namespace ui {
namespace {

using machine::Registers;
namespace bda = machine::bda;

class HwTest : public test::UiTest {};

// The tests put their own handlers on this number to see what hw_interrupt hands over and to
// choose what comes back.
constexpr int kSpareInterrupt = 0x60;

TEST_F(HwTest, InterruptResultFollowsTheCarryAndAx) {
  struct Case {
    bool carry;
    std::uint16_t ax;
    int result;
  } cases[] = {{false, 0x1234, 0}, {false, 0, 0}, {true, 0, 99}, {true, 5, 5}, {true, 0x0102, 0x0102}};
  for (const Case& c : cases) {
    // The case is captured by value, since the handler stays installed after the loop variable is
    // gone.
    pc().set_interrupt_handler(kSpareInterrupt, [c](machine::Machine&, Registers& r) {
      r.ax = c.ax;
      r.set_carry(c.carry);
    });
    RegisterRecord r{};
    // The same record serves as input and output, which hw_interrupt has to allow.
    EXPECT_EQ(hw_interrupt(kSpareInterrupt, r, r), c.result) << "carry " << c.carry << " ax " << c.ax;
    EXPECT_EQ((r.ah << 8) | r.al, c.ax);
  }
}

TEST_F(HwTest, InterruptLoadsTheRecordAndReadsItBack) {
  Registers seen;
  pc().set_interrupt_handler(kSpareInterrupt, [&seen](machine::Machine&, Registers& r) {
    seen = r;
    r.ds = 0x7777;  // a service that leaves another data segment behind
    r.es = 0x5555;
    r.bx = 0xBEEF;
    r.si = 0x0101;
  });
  RegisterRecord in{};
  in.ah = 0x1FF;  // only the low byte of a byte register counts
  in.al = 0x34;
  in.bh = 0x56;
  in.bl = 0x78;
  in.si = 0x1111;
  in.di = 0x2222;
  in.dl = 9;
  RegisterRecord out{};
  // A leftover that must disappear: CX goes in as 0 and the handler does not touch it, so 0 is
  // expected back.
  out.ch = 0xAA;
  hw_interrupt(kSpareInterrupt, in, out);
  EXPECT_EQ(seen.ax, 0xFF34);
  EXPECT_EQ(seen.bx, 0x5678);
  EXPECT_EQ(seen.dx, 9);
  EXPECT_EQ(seen.si, 0x1111);
  EXPECT_EQ(seen.di, 0x2222);
  EXPECT_FALSE(seen.carry());
  EXPECT_EQ(seen.ds, kCallerSegment) << "DS 0 keeps the caller's segment";
  EXPECT_EQ(seen.es, kCallerSegment) << "ES 0 keeps the caller's segment";
  EXPECT_EQ(out.ds, kCallerSegment) << "DS after the call is the caller's, not the service's";
  EXPECT_EQ(out.es, 0x5555);
  EXPECT_EQ(out.bh, 0xBE);
  EXPECT_EQ(out.bl, 0xEF);
  EXPECT_EQ(out.si, 0x0101);
  // The handler leaves DI alone, so the input value returns.
  EXPECT_EQ(out.di, 0x2222);
  EXPECT_EQ(out.ch, 0) << "the output record is cleared first";

  // Non-zero segments replace the caller's; the handler still records what it receives in seen.
  in.ds = 0x1234;
  in.es = 0x4321;
  hw_interrupt(kSpareInterrupt, in, out);
  EXPECT_EQ(seen.ds, 0x1234);
  EXPECT_EQ(seen.es, 0x4321);
}

TEST_F(HwTest, InterruptZeroCallsNothing) {
  int calls = 0;
  // If the handler did run, it would show twice: in the count and, through the carry with AX 0, as
  // result 99.
  pc().set_interrupt_handler(0, [&calls](machine::Machine&, Registers& r) {
    ++calls;
    r.set_carry(true);
  });
  RegisterRecord r{};
  EXPECT_EQ(hw_interrupt(0, r, r), 0);
  EXPECT_EQ(calls, 0);
}

TEST_F(HwTest, AttributeRule) {
  // Bg 9 loses its high bit without bright backgrounds (0x17) and keeps it with them (0x97). The
  // first and last rows reach 0x94 from different colours, as blinking and a bright background
  // share bit 7.
  struct Case {
    int fg, bg, bright;
    std::uint8_t attribute;
  } cases[] = {
      {20, 1, 0, 0x94}, {7, 1, 0, 0x17},  {7, 9, 0, 0x17},  {7, 9, 1, 0x97},
      {15, 0, 0, 0x0F}, {31, 7, 0, 0xFF}, {0, 15, 1, 0xF0}, {20, 9, 1, 0x94},
  };
  for (const Case& c : cases) {
    ui_bright_background = static_cast<std::int16_t>(c.bright);
    EXPECT_EQ(hw_attribute(c.fg, c.bg), c.attribute) << "fg " << c.fg << " bg " << c.bg << " bright " << c.bright;
  }
}

TEST_F(HwTest, FillAttrRefusesBadRectanglesAndChangesNothing) {
  // In order: left past column 79, no rows, no columns, top past the last row, negative top,
  // negative left, and 81 columns.
  struct Case {
    int top, left, bottom, right;
  } bad[] = {{0, 80, 0, 80}, {5, 0, 4, 0}, {0, 10, 0, 9}, {25, 0, 25, 0}, {-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 0, 80}};
  fill_screen_pattern();
  const auto before = page_bytes();
  for (const Case& c : bad) {
    EXPECT_EQ(hw_fill_attr(c.top, c.left, c.bottom, c.right, 1, 2), -1)
        << c.top << "," << c.left << "," << c.bottom << "," << c.right;
  }
  EXPECT_EQ(page_bytes(), before);
}

TEST_F(HwTest, FillAttrSetsOnlyTheAttributesOfTheRectangle) {
  fill_screen_pattern();
  auto expected = page_bytes();
  ASSERT_EQ(hw_fill_attr(7, 3, 7, 3, 14, 1), 0);
  // Row 7, column 3 is byte 1127 of the page; fg 14 on bg 1 is 0x1E.
  expected[7 * 160 + 3 * 2 + 1] = 0x1E;
  EXPECT_EQ(page_bytes(), expected) << "a one-cell rectangle changes one attribute byte";

  // The largest rectangle accepted, all 25 rows and 80 columns, is the upper edge of the size
  // checks.
  ASSERT_EQ(hw_fill_attr(0, 0, 24, 79, 20, 1), 0);
  // The page is 25 * 80 cells of two bytes, 4000 in all, with characters at even and attributes at
  // odd positions.
  for (int i = 0; i < 4000; i += 2) {
    expected[i + 1] = 0x94;
    ASSERT_EQ(page_bytes()[i], expected[i]) << "characters stay";
  }
  EXPECT_EQ(page_bytes(), expected);
}

TEST_F(HwTest, WritingRoutinesCountTheirCharacters) {
  struct Case {
    const char* text;
    int n;
    bool raw;
    int written;
    const char* shown;
  } cases[] = {
      {"abc", 5, true, 3, "abc.."},   {"abcdef", 4, true, 4, "abcd."}, {"abc", 0, true, 0, "....."},
      {"a\tb", 5, true, 3, "a\tb.."}, {"a\tb", 5, false, 3, "a b.."},
  };
  for (const Case& c : cases) {
    // Dots in all five cells show both a text that stops too early and one that runs too far.
    for (int i = 0; i < 5; ++i) cell(3, i)[0] = '.';
    hw_set_cursor(3, 0);
    const int written = c.raw ? hw_write_max_raw(c.text, 7, 0, c.n) : hw_write_max(c.text, 7, 0, c.n);
    EXPECT_EQ(written, c.written) << c.text << " n " << c.n;
    EXPECT_EQ(text_at(3, 0, 5), c.shown) << c.text << " n " << c.n;
    int row = 0, col = 0;
    hw_get_cursor(row, col);
    EXPECT_EQ(col, c.written) << "the cursor ends behind the text";
  }
  hw_set_cursor(4, 0);
  // 0x1F - 16 is fg 15, so with bg 1 the attribute is 0x1F again. The tab must come out as a
  // blank.
  hw_write_n("x\ty", 0x1F - 16, 1, 3);
  EXPECT_EQ(text_at(4, 0, 3), "x y");
  EXPECT_EQ(attr_at(4, 1), 0x1F);
  // Three characters from column 78 take the cursor to 81, beyond the last column 79, and the row
  // must not change.
  hw_set_cursor(4, 78);
  hw_write_string("pqr", 7, 0);
  int row = 0, col = 0;
  hw_get_cursor(row, col);
  EXPECT_EQ(row, 4) << "no wrap";
  EXPECT_EQ(col, 81);
}

TEST_F(HwTest, ReadCellSplitsTheAttribute) {
  cell(2, 2)[0] = 'Q';
  cell(2, 2)[1] = 0x94;
  hw_set_cursor(2, 2);
  int ch = 0, fg = 0, bg = 0;
  EXPECT_EQ(hw_read_cell(ch, fg, bg), 0);
  EXPECT_EQ(ch, 'Q');
  EXPECT_EQ(fg, 20);
  EXPECT_EQ(bg, 1);
  // The same byte 0x94 is read again under the other setting: bit 7 now belongs to the background,
  // so blinking turns into bg 9.
  ui_bright_background = 1;
  hw_read_cell(ch, fg, bg);
  EXPECT_EQ(fg, 4);
  EXPECT_EQ(bg, 9);
}

TEST_F(HwTest, CellsAndCursorAtTheBiosLevel) {
  hw_set_cursor(5, 10);
  // The first two writes leave the cursor at column 10, so each starts over the last: "zzz", then
  // "yyz". hw_put_char makes it "wyz" and moves on to column 11.
  hw_write_cells(3, 'z', 2, 3);
  hw_write_chars(2, 'y');
  hw_put_char('w', 4, 0);
  EXPECT_EQ(text_at(5, 10, 4), "wyz ");
  EXPECT_EQ(attr_at(5, 10), 0x04);
  // The 'y' kept the attribute that hw_write_cells gave the cell, fg 2 on bg 3.
  EXPECT_EQ(attr_at(5, 11), 0x32);
  hw_cursor_advance();
  int row = 0, col = 0;
  hw_get_cursor(row, col);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(col, 12);
  int mode = 0, columns = 0, page = 0;
  // Only the low byte is the mode; the high byte of AX carries the columns.
  EXPECT_EQ(hw_get_mode(mode, columns, page) & 0xFF, 3);
  EXPECT_EQ(columns, 80);
  EXPECT_EQ(page, 0);
}

TEST_F(HwTest, PageVarsRedirectOutputButNotTheDisplay) {
  hw_set_page_vars(2);
  EXPECT_EQ(pc().bda8(bda::kActivePage), 2);
  EXPECT_EQ(pc().bda16(bda::kPageOffset), 2 * pc().bda16(bda::kPageLength));
  hw_set_cursor(0, 0);
  hw_write_string("P2", 7, 0);
  // The text lands on page 2, while page 0 and the display start stay as they were.
  EXPECT_EQ(cell(0, 0, 2)[0], 'P');
  EXPECT_NE(char_at(0, 0), 'P');
  EXPECT_EQ(pc().video().display_start, 0);
}

TEST_F(HwTest, SoundLeavesTheSpeakerOff) {
  const auto& spk = pc().state().speaker;
  hw_sound(500, 2);
  // Closing the gate does not clear the divisor, so the tone can still be checked after the call:
  // 2386.
  EXPECT_EQ(spk.divisor, 1193180 / 500);
  EXPECT_EQ(spk.timer_mode, 0xB6);
  EXPECT_EQ(spk.gate & 0x03, 0);

  // Cleared so that a divisor loaded by the silent call would be noticed.
  pc().state().speaker.divisor = 0;
  const auto start = std::chrono::steady_clock::now();
  // Frequency 0 still waits out its duration. The first of the four tick changes may come at once,
  // so only three full ticks are certain.
  hw_sound(0, 4);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(spk.divisor, 0) << "silent";
  EXPECT_EQ(spk.gate & 0x03, 0);
  EXPECT_GE(seconds, 3 / machine::kTicksPerSecond) << "four tick changes last more than three ticks";
}

TEST_F(HwTest, SpeakerSwitchesWithTheDivisor) {
  // The divisor travels as two bytes, 0x34 and then 0x12; a swapped order would read back as
  // 0x3412.
  hw_speaker(0x1234);
  EXPECT_EQ(pc().state().speaker.divisor, 0x1234);
  EXPECT_EQ(pc().state().speaker.gate & 0x03, 0x03);
  hw_speaker(0);
  EXPECT_EQ(pc().state().speaker.gate & 0x03, 0);
}

TEST_F(HwTest, ScreenCopiesOnEveryAdapter) {
  std::vector<std::uint8_t> cells(2 * 700);
  // The step 13 is odd, so the values repeat only after 256 bytes and a shifted or skipped cell
  // shows.
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<std::uint8_t>(i * 13 + 1);
  // The vga and monochrome rows qualify for the single block copy; the other two fall through to
  // the video mode test.
  struct Case {
    const char* adapter;
    std::uint16_t equipment;
    std::uint8_t ega_info;
    std::uint16_t segment;
  } cases[] = {
      {"vga", machine::kEquipmentWord, 0x60, machine::kColourTextSegment},
      {"cga", machine::kEquipmentWord, 0x00, machine::kColourTextSegment},
      {"ega inactive", machine::kEquipmentWord, 0x08, machine::kColourTextSegment},
      {"monochrome", machine::kEquipmentWord | machine::kEquipmentMono, 0x60, machine::kMonoTextSegment},
  };
  for (const Case& c : cases) {
    pc().set_bda16(bda::kEquipment, c.equipment);
    pc().set_bda8(bda::kEgaInfo, c.ega_info);
    std::memset(pc().at(machine::kMonoTextSegment, 0), 0, 0x10000);
    std::memset(pc().at(machine::kColourTextSegment, 0), 0, 0x8000);
    // 700 cells are enough for the timed copy to use both kinds of retrace more than once and end
    // on a partial round. Offset 320 is the start of the third row.
    hw_copy_to_screen(700, 320, cells.data());
    EXPECT_EQ(std::memcmp(pc().at(c.segment, 320), cells.data(), cells.size()), 0) << c.adapter;
    // The cells just before and just after the copied range must still be zero.
    EXPECT_EQ(pc().at(c.segment, 318)[0], 0) << c.adapter;
    EXPECT_EQ(pc().at(c.segment, static_cast<std::uint16_t>(320 + cells.size()))[0], 0) << c.adapter;
    std::vector<std::uint8_t> back(cells.size());
    hw_copy_from_screen(700, 320, back.data());
    EXPECT_EQ(back, cells) << c.adapter;
  }
}

TEST_F(HwTest, FarCopyRunsForward) {
  for (int i = 0; i < 8; ++i) pc().poke8(0x30000 + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>('a' + i));
  // Source and target overlap by four bytes: the byte at 2 becomes 'a' and is then itself the
  // source for the byte at 4. A copy that kept the source intact would give "ababcdef".
  hw_move_far(6, {0x3000, 0}, {0x3000, 2});
  std::string s;
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(pc().peek8(0x30000 + static_cast<std::uint32_t>(i))));
  EXPECT_EQ(s, "abababab") << "a byte at a time, forward";
  hw_copy_far(3, {0x3000, 0}, {0x3100, 0});
  // The third byte comes from the altered source, "aba", so it is 'a' and not 'c'.
  EXPECT_EQ(pc().peek8(0x31002), 'a');
}

TEST_F(HwTest, KeyWaitingLeavesTheKey) {
  EXPECT_EQ(hw_key_waiting(), 0);
  pc().push_key(0x1E61);
  EXPECT_EQ(hw_key_waiting(), 1);
  // Asking again gives the same answer, so the first query did not remove the key.
  EXPECT_EQ(hw_key_waiting(), 1);
  EXPECT_EQ(pc().keys_waiting(), 1);
}

}  // namespace
}  // namespace ui
