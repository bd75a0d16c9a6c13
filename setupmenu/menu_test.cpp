// The set-up menu's bar-menu loop: it ends on " Выход", and it ends when the bar menu cannot be
// shown instead of calling it for ever.
#include <gtest/gtest.h>

#include <vector>

#include "setupmenu/menu.h"

namespace {

using namespace setupmenu;

TEST(SetupMenuLoop, EndsOnExitOrWhenTheMenuCannotBeShown) {
  struct Case {
    const char* name;
    std::vector<int> results;   // of the bar menu, call by call
    std::vector<bool> input;    // input came while that call ran
    std::vector<bool> waiting;  // a key was waiting before it
    int end;
    std::size_t calls;
  };
  const Case cases[] = {
      {"exit item", {5}, {true}, {false}, 5, 1},
      {"Esc before any key, ended on other items, then the exit",
       {-1, 2, 5},
       {true, true, true},
       {false, false, false},
       5,
       3},
      {"labels wider than the screen", {-2, -2}, {false, false}, {false, false}, -2, 1},
      {"no memory: at once, nothing read", {-1, -1}, {false, false}, {false, false}, -1, 1},
      {"an Esc typed ahead", {-1, 5}, {false, false}, {true, false}, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t call = 0;
    std::uint32_t inputs = 0;
    auto show = [&] {
      const std::size_t i = call++;
      if (i >= c.results.size()) return kExitItem;  // a loop that goes on too long ends here
      if (c.input[i]) ++inputs;
      return c.results[i];
    };
    const int end = menu_bar_loop(
        show, [&] { return inputs; }, [&] { return call < c.waiting.size() && c.waiting[call]; });
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(call, c.calls);
  }
}

}  // namespace
