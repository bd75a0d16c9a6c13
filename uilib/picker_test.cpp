/*
 * Runs the picker against real files in a temporary directory that stands in for drive C, with
 * scripted keys playing the user. The fixture creates files with given sizes and DOS times, and a
 * hook on the input source reads the screen when the first key is asked for, since by then the
 * menu is drawn. Tests compare the returned index, the out path and the noted rows. The out path
 * starts filled with '#', which tells an untouched buffer from an emptied one.
 */
#include "uilib/picker.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/uilib/alloc_fail.h"
#include "tests/support/uilib/menu_test_support.h"
#include "uilib/scr.h"
#include "uilib/sys.h"

namespace ui {
namespace {

using namespace test;
namespace fs = std::filesystem;

// A file to be listed: name, size in bytes, DOS date and time.
struct File {
  const char* name;
  int size;
  std::uint16_t date, time;
};

class PickerTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    char tmpl[] = "/tmp/pickXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    setenv("NETSHORT_DRIVES", ("C=" + root_.string()).c_str(), 1);
    here_ = fs::current_path();
    std::memset(out_, '#', sizeof out_);
    out_[sizeof out_ - 1] = '\0';
  }
  void TearDown() override {
    // Leaves the temporary directory before it is removed, as a test may have made it the current
    // one.
    fs::current_path(here_);
    unsetenv("NETSHORT_DRIVES");
    fs::remove_all(root_);
    MenuTest::TearDown();
  }
  void make(const std::string& dir, const std::vector<File>& files) {
    fs::create_directories(root_ / dir);
    for (const File& f : files) {
      // The unnamed stream closes the file at the end of this statement, so the data is written
      // before the file is reopened below and its time set.
      std::ofstream(root_ / dir / f.name, std::ios::binary) << std::string(static_cast<std::size_t>(f.size), 'x');
      int handle = -1;
      const std::string dos_name = "C:\\" + (dir.empty() ? "" : dir + "\\") + f.name;
      ASSERT_EQ(sys_open(dos_name.c_str(), 2, handle), 0);
      ASSERT_EQ(sys_set_file_time(handle, f.date, f.time), 0);
      sys_close(handle);
    }
  }
  int pick(const char* path, int sort, int visible = 18) {
    return ui_pick_file(path, 0, out_, sort, 4, 2, visible, 14, 1, kFrameSingle);
  }
  // Keys; before the first, the title row and the rows of the list (9 columns from column 3,
  // trailing blanks dropped) are noted.
  void keys_with_look(std::vector<std::uint16_t> ks, int rows) {
    keys(ks);
    // The lambda keeps its own copy of the keys and a counter n, which is 0 just for the first
    // request. One row more than the list is noted, to catch the frame below it.
    pc().set_input_source([this, ks, rows, n = std::size_t{0}](machine::Machine& m) mutable {
      if (n == 0) {
        title_row_ = text_at(4, 0, 20);
        watched_rows_.clear();
        for (int r = 0; r < rows + 1; ++r) {
          std::string s = text_at(5 + r, 3, 9);
          // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
          // text is erased.
          s.erase(s.find_last_not_of(' ') + 1);
          watched_rows_.push_back(s);
        }
      }
      // A menu that wants more keys than scripted ends in an exception rather than a read past the
      // vector.
      if (n >= ks.size()) throw std::runtime_error("the key script ran out");
      m.push_key(ks[n++]);
      return true;
    });
  }
  fs::path root_, here_;
  char out_[kPickedPathSize];
  std::string title_row_;
  std::vector<std::string> watched_rows_;
};

// The creation order differs from the order by name, by size and by date, so no sort can pass by
// doing nothing. BETA and ALPHA share a date, which leaves their order to the time.
const std::vector<File> kTasks = {
    {"BETA.TSK", 300, 0x5A21, 0x6000},  // newest
    {"ALPHA.TSK", 100, 0x5A21, 0x5000},
    {"GAMMA.TSK", 200, 0x5821, 0x7000},  // oldest
};

TEST_F(PickerTest, ArchivedTasksOldestFirstUnderTheirDirectory) {
  make("TASKS", kTasks);
  // Down moves from GAMMA, the oldest at index 0, to ALPHA at index 1.
  keys_with_look({kDownKey, kEnterKey}, 3);
  EXPECT_EQ(pick("C:\\TASKS\\*.tsk", kSortByDate), 1);
  EXPECT_STREQ(out_, "C:\\TASKS\\ALPHA.TSK");
  // The menu starts at column 2: a corner, the title of 11 characters with its blanks, and a
  // corner make 13.
  EXPECT_EQ(title_row_.substr(2, 13),
            "\xDA"
            " C:\\TASKS\\ "
            "\xBF");
  EXPECT_EQ(watched_rows_, (std::vector<std::string>{"GAMMA.TSK", "ALPHA.TSK", "BETA.TSK", std::string(9, '\xC4')}))
      << "three rows, then the frame";
}

TEST_F(PickerTest, SortOrders) {
  make("TASKS", kTasks);
  struct Case {
    int sort;
    std::vector<std::string> names;
  } cases[] = {
      {kSortByName, {"ALPHA.TSK", "BETA.TSK", "GAMMA.TSK"}},
      {kSortBySize, {"ALPHA.TSK", "GAMMA.TSK", "BETA.TSK"}},
      {kSortByDate, {"GAMMA.TSK", "ALPHA.TSK", "BETA.TSK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sort);
    keys_with_look({kEscKey}, 3);
    EXPECT_EQ(pick("C:\\TASKS\\*.TSK", c.sort), -1);
    // Drops the frame row, leaving the three names.
    watched_rows_.pop_back();
    EXPECT_EQ(watched_rows_, c.names);
    EXPECT_STREQ(out_, "") << "Esc empties the out path";
  }
  // Read as signed 16-bit numbers, 0x8000 would be negative and sort before 0x7FFF.
  FileEntry a{"A", 0, 0x8000, 1}, b{"B", 0, 0x7FFF, 9};
  EXPECT_GT(ui_cmp_date(&a, &b), 0) << "dates compare unsigned";
  b.date = 0x8000;
  b.time = 1;
  EXPECT_GT(ui_cmp_date(&b, &a), 0) << "then the times";
  EXPECT_LT(ui_cmp_size(&a, &b), 0);
  FileEntry high{"\xC0", 0, 0, 0};
  EXPECT_GT(ui_cmp_name(&high, &a), 0) << "names compare as unsigned bytes";
}

TEST_F(PickerTest, BareWildcardListsTheCurrentDirectory) {
  make("TASKS", kTasks);
  make("", {{"TOP.TSK", 1, 0x5821, 0}});
  fs::current_path(root_ / "TASKS");
  // The letter alone chooses GAMMA; the script holds no Enter.
  keys_with_look({char_key('g')}, 3);
  EXPECT_EQ(pick("*.tsk", kSortByName), 2);
  EXPECT_STREQ(out_, "C:\\TASKS\\GAMMA.TSK");
  fs::current_path(root_);
  keys_with_look({kEnterKey}, 1);
  EXPECT_EQ(pick("*.TSK", 0), 0);
  EXPECT_STREQ(out_, "C:\\TOP.TSK") << "the root is one backslash";
  // The frame is as wide as the seven-character name, so the five-character title leaves one line
  // character on either side.
  EXPECT_EQ(title_row_.substr(2, 9),
            "\xDA\xC4"
            " C:\\ "
            "\xC4\xBF");
}

TEST_F(PickerTest, FewerFilesThanRowsShowNoMore) {
  make("T", {{"A1", 1, 1, 0}, {"A2", 1, 1, 0}, {"A3", 1, 1, 0}, {"A4", 1, 1, 0}, {"A5", 1, 1, 0}});
  // End goes to the fifth entry, index 4. Ten rows are asked for, but the list is cut to five and
  // PgUp has nowhere to go.
  keys_with_look({kEndKey, kPgUpKey, kEnterKey}, 5);
  EXPECT_EQ(pick("C:\\T\\A*", kSortByName, 10), 4) << "no scrolling: PgUp is refused";
  EXPECT_EQ(watched_rows_.back().substr(0, 1), "\xC4") << "the frame below the fifth row";
}

TEST_F(PickerTest, NothingMatches) {
  make("TASKS", kTasks);
  fill_screen_pattern();
  const auto before = page_bytes();
  EXPECT_EQ(pick("C:\\TASKS\\*.DB0", kSortByDate), -3);
  EXPECT_EQ(pick("C:\\NONE\\*.TSK", kSortByDate), -3);
  EXPECT_EQ(page_bytes(), before);
  EXPECT_EQ(out_[0], '#') << "the out path is untouched";
}

TEST_F(PickerTest, ShortMemory) {
  make("TASKS", kTasks);
  bool list_failed = false;
  // Each round lets one more allocation succeed before the failures start, until the pick goes
  // through with GAMMA, index 0. The limit of 5000 ends the loop if that does not happen.
  for (std::size_t fail_at = 0;; ++fail_at) {
    ASSERT_LT(fail_at, 5000u);
    fill_screen_pattern();
    const auto before = page_bytes();
    // Spares the last byte, which SetUp made the terminating NUL.
    std::memset(out_, '#', sizeof out_ - 1);
    keys({kEnterKey});
    fail_allocations_from(fail_at);
    const int result = pick("C:\\TASKS\\*.TSK", kSortByDate);
    stop_failing_allocations();
    if (result == 0) break;
    EXPECT_EQ(page_bytes(), before);
    // A failed pick must not have taken the waiting Enter.
    EXPECT_EQ(steps_used(), 0u);
    // -2 comes from the picker's own lists, before the out path is written; -1 comes from the
    // menu, after which the path is emptied.
    if (result == -2) {
      EXPECT_EQ(out_[0], '#') << "allocation " << fail_at;
    } else {
      EXPECT_EQ(result, -1) << "allocation " << fail_at;
      EXPECT_EQ(out_[0], '\0');
      list_failed = true;
    }
  }
  EXPECT_TRUE(list_failed) << "the list menu's own shortage comes back as -1";
}

}  // namespace
}  // namespace ui
