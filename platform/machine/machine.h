// The machine of one run: a PC in shared memory that the launcher, the modules and the display
// process attach to. It holds the conventional memory (interrupt vector table, BIOS data area,
// text video memory, the launcher's block), the graphics framebuffer and the video state, and
// carries out the BIOS services (int 10h, 11h, 12h, 16h, 1Ah) on them.
//
// The first process that needs a machine creates it and names it in the environment variable
// NETSHORT_MACHINE ("pid:fd"); its children attach through /proc/<pid>/fd/<fd>. The machine is
// gone when its creator ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <sys/types.h>

#include "platform/machine/memory_map.h"

namespace machine {

inline constexpr const char* kEnvironmentName = "NETSHORT_MACHINE";

// Processor registers of one software interrupt. Byte registers are the halves of the words.
struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  std::uint16_t si = 0, di = 0, ds = 0, es = 0;
  std::uint16_t flags = 0;

  static constexpr std::uint16_t kCarry = 0x0001;
  static constexpr std::uint16_t kZero = 0x0040;

  constexpr std::uint8_t ah() const { return hi(ax); }
  constexpr std::uint8_t al() const { return lo(ax); }
  constexpr std::uint8_t bh() const { return hi(bx); }
  constexpr std::uint8_t bl() const { return lo(bx); }
  constexpr std::uint8_t ch() const { return hi(cx); }
  constexpr std::uint8_t cl() const { return lo(cx); }
  constexpr std::uint8_t dh() const { return hi(dx); }
  constexpr std::uint8_t dl() const { return lo(dx); }
  constexpr void set_ah(std::uint8_t v) { set_hi(ax, v); }
  constexpr void set_al(std::uint8_t v) { set_lo(ax, v); }
  constexpr void set_bh(std::uint8_t v) { set_hi(bx, v); }
  constexpr void set_bl(std::uint8_t v) { set_lo(bx, v); }
  constexpr void set_ch(std::uint8_t v) { set_hi(cx, v); }
  constexpr void set_cl(std::uint8_t v) { set_lo(cx, v); }
  constexpr void set_dh(std::uint8_t v) { set_hi(dx, v); }
  constexpr void set_dl(std::uint8_t v) { set_lo(dx, v); }
  constexpr bool carry() const { return (flags & kCarry) != 0; }
  constexpr void set_carry(bool on) { flags = on ? (flags | kCarry) : (flags & ~kCarry); }
  constexpr bool zero() const { return (flags & kZero) != 0; }
  constexpr void set_zero(bool on) { flags = on ? (flags | kZero) : (flags & ~kZero); }

  static constexpr std::uint8_t hi(std::uint16_t w) { return static_cast<std::uint8_t>(w >> 8); }
  static constexpr std::uint8_t lo(std::uint16_t w) { return static_cast<std::uint8_t>(w); }
  static constexpr void set_hi(std::uint16_t& w, std::uint8_t v) {
    w = static_cast<std::uint16_t>((w & 0x00FF) | (v << 8));
  }
  static constexpr void set_lo(std::uint16_t& w, std::uint8_t v) { w = static_cast<std::uint16_t>((w & 0xFF00) | v); }
};

// The display adapter as the display process renders it.
struct VideoState {
  std::uint8_t mode;          // BIOS video mode in force (3 text, 6, 16 = 10h, 18 = 12h ...)
  std::uint8_t text;          // 1 in a text mode: render video memory, else the framebuffer
  std::uint8_t blink;         // 1: attribute bit 7 blinks; 0: it selects bright backgrounds
  std::uint8_t cursor_start;  // scan lines of the text cursor; bit 5 of start hides it
  std::uint8_t cursor_end;
  std::uint8_t char_height;  // scan lines of a character cell (16 in 25-row VGA text)
  std::uint16_t columns;     // text columns (80)
  std::uint16_t rows;        // text rows (25)
  std::uint16_t width_px;    // graphics modes: visible size in the framebuffer
  std::uint16_t height_px;
  std::uint16_t display_start;  // byte offset of the displayed page in the text segment
  std::uint8_t palette[16];     // attribute controller: colour index -> DAC register
  std::uint8_t overscan;
  std::uint8_t reserved0;
  std::uint8_t dac[256][3];  // DAC registers, 6 bits a component
};

// The 8-bit red, green, blue of a colour index 0-15 of v through its palette and its DAC.
std::array<std::uint8_t, 3> colour_rgb(const VideoState& v, int index);

// Timer channel 2 and the speaker gate, as the ports leave them; the display sounds the tone.
struct SpeakerState {
  std::uint16_t divisor;    // last divisor written to port 42h (1193180 / frequency)
  std::uint8_t gate;        // last value written to port 61h; bits 0 and 1 on = sounding
  std::uint8_t latch_high;  // 1: the next byte to port 42h is the high byte
  std::uint8_t timer_mode;  // last control byte to port 43h
  std::uint8_t reserved[3];
};

// Everything in the shared memory. No host pointers: every process maps it at its own address.
struct SharedState {
  std::uint32_t magic;
  std::uint32_t size;  // sizeof(SharedState) of the creator's build
  pid_t creator_pid;
  pid_t display_pid;       // 0 when no display process runs (headless)
  pid_t foreground_pid;    // the module running now (set by the module frame); Ctrl-Break
                           // from the display breaks this process
  std::uint32_t shutdown;  // 1 once the creator has begun to end

  pthread_mutex_t lock;  // process-shared, robust: short critical sections only

  // Futex words: bumped by whoever changes the keyboard, the mouse or other input, and by the
  // display whenever it is asked to look again at the video state.
  std::uint32_t input_seq;
  std::uint32_t video_seq;
  // Bumped by a module that begins an idle wait for input with a picture the display has not
  // been told of (futex word): the display then shows it at once, not a frame later.
  std::uint32_t input_waits;
  std::uint32_t input_waits_video;  // video_seq when input_waits was last bumped
  // Processes blocked in wait_video: a change of the video state wakes them only when there are
  // any, so that drawing costs no system call a line.
  std::uint32_t video_waiters;

  VideoState video;
  SpeakerState speaker;
  std::uint16_t crtc_index;    // last index written to the CRTC index port
  std::uint8_t crtc[32];       // CRTC registers as written
  std::uint8_t status_toggle;  // alternates the retrace bits of the status port

  // Devices of platform/screen (mouse driver, printers, input script state) go here: that
  // layer adds its own plain structs in this place and the magic/size check keeps builds apart.
  std::uint8_t device_reserve[4096];

  alignas(64) std::uint8_t memory[kMemorySize];
  alignas(64) std::uint8_t framebuffer[kFrameSize];
};

inline constexpr std::uint32_t kMagic = 0x4E534D31;  // "NSM1"

class MachineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Machine;
using InterruptHandler = std::function<void(Machine&, Registers&)>;
// Called when a poll finds no input waiting; returns true when it supplied some.
using InputSource = std::function<bool(Machine&)>;
// Installs the devices of a higher layer (mouse driver, printer port, input script) on a machine
// of this process: create() and attach() call it before they return the machine.
using DeviceInstaller = void (*)(Machine&);
void set_device_installer(DeviceInstaller installer);

class Machine {
 public:
  // A new machine, named in this process's environment for its children. Starts the display
  // program when one is installed and NETSHORT_SCREEN is not "headless". Throws MachineError.
  static std::unique_ptr<Machine> create();
  // The machine named in the environment; nullptr when none is named or it cannot be reached.
  static std::unique_ptr<Machine> attach();
  // attach(), else create().
  static std::unique_ptr<Machine> open();

  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  bool is_creator() const { return creator_; }
  SharedState& state() { return *state_; }
  const SharedState& state() const { return *state_; }

  // Memory by linear or far address; addresses wrap at 1 MiB. A range must lie below 1 MiB.
  std::uint8_t* memory() { return state_->memory; }
  std::uint8_t* at(std::uint32_t linear_address) { return state_->memory + (linear_address & kAddressMask); }
  std::uint8_t* at(std::uint16_t segment, std::uint16_t offset) { return at(linear(segment, offset)); }
  std::uint8_t peek8(std::uint32_t address) const;
  std::uint16_t peek16(std::uint32_t address) const;  // refreshes the tick counter when read
  std::uint32_t peek32(std::uint32_t address) const;
  void poke8(std::uint32_t address, std::uint8_t value);
  void poke16(std::uint32_t address, std::uint16_t value);
  void poke32(std::uint32_t address, std::uint32_t value);
  std::uint8_t bda8(std::uint16_t field) const { return peek8(bda_address(field)); }
  std::uint16_t bda16(std::uint16_t field) const { return peek16(bda_address(field)); }
  void set_bda8(std::uint16_t field, std::uint8_t v) { poke8(bda_address(field), v); }
  void set_bda16(std::uint16_t field, std::uint16_t v) { poke16(bda_address(field), v); }

  std::uint16_t equipment() const { return bda16(bda::kEquipment); }
  // B000 for a monochrome equipment word, else B800.
  std::uint16_t text_segment() const;
  std::uint8_t* text_memory() { return at(text_segment(), 0); }

  std::uint8_t* framebuffer() { return state_->framebuffer; }
  VideoState& video() { return state_->video; }
  // The 8-bit red, green, blue of a colour index 0-15 through the palette and the DAC.
  std::array<std::uint8_t, 3> colour_rgb(int index) const;
  // Bumps the video change counter; the display redraws when it sees a new value.
  // Whoever writes video memory or the video state directly calls it when done.
  void video_changed();
  std::uint32_t video_generation() const;
  // Waits until the video counter differs from seen or the timeout passes (negative: no limit).
  void wait_video(std::uint32_t seen, int timeout_ms);
  // True once the creator has begun to end: the display and waiting processes let go.
  bool shutting_down() const;

  // Process-shared lock for short critical sections.
  class Lock {
   public:
    explicit Lock(Machine& m);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pthread_mutex_t* mutex_;
  };
  Lock lock() { return Lock(*this); }

  // Input: a counter that every producer bumps, with futex wait and wake.
  std::uint32_t input_sequence() const;
  void input_arrived();  // bump and wake every waiter
  // Waits until the counter differs from seen or the timeout passes (negative: no limit).
  void wait_input(std::uint32_t seen, int timeout_ms);
  void set_input_source(InputSource source) { input_source_ = std::move(source); }
  // Asks the input source for more input; false when it has none (or there is no source).
  bool supply_input();
  // An empty poll: returns at once after a while of work, but a process that polls in a tight
  // loop is held on the input counter until input arrives (a second at most), or until the
  // next tick when it read the tick counter since its last poll, so waiting costs no CPU; one
  // that used other services (video, printer, ports) between its polls is held 10 ms at most.
  // A display is told when a module begins to wait with a changed picture.
  void idle_poll();
  // The input source has more to give (0) or wants to be asked again within ms: the next idle
  // wait ends by then.
  void limit_idle_wait(int ms);

  // Keyboard buffer (BIOS data area). A key is scan code in the high byte, character low.
  bool push_key(std::uint16_t key);         // false when the buffer is full
  bool peek_key(std::uint16_t& key) const;  // the next key, left in the buffer
  bool pop_key(std::uint16_t& key);
  std::uint16_t read_key();  // waits without spinning
  int keys_waiting() const;

  // A headless run played from an input script: nobody hears a tone or watches a pause, so the
  // timed waits of tones and delays end at once (set by the layer that installs the script).
  void set_played_from_script(bool on) { played_from_script_ = on; }
  bool skips_timed_waits() const { return played_from_script_ && state_->display_pid == 0; }

  // Tick counter: 0040:006C follows the time of day at 18.2 ticks a second. It is brought up to
  // date by refresh_ticks, by peek16/peek32 of its words and by int 1Ah; a raw pointer into
  // memory sees the value of the last refresh.
  std::uint32_t refresh_ticks();
  // Sleeps until the counter has moved on by one tick; returns the new value. Timed waits
  // (tones, delays) use this instead of reading the counter in a busy loop.
  std::uint32_t wait_next_tick();

  // Ports the system uses: the CRTC (status with alternating retrace bits, mode control for the
  // blink switch), timer channel 2 and the speaker gate. Other ports read FFh.
  std::uint8_t port_in(std::uint16_t port);
  void port_out(std::uint16_t port, std::uint8_t value);

  // Software interrupt: a registered handler if any, else the built-in BIOS service, else
  // nothing (as a vector pointing at IRET). Carry and zero flags as the service leaves them.
  void interrupt(std::uint8_t number, Registers& regs);
  // Mouse driver (33h), printer (17h) and others are registered by the layers that own them.
  void set_interrupt_handler(std::uint8_t number, InterruptHandler handler);

  // Video services used by the graphics library as well.
  void set_video_mode(std::uint8_t mode, bool clear = true);

 private:
  Machine(int fd, SharedState* state, bool creator);
  void initialise();
  void start_display();
  void bios_video(Registers& r);
  void bios_keyboard(Registers& r);
  void bios_time(Registers& r);
  void scroll(bool down, int lines, std::uint8_t attribute, int top, int left, int bottom, int right);
  void teletype(std::uint8_t ch, std::uint8_t colour);
  std::uint8_t* page_cell(int page, int row, int col);

  int fd_;
  SharedState* state_;
  bool creator_;
  pid_t display_child_ = 0;
  InputSource input_source_;
  bool supplying_ = false;
  long long last_empty_poll_ns_ = 0;
  std::uint32_t last_poll_input_ = 0;  // input counter when the last empty poll returned
  int idle_limit_ms_ = -1;             // set by the input source for the next idle wait
  bool clock_read_ = false;            // the tick counter was read since the last empty poll
  bool played_from_script_ = false;
  bool busy_ = false;  // services other than input and clock since the last poll
  std::array<InterruptHandler, 256> handlers_{};
};

// The machine of this process: the one installed, else opened on first use (attach or create).
Machine& the();
bool has_current();
void set_current(std::unique_ptr<Machine> m);
std::unique_ptr<Machine> release_current();

}  // namespace machine
