// netshort.003 runs alone on a block file in a copy of the installation tree with an input
// script; the element table, the block and the screenshots tell what the user's clicks did.
//
// Every wait of the module first empties the key buffer, and that can take the script's next
// event: each interaction's events begin with a throwaway pointer move.
#include <gtest/gtest.h>

#include "params/module_run.h"
#include "platform/common/cp866.h"

namespace {

using params_test::at;
using params_test::Element;
using params_test::palette;
using params_test::panel;
using params_test::ParamsRun;

std::string click(const std::string& where, const char* button = "left") {
  return "move " + where + "\nclick " + where + " " + button + "\n";
}
// Events inside a form, after the throwaway move its start takes.
std::string in_form(const std::string& events) { return "move 1 1\n" + events; }
// The task name box: its own throwaway move, then the movement that ends it.
const std::string kDismissName = "move 5 5\nmove 6 6\n";
const std::string kAccept = "click 300 300 right\n";
const std::string kEnd = click(panel(10));

std::string cp(std::string_view utf8) { return cp866::from_utf8(utf8); }

Element element(double x, double y, int kc, long ind = 0, std::string name = "") {
  Element e;
  e.x = x;
  e.y = y;
  e.kc = kc;
  e.dc = kc == 0x3F00 ? 0 : 1;
  e.ind = ind;
  e.prm[0] = std::move(name);
  return e;
}

TEST(ParameterEntry, EntersACableAndATransformerByHand) {
  ParamsRun run;
  run.write_elements({element(100, 100, 0x0A00), element(160, 100, 0x0300, 0x8001, "OLD")});
  const std::string script =
      kDismissName +
      click(at(110, 110)) +                                            // the cable's form
      in_form("text K1\nkey Enter\nkey Down\ntext ASB\n" + kAccept) +  // a Latin mark is refused
      "shot refused.png\n" + in_form(kAccept) +                        // the message
      in_form("key Down\ntext АСБ3x95\nshot form.png\n" + kAccept) +
      "shot cable.png\n" +
      click(at(170, 110)) +                                            // the transformer's form
      in_form("click 450 360 left\ntext y0/d\n" + kAccept) +            // its scheme row
      "shot transformer.png\n" + kEnd;
  ASSERT_EQ(run.run(script), 0) << run.errors();
  const std::vector<Element> el = run.elements();
  ASSERT_EQ(el.size(), 2u);
  EXPECT_EQ(el[0].prm[0], "K1");
  EXPECT_EQ(el[0].prm[1], cp("АСБ3x95"));
  EXPECT_EQ(el[0].prm[2], "");
  EXPECT_EQ(el[0].prm[7], "0");  // not in the mask: as it was
  EXPECT_EQ(el[0].ind, 15999);
  EXPECT_EQ(el[0].kc, 0x0A00);
  // The stored name was shown and kept; bit 15 is cleared; the scheme gives the winding code.
  EXPECT_EQ(el[1].prm[0], "OLD");
  EXPECT_EQ(el[1].prm[8], "y0/d");
  EXPECT_EQ(el[1].kc, 0x0307);
  EXPECT_EQ(el[1].ind, 25055);
  EXPECT_EQ(run.block().flag, 0);
  for (const char* shot : {"form.png", "refused.png", "cable.png"}) run.keep_shot(shot);
  run.keep_shot("transformer.png");
}

}  // namespace
