// The picture: the font, text cells, the cursor, graphics modes, the pointer, PNG files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/screen/picture/png.h"
#include "platform/screen/picture/render.h"
#include "platform/screen/testing/test_support.h"
#include "platform/screen/picture/text_font.h"

namespace screen {
namespace {

using namespace test;

// Rendering, in this process.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv(machine::kEnvironmentName);
    unsetenv("NETSHORT_INPUT");
    m = machine::Machine::create();
  }
  void cell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
    m->text_memory()[(row * 80 + col) * 2] = ch;
    m->text_memory()[(row * 80 + col) * 2 + 1] = attr;
  }
  machine::Registers call(std::uint8_t number, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                          std::uint16_t dx = 0) {
    return interrupt(*m, number, ax, bx, cx, dx);
  }
  // Defines the graphics pointer (function 9) from screen and cursor masks of one byte value each.
  void define_pointer(std::uint8_t screen_mask, std::uint8_t cursor_mask, int hot_x, int hot_y) {
    std::memset(m->at(0x5000, 0), screen_mask, 32);
    std::memset(m->at(0x5000, 32), cursor_mask, 32);
    machine::Registers r;
    r.ax = 9;
    r.bx = static_cast<std::uint16_t>(hot_x);
    r.cx = static_cast<std::uint16_t>(hot_y);
    r.es = 0x5000;
    m->interrupt(0x33, r);
  }
  static std::uint32_t at(const Picture& p, int x, int y) {
    return p.pixels[static_cast<std::size_t>(y * p.width + x)];
  }
  std::unique_ptr<machine::Machine> m;
};

TEST_F(RenderTest, FontCarriesCp866ThroughItsUnicodeTable) {
  auto glyph = [](std::uint8_t b) { return std::vector<std::uint8_t>(&kTextFont[b * 16u], &kTextFont[b * 16u + 16]); };
  EXPECT_EQ(glyph(0x80), glyph('A'));  // А and A look alike
  EXPECT_EQ(glyph(0xE0), glyph('p'));  // р and p
  EXPECT_NE(glyph(0x84), glyph('D'));  // Д is not D
  EXPECT_EQ(glyph(0x00), glyph(' '));
  EXPECT_EQ(glyph(0xDB), std::vector<std::uint8_t>(16, 0xFF));  // full block
  EXPECT_NE(glyph(0xBA), glyph(0xCD));                          // double lines: vertical and horizontal
}

TEST_F(RenderTest, TextCellsShowGlyphColoursBlinkAndCursor) {
  cell(0, 0, 0xDB, 0x1E);  // full block, yellow on blue
  cell(0, 1, ' ', 0x9E);   // blinking
  cell(2, 3, ' ', 0x47);   // under the cursor
  call(0x10, 0x0200, 0, 0, 0x0203);
  Picture on, off;
  render(*m, on, {true, true});
  render(*m, off, {false, false});
  ASSERT_EQ(on.width, 640);
  ASSERT_EQ(on.height, 400);
  EXPECT_EQ(at(on, 0, 0), kYellow);
  EXPECT_EQ(at(on, 7, 15), kYellow);
  EXPECT_EQ(at(on, 8, 0), kBlue);
  // The default cursor underlines rows 13-14 of its cell in the cell's foreground.
  EXPECT_EQ(at(on, 3 * 8, 2 * 16 + 12), kRed);
  EXPECT_EQ(at(on, 3 * 8, 2 * 16 + 13), kGrey);
  EXPECT_EQ(at(on, 3 * 8 + 7, 2 * 16 + 14), kGrey);
  EXPECT_EQ(at(on, 3 * 8, 2 * 16 + 15), kRed);
  EXPECT_EQ(at(off, 3 * 8, 2 * 16 + 13), kRed);
  EXPECT_TRUE(blinks(*m));
  // Hidden cursor, bright backgrounds instead of blinking.
  call(0x10, 0x0100, 0, 0x2000);
  call(0x10, 0x1003, 0x0000);
  render(*m, off, {true, false});
  EXPECT_EQ(at(off, 3 * 8, 2 * 16 + 13), kRed);
  EXPECT_EQ(at(off, 8, 0), kBrightBlue);
  m->video().blink = 1;
  cell(0, 1, 0xDB, 0x9E);
  render(*m, off, {true, false});
  EXPECT_EQ(at(off, 8, 0), kBlue);  // a blinking character in its off phase
}

TEST_F(RenderTest, TextPointerInvertsItsCellAndNeverTouchesMemory) {
  cell(6, 12, 'A', 0x1F);
  call(0x33, 0);
  call(0x33, 4, 0, 100, 50);  // row 6, column 12
  Picture hidden, shown;
  render(*m, hidden);
  call(0x33, 1);
  render(*m, shown);
  EXPECT_EQ(at(hidden, 12 * 8, 6 * 16), kBlue);
  EXPECT_EQ(at(shown, 12 * 8, 6 * 16), 0xAA5500u);  // attribute 1Fh shown as 68h
  EXPECT_EQ(m->text_memory()[(6 * 80 + 12) * 2 + 1], 0x1F);
}

TEST_F(RenderTest, GraphicsModesShowTheFramebufferThroughThePalette) {
  struct Case {
    std::uint8_t mode;
    int width, height, lines_per_row;
  };
  for (const Case c : {Case{0x12, 640, 480, 1}, Case{0x10, 640, 350, 1}, Case{0x06, 640, 400, 2}}) {
    call(0x10, c.mode);
    m->framebuffer()[10 * machine::kFrameStride + 20] = c.mode == 6 ? 1 : 4;
    Picture p;
    render(*m, p);
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.height);
    const std::uint32_t colour = c.mode == 6 ? kWhite : kRed;
    EXPECT_EQ(at(p, 20, 10 * c.lines_per_row), colour);
    EXPECT_EQ(at(p, 20, 10 * c.lines_per_row + c.lines_per_row - 1), colour);
    EXPECT_EQ(at(p, 21, 10 * c.lines_per_row), kBlack);
  }
  call(0x10, 0x12);
  call(0x10, 0x1010, 0x0004, 0x2010, 0x3F00);  // DAC register 4: red 63, green 32, blue 16
  m->framebuffer()[0] = 4;
  Picture p;
  render(*m, p);
  EXPECT_EQ(at(p, 0, 0), 0xFF8140u);
}

TEST_F(RenderTest, GraphicsPointerIsDrawnOverThePictureOnly) {
  call(0x10, 0x12);
  std::memset(m->framebuffer(), 1, machine::kFrameSize);  // all blue
  call(0x33, 0);
  call(0x33, 4, 0, 100, 200);
  call(0x33, 1);
  Picture p;
  render(*m, p);
  // The arrow with its tip at the hot spot (0, 0): black border, white inside.
  EXPECT_EQ(at(p, 100, 200), kBlack);
  EXPECT_EQ(at(p, 101, 201), kWhite);
  EXPECT_EQ(at(p, 99, 200), kBlue);
  EXPECT_EQ(at(p, 102, 201), kBlack);
  EXPECT_EQ(at(p, 103, 201), kBlue);
  EXPECT_EQ(m->framebuffer()[200 * machine::kFrameStride + 100], 1);
  // A shape of its own: a screen mask of 0 and a cursor mask of FFFFh make a white square.
  define_pointer(0x00, 0xFF, 8, 8);
  render(*m, p);
  EXPECT_EQ(at(p, 92, 192), kWhite);
  EXPECT_EQ(at(p, 107, 207), kWhite);
  EXPECT_EQ(at(p, 108, 208), kBlue);
  EXPECT_EQ(at(p, 91, 192), kBlue);
  // Cut by the screen's left and right edges.
  call(0x33, 4, 0, 0, 100);
  render(*m, p);
  EXPECT_EQ(at(p, 0, 92), kWhite);
  EXPECT_EQ(at(p, 7, 107), kWhite);
  EXPECT_EQ(at(p, 8, 100), kBlue);
  call(0x33, 4, 0, 639, 300);
  render(*m, p);
  EXPECT_EQ(at(p, 631, 292), kWhite);
  EXPECT_EQ(at(p, 639, 307), kWhite);
  EXPECT_EQ(at(p, 630, 300), kBlue);
}

TEST_F(RenderTest, InTwoColoursThePointerInvertsPixels) {
  call(0x10, 0x06);
  for (int y = 0; y < 200; ++y)  // black left of x 108, white (any colour but 0) from there
    std::memset(m->framebuffer() + y * machine::kFrameStride + 108, 9, 640 - 108);
  call(0x33, 0);
  define_pointer(0xFF, 0xFF, 0, 0);  // screen and cursor masks all ones: inverting
  call(0x33, 4, 0, 100, 100);
  call(0x33, 1);
  Picture p;
  render(*m, p);
  EXPECT_EQ(at(p, 100, 200), kWhite);
  EXPECT_EQ(at(p, 107, 231), kWhite);
  EXPECT_EQ(at(p, 108, 200), kBlack);
  EXPECT_EQ(at(p, 115, 231), kBlack);
  EXPECT_EQ(at(p, 116, 200), kWhite);  // right of the pointer
  EXPECT_EQ(at(p, 100, 232), kBlack);  // below it
}

TEST_F(RenderTest, PngHoldsThePictureExactly) {
  cell(0, 0, 'W', 0x4E);
  cell(24, 79, 0xB0, 0x2A);
  Picture p;
  render(*m, p);
  char name[] = "/tmp/screen_png_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_TRUE(write_png(name, p));
  Picture back;
  ASSERT_TRUE(read_png(name, back));
  std::remove(name);
  EXPECT_TRUE(back == p);
}

}  // namespace
}  // namespace screen
