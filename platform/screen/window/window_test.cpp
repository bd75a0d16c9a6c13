// The SDL window on a virtual X server: its pixels, keys, mouse, speaker and closing.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/screen/picture/shot.h"
#include "platform/screen/testing/test_support.h"
#include "platform/screen/testing/xvfb.h"

namespace screen {
namespace {

using namespace test;

// A tone of 1000 Hz through timer channel 2 and the speaker gate, for the given time.
void sound_1000_hz(machine::Machine& m, int length_ms) {
  const std::uint16_t divisor = 1193180 / 1000;
  m.port_out(machine::port::kTimerControl, 0xB6);
  m.port_out(machine::port::kTimerChannel2, static_cast<std::uint8_t>(divisor));
  m.port_out(machine::port::kTimerChannel2, static_cast<std::uint8_t>(divisor >> 8));
  m.port_out(machine::port::kSpeakerGate, static_cast<std::uint8_t>(m.port_in(machine::port::kSpeakerGate) | 3));
  m.video_changed();
  std::this_thread::sleep_for(std::chrono::milliseconds(length_ms));
  m.port_out(machine::port::kSpeakerGate, static_cast<std::uint8_t>(m.port_in(machine::port::kSpeakerGate) & ~3));
}

// Creates the machine, and so starts the display, with the display's error output in a file.
auto create_logging_to(const fs::path& file) {
  const int saved = dup(STDERR_FILENO);
  const int log = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(log, STDERR_FILENO);
  auto m = machine::Machine::create();
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(log);
  return m;
}

// The SDL window on a virtual X server, beside the headless picture of the same machine.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!VirtualX::installed()) GTEST_SKIP() << "Xvfb is not installed";
    x_ = std::make_unique<VirtualX>();
    ASSERT_FALSE(x_->display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", x_->display().c_str(), 1);
    setenv("NETSHORT_SCALE", "1", 1);
    setenv("NETSHORT_HOME", NETSHORT_INSTALL, 0);
    char templ[] = "/tmp/screen_window_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
    // The speaker's sound goes to a file of 16-bit samples.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir / "speaker.raw").c_str(), 1);
    unsetenv("NETSHORT_SCREEN");
    unsetenv("NETSHORT_INPUT");
    unsetenv(machine::kEnvironmentName);
    m = machine::Machine::create();
    setenv("NETSHORT_SCREEN", "headless", 1);
  }
  void TearDown() override {
    m.reset();
    x_.reset();
    if (!dir.empty()) fs::remove_all(dir);
  }
  // The window's screenshot and the headless one of the machine as it stands. The window's own
  // pointer events (the window appearing under the X pointer) may move the mouse between the
  // two shots, and the X server may not have resized the window to a new mode's picture yet, so
  // a pair that differs is taken again once things have settled.
  void expect_window_matches_headless(const std::string& name) {
    const std::string window = dir / (name + "-window.png"), headless = dir / (name + "-headless.png");
    std::size_t differ = 0;
    Picture a, b;
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
      ASSERT_TRUE(request_window_shot(*m, window)) << name;
      ASSERT_TRUE(write_screenshot(*m, headless)) << name;
      ASSERT_TRUE(read_png(window, a));
      ASSERT_TRUE(read_png(headless, b));
      if (a.width != b.width || a.height != b.height) continue;
      differ = 0;
      for (std::size_t i = 0; i < a.pixels.size(); ++i) differ += a.pixels[i] != b.pixels[i];
      if (differ == 0) break;
    }
    ASSERT_EQ(a.width, b.width) << name;
    ASSERT_EQ(a.height, b.height) << name;
    EXPECT_EQ(differ, 0u) << name;
  }
  machine::Registers call(std::uint8_t number, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                          std::uint16_t dx = 0) {
    return interrupt(*m, number, ax, bx, cx, dx);
  }
  // The next key in the machine's buffer, waiting up to 10 s for it.
  std::optional<std::uint16_t> next_key() {
    for (int i = 0; i < 1000; ++i) {
      std::uint16_t k = 0;
      if (m->pop_key(k)) return k;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }
  // Waits up to 10 s for the driver to see the pointer at (x, y).
  bool pointer_at(int x, int y) {
    for (int i = 0; i < 1000; ++i) {
      const machine::Registers r = call(0x33, 3);
      if (r.cx == x && r.dx == y) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Waits up to 10 s for the driver to see no button held.
  bool buttons_up() {
    for (int i = 0; i < 1000; ++i) {
      if (call(0x33, 3).bx == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::unique_ptr<VirtualX> x_;
  fs::path dir;
  std::unique_ptr<machine::Machine> m;
};

TEST_F(WindowTest, WindowShowsPixelForPixelWhatHeadlessScreenshotsShow) {
  ASSERT_TRUE(display_running(*m));
  // Every character in every colour pair of its row, the cursor, the pointer.
  for (int i = 0; i < 80 * 25; ++i) {
    m->text_memory()[2 * i] = static_cast<std::uint8_t>(i);
    m->text_memory()[2 * i + 1] = static_cast<std::uint8_t>((i / 80) * 5 % 128);
  }
  call(0x10, 0x0200, 0, 0, 0x0C28);
  call(0x33, 0);
  call(0x33, 4, 0, 300, 120);
  call(0x33, 1);
  m->video_changed();
  expect_window_matches_headless("text");

  call(0x10, 0x12);  // 640 x 480 x 16: the window follows the picture
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      m->framebuffer()[y * machine::kFrameStride + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(
          (x / 40 + y / 30 + (x ^ y)) & 15);
  call(0x33, 4, 0, 200, 150);
  m->video_changed();
  expect_window_matches_headless("mode18");

  call(0x10, 0x06);  // 640 x 200 x 2, shown on 400 lines
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 640; ++x)
      m->framebuffer()[y * machine::kFrameStride + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>((x ^ y) &
                                                                                                            1);
  m->video_changed();
  expect_window_matches_headless("mode6");
}

// A module that leaves a graphics screen for a text screen, over and over, on each adapter's
// graphics mode (VGA 12h, EGA 10h, CGA 6): the window draws every picture it meets from one
// state and goes on showing what the machine shows.
TEST_F(WindowTest, SwitchingBetweenGraphicsAndTextOverAndOverKeepsTheWindow) {
  ASSERT_TRUE(request_window_shot(*m, dir / "standing.png"));
  for (const std::uint16_t graphics : {0x12, 0x10, 0x06}) {
    // Switches without a pause for half a second: the window's drawings meet them at every moment.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
      call(0x10, graphics | 0x80);
      m->framebuffer()[i % machine::kFrameSize] = static_cast<std::uint8_t>(i | 1);
      m->video_changed();
      call(0x10, 0x83);  // text, the screen kept
      m->text_memory()[0] = static_cast<std::uint8_t>('A' + i % 26);
      m->video_changed();
    }
    call(0x10, graphics);
    ASSERT_TRUE(display_running(*m)) << "the window program died on mode " << graphics;
    expect_window_matches_headless("switched-" + std::to_string(graphics));
  }
}

TEST_F(WindowTest, KeysAndTheMouseOfTheWindowReachTheMachine) {
  ASSERT_TRUE(request_window_shot(*m, dir / "standing.png"));
  ASSERT_TRUE(x_->find_window());
  call(0x33, 0);
  x_->move(160, 100);                // the keyboard follows the pointer
  EXPECT_TRUE(pointer_at(160, 50));  // 640 x 400 pixels show the driver's 640 x 200
  struct Case {
    std::vector<std::string> keys;
    std::uint16_t keystroke;
  };
  const Case cases[] = {
      {{"Up"}, 0x4800},
      {{"Alt_L", "Up"}, 0x9800},
      {{"Alt_L", "Down"}, 0xA000},
      {{"Alt_L", "Left"}, 0x9B00},
      {{"Alt_L", "Right"}, 0x9D00},
      {{"Shift_L", "Tab"}, 0x0F00},
      {{"a"}, 0x1E61},
      {{"Shift_L", "a"}, 0x1E41},
      {{"Control_L", "a"}, 0x1E01},
      {{"Alt_L", "x"}, 0x2D00},
      {{"F10"}, 0x4400},
      {{"Return"}, 0x1C0D},
      {{"Escape"}, 0x011B},
      {{"BackSpace"}, 0x0E08},
      {{"Delete"}, 0x5300},
      {{"7"}, 0x0837},
      {{"space"}, 0x3920},
      {{"Control_L", "Pause"}, 0x0000},
  };
  for (const Case& c : cases) {
    x_->keys(c.keys);
    const auto got = next_key();
    ASSERT_TRUE(got.has_value()) << c.keys.back();
    EXPECT_EQ(*got, c.keystroke) << c.keys.back();
  }
  EXPECT_NE(m->bda8(machine::bda::kBreakFlag) & 0x80, 0);

  call(0x33, 0x0B);  // motion so far cleared
  x_->button(3, true);
  x_->move(200, 120);
  x_->button(3, false);
  EXPECT_TRUE(pointer_at(200, 60));
  EXPECT_TRUE(buttons_up());  // the release may reach the machine after the move
  const machine::Registers press = call(0x33, 5, 1);
  // The release may reach the machine after the move: its count is read until it is there.
  machine::Registers release = call(0x33, 6, 1);
  for (int i = 0; i < 400 && release.bx == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    release = call(0x33, 6, 1);
  }
  EXPECT_EQ(press.bx, 1);
  EXPECT_EQ(press.cx, 160);
  EXPECT_EQ(press.dx, 50);
  EXPECT_EQ(release.bx, 1);
  EXPECT_EQ(release.cx, 200);
  EXPECT_EQ(release.dx, 60);
  const machine::Registers motion = call(0x33, 0x0B);
  EXPECT_EQ(motion.cx, 40);  // mickeys: one a pixel across, two a pixel down
  EXPECT_EQ(motion.dx, 20);
}

TEST_F(WindowTest, SpeakerSoundsTheTimersSquareWaveWhileTheGateIsOn) {
  ASSERT_TRUE(request_window_shot(*m, dir / "standing.png"));
  sound_1000_hz(*m, 500);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string raw = read_file(dir / "speaker.raw");
  std::vector<std::int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  // Edges of the wave while it sounds, and silence after it.
  std::size_t first = samples.size(), last = 0, edges = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0) continue;
    first = std::min(first, i);
    last = i;
    if (i > 0 && samples[i - 1] != 0 && (samples[i - 1] > 0) != (samples[i] > 0)) ++edges;
  }
  ASSERT_LT(first, last) << "no sound";
  const double seconds = static_cast<double>(last - first) / 44100.0;
  EXPECT_NEAR(static_cast<double>(edges) / 2 / seconds, 1000.0, 20.0);
  // The device opens with the first tone, so the wave may start late; it ends with the gate.
  EXPECT_GT(seconds, 0.1);
  EXPECT_LT(seconds, 0.8);
}

// A run's creator, ended by force unless it has ended by itself.
struct Creator {
  pid_t pid = 0;
  bool reaped = false;
  int status = 0;
  // The probe waiting for a key, with a window of its own; its error output goes to errors.
  void start_probe_waiting_for_a_key(const fs::path& errors) {
    pid = fork();
    if (pid == 0) {
      unsetenv("NETSHORT_SCREEN");
      if (!freopen("/dev/null", "w", stdout) || !freopen(errors.c_str(), "w", stderr)) _exit(127);
      execl(NETSHORT_PROBE, NETSHORT_PROBE, "key", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  // Waits up to 10 s for the creator's end; whether it came.
  bool ends() {
    for (int i = 0; i < 1000 && !reaped; ++i) {
      reaped = waitpid(pid, &status, WNOHANG) == pid;
      if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return reaped;
  }
  ~Creator() {
    if (pid > 0 && !reaped) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

// A sound device that cannot be opened (no sound card: ALSA finds none) leaves the speaker
// silent, and the sound library's complaints stay off the terminal.
TEST(Window, ASoundDeviceThatCannotBeOpenedSaysNothing) {
  if (!VirtualX::installed()) GTEST_SKIP() << "Xvfb is not installed";
  VirtualX x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  char templ[] = "/tmp/screen_sound_XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const fs::path dir = templ;
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("NETSHORT_HOME", NETSHORT_INSTALL, 0);
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("ALSA_CONFIG_PATH", (dir / "none.conf").c_str(), 1);  // no card is configured
  unsetenv("NETSHORT_SCREEN");
  unsetenv("NETSHORT_INPUT");
  unsetenv(machine::kEnvironmentName);
  auto m = create_logging_to(dir / "display.err");
  setenv("NETSHORT_SCREEN", "headless", 1);
  ASSERT_TRUE(request_window_shot(*m, dir / "standing.png"));
  sound_1000_hz(*m, 300);
  ASSERT_TRUE(request_window_shot(*m, dir / "after.png")) << "the display goes on";
  m.reset();
  // (A sanitizer build adds its leak summary at the end.)
  const std::string said = read_file(dir / "display.err");
  EXPECT_EQ(said.find("ALSA"), std::string::npos) << said;
  EXPECT_EQ(said.find("audio"), std::string::npos) << said;
  unsetenv("ALSA_CONFIG_PATH");
  unsetenv("SDL_AUDIODRIVER");
  fs::remove_all(dir);
}

// A scale too large for any window is named with the window it asks for.
TEST(Window, AScaleTooLargeForAWindowIsNamed) {
  if (!VirtualX::installed()) GTEST_SKIP() << "Xvfb is not installed";
  VirtualX x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  char templ[] = "/tmp/screen_scale_XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const fs::path dir = templ;
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("NETSHORT_HOME", NETSHORT_INSTALL, 0);
  setenv("NETSHORT_SCALE", "100", 1);
  unsetenv("NETSHORT_SCREEN");
  unsetenv("NETSHORT_INPUT");
  unsetenv(machine::kEnvironmentName);
  auto m = create_logging_to(dir / "display.err");
  setenv("NETSHORT_SCREEN", "headless", 1);
  unsetenv("NETSHORT_SCALE");
  EXPECT_FALSE(wait_for_window(*m, 5000));
  m.reset();
  const std::string said = read_file(dir / "display.err");
  EXPECT_NE(said.find("NETSHORT_SCALE=100: a window of 64000 x "), std::string::npos) << said;
  EXPECT_NE(said.find(" pixels cannot be opened"), std::string::npos) << said;
  fs::remove_all(dir);
}

TEST_F(WindowTest, ClosingTheWindowEndsTheRun) {
  m.reset();  // this run's creator is the probe
  Creator probe;
  probe.start_probe_waiting_for_a_key("/dev/null");
  ASSERT_TRUE(x_->find_window());
  x_->close_window();
  ASSERT_TRUE(probe.ends()) << "the run went on after its window closed";
  EXPECT_TRUE(WIFSIGNALED(probe.status) || WEXITSTATUS(probe.status) != 0);
}

// The window program dying under a module that waits for a key: the run says that the window
// is gone and ends with a status that is not 0, instead of asking for an input script.
TEST_F(WindowTest, AWindowProgramThatDiesEndsTheRunAndSaysSo) {
  m.reset();  // this run's creator is the probe
  Creator probe;
  probe.start_probe_waiting_for_a_key(dir / "probe.err");
  ASSERT_TRUE(x_->find_window());
  // The probe's one child is its display.
  std::istringstream children(
      read_file("/proc/" + std::to_string(probe.pid) + "/task/" + std::to_string(probe.pid) + "/children"));
  pid_t display = 0;
  ASSERT_TRUE(children >> display);
  ASSERT_EQ(kill(display, SIGKILL), 0);
  ASSERT_TRUE(probe.ends()) << "the run went on after its window program died";
  ASSERT_TRUE(WIFEXITED(probe.status));
  EXPECT_NE(WEXITSTATUS(probe.status), 0);
  const std::string said = read_file(dir / "probe.err");
  EXPECT_NE(said.find("the window program netshort-screen ended by signal 9"), std::string::npos) << said;
  EXPECT_EQ(said.find("input script"), std::string::npos) << said;
}

}  // namespace
}  // namespace screen
