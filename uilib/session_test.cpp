// A short session as a user has it: an input script types into the line editor inside a
// framed box and clicks, the headless display takes a screenshot and a text dump on the way.
// The pictures stay in the test output directory for a person to look at.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/screen/picture/render.h"
#include "uilib/uilib.h"
#include "tests/support/uilib/test_support.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

std::string rep(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class SessionTest : public test::UiTest {
 protected:
  void SetUp() override {
    fs::create_directories(kOutput);
    std::ofstream(kOutput / "session.script") << "# the line is edited in the box, then a right click\n"
                                                 "text xy\n"
                                                 "shot box_and_line.png\n"
                                                 "dump box_and_line.txt\n"
                                                 "key Enter\n"
                                                 "click 100 50 right\n";
    setenv("NETSHORT_INPUT", (kOutput / "session.script").c_str(), 1);
    UiTest::SetUp();
  }
  void TearDown() override {
    UiTest::TearDown();
    unsetenv("NETSHORT_INPUT");
  }
  const fs::path kOutput = NETSHORT_TEST_OUTPUT;
};

TEST_F(SessionTest, EditInAFramedBoxAndClick) {
  fs::remove(kOutput / "box_and_line.png");
  fs::remove(kOutput / "box_and_line.txt");
  ASSERT_EQ(ms_reset(), -1);
  scr_clear_rect(0, 7, 1, 0, 0, ui_last_row, ui_last_col, 0);
  scr_clear_rect(0, 15, 3, 5, 20, 9, 59, 0);
  scr_box(5, 20, 9, 59, 14, 3, kFrameDouble);
  hw_set_cursor(5, 0);
  scr_text_centered(" Name ", 14, 3);
  scr_write_at(7, 23, 15, 3, "File:");
  hw_set_cursor(7, 30);
  char name[9] = "sample";
  EXPECT_EQ(ui_edit_line(8, 0, exit_key::kEnter, 0, 1, kDeleteBoth, name, 1, 0, 7, 8), 13);
  EXPECT_STREQ(name, "samplexy");

  int code = 0;
  EXPECT_EQ(ui_poll_key(code), -1) << "the click is no key";
  int count = 0, x = 0, y = 0;
  ms_press_info(1, count, x, y);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ms_row_of(y), 6);
  EXPECT_EQ(ms_col_of(x), 12);

  EXPECT_TRUE(fs::exists(kOutput / "box_and_line.png"));
  std::ifstream dump(kOutput / "box_and_line.txt");
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(dump, line)) lines.push_back(line);
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[5].substr(20), "╔" + std::string() + rep("═", 16) + " Name " + rep("═", 16) + "╗")
      << "the box as the user saw it";
  EXPECT_NE(lines[7].find("File:  samplexy"), std::string::npos);
  std::cout << screen::text_dump(pc());
}

}  // namespace
}  // namespace ui
