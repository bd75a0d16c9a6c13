// Test fixture: a fresh headless machine for each test, the library settings at their initial
// values, and a key script that feeds the keyboard buffer one key each time it runs dry.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "uilib/settings.h"

namespace ui::test {

// Keystrokes as the BIOS stores them: scan code high, character low.
inline constexpr std::uint16_t kEnterKey = 0x1C0D, kEscKey = 0x011B, kBackspaceKey = 0x0E08;
inline constexpr std::uint16_t kTabKey = 0x0F09, kShiftTabKey = 0x0F00, kCtrlBreakKey = 0x0000;
inline constexpr std::uint16_t kUpKey = 0x4800, kDownKey = 0x5000, kLeftKey = 0x4B00, kRightKey = 0x4D00;
inline constexpr std::uint16_t kHomeKey = 0x4700, kEndKey = 0x4F00, kInsKey = 0x5200, kDelKey = 0x5300;
inline constexpr std::uint16_t kPgUpKey = 0x4900, kPgDnKey = 0x5100;
inline constexpr std::uint16_t kF1Key = 0x3B00, kF3Key = 0x3D00, kAltXKey = 0x2D00, kCtrlCKey = 0x2E03;
inline constexpr std::uint16_t char_key(char c) { return static_cast<std::uint8_t>(c); }

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv(machine::kEnvironmentName);
    machine::set_current(machine::Machine::create());
    ui_last_row = 24;
    ui_last_col = 79;
    ui_bright_background = 0;
    ui_mouse_present = 0;
    ui_mouse_visibility = -1;
    ui_menu_depth = 0;
    ui_box_step = 1;
    ui_hooks_active = 0;
    ui_hooks_installed = 0;
  }
  void TearDown() override { machine::set_current(nullptr); }

  machine::Machine& pc() { return machine::the(); }
  std::uint8_t* cell(int row, int col, int page = 0) {
    return pc().at(machine::kColourTextSegment, static_cast<std::uint16_t>(page * 4096 + row * 160 + col * 2));
  }
  std::uint8_t char_at(int row, int col) { return cell(row, col)[0]; }
  std::uint8_t attr_at(int row, int col) { return cell(row, col)[1]; }
  std::string text_at(int row, int col, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(char_at(row, col + i)));
    return s;
  }
  std::vector<std::uint8_t> page_bytes(int page = 0) {
    const std::uint8_t* p = cell(0, 0, page);
    return {p, p + 4000};
  }
  void fill_screen_pattern() {
    for (int i = 0; i < 4000; ++i) cell(0, 0)[i] = static_cast<std::uint8_t>(i * 7 + 3);
  }
  // Keys fed one at a time whenever the keyboard buffer is empty. beeped[i] tells whether the
  // speaker was sounded while key i was handled. Running out of keys fails the test.
  struct Script {
    std::vector<std::uint16_t> keys;
    std::size_t next = 0;
    std::vector<bool> beeped;
  };
  void run_keys(std::vector<std::uint16_t> keys) {
    script_ = Script{std::move(keys), 0, {}};
    pc().state().speaker.divisor = 0;
    pc().set_input_source([this](machine::Machine& m) {
      note_beep();
      if (script_.next >= script_.keys.size()) throw std::runtime_error("the key script ran out");
      m.push_key(script_.keys[script_.next++]);
      return true;
    });
  }
  // Attributes the beep of the last key handled; call after the routine returned.
  const std::vector<bool>& beeps() {
    note_beep();
    return script_.beeped;
  }

 private:
  void note_beep() {
    if (script_.next > script_.beeped.size()) {
      script_.beeped.push_back(pc().state().speaker.divisor != 0);
      pc().state().speaker.divisor = 0;
    }
  }
  Script script_;
};

}  // namespace ui::test
