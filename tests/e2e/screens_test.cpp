// The launcher on the three adapters (VGA mode 18, EGA mode 16, CGA mode 6), headless, on a
// drawn and parametrised scheme: the editor, a parameter form, the message of a refused value,
// the calculation and the fault point's results. Each run must reach the results; the shots
// are kept for a look (build/artefacts/screens/<adapter>/), and on the EGA and the CGA a few of
// their regions must be as screen_regions.txt has them (screen_regions.h).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/common/cp866.h"
#include "platform/screen/testing/test_support.h"
#include "tests/e2e/screen_regions.h"
#include "tests/support/module_tree.h"

namespace {

struct Adapter {
  const char* name;
  int height, view_height;  // screen and scheme area, pixels
};
const Adapter kAdapters[] = {{"vga", 480, 440}, {"ega", 350, 320}, {"cga", 200, 183}};

// Mouse positions of world points at zoom 1 and of side-panel rows on the adapter's screen.
std::string at(const Adapter& a, double wx, double wy) {
  return std::to_string(ns_test::px(wx)) + " " +
         std::to_string(static_cast<int>(std::lround(wy * a.view_height / 220.0)));
}
std::string panel(const Adapter& a, int row) {
  return "618 " + std::to_string(row * a.view_height / 11 + a.view_height / 22);
}

std::string script(const Adapter& a) {
  using ns_test::click;
  std::string s = "move 5 5\nmove 6 6\nshot editor.png\n";
  // The line's form; a cross-section far above its limit is refused with a message.
  s += click(panel(a, 5)) + click(at(a, 110, 90)) + "move 1 1\nshot form.png\n";
  s += "key Down\nkey Down\ntext 99999\nkey Enter\nshot message.png\nclick 300 100 right\nkey Esc\nkey Esc\n";
  // The calculation; the viewer opens on the fault point's results.
  s += click(panel(a, 6)) + "move 300 100\nshot results.png\nkey Enter\n";
  return s + click(panel(a, 10)) + "move 300 100\n" + click(panel(a, 10));
}

ns_test::ElementRow element(double x, double y, int kc, const std::vector<std::pair<int, std::string>>& prm, int mask) {
  ns_test::ElementRow e;
  e.x = x;
  e.y = y;
  e.kc = kc;
  e.dc = kc == 0x3F00 ? 0 : 1;
  for (const auto& [row, value] : prm) e.prm[static_cast<std::size_t>(row)] = cp866::from_utf8(value);
  e.ind = mask;
  return e;
}

class Screens : public ::testing::TestWithParam<Adapter> {};
std::string adapter_name(const ::testing::TestParamInfo<Adapter>& info) { return info.param.name; }

}  // namespace

TEST_P(Screens, MainScreensOnTheAdapter) {
  const Adapter& a = GetParam();
  const ns_test::ModuleTree tree(std::string("screens-") + a.name, ns_test::ModuleTree::Whole{});
  // A power system, a line, a reactor and the fault marker, joined top to bottom.
  ns_test::write_elements(
      tree.file("netshort.db0"),
      {element(100, 40, 0x0100, {{0, "С1"}, {2, "115"}, {3, "0"}, {4, "12.5"}, {6, "9"}, {13, "1.85"}}, 8285),
       element(100, 80, 0x0200,
               {{0, "W1"},
                {1, "АС-120"},
                {2, "120"},
                {3, "70"},
                {4, "25"},
                {5, "0.5"},
                {6, "24.5"},
                {9, "0.198"},
                {10, "0.42"},
                {11, "0.35"},
                {12, "1.3"},
                {13, "1"}},
               15999),
       element(100, 120, 0x0800, {{0, "LR1"}, {1, "РБ-10"}, {2, "1000"}, {3, "2.5"}, {4, "20"}}, 31),
       element(100, 150, 0x3F00, {{0, "К1"}, {2, "0.2"}}, 5)},
      true);
  ns_test::write_wires(tree.file("netshort.db1"),
                       {{110, 60, 110, 80}, {110, 100, 110, 120}, {110, 140, 110, 160}, {110, 160, 110, 180}}, true);
  tree.write_text("script.txt", script(a));
  ns_test::Command c;
  c.program = "netshort";
  c.input = tree.file("script.txt").string();
  c.message_log = "messages.txt";
  c.own_machine = true;
  c.environment = {{"NETSHORT_PRINTER", ""}, {"NETSHORT_ADAPTER", a.name}};
  ASSERT_EQ(ns_test::ModuleTree::exit_code(tree.spawn(c)), 0) << tree.read_text("errors.txt");

  const std::string protocol = cp866::to_utf8(tree.read_text("netshort.prt"));
  EXPECT_NE(protocol.find("       К1   3М        К1     Ia1="), std::string::npos) << protocol;
  const std::vector<std::string> shots = {"editor.png", "form.png", "message.png", "results.png"};
  for (const std::string& shot : shots) {
    ASSERT_TRUE(std::filesystem::exists(tree.file(shot))) << shot;
    tree.keep(shot, std::filesystem::path(NETSHORT_ARTEFACTS) / a.name);
  }
  const std::filesystem::path kept = std::filesystem::path(NETSHORT_ARTEFACTS) / a.name, source(NETSHORT_SOURCE);
  ns_test::regions::update_documentation(a.name, kept, shots, source / "doc/shots");
  if (std::string(a.name) != "vga") ns_test::regions::check(a.name, kept, source / "tests/e2e/screen_regions.txt");
}

INSTANTIATE_TEST_SUITE_P(Adapters, Screens, ::testing::ValuesIn(kAdapters), adapter_name);

// The EGA screen: a transformer whose ten-row form would end on the scheme area's last pixel row
// (its form starts at the box's lower right, world y 110, pixel 160; ten lines of 16 pixels end
// at 320) moves the view instead, so the palette's top line stays whole under the form's frame.
TEST(ScreensEga, TheTransformersTenRowFormKeepsItsFrameOffThePalette) {
  const Adapter& a = kAdapters[1];
  const ns_test::ModuleTree tree("screens-ega-transformer", ns_test::ModuleTree::Whole{});
  ns_test::write_elements(tree.file("netshort.db0"), {element(100, 90, 0x030D, {{0, "Т1"}}, 0)}, true);
  ns_test::write_wires(tree.file("netshort.db1"), {}, true);
  tree.write_text("script.txt", "move 5 5\nmove 6 6\n" + ns_test::click(panel(a, 5)) + ns_test::click(at(a, 110, 100)) +
                                    "move 1 1\nshot form.png\nkey Esc\nkey Esc\n");
  ns_test::Command c;
  c.program = "netshort";
  c.input = tree.file("script.txt").string();
  c.own_machine = true;
  c.environment = {{"NETSHORT_PRINTER", ""}, {"NETSHORT_ADAPTER", a.name}};
  tree.spawn(c);  // the script ends in the form's module
  screen::Picture shot;
  ASSERT_TRUE(screen::test::read_png(tree.file("form.png").string(), shot)) << tree.read_text("errors.txt");
  tree.keep("form.png", std::filesystem::path(NETSHORT_ARTEFACTS) / "ega-transformer");
  ASSERT_EQ(shot.height, 350);
  const auto at_pixel = [&](int x, int y) { return shot.pixels[static_cast<std::size_t>(y * shot.width + x)]; };
  int form = 0, off_line = 0;
  for (int y = 0; y < a.view_height; ++y)
    for (int x = 0; x < 597; ++x) form += at_pixel(x, y) != at_pixel(2, 2);
  for (int x = 0; x < 640; ++x) off_line += at_pixel(x, a.view_height) != at_pixel(0, a.view_height);
  EXPECT_GT(form, 160 * 100) << "no form";
  EXPECT_EQ(off_line, 0) << "the form lies on the palette's top line";
}
