/*
 * Draws element symbols on the graphics screen and checks the pixels that result. Many tests
 * compare two images taken by picture, which clears the screen, runs a drawing and reads the
 * screen back: one image comes from sch_draw_element, the other from plain graphics calls or from
 * a second call that must look the same. Others probe single pixels, measure or count lit shapes,
 * or write PNG sheets for a person. The fixture's ChainBlock carries the zoom, which tests change
 * to choose between names, letters and bare outlines.
 */
#include "scheme/symbols.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/graphics/png.h"
#include "scheme/element_kinds.h"
#include "scheme/scheme_block.h"

namespace {

using namespace scheme;

constexpr int kLine = 15;

// GoogleTest builds a new fixture for each test, so block_ starts afresh, while colour, fill mask,
// font and viewport belong to the graphics library and outlive a test.
class Symbols : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT here makes GoogleTest skip the test body, so nothing is compared without the
    // video mode and the three fonts.
    ASSERT_EQ(gr_set_mode(kGrModeVga), 0);
    gr_release_fonts();
    const char* home = std::getenv("NETSHORT_HOME");
    ASSERT_EQ(gr_register_fonts(std::string(home ? home : ".") + "/netshort.FNT"), 3);
    block_ = ChainBlock{};
    block_.zoom = 1;
    // The block is handed over once. Tests write block_.zoom afterwards and expect the next
    // drawing to follow, so block_ has to remain the object in use.
    sch_use_block(block_);
    large();
  }
  void TearDown() override { gr_release_fonts(); }

  // One element box of 20 units over 400 x 400 pixels, for exact looks at its pixels.
  static void large() {
    // 400 pixels over 20 units give 20 pixels a unit: world (11.2, 15) falls on pixel (224, 300).
    gr_set_viewport(0, 0, 400, 400);
    gr_set_window(0, 0, 20, 20);
  }

  static std::vector<std::uint8_t> screen() {
    // The whole 640 x 480 screen is taken, not just the viewport, so stray pixels outside the box
    // also break a comparison.
    std::vector<std::uint8_t> image(gr_image_size(0, 0, 639, 479));
    gr_get_image(0, 0, 639, 479, image);
    return image;
  }

  // The screen after draw, from a cleared screen.
  static std::vector<std::uint8_t> picture(const std::function<void()>& draw) {
    // Clearing first frees each picture from the pixels of the one before, so two can be compared
    // in either order. Colour, font and fill mask are not reset here.
    gr_clear_screen();
    draw();
    return screen();
  }

  static bool lit(double wx, double wy) {
    const GrPoint p = gr_world_to_view(wx, wy);
    return gr_get_pixel(p.x, p.y) == kLine;
  }

  ChainBlock block_{};
};

std::string artefact(const std::string& name) { return std::string(NETSHORT_ARTEFACTS) + "/" + name; }

}  // namespace

TEST_F(Symbols, WindingGlyphsFollowTheWindingCode) {
  sch_draw_element(0, 0, 0x030D, 1, kLine, " ");
  // 0x0D: delta at terminal 1 (centre (10, 5)), grounded star at terminal 2 (centre (10, 15)).
  EXPECT_TRUE(lit(10, 6.5));   // base of the triangle
  // The delta is only an outline and leaves its centre dark, while a star's strokes meet at the
  // centre and light it, so this one pixel tells the glyphs apart.
  EXPECT_FALSE(lit(10, 5));    // inside the triangle
  EXPECT_TRUE(lit(10, 15));    // the star's centre
  EXPECT_TRUE(lit(11.2, 15));  // the fourth stroke
  EXPECT_TRUE(lit(10, 16.2));  // the downward stroke
  gr_write_png(artefact("transformer_0x0D.png"), 0, 0, 401, 401);

  gr_clear_screen();
  // 0x07 has the windings the other way round: grounded star at (10, 5), delta at (10, 15). The
  // triangle's base is again 1.5 units below its centre, at y = 16.5.
  sch_draw_element(0, 0, 0x0307, 1, kLine, " ");
  EXPECT_TRUE(lit(10, 5));
  EXPECT_TRUE(lit(11.2, 5));
  EXPECT_TRUE(lit(10, 16.5));
  EXPECT_FALSE(lit(10, 15));
  gr_write_png(artefact("transformer_0x07.png"), 0, 0, 401, 401);
}

TEST_F(Symbols, TurningHalfWayExchangesTheGlyphCentres) {
  // Half a turn carries the centre (10, 5) to (10, 15) and back while the glyphs stay upright, so
  // the delta of 0x0D lands where 0x07 has it unturned.
  EXPECT_EQ(picture([] { sch_draw_element(0, 0, 0x030D, 3, kLine, " "); }),
            picture([] { sch_draw_element(0, 0, 0x0307, 1, kLine, " "); }));
}

TEST_F(Symbols, DrawingAgainErasesTheOldGlyphs) {
  const auto fresh = picture([] { sch_draw_element(0, 0, 0x0307, 1, kLine, " "); });
  const auto redrawn = picture([] {
    // The codes used here fit two bits a terminal, terminal 1 in the low pair, with 3 for a
    // grounded star; 0x0F is then a grounded star at both. The second call puts a delta at
    // terminal 2, and without an erase the old star's centre would still be lit inside the
    // triangle.
    sch_draw_element(0, 0, 0x030F, 1, kLine, " ");
    sch_draw_element(0, 0, 0x0307, 1, kLine, " ");
  });
  EXPECT_EQ(fresh, redrawn);
}

TEST_F(Symbols, TheEraseIsSolidWhateverMaskTheCallerLeft) {
  const auto fresh = picture([] {
    sch_draw_element(0, 0, 0x0307, 1, kLine, " ");
    // Set after the element is drawn, so the mask leaves no trace in this picture. In the next one
    // it is set between the two drawings, where a hatched erase would let old pixels through.
    gr_set_fill_mask(kGrMaskCross);
  });
  const auto redrawn = picture([] {
    sch_draw_element(0, 0, 0x030F, 1, kLine, " ");
    gr_set_fill_mask(kGrMaskCross);
    sch_draw_element(0, 0, 0x0307, 1, kLine, " ");
  });
  EXPECT_EQ(fresh, redrawn);
  // SetUp does not set the fill mask itself, so the test puts it back.
  gr_set_fill_mask(kGrMaskSolid);
}

TEST_F(Symbols, AutotransformerInOrientationTwo) {
  // A quarter turn takes an offset (dx, dy) to (20 - dy, dx). The terminals (10, 0), (20, 10) and
  // (10, 20) become (20, 10), (10, 20) and (0, 10), which is where the three straight leads below
  // reach the box edge.
  const auto drawn = picture([] { sch_draw_element(0, 0, 0x0600, 2, kLine, " "); });
  const auto expected = picture([] {
    gr_set_colour(kLine);
    gr_wellipse(5, 5, 15, 15);
    gr_wline(20, 10, 17.5, 10);
    gr_warc(2, 2, 18, 15, 10, 15, 18, 10);
    gr_wellipse(2, 5, 12, 15);
    gr_wline(10, 15, 10, 20);
    gr_wline(2, 10, 0, 10);
  });
  EXPECT_EQ(drawn, expected);
}

TEST_F(Symbols, LettersOnlyBelowZoomThreeAndNamesOnlyAtZoomOne) {
  auto circle_and_stub = [] {
    gr_set_colour(kLine);
    gr_wellipse(5, 5, 15, 15);
    gr_wline(10, 0, 10, 5);
  };
  block_.zoom = 3;
  EXPECT_EQ(picture([] { sch_draw_element(0, 0, 0x0700, 1, kLine, "G1"); }), picture(circle_and_stub));

  block_.zoom = 2;
  const auto zoom2 = picture([] { sch_draw_element(0, 0, 0x0700, 1, kLine, "G1"); });
  EXPECT_NE(zoom2, picture(circle_and_stub));
  const auto letter_only = picture([] {
    gr_select_font("n3");
    const GrFontMetrics m = gr_font_metrics();
    const int e = gr_text_width("G");
    const GrPoint c = gr_world_to_view(10, 10);
    gr_set_colour(kLine);
    // The comparison is exact, so this must round as the drawing does: multiply first, divide
    // last. With an ascent of 20, an average width of 10 and e = 12, the text starts 20 * 12 / 20
    // = 12 pixels above the centre.
    gr_out_text_at(c.x - e / 2, c.y - m.ascent * e / (2 * m.average_width), "G");
    gr_wellipse(5, 5, 15, 15);
    gr_wline(10, 0, 10, 5);
  });
  EXPECT_EQ(zoom2, letter_only);
}

TEST_F(Symbols, LettersSitCentredInTheCircleInEveryOrientation) {
  const GrPoint c = gr_world_to_view(10, 10);
  for (std::int16_t dc = 1; dc <= 4; ++dc) {
    for (const std::int16_t kc : {std::int16_t{0x0700}, std::int16_t{0x0B00}, std::int16_t{0x0D00}}) {
      gr_clear_screen();
      sch_draw_element(0, 0, kc, dc, kLine, " ");
      // The letters are what lies well inside the circle.
      int x1 = 9999, y1 = 9999, x2 = -1, y2 = -1;
      // The circle's radius is 5 units or 100 pixels; a square of 80 pixels each way meets it only
      // near the corners, 113 pixels out.
      for (int y = c.y - 80; y <= c.y + 80; ++y)
        for (int x = c.x - 80; x <= c.x + 80; ++x)
          if (gr_get_pixel(x, y) == kLine) {
            x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
          }
      // x2 is still -1 if no lit pixel was found, and the extents would then mean nothing.
      ASSERT_GE(x2, 0) << "kc " << kc << " dc " << dc;
      EXPECT_NEAR((x1 + x2) / 2.0, c.x, 6) << "kc " << kc << " dc " << dc;
      EXPECT_NEAR((y1 + y2) / 2.0, c.y, 6) << "kc " << kc << " dc " << dc;
      EXPECT_EQ(gr_text_direction(), GrDirection::kLeftToRight);
    }
  }
}

// The letters read upright whichever way the machine is turned: inside the circle each
// orientation shows the pixels of orientation 1.
TEST_F(Symbols, LettersStandUprightInEveryOrientation) {
  gr_set_viewport(0, 0, 597, 440);
  gr_set_window(0, 0, 280, 220);
  // The box at (100, 100) has its centre at (110, 110). The square reaches 3.5 units each way, so
  // its corners are 4.95 units out, just within the circle of radius 5, and the turning stub stays
  // out of the comparison.
  const GrPoint a = gr_world_to_view(106.5, 106.5), z = gr_world_to_view(113.5, 113.5);
  auto inside = [&](std::int16_t kc, std::int16_t dc) {
    gr_clear_screen();
    sch_draw_element(100, 100, kc, dc, kLine, " ");
    std::vector<int> pixels;
    for (int y = a.y; y <= z.y; ++y)
      for (int x = a.x; x <= z.x; ++x) pixels.push_back(gr_get_pixel(x, y));
    return pixels;
  };
  for (const std::int16_t kc : {std::int16_t{0x0700}, std::int16_t{0x0B00}, std::int16_t{0x0D00}}) {
    const std::vector<int> upright = inside(kc, 1);
    for (std::int16_t dc = 2; dc <= 4; ++dc) EXPECT_EQ(inside(kc, dc), upright) << "kc " << kc << " dc " << dc;
  }
}

// On the scheme at zoom 1 each letter stands apart from the circle: the lit pixels fall into
// the circle with its stub and one piece a letter.
TEST_F(Symbols, LettersKeepClearOfTheCircleOnTheScheme) {
  gr_set_viewport(0, 0, 597, 440);
  gr_set_window(0, 0, 280, 220);
  const GrPoint a = gr_world_to_view(100, 100), z = gr_world_to_view(120, 120);
  // Counts the connected groups of lit pixels in the box by flood fill. Diagonal neighbours count
  // as connected, so a letter that touches the circle even at a corner merges with it and the
  // count falls one short.
  auto pieces = [&] {
    std::vector<int> seen(static_cast<std::size_t>((z.x - a.x + 1) * (z.y - a.y + 1)), 0);
    auto at = [&](int x, int y) -> int& {
      return seen[static_cast<std::size_t>((y - a.y) * (z.x - a.x + 1) + (x - a.x))];
    };
    int n = 0;
    for (int y = a.y; y <= z.y; ++y)
      for (int x = a.x; x <= z.x; ++x) {
        if (gr_get_pixel(x, y) != kLine || at(x, y)) continue;
        ++n;
        std::vector<GrPoint> todo{{x, y}};
        at(x, y) = 1;
        while (!todo.empty()) {
          const GrPoint p = todo.back();
          todo.pop_back();
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const int qx = p.x + dx, qy = p.y + dy;
              // The bounds are tested before at is called, which keeps the index within seen.
              if (qx < a.x || qx > z.x || qy < a.y || qy > z.y || at(qx, qy) || gr_get_pixel(qx, qy) != kLine) continue;
              at(qx, qy) = 1;
              todo.push_back({qx, qy});
            }
        }
      }
    return n;
  };
  const struct {
    std::int16_t kc;
    int letters;
  } kinds[] = {{0x0700, 1}, {0x0B00, 1}, {0x0D00, 2}};
  for (const auto& k : kinds)
    for (std::int16_t dc = 1; dc <= 4; ++dc) {
      gr_clear_screen();
      sch_draw_element(100, 100, k.kc, dc, kLine, " ");
      EXPECT_EQ(pieces(), 1 + k.letters) << "kc " << k.kc << " dc " << dc;
    }
}

TEST_F(Symbols, NamesFromTheirFirstNonBlankUnlessZero) {
  const struct {
    const char* name;
    const char* shown;  // null: nothing
  } cases[] = {{" G12", "G12"}, {"T1 ", "T1 "}, {"  0", nullptr}, {"0abc", nullptr}, {"   ", nullptr}, {"", nullptr}};
  for (const auto& c : cases) {
    // Kind 16 has no symbol, so the picture holds the name alone.
    const auto drawn = picture([&] { sch_draw_element(0, 0, 0x1000, 1, kLine, c.name); });
    const auto expected = picture([&] {
      if (!c.shown) return;
      gr_select_font("n3");
      gr_set_colour(kLine);
      // On this large box the name stands at y + 0.5, two pixels right of x + 15.
      const GrPoint at = gr_world_to_view(15, 0.5);
      gr_out_text_at(at.x + 2, at.y, c.shown);
    });
    EXPECT_EQ(drawn, expected) << '"' << c.name << '"';
  }
  block_.zoom = 2;
  EXPECT_EQ(picture([] { sch_draw_element(0, 0, 0x1000, 1, kLine, "T1"); }), picture([] {}));
}

TEST_F(Symbols, ToolsAndTheFaultMarkerIgnoreTheOrientation) {
  for (const std::int16_t kc : {std::int16_t{0x3D00}, std::int16_t{0x3E00}, std::int16_t{0x3F00}}) {
    const auto base = picture([&] { sch_draw_element(0, 0, kc, 1, kLine, " "); });
    for (const std::int16_t dc : {0, 2, 3, 4, 7})
      EXPECT_EQ(picture([&] { sch_draw_element(0, 0, kc, dc, kLine, " "); }), base) << kc << " dc " << dc;
  }
}

// With dc 0 the parts that depend on the orientation, such as the leads, are left out and only the
// shapes about the box centre remain.
TEST_F(Symbols, WithoutAnOrientationOnlyTheUnturnedParts) {
  const struct {
    std::int16_t kc;
    std::function<void()> expected;
  } cases[] = {
      {0x0100,
       [] {
         gr_set_fill_mask(kGrMaskCross);
         gr_wfill_rect(5, 5, 15, 15);
         gr_set_fill_mask(kGrMaskSolid);
         gr_wrectangle(5, 5, 15, 15);
       }},
      {0x0700, [] { gr_wellipse(5, 5, 15, 15); }},
      {0x0600, [] { gr_wellipse(5, 5, 15, 15); }},
      {0x0C00,
       [] {
         gr_wellipse(7, 7, 13, 13);
         gr_wellipse(5, 5, 15, 15);
       }},
      {0x0800, [] {}},
      {0x0300, [] {}},  // the erase only, in the colour of the empty screen
  };
  for (const auto& c : cases) {
    const auto drawn = picture([&] { sch_draw_element(0, 0, c.kc, 0, kLine, " "); });
    const auto expected = picture([&] {
      gr_set_colour(kLine);
      c.expected();
    });
    EXPECT_EQ(drawn, expected) << "kc " << c.kc;
  }
}

TEST_F(Symbols, CodesWithoutSymbolDrawNothingAndTheColourComesBack) {
  gr_set_colour(3);
  // Kinds 0, 15, 16, 17, 20, 64 and -1. Kinds 15 to 17 do have terminals in the layout table, yet
  // no symbol.
  for (const std::int16_t kc : {0x0000, 0x0F00, 0x1000, 0x1100, 0x1400, 0x4000, -0x0100}) {
    EXPECT_EQ(picture([&] { sch_draw_element(0, 0, kc, 1, kLine, " "); }), picture([] {})) << kc;
    EXPECT_EQ(gr_colour(), 3);
  }
  sch_draw_element(0, 0, 0x0300, 1, kLine, " ");
  EXPECT_EQ(gr_colour(), 3);
}

// Every symbol in orientations 1 to 4, at zoom 1 (two sheets) and at zoom 3 (one sheet), for a
// person to look at.
TEST_F(Symbols, ScreenshotsOfEverySymbol) {
  const std::int16_t kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 61, 62, 63};
  // Draws one row of four orientations per kind. Rows are 24 units apart, so nine end at 5 + 8 *
  // 24 + 20 = 217 of 220 units at zoom 1, hence two sheets. At zoom 3 all 18 end at 433 of 660
  // units, about pixel 289, within the 300 rows written.
  auto sheet = [&](int zoom, std::size_t from, std::size_t to, const std::string& file) {
    block_.zoom = static_cast<std::int16_t>(zoom);
    gr_set_background(1);
    gr_clear_screen();
    gr_set_viewport(0, 0, 597, 440);
    gr_set_window(0, 0, 280.0 * zoom, 220.0 * zoom);
    for (std::size_t i = from; i < to; ++i) {
      const double y = 5 + 24.0 * static_cast<double>(i - from);
      for (std::int16_t dc = 1; dc <= 4; ++dc) {
        const std::int16_t kc = static_cast<std::int16_t>(kinds[i] << 8 | (kinds[i] == 3 ? 0x07 : 0));
        sch_draw_element(10 + 60.0 * (dc - 1), y, kc, dc, kLine, "N" + std::to_string(kinds[i]));
      }
    }
    EXPECT_TRUE(zoom == 1 ? gr_write_png(artefact(file), 0, 0, 598, 441, 2)
                          : gr_write_png(artefact(file), 0, 0, 160, 300, 3));
  };
  sheet(1, 0, 9, "symbols_zoom1_a.png");
  sheet(1, 9, 18, "symbols_zoom1_b.png");
  sheet(3, 0, 18, "symbols_zoom3.png");

  // Orientation 1, each box 80 pixels large.
  block_.zoom = 1;
  gr_clear_screen();
  gr_set_viewport(0, 0, 639, 479);
  gr_set_window(0, 0, 160, 120);
  for (std::size_t i = 0; i < std::size(kinds); ++i)
    sch_draw_element(2 + 26.0 * static_cast<double>(i % 6), 5 + 40.0 * static_cast<double>(i / 6),
                     static_cast<std::int16_t>(kinds[i] << 8 | (kinds[i] == 3 ? 0x07 : 0)), 1, kLine,
                     std::to_string(kinds[i]));
  EXPECT_TRUE(gr_write_png(artefact("symbols_large.png")));
}

// On the scheme at zoom 1 of each screen (VGA 640 x 480, EGA 640 x 350, CGA 640 x 200: the
// scheme area 14/15 wide and 11/12 high), an element's name keeps a pixel clear of its symbol in
// every kind and orientation (but the split-winding transformer turned half or three quarters
// round, whose lead runs out into that corner of its box).
TEST_F(Symbols, NamesKeepClearOfTheSymbolsOnEveryScreen) {
  const struct { int mode, height; } screens[] = {{kGrModeVga, 480}, {kGrModeEga, 350}, {kGrModeCga, 200}};
  const std::int16_t kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  for (const auto& s : screens) {
    ASSERT_EQ(gr_set_mode(s.mode), 0);
    // A two-colour mode has no colour 15.
    const int colour = gr_video_config().colours == 2 ? 1 : kLine;
    gr_set_viewport(0, 0, 640 * 14 / 15, s.height * 11 / 12);
    gr_set_window(0, 0, 280, 220);
    // Starts 20 units above the box because the name may rise above it on low screens, and runs to
    // x = 160 to take in the name's length.
    const GrPoint a = gr_world_to_view(100, 80), z = gr_world_to_view(160, 120);
    auto lit_pixels = [&] {
      std::vector<bool> on(static_cast<std::size_t>((z.x - a.x + 1) * (z.y - a.y + 1)));
      for (int y = a.y; y <= z.y; ++y)
        for (int x = a.x; x <= z.x; ++x)
          on[static_cast<std::size_t>((y - a.y) * (z.x - a.x + 1) + x - a.x)] = gr_get_pixel(x, y) != 0;
      return on;
    };
    for (const std::int16_t kind : kinds)
      for (std::int16_t dc = 1; dc <= 4; ++dc) {
        // Turned two or three times, the terminal at (20, 20) or (0, 20) comes to (20, 0), the
        // corner where the name stands.
        if (kind == 4 && dc >= 3) continue;
        const std::int16_t kc = static_cast<std::int16_t>(kind << 8 | (kind == 3 ? 0x0D : 0));
        gr_clear_screen();
        sch_draw_element(100, 100, kc, dc, colour, " ");
        const std::vector<bool> symbol = lit_pixels();
        gr_clear_screen();
        sch_draw_element(100, 100, kc, dc, colour, "LR1");
        const std::vector<bool> both = lit_pixels();
        const int w = z.x - a.x + 1, h = z.y - a.y + 1;
        int touching = 0, name = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            // Lit with the name but not without it: a pixel of the name. A symbol pixel among its
            // eight neighbours means the gap is missing.
            if (!both[static_cast<std::size_t>(y * w + x)] || symbol[static_cast<std::size_t>(y * w + x)]) continue;
            ++name;
            for (int dy = -1; dy <= 1; ++dy)
              for (int dx = -1; dx <= 1; ++dx) {
                const int qx = x + dx, qy = y + dy;
                if (qx >= 0 && qx < w && qy >= 0 && qy < h && symbol[static_cast<std::size_t>(qy * w + qx)]) ++touching;
              }
          }
        // Guards the next check, which would pass if no name were drawn.
        EXPECT_GT(name, 0) << "mode " << s.mode << " kind " << kind << " dc " << dc;
        EXPECT_EQ(touching, 0) << "mode " << s.mode << " kind " << kind << " dc " << dc;
      }
  }
}
