// Test helpers of the scheme display: a mouse driver that plays presses and
// keys from a script, the fonts and a block of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "launcher/chain_block.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/png.h"
#include "platform/machine/machine.h"
#include "scheme/redraw.h"
#include "tests/support/scheme/test_tables.h"
#include "scheme/scheme_block.h"
#include "uilib/settings.h"

namespace scheme_test {

// One step of the user: a key, or a press of a mouse button at a pixel.
struct Action {
  enum Kind { kKey, kLeft, kRight, kMove, kLeftHere } kind;
  std::uint16_t key = 0;
  std::int16_t x = 0, y = 0;
};
inline Action key(std::uint16_t k) { return {Action::kKey, k}; }
inline Action chr(char c) { return {Action::kKey, static_cast<std::uint16_t>(static_cast<unsigned char>(c))}; }
inline Action ext(int scan) { return {Action::kKey, static_cast<std::uint16_t>(scan << 8)}; }
inline Action left(int x, int y) {
  return {Action::kLeft, 0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}
inline Action right(int x, int y) {
  return {Action::kRight, 0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}
// A left press where the pointer stands, as the second press of a double click comes.
inline Action left_here() { return {Action::kLeftHere}; }
inline Action move(int dx, int dy) {
  return {Action::kMove, 0, static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy)};
}

// A mouse driver on interrupt 33h with the functions the scheme display calls, and an input
// source that hands out one action on every second poll that finds no input waiting (so that
// the program's emptying of the keyboard buffer at its start takes none of them). The pointer
// stays inside 0..639 x 0..479. A script that runs dry fails the test.
class FakeMouse {
 public:
  std::int16_t x = 0, y = 0;
  std::int16_t min_x = 0, max_x = 639, min_y = 0, max_y = 479;
  std::int16_t presses[2] = {0, 0};
  std::int16_t press_x[2] = {0, 0}, press_y[2] = {0, 0};
  std::int16_t motion_x = 0, motion_y = 0;
  int show_calls = 0, hide_calls = 0;
  std::vector<std::pair<std::int16_t, std::int16_t>> moves;  // function 4
  std::vector<std::uint16_t> cursor_masks;                   // function 9
  std::int16_t hot_x = 0, hot_y = 0;
  std::deque<Action> script;
  int polls_after_script = 0;
  int empty_polls = 0;

  FakeMouse() {
    machine::Machine& m = machine::the();
    m.poke8(machine::vector_address(machine::kMouseInterrupt), 0xEA);
    m.set_interrupt_handler(machine::kMouseInterrupt,
                            [this](machine::Machine& mm, machine::Registers& r) { call(mm, r); });
    m.set_input_source([this](machine::Machine& mm) { return supply(mm); });
    ui::ui_mouse_present = 1;
    std::uint16_t k = 0;
    while (m.pop_key(k)) {
    }
  }
  ~FakeMouse() {
    machine::Machine& m = machine::the();
    m.poke8(machine::vector_address(machine::kMouseInterrupt), 0);
    m.set_interrupt_handler(machine::kMouseInterrupt, nullptr);
    m.set_input_source(nullptr);
    ui::ui_mouse_present = 0;
  }
  FakeMouse(const FakeMouse&) = delete;
  FakeMouse& operator=(const FakeMouse&) = delete;

  // Actions for the next call; its emptying of the keyboard buffer at the start takes none.
  void play(std::initializer_list<Action> actions) {
    script.insert(script.end(), actions);
    empty_polls = 0;
  }

 private:
  void clamp() {
    x = std::clamp(x, min_x, max_x);
    y = std::clamp(y, min_y, max_y);
  }
  bool supply(machine::Machine& m) {
    m.limit_idle_wait(0);  // the actions come from polls alone
    if (++empty_polls < 2) return false;
    empty_polls = 0;
    if (script.empty()) {
      if (++polls_after_script > 300) {
        ADD_FAILURE() << "the program waits for input after the script";
        throw std::runtime_error("script used up");
      }
      return false;
    }
    const Action a = script.front();
    script.pop_front();
    switch (a.kind) {
      case Action::kKey: m.push_key(a.key); break;
      case Action::kLeft:
      case Action::kRight: {
        const int b = a.kind == Action::kLeft ? 0 : 1;
        x = a.x;
        y = a.y;
        clamp();
        ++presses[b];
        press_x[b] = x;
        press_y[b] = y;
        break;
      }
      case Action::kLeftHere:
        ++presses[0];
        press_x[0] = x;
        press_y[0] = y;
        break;
      case Action::kMove:
        motion_x = static_cast<std::int16_t>(motion_x + a.x);
        motion_y = static_cast<std::int16_t>(motion_y + a.y);
        break;
    }
    return true;
  }
  void call(machine::Machine& m, machine::Registers& r) {
    switch (r.ax) {
      case 1: ++show_calls; break;
      case 2: ++hide_calls; break;
      case 3:
        r.bx = 0;
        r.cx = static_cast<std::uint16_t>(x);
        r.dx = static_cast<std::uint16_t>(y);
        break;
      case 4:
        x = static_cast<std::int16_t>(r.cx);
        y = static_cast<std::int16_t>(r.dx);
        moves.emplace_back(x, y);
        clamp();
        break;
      case 5: {
        const int b = r.bx & 1;
        r.ax = 0;
        r.bx = static_cast<std::uint16_t>(presses[b]);
        r.cx = static_cast<std::uint16_t>(press_x[b]);
        r.dx = static_cast<std::uint16_t>(press_y[b]);
        presses[b] = 0;
        break;
      }
      case 7:
        min_x = static_cast<std::int16_t>(r.cx);
        max_x = static_cast<std::int16_t>(r.dx);
        break;
      case 8:
        min_y = static_cast<std::int16_t>(r.cx);
        max_y = static_cast<std::int16_t>(r.dx);
        break;
      case 9: {
        hot_x = static_cast<std::int16_t>(r.bx);
        hot_y = static_cast<std::int16_t>(r.cx);
        cursor_masks.clear();
        const std::uint32_t at = machine::linear(r.es, r.dx);
        for (std::uint32_t i = 0; i < 32; ++i) cursor_masks.push_back(m.peek16(at + 2 * i));
        break;
      }
      case 11:
        r.cx = static_cast<std::uint16_t>(motion_x);
        r.dx = static_cast<std::uint16_t>(motion_y);
        motion_x = motion_y = 0;
        break;
      default: break;
    }
  }
};

// A VGA screen with the fonts and a block of the test's own with the default colours.
class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    gr_set_adapter(GrAdapter::kVga);
    ASSERT_EQ(gr_set_mode(kGrModeVga), 0);
    gr_release_fonts();
    const char* home = std::getenv("NETSHORT_HOME");
    ASSERT_EQ(gr_register_fonts(std::string(home ? home : ".") + "/netshort.FNT"), 3);
    block_ = scheme::sch_default_block();
    scheme::sch_use_block(block_);
  }
  void TearDown() override { gr_release_fonts(); }

  // Screen pixels, whatever the viewport.
  static int pixel(int x, int y) {
    const GrTarget t = gr_target();
    return t.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(t.stride) + static_cast<std::size_t>(x)];
  }
  static int count(int colour, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += pixel(x, y) == colour;
    return n;
  }

  ChainBlock block_{};
};

// The three screens: 640 x 480 and 640 x 350 in 16 colours, 640 x 200 in two; the height of
// the scheme area on each.
struct Mode {
  const char* name;
  GrAdapter adapter;
  int mode, view_height;
};
inline constexpr Mode kModes[] = {{"vga", GrAdapter::kVga, kGrModeVga, 440},
                                  {"ega", GrAdapter::kEga, kGrModeEga, 320},
                                  {"cga", GrAdapter::kCga, kGrModeCga, 183}};
inline std::string mode_name(const ::testing::TestParamInfo<Mode>& info) { return info.param.name; }

// A Screen in the mode of the parameter, the block's scheme area as high as there.
class ModeScreen : public Screen, public ::testing::WithParamInterface<Mode> {
 protected:
  void SetUp() override {
    Screen::SetUp();
    gr_set_adapter(GetParam().adapter);
    ASSERT_EQ(gr_set_mode(GetParam().mode), 0);
    block_.viewHeight = static_cast<std::int16_t>(GetParam().view_height);
    height_ = gr_video_config().height_px;
  }
  void TearDown() override {
    gr_set_adapter(GrAdapter::kVga);
    Screen::TearDown();
  }
  int height_ = 480;
};

inline std::string artefact(const std::string& name) { return std::string(NETSHORT_ARTEFACTS) + "/" + name; }

}  // namespace scheme_test
