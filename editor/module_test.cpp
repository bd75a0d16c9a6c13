// netshort.002 runs alone on a block file in a copy of the installation tree with an input
// script; the tables, the block and the screenshots tell what the user's clicks did.
#include <gtest/gtest.h>

#include "editor/module_run.h"

namespace {

using editor_test::at;
using editor_test::Element;
using editor_test::EditorRun;
using editor_test::palette;
using editor_test::panel;
using editor_test::Wire;

// The task name box waits for a movement before the first click counts.
const std::string kDismissName = "move 5 5\n";
std::string click(const std::string& where, const char* button = "left") {
  return "click " + where + " " + button + "\n";
}
const std::string kEnd = click(panel(10));

std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

TEST(SchemeEditor, DrawsElementsWiresAndTheFaultMarker) {
  EditorRun run;
  ASSERT_EQ(run.run(kDismissName +
                    click(palette(0)) + click(at(110, 110)) +         // a power system, box (100, 100)
                    click(palette(8)) + click(at(170, 110)) +         // a reactor, box (160, 100)
                    click(palette(10)) + click(at(170, 110)) +        // a motor replaces it
                    click(palette(14), "right") +                     // 63 -> 61: the wire tool
                    click(at(110, 130)) + click(at(110, 200)) +       // a wire down from the source
                    click(at(110, 150)) + click(at(110, 180)) +       // refused: its begin lies inside
                    click(at(60, 200)) + click(at(200, 200)) +        // a cross wire
                    click(palette(14), "right") + click(palette(14), "right") +  // 62, 63
                    click(at(110, 160)) +                             // the marker on the wire's middle
                    "shot drawn.png\n" + kEnd),
            0)
      << run.errors();
  EXPECT_EQ(run.elements(), (std::vector<Element>{{100, 100, 0x0100, 1}, {160, 100, 0x0B00, 1}, {100, 150, 0x3F00, 0}}));
  EXPECT_EQ(run.wires(), (std::vector<Wire>{{110, 130, 110, 160}, {60, 200, 200, 200}, {110, 160, 110, 200}}));
  // The replaced record's parameters are cleared again.
  for (const char* f : {"PRM0", "PRM9", "PRMA", "PRME", "IND"}) EXPECT_EQ(trimmed(run.element_field(2, f)), "0") << f;

  const ChainBlock& b = run.block();
  EXPECT_EQ(b.flag, 0);
  EXPECT_EQ(b.panelRow, 10);
  EXPECT_EQ(b.toolIndex, 14);
  EXPECT_EQ(b.toolCodes[14], -(63 + 64));
  EXPECT_EQ(b.toolCodes[0], -1);
  EXPECT_EQ(b.toolCodes[10], -11);
  run.keep_shot("drawn.png");
}

}  // namespace
