/*
 * Exercises an emulated PC from the outside: interrupt calls on a register block, direct reads and
 * writes of its memory, ports, and the BIOS data area. The fixture creates a new machine for each
 * test and publishes its name in the environment, through which a forked child attaches to the
 * same shared state. Such a child reports by exit status, because a failed expectation inside it
 * would not reach the parent's test result. The waiting tests bound wall time, CPU time or the
 * number of polls, to tell a sleeping wait from a spinning or overlong one.
 */
#include "platform/machine/machine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace machine {
namespace {

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A name left in the environment by an earlier machine is dropped before the new one is
    // created.
    unsetenv(kEnvironmentName);
    m = Machine::create();
  }
  // Loads the four general registers, runs the service and returns the block as the service left
  // it, so a test can compare results in one expression.
  Registers call(std::uint8_t number, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                 std::uint16_t dx = 0) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    m->interrupt(number, r);
    return r;
  }
  std::unique_ptr<Machine> m;
};

TEST_F(MachineTest, FreshMachineLooksLikeAColourVgaInTextMode) {
  EXPECT_EQ(m->bda16(bda::kEquipment) & kEquipmentVideoMask, 0x20);  // 80-column colour
  EXPECT_EQ(m->text_segment(), kColourTextSegment);
  EXPECT_EQ(m->bda8(bda::kVideoMode), 3);
  EXPECT_EQ(m->bda16(bda::kColumns), 80);
  EXPECT_EQ(m->bda16(bda::kPageLength), 4096);
  EXPECT_EQ(m->bda8(bda::kRows), 24);
  EXPECT_EQ(m->bda16(bda::kCrtcBase), 0x3D4);
  EXPECT_NE(m->bda8(bda::kEgaInfo), 0);
  EXPECT_EQ(m->bda8(bda::kEgaInfo) & 0x08, 0);
  EXPECT_EQ(m->peek8(linear(0x0000, 0x00CC)), 0);  // no mouse driver
  // Vector 0x12 lies at 0x48 and its segment word at 0x4A; the segment is that of the BIOS.
  EXPECT_EQ(m->peek16(linear(0, 0x12 * 4 + 2)), 0xF000);
  EXPECT_EQ(call(0x11, 0).ax, m->equipment());
  EXPECT_EQ(call(0x12, 0).ax, 640);
  EXPECT_EQ(m->text_memory()[0], ' ');
  EXPECT_EQ(m->text_memory()[1], 0x07);
}

TEST_F(MachineTest, FarAddressesResolveAndWrapAtOneMebibyte) {
  EXPECT_EQ(linear(0x9000, 0x0000), 0x90000u);
  EXPECT_EQ(linear(0x0040, 0x0010), 0x410u);
  // 0xFFFF0 + 0x10 is 0x100000, which the 20-bit mask turns into 0.
  EXPECT_EQ(linear(0xFFFF, 0x0010), 0x00000u);
  m->poke16(linear(0xB800, 2), 0x1F41);
  EXPECT_EQ(m->at(0xB800, 2)[0], 0x41);
  // B000:8002 and B800:0002 are both linear 0xB8002. The word is stored low byte first, so 0x41
  // comes before 0x1F.
  EXPECT_EQ(m->at(0xB000, 0x8002)[1], 0x1F);
}

TEST_F(MachineTest, MonochromeEquipmentWordSelectsSegmentB000) {
  m->set_bda16(bda::kEquipment, static_cast<std::uint16_t>(m->equipment() | kEquipmentMono));
  EXPECT_EQ(m->text_segment(), kMonoTextSegment);
}

TEST_F(MachineTest, KeyboardBufferHoldsFifteenKeysAndWraps) {
  // Three rounds move head and tail around the 16 slots.
  for (int round = 0; round < 3; ++round) {
    // The round number is part of each key (0x1E00.., 0x1E10.., 0x1E20..), so a stale slot from an
    // earlier round would show up as a wrong value.
    for (int i = 0; i < 15; ++i) ASSERT_TRUE(m->push_key(static_cast<std::uint16_t>(0x1E00 + round * 16 + i)));
    // A full buffer refuses the sixteenth key and keeps the fifteen it has.
    EXPECT_FALSE(m->push_key(0x1C0D)) << "round " << round;
    EXPECT_EQ(m->keys_waiting(), 15);
    for (int i = 0; i < 15; ++i) {
      std::uint16_t k = 0;
      ASSERT_TRUE(m->pop_key(k));
      EXPECT_EQ(k, 0x1E00 + round * 16 + i);
    }
    std::uint16_t k = 0;
    EXPECT_FALSE(m->pop_key(k));
    // Leave head and tail at a new place for the next round.
    for (int i = 0; i < 5; ++i) m->push_key(0x3920);
    // Each round moves head and tail by 15 + 5 = 20 slots, four more than a full turn, so the
    // three rounds begin at different slots.
    for (int i = 0; i < 5; ++i) m->pop_key(k);
  }
  const std::uint16_t head = m->bda16(bda::kKeyboardHead);
  EXPECT_GE(head, bda::kKeyboardBuffer);
  EXPECT_LT(head, bda::kKeyboardBufferEnd);
}

TEST_F(MachineTest, KeyboardServiceWaitingTestLeavesTheKey) {
  Registers r = call(0x16, 0x0100);
  EXPECT_TRUE(r.zero());
  m->push_key(0x011B);  // Esc
  r = call(0x16, 0x0100);
  EXPECT_FALSE(r.zero());
  EXPECT_EQ(r.ax, 0x011B);
  // Function 00h takes the key out, while function 01h above only looked at it; the next test
  // therefore finds the buffer empty.
  EXPECT_EQ(call(0x16, 0x0000).ax, 0x011B);
  EXPECT_TRUE(call(0x16, 0x0100).zero());
  EXPECT_EQ(call(0x16, 0x0500, 0, 0x3B00).al(), 0);  // store F1
  EXPECT_EQ(call(0x16, 0x0000).ax, 0x3B00);
}

TEST_F(MachineTest, InputSourceFeedsAnEmptyBuffer) {
  int calls = 0;
  m->set_input_source([&calls](Machine& mm) {
    ++calls;
    return mm.push_key(0x1C0D);
  });
  EXPECT_EQ(call(0x16, 0x0000).ax, 0x1C0D);
  EXPECT_EQ(calls, 1);
}

// A module that polls for a key in a loop: how many polls return within the time, and how long
// the key pushed by another process took to be seen.
struct PollRun {
  // Counts empty polls only: the poll that finds the key leaves the loop before the increment.
  int polls = 0;
  double key_seen_ms = 0;
};

// The child pushes one key after the given delay while the parent polls. The delay is subtracted
// from the time measured, so what remains is mainly the delay in waking.
PollRun poll_for_a_key(Machine& m, int key_after_ms, bool read_the_clock) {
  const pid_t child = fork();
  if (child == 0) {
    auto c = Machine::attach();
    // _exit ends the child without running the exit handlers and static destructors it inherited
    // from the test program.
    if (!c) _exit(2);
    usleep(static_cast<useconds_t>(key_after_ms) * 1000);
    c->push_key(0x1C0D);
    _exit(0);
  }
  PollRun run;
  const auto start = std::chrono::steady_clock::now();
  for (;; ++run.polls) {
    // The value read is not used; reading the counter is what makes this a module that watches the
    // clock.
    if (read_the_clock) m.peek16(bda_address(bda::kTicks));
    Registers r;
    r.ax = 0x0100;
    m.interrupt(0x16, r);
    if (!r.zero()) {
      std::uint16_t key = 0;
      // The poll leaves the key in the buffer, so it is removed here and a second run on the same
      // machine starts empty.
      m.pop_key(key);
      break;
    }
  }
  run.key_seen_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() -
                    key_after_ms;
  int status = 0;
  waitpid(child, &status, 0);
  return run;
}

TEST_F(MachineTest, AnIdlePollWakesForInputAndForTheClockOnly) {
  // Nothing happens for a second: fewer than five polls come back; the key wakes the poll, not
  // the end of its longest wait.
  const PollRun idle = poll_for_a_key(*m, 1000, false);
  EXPECT_LT(idle.polls, 5);
  EXPECT_LT(idle.key_seen_ms, 200);
  // A module that watches the tick counter while it waits wakes at each tick (18.2 a second).
  const PollRun timed = poll_for_a_key(*m, 1000, true);
  // One second holds about 18 ticks; the bounds leave room for a late wake-up and for a few extra
  // ones.
  EXPECT_GE(timed.polls, 15);
  EXPECT_LT(timed.polls, 60);
}

TEST_F(MachineTest, AModuleThatBeginsToWaitWithANewPictureTellsTheDisplay) {
  m->state().display_pid = getpid();  // a display is said to run
  // Reads the counter anew at each call, so the expectations below compare against the saved
  // starting value.
  auto waits = [&] { return m->state().input_waits; };
  const std::uint32_t before = waits();
  m->video_changed();
  // The first empty poll after the drawing is no wait yet; the second one is, and tells.
  m->limit_idle_wait(20);
  m->idle_poll();
  EXPECT_EQ(waits(), before);
  m->limit_idle_wait(20);
  m->idle_poll();
  EXPECT_EQ(waits(), before + 1);
  // Waiting on with the same picture tells nothing more; a new picture is told again.
  m->limit_idle_wait(20);
  m->idle_poll();
  EXPECT_EQ(waits(), before + 1);
  m->video_changed();
  m->limit_idle_wait(20);
  m->idle_poll();
  EXPECT_EQ(waits(), before + 2);
  m->state().display_pid = 0;
}

TEST_F(MachineTest, AnInputSourceWithMoreToGiveIsPolledWithoutWaiting) {
  // A source that gives a key at every fifth empty poll and says it has more: no poll waits.
  int calls = 0;
  m->set_input_source([&calls](Machine& mm) {
    mm.limit_idle_wait(0);
    // The count goes up first and the push runs only at calls 5, 10, 15 and so on; at other calls
    // the source reports no input.
    return ++calls % 5 == 0 && mm.push_key(0x1C0D);
  });
  const auto start = std::chrono::steady_clock::now();
  for (int keys = 0; keys < 20;) {
    Registers r;
    r.ax = 0x0100;
    m->interrupt(0x16, r);
    if (!r.zero()) {
      std::uint16_t k = 0;
      m->pop_key(k);
      ++keys;
    }
  }
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  // Twenty keys take 100 source calls, 80 of them empty. A wait of even 1 ms in each empty one
  // would already exceed the limit.
  EXPECT_LT(took.count(), 50);
}

TEST_F(MachineTest, ChildProcessAttachesAndHandsAKeyToAWaitingReader) {
  // Differs from the default equipment word 0x4022 by one bit, so the child can tell this
  // machine's memory from a newly initialised one.
  m->set_bda16(bda::kEquipment, 0x4026);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto c = Machine::attach();
    if (!c || c->is_creator() || c->equipment() != 0x4026) _exit(2);
    // Gives the parent time to block in read_key, so that the key meets a reader already waiting.
    usleep(100000);
    c->push_key(0x2C7A);
    _exit(0);
  }
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  EXPECT_EQ(m->read_key(), 0x2C7A);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // User time of this process alone, without the child. A reader spinning through the child's 100
  // ms pause would use about twice the limit.
  const long cpu_us = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) * 1000000L +
                      (after.ru_utime.tv_usec - before.ru_utime.tv_usec);
  EXPECT_LT(cpu_us, 50000) << "the reader spun while waiting";
}

TEST_F(MachineTest, DisplayWaitsForVideoChangesAndSeesTheShutdown) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto c = Machine::attach();
    if (!c) _exit(2);
    std::uint32_t seen = c->video_generation();
    int changes = 0;
    while (!c->shutting_down()) {
      // Returns on a change from the generation seen or after 2 s, so the loop looks at the
      // shutdown state again even when nothing is drawn.
      c->wait_video(seen, 2000);
      if (c->video_generation() != seen) ++changes;
      seen = c->video_generation();
    }
    // Status 3 means that no change was seen, and 2 above that attaching failed; the parent prints
    // the raw status on failure.
    _exit(changes > 0 ? 0 : 3);
  }
  // The child must attach and note the generation before the change, or the change would already
  // be part of its starting value.
  usleep(50000);
  m->video_changed();
  usleep(50000);
  m.reset();  // the creator ends
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A change wakes a process blocked on the video state at once (its own limit is 20 s), and the
// waiter is no longer counted once it returns.
TEST_F(MachineTest, AVideoChangeWakesABlockedWaiterAtOnce) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto c = Machine::attach();
    if (!c) _exit(2);
    const std::uint32_t seen = c->video_generation();
    const auto start = std::chrono::steady_clock::now();
    c->wait_video(seen, 20000);
    // Both parts are needed: the generation must have moved, and within 10 s, half the wait's own
    // limit, so running into that limit cannot pass.
    const bool woken = c->video_generation() != seen &&
                       std::chrono::steady_clock::now() - start < std::chrono::seconds(10);
    _exit(woken ? 0 : 3);
  }
  // The child raises this counter from another process, hence the atomic load. The loop gives up
  // after 5000 sleeps of 1 ms, about 5 s.
  for (int i = 0; i < 5000 && std::atomic_ref<std::uint32_t>(m->state().video_waiters).load() == 0; ++i) usleep(1000);
  usleep(20000);  // the child is in its wait
  m->video_changed();
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(m->state().video_waiters, 0u);
}

TEST_F(MachineTest, MachineIsGoneWhenItsCreatorEnds) {
  // Copied into a string at once, because the pointer from getenv may not outlive later changes to
  // the environment.
  const std::string name = std::getenv(kEnvironmentName);
  m.reset();
  // With the name back in place, attaching fails because the machine is gone and not because no
  // name is set.
  setenv(kEnvironmentName, name.c_str(), 1);
  EXPECT_EQ(Machine::attach(), nullptr);
  setenv(kEnvironmentName, "garbage", 1);
  EXPECT_EQ(Machine::attach(), nullptr);
  unsetenv(kEnvironmentName);
}

TEST_F(MachineTest, TickCounterFollowsTheTimeOfDay) {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  const Registers r = call(0x1A, 0x0000);
  // CX holds the high word and DX the low one. At noon, 43200 s make 786520 ticks, that is CX =
  // 0x000C and DX = 0x0058.
  const std::uint32_t ticks = (std::uint32_t{r.cx} << 16) | r.dx;
  EXPECT_NEAR(ticks / kTicksPerSecond, seconds, 2.0);
  // Forty ticks are about 2.2 s, room for the time between the service call and this read.
  EXPECT_NEAR(m->peek32(bda_address(bda::kTicks)), ticks, 40);
}

TEST_F(MachineTest, WaitForTheNextTickSleeps) {
  // Brings the counter up to date first, so the next tick is at most one period, about 55 ms,
  // away; the limit below allows roughly two.
  const std::uint32_t before = m->refresh_ticks();
  const auto t0 = std::chrono::steady_clock::now();
  const std::uint32_t after = m->wait_next_tick();
  const auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_NE(after, before);
  EXPECT_LT(waited, std::chrono::milliseconds(120));
}

TEST_F(MachineTest, VideoCursorAndCellServices) {
  call(0x10, 0x0200, 0x0000, 0, 0x0510);  // row 5, column 16
  EXPECT_EQ(call(0x10, 0x0300).dx, 0x0510);
  call(0x10, 0x0941, 0x001E, 3);  // three 'A' in yellow on blue
  // Each cell is a character byte followed by its attribute: row 5, column 16 begins at byte (5 *
  // 80 + 16) * 2 = 832.
  const std::uint8_t* cell = m->at(0xB800, (5 * 80 + 16) * 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cell[2 * i], 'A');
    EXPECT_EQ(cell[2 * i + 1], 0x1E);
  }
  // The fourth cell is untouched, so the count in CX was kept exactly.
  EXPECT_EQ(cell[6], ' ');
  EXPECT_EQ(call(0x10, 0x0300).dx, 0x0510);  // cursor unchanged
  EXPECT_EQ(call(0x10, 0x0800).ax, 0x1E41);
  call(0x10, 0x0A42, 0, 1);  // character only
  // The attribute 0x1E from the earlier write survives; only the character changes from 0x41 to
  // 0x42.
  EXPECT_EQ(call(0x10, 0x0800).ax, 0x1E42);
  const Registers mode = call(0x10, 0x0F00);
  EXPECT_EQ(mode.al(), 3);
  EXPECT_EQ(mode.ah(), 80);
  EXPECT_EQ(mode.bh(), 0);
  call(0x10, 0x0100, 0, 0x2000);  // hide the cursor
  EXPECT_EQ(m->video().cursor_start, 0x20);
  EXPECT_EQ(m->bda16(bda::kCursorShape), 0x2000);
}

TEST_F(MachineTest, OutputPageFollowsTheActivePageByte) {
  m->set_bda8(bda::kActivePage, 1);
  call(0x10, 0x0200, 0x0100, 0, 0x0000);
  call(0x10, 0x0958, 0x0107, 1);
  // Page 1 begins one page length, 0x1000 bytes, into text memory.
  EXPECT_EQ(m->at(0xB800, 0x1000)[0], 'X');
  EXPECT_EQ(m->at(0xB800, 0x0000)[0], ' ');
  EXPECT_EQ(m->video().display_start, 0);  // the page on display is not switched
}

TEST_F(MachineTest, ScrollUpAndDownInsideARectangle) {
  auto put = [this](int row, int col, char c) {
    m->at(0xB800, static_cast<std::uint16_t>((row * 80 + col) * 2))[0] = static_cast<std::uint8_t>(c);
  };
  auto get = [this](int row, int col) {
    return static_cast<char>(m->at(0xB800, static_cast<std::uint16_t>((row * 80 + col) * 2))[0]);
  };
  for (int row = 0; row < 5; ++row) put(row, 2, static_cast<char>('a' + row));
  // AL is the line count, BH the attribute of the blank line, CX the top left and DX the bottom
  // right corner. Row 1's 'b' is lost, 'c' and 'd' move up, and rows 0 and 4 stay.
  call(0x10, 0x0601, 0x1700, 0x0102, 0x0302);  // rows 1-3, column 2, up one line
  EXPECT_EQ(get(0, 2), 'a');
  EXPECT_EQ(get(1, 2), 'c');
  EXPECT_EQ(get(2, 2), 'd');
  EXPECT_EQ(get(3, 2), ' ');
  EXPECT_EQ(m->at(0xB800, (3 * 80 + 2) * 2)[1], 0x17);
  EXPECT_EQ(get(4, 2), 'e');
  // Column 2 now reads a, c, d, blank, e. Moving down two lines drops the last two and gives
  // blank, blank, a, c, d.
  call(0x10, 0x0702, 0x0700, 0x0002, 0x0402);  // rows 0-4, down two lines
  EXPECT_EQ(get(2, 2), 'a');
  EXPECT_EQ(get(3, 2), 'c');
  EXPECT_EQ(get(0, 2), ' ');
  // A line count of 0 blanks the whole rectangle, here row 0, column 0 to row 24, column 79.
  call(0x10, 0x0600, 0x4F00, 0x0000, 0x184F);  // clear the screen
  EXPECT_EQ(get(2, 2), ' ');
  EXPECT_EQ(m->at(0xB800, 0)[1], 0x4F);
}

TEST_F(MachineTest, TeletypeWrapsAndScrollsAtTheBottom) {
  call(0x10, 0x0200, 0, 0, 0x184F);  // last cell
  call(0x10, 0x0E5A);
  EXPECT_EQ(call(0x10, 0x0300).dx, 0x1800);  // scrolled, at the start of the last row
  // 'Z' was written in row 24 and moved up to row 23 by the scroll.
  EXPECT_EQ(m->at(0xB800, (23 * 80 + 79) * 2)[0], 'Z');
}

TEST_F(MachineTest, SetModeGraphicsAndBack) {
  const auto before = m->video_generation();
  call(0x10, 0x0012);
  EXPECT_EQ(m->video().mode, 0x12);
  EXPECT_EQ(m->video().text, 0);
  EXPECT_EQ(m->video().width_px, 640);
  EXPECT_EQ(m->video().height_px, 480);
  EXPECT_EQ(m->bda8(bda::kRows), 24);
  EXPECT_GT(m->video_generation(), before);
  // The last pixel of the frame, index 307199; the return to text mode must clear even this one.
  m->framebuffer()[639 + 479 * kFrameStride] = 15;
  EXPECT_EQ(m->colour_rgb(15), (std::array<std::uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(m->colour_rgb(6), (std::array<std::uint8_t, 3>{170, 85, 0}));  // brown
  call(0x10, 0x0003);
  EXPECT_EQ(m->bda8(bda::kVideoMode), 3);
  EXPECT_EQ(m->bda8(bda::kRows), 24);
  EXPECT_EQ(m->framebuffer()[639 + 479 * kFrameStride], 0);
}

TEST_F(MachineTest, PortsForRetraceWaitsBlinkAndSpeaker) {
  const std::uint16_t status = static_cast<std::uint16_t>(m->bda16(bda::kCrtcBase) + 6);
  const std::uint8_t a = m->port_in(status);
  const std::uint8_t b = m->port_in(status);
  // Bits 0 and 3 are the retrace bits. They must change between two reads, so that a loop waiting
  // for either state comes to an end.
  EXPECT_NE(a & 0x09, b & 0x09);
  // Bit 5 of the mode control value enables blinking and is clear in 0x09.
  m->port_out(static_cast<std::uint16_t>(m->bda16(bda::kCrtcBase) + 4), 0x09);
  EXPECT_EQ(m->video().blink, 0);
  // Selects timer channel 2 with its divisor sent low byte first, so 0x54 and then 0x09 make
  // 0x0954, a tone of about 500 Hz.
  m->port_out(port::kTimerControl, 0xB6);
  m->port_out(port::kTimerChannel2, 0x54);
  m->port_out(port::kTimerChannel2, 0x09);
  m->port_out(port::kSpeakerGate, 0x03);
  EXPECT_EQ(m->state().speaker.divisor, 0x0954);
  EXPECT_EQ(m->port_in(port::kSpeakerGate) & 3, 3);
}

TEST_F(MachineTest, RegisteredHandlerServesItsInterrupt) {
  m->set_interrupt_handler(kMouseInterrupt, [](Machine&, Registers& r) { r.ax = 0xFFFF; });
  // The handler's change to AX reaches the caller because it works on the caller's own register
  // block.
  EXPECT_EQ(call(kMouseInterrupt, 0).ax, 0xFFFF);
  EXPECT_EQ(call(0x60, 0x1234).ax, 0x1234);  // no service: registers unchanged
}

}  // namespace
}  // namespace machine
