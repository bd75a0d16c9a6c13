// Creating and attaching the shared machine, memory access, the lock and the input counter.
#include "platform/machine/machine.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <signal.h>
#include <spawn.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/common/own_program.h"

// Builds a PC in one block of shared memory, which the creating process sizes, fills and names in
// its environment and which other processes then map through that name. Device installers run on
// each mapping before it is handed out, and a display process may be spawned, which inherits the
// name. Processes signal each other by raising counters in the block that double as futex words: a
// waiter passes the value it last saw and sleeps only while that value still stands. Interrupts
// and port accesses act on the same block, while handlers, the input source and the idle
// bookkeeping belong to one process. The creator's destructor announces the end to everyone and
// reaps the display.
extern char** environ;

namespace machine {
namespace {

// Steady time, so setting the wall clock cannot stretch or shrink the interval that idle_poll
// measures.
long long now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The kernel compares the word with expected again before it sleeps, so a change made just before
// the call ends the wait at once. The result is dropped: timeout, signal, wake and mismatch look
// alike, and callers must read the counter again. The operation is not the process-private
// variant, because the word is shared between processes.
void futex_wait(std::uint32_t* word, std::uint32_t expected, int timeout_ms) {
  timespec ts{};
  timespec* tp = nullptr;
  // A negative timeout leaves the pointer null, which means no limit. 1500 ms becomes 1 s and
  // 500,000,000 ns; the split is needed because tv_nsec must stay below one second.
  if (timeout_ms >= 0) {
    ts.tv_sec = timeout_ms / 1000;
    ts.tv_nsec = static_cast<long>(timeout_ms % 1000) * 1000000L;
    tp = &ts;
  }
  syscall(SYS_futex, word, FUTEX_WAIT, expected, tp, nullptr, 0);
}

// Nanoseconds until just past the next change of the tick counter.
long ns_to_next_tick() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const double fraction = std::fmod((static_cast<double>(ts.tv_sec % 86400) + ts.tv_nsec / 1e9) * kTicksPerSecond, 1.0);
  // The last 100,000 ns (0.1 ms) push the wake-up past the boundary rather than onto it. At 18.2
  // ticks a second, a fraction of 0.5 leaves about 27.5 ms plus that margin.
  return static_cast<long>((1.0 - fraction) / kTicksPerSecond * 1e9) + 100000;
}

void futex_wake_all(std::uint32_t* word) { syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0); }

// A function-local static exists from its first use, so an installer can be registered even while
// other static objects are being constructed.
DeviceInstaller& installer_slot() {
  static DeviceInstaller installer = nullptr;
  return installer;
}

// The slot owns the machine, so one still held here at normal process exit is destroyed then, with
// the shutdown steps that a creator's destructor carries out.
std::unique_ptr<Machine>& current_slot() {
  static std::unique_ptr<Machine> slot;
  return slot;
}

}  // namespace

// Takes ownership of both the descriptor and the mapping; the destructor releases them.
Machine::Machine(int fd, SharedState* state, bool creator) : fd_(fd), state_(state), creator_(creator) {}

std::unique_ptr<Machine> Machine::create() {
  // Close-on-exec keeps the descriptor out of spawned programs; they reach the memory by opening
  // the creator's /proc entry instead.
  const int fd = memfd_create("netshort-machine", MFD_CLOEXEC);
  if (fd < 0) throw MachineError(std::string("cannot create the machine's shared memory: ") + std::strerror(errno));
  if (ftruncate(fd, sizeof(SharedState)) != 0) {
    // Saved first because close may overwrite errno before the message is built.
    const int e = errno;
    close(fd);
    throw MachineError(std::string("cannot size the machine's shared memory: ") + std::strerror(e));
  }
  void* p = mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    const int e = errno;
    close(fd);
    throw MachineError(std::string("cannot map the machine's shared memory: ") + std::strerror(e));
  }
  // From here the object owns the descriptor and the mapping, so an exception in a later step
  // releases both through the destructor.
  std::unique_ptr<Machine> m(new Machine(fd, static_cast<SharedState*>(p), true));
  m->initialise();
  const std::string name = std::to_string(getpid()) + ":" + std::to_string(fd);
  // Must come before start_display, whose child receives a copy of this environment and finds the
  // machine by it.
  setenv(kEnvironmentName, name.c_str(), 1);
  if (installer_slot() != nullptr) installer_slot()(*m);
  m->start_display();
  return m;
}

// Every failure gives nullptr after undoing what was opened or mapped so far, so open() can fall
// back to a new machine.
std::unique_ptr<Machine> Machine::attach() {
  const char* name = std::getenv(kEnvironmentName);
  if (name == nullptr) return nullptr;
  long pid = 0, fdnum = 0;
  char tail = 0;
  // The extra %c detects trailing text: "4242:3" converts two fields and passes, "4242:3x"
  // converts three and is refused.
  if (std::sscanf(name, "%ld:%ld%c", &pid, &fdnum, &tail) != 2 || pid <= 0 || fdnum < 0) return nullptr;
  const std::string path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fdnum);
  // The global qualifier is needed, since a plain open would find Machine::open.
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // The size is checked before mapping, because touching mapped pages beyond the end of the file
  // would raise SIGBUS.
  if (fstat(fd, &st) != 0 || static_cast<std::size_t>(st.st_size) != sizeof(SharedState)) {
    close(fd);
    return nullptr;
  }
  void* p = mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  auto* s = static_cast<SharedState*>(p);
  // The name may be stale and its pid and descriptor number may now belong to something else. The
  // creator pid inside the block must match the one in the name.
  if (s->magic != kMagic || s->size != sizeof(SharedState) || s->creator_pid != static_cast<pid_t>(pid)) {
    munmap(p, sizeof(SharedState));
    close(fd);
    return nullptr;
  }
  std::unique_ptr<Machine> m(new Machine(fd, s, false));
  if (installer_slot() != nullptr) installer_slot()(*m);
  return m;
}

std::unique_ptr<Machine> Machine::open() {
  if (auto m = attach()) return m;
  return create();
}

// In the creator, the shutdown flag is set before either counter moves, so a waiter woken by the
// change already finds it set. An attached process only drops its own mapping and descriptor.
Machine::~Machine() {
  if (creator_) {
    std::atomic_ref<std::uint32_t>(state_->shutdown).store(1);
    input_arrived();
    // Raised as well as woken, so that a process just about to sleep on the old value does not
    // block. The wake here does not depend on the waiter count.
    std::atomic_ref<std::uint32_t>(state_->video_seq).fetch_add(1);
    futex_wake_all(&state_->video_seq);
    if (display_child_ > 0) {
      // The display ends when it sees the shutdown; a stuck one is ended after a second.
      int status = 0;
      bool gone = false;
      // 100 tries 10 ms apart make up the second.
      for (int i = 0; i < 100 && !gone; ++i) {
        gone = waitpid(display_child_, &status, WNOHANG) == display_child_;
        if (!gone) usleep(10000);
      }
      if (!gone) {
        kill(display_child_, SIGTERM);
        waitpid(display_child_, &status, 0);
      }
    }
    const char* name = std::getenv(kEnvironmentName);
    const std::string mine = std::to_string(getpid()) + ":" + std::to_string(fd_);
    // Removed only while it still names this machine; a name set since for another one stays.
    if (name != nullptr && mine == name) unsetenv(kEnvironmentName);
  }
  munmap(state_, sizeof(SharedState));
  close(fd_);
}

void Machine::initialise() {
  SharedState& s = *state_;
  // The mapping of a fresh memfd is all zero bytes.
  s.magic = kMagic;
  s.size = sizeof(SharedState);
  s.creator_pid = getpid();

  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // Process-shared lets every process that maps the block use the mutex. Robust makes the next
  // locker learn that a holder died, where it would otherwise block for good; Lock handles that
  // result.
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&s.lock, &attr);
  pthread_mutexattr_destroy(&attr);

  // Interrupt vectors: the BIOS services point into the ROM area; 33h stays 0 (no mouse driver
  // until the display layer installs one).
  for (int v = 0; v < 256; ++v) {
    if (v == kMouseInterrupt) continue;
    poke16(vector_address(static_cast<std::uint8_t>(v)), 0xFF53);
    poke16(vector_address(static_cast<std::uint8_t>(v)) + 2, 0xF000);
  }
  poke8(linear(0xF000, 0xFF53), 0xCF);  // IRET
  poke8(linear(0xF000, 0xFFFE), 0xFC);  // model byte: AT

  set_bda16(bda::kPrinterPorts, 0x378);
  set_bda16(bda::kEquipment, kEquipmentWord);
  set_bda16(bda::kMemoryKb, kConventionalKb);
  // Head equal to tail means an empty keyboard ring.
  set_bda16(bda::kKeyboardHead, bda::kKeyboardBuffer);
  set_bda16(bda::kKeyboardTail, bda::kKeyboardBuffer);
  set_bda16(bda::kKeyboardStart, bda::kKeyboardBuffer);
  set_bda16(bda::kKeyboardEnd, bda::kKeyboardBufferEnd);
  set_bda16(bda::kCrtcBase, port::kColourCrtc);
  set_bda8(bda::kEgaInfo, 0x60);  // VGA active, 256 KiB, colour
  set_bda8(bda::kEgaSwitches, 0x09);
  set_bda8(bda::kVgaControl, 0x11);  // 400 scan lines, palette loading on
  // The stored count is still zero here, so this first refresh cannot raise the midnight flag.
  refresh_ticks();
  set_video_mode(3);
}

// Without a display the machine still works: for "headless", a missing program or a failed spawn,
// display_pid stays 0, which idle_poll and skips_timed_waits read as no display.
void Machine::start_display() {
  const char* screen = std::getenv("NETSHORT_SCREEN");
  if (screen != nullptr && std::string_view(screen) == "headless") return;
  std::string dir;
  if (const char* home = std::getenv("NETSHORT_HOME")) dir = home;
  else dir = common::own_program_directory();
  const std::string program = dir + "/netshort-screen";
  if (access(program.c_str(), X_OK) != 0) return;
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawn returns an error number, not -1, so zero is the one success value.
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0) {
    // The private copy lets the creator reap its child; the shared one tells other processes that
    // a display exists.
    display_child_ = pid;
    state_->display_pid = pid;
  }
}

std::uint8_t Machine::peek8(std::uint32_t address) const { return state_->memory[address & kAddressMask]; }

std::uint16_t Machine::peek16(std::uint32_t address) const {
  address &= kAddressMask;
  // Covers every word read that overlaps the four counter bytes. With the counter at 46Ch, these
  // are the addresses 46Bh to 46Fh.
  if (address >= bda_address(bda::kTicks) - 1 && address < bda_address(bda::kTicks) + 4)
    const_cast<Machine*>(this)->refresh_ticks();
  // Low byte first. peek8 masks each address, so a word at the last byte of memory takes its high
  // byte from address 0.
  return static_cast<std::uint16_t>(peek8(address) | (peek8(address + 1) << 8));
}

std::uint32_t Machine::peek32(std::uint32_t address) const {
  return peek16(address) | (std::uint32_t{peek16(address + 2)} << 16);
}

void Machine::poke8(std::uint32_t address, std::uint8_t value) { state_->memory[address & kAddressMask] = value; }

// Stores 1234h as 34h, then 12h. Nothing here tells the display of a change; a caller that writes
// video memory follows up with video_changed.
void Machine::poke16(std::uint32_t address, std::uint16_t value) {
  poke8(address, static_cast<std::uint8_t>(value));
  poke8(address + 1, static_cast<std::uint8_t>(value >> 8));
}

void Machine::poke32(std::uint32_t address, std::uint32_t value) {
  poke16(address, static_cast<std::uint16_t>(value));
  poke16(address + 2, static_cast<std::uint16_t>(value >> 16));
}

std::uint16_t Machine::text_segment() const {
  return (equipment() & kEquipmentVideoMask) == kEquipmentMono ? kMonoTextSegment : kColourTextSegment;
}

// The index goes through the palette to a DAC register, and each 6-bit component is stretched to
// the full range: 63 gives 255, 32 gives 129. Index bits above the low four are ignored.
std::array<std::uint8_t, 3> colour_rgb(const VideoState& v, int index) {
  const std::uint8_t* d = v.dac[v.palette[index & 15]];
  auto eight = [](std::uint8_t six) { return static_cast<std::uint8_t>((six & 63) * 255 / 63); };
  return {eight(d[0]), eight(d[1]), eight(d[2])};
}

std::array<std::uint8_t, 3> Machine::colour_rgb(int index) const { return machine::colour_rgb(state_->video, index); }

void Machine::video_changed() {
  busy_ = true;
  // Both sides change one word before they look at the other's (sequentially consistent): a
  // waiter counted after this look sees the new sequence and does not block.
  std::atomic_ref<std::uint32_t>(state_->video_seq).fetch_add(1);
  if (std::atomic_ref<std::uint32_t>(state_->video_waiters).load() != 0) futex_wake_all(&state_->video_seq);
}

std::uint32_t Machine::video_generation() const { return std::atomic_ref<std::uint32_t>(state_->video_seq).load(); }

// Counting itself before reading the counter is what lets video_changed skip the wake when nobody
// waits. It may return early, so callers compare the counter again.
void Machine::wait_video(std::uint32_t seen, int timeout_ms) {
  std::atomic_ref<std::uint32_t> waiters(state_->video_waiters);
  waiters.fetch_add(1);
  if (video_generation() == seen) futex_wait(&state_->video_seq, seen, timeout_ms);
  waiters.fetch_sub(1);
}

bool Machine::shutting_down() const { return std::atomic_ref<std::uint32_t>(state_->shutdown).load() != 0; }

Machine::Lock::Lock(Machine& m) : mutex_(&m.state_->lock) {
  // EOWNERDEAD still grants the lock. Unless the mutex is marked consistent before the unlock, it
  // becomes unusable for everyone. It is not recursive: a thread that holds it must not lock
  // again.
  if (pthread_mutex_lock(mutex_) == EOWNERDEAD) pthread_mutex_consistent(mutex_);
}

Machine::Lock::~Lock() { pthread_mutex_unlock(mutex_); }

std::uint32_t Machine::input_sequence() const { return std::atomic_ref<std::uint32_t>(state_->input_seq).load(); }

// Raising the counter before waking means that a waiter either sees the new value or is already
// asleep and gets woken.
void Machine::input_arrived() {
  std::atomic_ref<std::uint32_t>(state_->input_seq).fetch_add(1);
  futex_wake_all(&state_->input_seq);
}

void Machine::wait_input(std::uint32_t seen, int timeout_ms) {
  if (input_sequence() != seen) return;
  futex_wait(&state_->input_seq, seen, timeout_ms);
}

bool Machine::supply_input() {
  // The flag stops recursion when the source itself causes a poll that asks for input: the inner
  // call reports none.
  if (!input_source_ || supplying_) return false;
  supplying_ = true;
  const bool got = input_source_(*this);
  supplying_ = false;
  return got;
}

void Machine::limit_idle_wait(int ms) {
  // The shortest request wins and negative ones are ignored: 50, 20, then 80 leaves 20. The limit
  // lasts until the next idle_poll clears it.
  if (ms >= 0 && (idle_limit_ms_ < 0 || ms < idle_limit_ms_)) idle_limit_ms_ = ms;
}

void Machine::idle_poll() {
  constexpr long long kBusyWindowNs = 20'000'000;
  constexpr int kLongestWaitMs = 1000;
  constexpr int kBusyWaitMs = 10;
  const long long t = now_ns();
  // Measured from the return of the previous empty poll, so time spent asleep in it does not
  // count. The first poll is not tight, as the stored time starts at 0.
  const bool tight = t - last_empty_poll_ns_ < kBusyWindowNs;
  // A module that did other work since its last poll (it draws, prints, moves the cursor)
  // waits as briefly as ever: it may be polling between the steps of that work.
  int wait_ms = busy_ ? kBusyWaitMs : kLongestWaitMs;
  // Whole milliseconds plus one round up, so the sleep does not end short of the tick: 27.5 ms
  // becomes 28.
  if (clock_read_) wait_ms = std::min(wait_ms, static_cast<int>(ns_to_next_tick() / 1'000'000) + 1);
  if (idle_limit_ms_ >= 0) wait_ms = std::min(wait_ms, idle_limit_ms_);
  // A limit of 0 skips the wait, so the source is asked again without delay.
  if (tight && wait_ms > 0) {
    // The picture as it stands is the one the module waits with: the display shows it now.
    const std::uint32_t video = video_generation();
    std::atomic_ref<std::uint32_t> shown(state_->input_waits_video);
    // Each picture is announced once: further waits with the same video counter raise nothing.
    if (state_->display_pid != 0 && shown.load() != video) {
      shown.store(video);
      std::atomic_ref<std::uint32_t>(state_->input_waits).fetch_add(1);
      futex_wake_all(&state_->input_waits);
    }
    // Input that came after the last empty poll returned ends the wait at once.
    futex_wait(&state_->input_seq, last_poll_input_, wait_ms);
  }
  // Limit and flags describe the stretch between two polls, so they are cleared even when this
  // poll did not wait.
  idle_limit_ms_ = -1;
  clock_read_ = false;
  busy_ = false;
  last_poll_input_ = input_sequence();
  last_empty_poll_ns_ = now_ns();
}

// Computes the count afresh from the local time of day, so missed updates do not add up to drift.
// Setting clock_read_ makes the next idle wait end by the following tick.
std::uint32_t Machine::refresh_ticks() {
  clock_read_ = true;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  const time_t secs = ts.tv_sec;
  localtime_r(&secs, &local);
  const double since_midnight = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ts.tv_nsec / 1e9;
  auto ticks = static_cast<std::uint32_t>(since_midnight * kTicksPerSecond);
  // Keeps the count within the day, even in a leap second, when since_midnight reaches 86400.
  if (ticks >= kTicksPerDay) ticks = kTicksPerDay - 1;
  const std::uint32_t a = bda_address(bda::kTicks);
  // Read by single bytes because peek16 on these addresses would call this method again.
  const std::uint32_t old = static_cast<std::uint32_t>(peek8(a) | (peek8(a + 1) << 8) | (peek8(a + 2) << 16) |
                                                       (std::uint32_t{peek8(a + 3)} << 24));
  // A count lower than the stored one is taken as a passed midnight. The flag is only set here;
  // reading the clock through int 1Ah clears it.
  if (ticks < old) set_bda8(bda::kMidnight, 1);
  poke32(a, ticks);
  return ticks;
}

std::uint32_t Machine::wait_next_tick() {
  const std::uint32_t start = refresh_ticks();
  for (;;) {
    // nanosleep rejects a tv_nsec of a full second or more, hence the cap.
    const timespec pause{0, std::min(ns_to_next_tick(), 999999999L)};
    nanosleep(&pause, nullptr);
    const std::uint32_t now = refresh_ticks();
    // Tests for any difference, not for a larger value, so the restart at midnight also ends the
    // wait. A sleep cut short by a signal just goes round again.
    if (now != start) return now;
  }
}

// Takes effect for machines created or attached afterwards; one already open is not revisited.
void set_device_installer(DeviceInstaller installer) { installer_slot() = installer; }

void Machine::set_interrupt_handler(std::uint8_t number, InterruptHandler handler) {
  handlers_[number] = std::move(handler);
}

void Machine::interrupt(std::uint8_t number, Registers& regs) {
  // Keyboard, mouse and clock are what a module waits on; any other service is work.
  if (number != 0x16 && number != kMouseInterrupt && number != 0x1A) busy_ = true;
  // A registered handler replaces the built-in service entirely, and only in this process.
  if (handlers_[number]) {
    handlers_[number](*this, regs);
    return;
  }
  switch (number) {
    case 0x10: bios_video(regs); break;                 // video services
    case 0x11: regs.ax = equipment(); break;            // equipment list
    case 0x12: regs.ax = bda16(bda::kMemoryKb); break;  // memory size in KiB
    case 0x16: bios_keyboard(regs); break;              // keyboard services
    case 0x1A: bios_time(regs); break;                  // time of day
    default: break;                                     // IRET
  }
}

void Machine::bios_time(Registers& r) {
  switch (r.ah()) {
    case 0x00: {  // read tick counter: CX:DX, AL midnight flag (cleared)
      // The refresh comes first because it may raise the midnight flag that AL reports. A count of
      // 00123456h gives CX 0012h and DX 3456h.
      const std::uint32_t t = refresh_ticks();
      r.cx = static_cast<std::uint16_t>(t >> 16);
      r.dx = static_cast<std::uint16_t>(t);
      r.set_al(bda8(bda::kMidnight));
      set_bda8(bda::kMidnight, 0);
      break;
    }
    default: r.set_carry(true); break;
  }
}

std::uint8_t Machine::port_in(std::uint16_t p) {
  const std::uint16_t crtc = bda16(bda::kCrtcBase);
  // Ports are relative to the CRTC base in the BIOS data area: a base of 3D4h puts the status at
  // 3DAh and mode control at 3D8h.
  if (p == crtc + 6) {
    // Status: bits 0 (display enable off) and 3 (vertical retrace) alternate at every read, so
    // the retrace waits of the text routines end at once.
    const std::uint8_t t = state_->status_toggle ^= 1;
    return t ? 0x09 : 0x00;
  }
  // The mask keeps any index written to the port inside the 32 stored registers.
  if (p == crtc + 1) return state_->crtc[state_->crtc_index & 31];
  if (p == crtc + 4) return bda8(bda::kModeControl);
  if (p == port::kSpeakerGate) return state_->speaker.gate;
  return 0xFF;
}

void Machine::port_out(std::uint16_t p, std::uint8_t value) {
  busy_ = true;
  const std::uint16_t crtc = bda16(bda::kCrtcBase);
  SpeakerState& spk = state_->speaker;
  if (p == crtc) {
    state_->crtc_index = value;
  } else if (p == crtc + 1) {
    state_->crtc[state_->crtc_index & 31] = value;
    video_changed();
  } else if (p == crtc + 4) {
    // Mode control: bit 5 enables blinking.
    set_bda8(bda::kModeControl, value);
    state_->video.blink = (value & 0x20) ? 1 : 0;
    video_changed();
  } else if (p == port::kTimerControl) {
    spk.timer_mode = value;
    // A control byte restarts the pair, so the next byte to the channel is the low one.
    spk.latch_high = 0;
  } else if (p == port::kTimerChannel2) {
    // The divisor arrives as two bytes, low then high: A9h and 04h give 04A9h, or 1193, a tone of
    // about 1000 Hz.
    if (spk.latch_high) spk.divisor = static_cast<std::uint16_t>((spk.divisor & 0x00FF) | (value << 8));
    else spk.divisor = static_cast<std::uint16_t>((spk.divisor & 0xFF00) | value);
    spk.latch_high ^= 1;
    // The display sounds the tone, so speaker changes wake it through the video counter too.
    video_changed();
  } else if (p == port::kSpeakerGate) {
    spk.gate = value;
    video_changed();
  }
}

// The reference holds until set_current or release_current changes the slot.
Machine& the() {
  auto& slot = current_slot();
  if (!slot) slot = Machine::open();
  return *slot;
}

bool has_current() { return current_slot() != nullptr; }

// A machine already in the slot is destroyed here, which shuts it down if this process created it.
void set_current(std::unique_ptr<Machine> m) { current_slot() = std::move(m); }

// Leaves the slot empty, so the next the() opens a machine again.
std::unique_ptr<Machine> release_current() { return std::move(current_slot()); }

}  // namespace machine
