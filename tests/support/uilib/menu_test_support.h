// Test fixture for menus and boxes: a script of keys and pointer actions fed one at a time
// whenever the program finds no input waiting, with the beeps noted per step.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/screen/bios/devices.h"
#include "platform/screen/bios/mouse.h"
#include "uilib/mouse.h"
#include "tests/support/uilib/test_support.h"

namespace ui::test {

// One step: a key, or the pointer moved to a cell with the buttons then held (bit 0 left,
// bit 1 right).
struct Step {
  std::uint16_t key = 0;
  int row = -1, col = -1;
  unsigned buttons = 0;
};
inline Step press(std::uint16_t k) { return {k, -1, -1, 0}; }
inline Step point(int row, int col) { return {0, row, col, 0}; }
inline Step left_down(int row, int col) { return {0, row, col, 1}; }
inline Step right_down(int row, int col) { return {0, row, col, 2}; }

class MenuTest : public UiTest {
 protected:
  void with_mouse() { ASSERT_EQ(ms_reset(), -1); }

  // Runs the steps; buttons held by a step are let go by the next key step or pointer step
  // without them.
  void run_steps(std::vector<Step> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    beeped_.clear();
    beeped_.reserve(steps_.size() + 1);  // no allocation while the program runs
    watched_.clear();
    watched_.reserve(steps_.size() + 1);
    pc().state().speaker.divisor = 0;
    pc().set_input_source([this](machine::Machine& m) {
      note_beep();
      if (next_ >= steps_.size()) throw std::runtime_error("the step script ran out");
      if (watch_row_ >= 0) watched_.push_back(watch());
      const Step& s = steps_[next_++];
      if (s.key != 0) {
        if (screen::devices(m).mouse.buttons != 0) screen::mouse::set_buttons(m, 0);
        m.push_key(s.key);
        return true;
      }
      screen::mouse::move_to(m, ms_x_of(s.col), ms_y_of(s.row));
      screen::mouse::set_buttons(m, s.buttons);
      return true;
    });
  }
  void keys(const std::vector<std::uint16_t>& ks) {
    std::vector<Step> steps;
    for (auto k : ks) steps.push_back(press(k));
    run_steps(std::move(steps));
  }
  // Whether each step handled so far sounded the speaker.
  const std::vector<bool>& step_beeps() {
    note_beep();
    return beeped_;
  }
  std::size_t steps_used() const { return next_; }
  std::string row_text(int row) { return text_at(row, 0, 80); }
  // Notes the cells (row, col .. col + n - 1) before each step: watched()[i] is what step i saw.
  void watch_cells(int row, int col, int n) {
    watch_row_ = row;
    watch_col_ = col;
    watch_n_ = n;
  }
  const std::vector<std::string>& watched() const { return watched_; }

 private:
  void note_beep() {
    while (beeped_.size() < next_) {
      beeped_.push_back(pc().state().speaker.divisor != 0);
      pc().state().speaker.divisor = 0;
    }
  }
  std::string watch() {
    std::string s(static_cast<std::size_t>(watch_n_), ' ');
    for (int i = 0; i < watch_n_; ++i)
      s[static_cast<std::size_t>(i)] = static_cast<char>(char_at(watch_row_, watch_col_ + i));
    return s;
  }
  std::vector<Step> steps_;
  std::vector<std::string> watched_;
  int watch_row_ = -1, watch_col_ = 0, watch_n_ = 0;
  std::size_t next_ = 0;
  std::vector<bool> beeped_;
};

}  // namespace ui::test
