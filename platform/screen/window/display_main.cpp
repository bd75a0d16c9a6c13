// netshort-screen: the display process of a run. Shows the machine's screen in an SDL window,
// turns keys and the mouse into machine input, sounds the speaker, and takes screenshots of its
// window on request. Without a display to open it clears the machine's display_pid and leaves
// the run headless. NETSHORT_SCALE sets the window's scale (whole numbers; default: the largest
// that fits the desktop).
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/futex.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <vector>
#include <unistd.h>

#include "platform/common/cp866.h"
#include "platform/machine/machine.h"
#include "platform/screen/bios/devices.h"
#include "platform/screen/bios/keys.h"
#include "platform/screen/bios/mouse.h"
#include "platform/screen/picture/png.h"
#include "platform/screen/picture/render.h"
#include "platform/screen/window/x11_capture.h"

namespace screen {
namespace {

using machine::Machine;

constexpr Uint32 kCursorBlinkMs = 133;  // about 16 frames of a 60 Hz display each phase
constexpr Uint32 kTextBlinkMs = 2 * kCursorBlinkMs;
constexpr Uint32 kFrameMs = 16;
constexpr int kAudioRate = 44100;

// Waits until the word differs from expected, a wake, or the timeout (negative: none).
void futex_wait(std::uint32_t* word, std::uint32_t expected, int timeout_ms = -1) {
  timespec ts{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1000000L};
  syscall(SYS_futex, word, FUTEX_WAIT, expected, timeout_ms >= 0 ? &ts : nullptr, nullptr, 0);
}

std::uint32_t input_waits(const Machine& m) {
  return std::atomic_ref<const std::uint32_t>(m.state().input_waits).load();
}

// PC scan code of an SDL key position (US layout positions).
std::uint8_t pc_scan(SDL_Scancode sc) {
  struct Pair {
    SDL_Scancode sdl;
    std::uint8_t pc;
  };
  static constexpr Pair kPairs[] = {
      {SDL_SCANCODE_ESCAPE, 0x01},     {SDL_SCANCODE_1, 0x02},           {SDL_SCANCODE_2, 0x03},
      {SDL_SCANCODE_3, 0x04},          {SDL_SCANCODE_4, 0x05},           {SDL_SCANCODE_5, 0x06},
      {SDL_SCANCODE_6, 0x07},          {SDL_SCANCODE_7, 0x08},           {SDL_SCANCODE_8, 0x09},
      {SDL_SCANCODE_9, 0x0A},          {SDL_SCANCODE_0, 0x0B},           {SDL_SCANCODE_MINUS, 0x0C},
      {SDL_SCANCODE_EQUALS, 0x0D},     {SDL_SCANCODE_BACKSPACE, 0x0E},   {SDL_SCANCODE_TAB, 0x0F},
      {SDL_SCANCODE_Q, 0x10},          {SDL_SCANCODE_W, 0x11},           {SDL_SCANCODE_E, 0x12},
      {SDL_SCANCODE_R, 0x13},          {SDL_SCANCODE_T, 0x14},           {SDL_SCANCODE_Y, 0x15},
      {SDL_SCANCODE_U, 0x16},          {SDL_SCANCODE_I, 0x17},           {SDL_SCANCODE_O, 0x18},
      {SDL_SCANCODE_P, 0x19},          {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
      {SDL_SCANCODE_RETURN, 0x1C},     {SDL_SCANCODE_KP_ENTER, 0x1C},    {SDL_SCANCODE_A, 0x1E},
      {SDL_SCANCODE_S, 0x1F},          {SDL_SCANCODE_D, 0x20},           {SDL_SCANCODE_F, 0x21},
      {SDL_SCANCODE_G, 0x22},          {SDL_SCANCODE_H, 0x23},           {SDL_SCANCODE_J, 0x24},
      {SDL_SCANCODE_K, 0x25},          {SDL_SCANCODE_L, 0x26},           {SDL_SCANCODE_SEMICOLON, 0x27},
      {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29},       {SDL_SCANCODE_BACKSLASH, 0x2B},
      {SDL_SCANCODE_Z, 0x2C},          {SDL_SCANCODE_X, 0x2D},           {SDL_SCANCODE_C, 0x2E},
      {SDL_SCANCODE_V, 0x2F},          {SDL_SCANCODE_B, 0x30},           {SDL_SCANCODE_N, 0x31},
      {SDL_SCANCODE_M, 0x32},          {SDL_SCANCODE_COMMA, 0x33},       {SDL_SCANCODE_PERIOD, 0x34},
      {SDL_SCANCODE_SLASH, 0x35},      {SDL_SCANCODE_KP_DIVIDE, 0x35},   {SDL_SCANCODE_KP_MULTIPLY, 0x37},
      {SDL_SCANCODE_SPACE, 0x39},      {SDL_SCANCODE_F1, 0x3B},          {SDL_SCANCODE_F2, 0x3C},
      {SDL_SCANCODE_F3, 0x3D},         {SDL_SCANCODE_F4, 0x3E},          {SDL_SCANCODE_F5, 0x3F},
      {SDL_SCANCODE_F6, 0x40},         {SDL_SCANCODE_F7, 0x41},          {SDL_SCANCODE_F8, 0x42},
      {SDL_SCANCODE_F9, 0x43},         {SDL_SCANCODE_F10, 0x44},         {SDL_SCANCODE_HOME, 0x47},
      {SDL_SCANCODE_KP_7, 0x47},       {SDL_SCANCODE_UP, 0x48},          {SDL_SCANCODE_KP_8, 0x48},
      {SDL_SCANCODE_PAGEUP, 0x49},     {SDL_SCANCODE_KP_9, 0x49},        {SDL_SCANCODE_KP_MINUS, 0x4A},
      {SDL_SCANCODE_LEFT, 0x4B},       {SDL_SCANCODE_KP_4, 0x4B},        {SDL_SCANCODE_KP_5, 0x4C},
      {SDL_SCANCODE_RIGHT, 0x4D},      {SDL_SCANCODE_KP_6, 0x4D},        {SDL_SCANCODE_KP_PLUS, 0x4E},
      {SDL_SCANCODE_END, 0x4F},        {SDL_SCANCODE_KP_1, 0x4F},        {SDL_SCANCODE_DOWN, 0x50},
      {SDL_SCANCODE_KP_2, 0x50},       {SDL_SCANCODE_PAGEDOWN, 0x51},    {SDL_SCANCODE_KP_3, 0x51},
      {SDL_SCANCODE_INSERT, 0x52},     {SDL_SCANCODE_KP_0, 0x52},        {SDL_SCANCODE_DELETE, 0x53},
      {SDL_SCANCODE_KP_PERIOD, 0x53},  {SDL_SCANCODE_F11, 0x85},         {SDL_SCANCODE_F12, 0x86},
  };
  for (const Pair& p : kPairs)
    if (p.sdl == sc) return p.pc;
  return 0;
}

bool is_keypad(SDL_Scancode sc) { return sc >= SDL_SCANCODE_KP_DIVIDE && sc <= SDL_SCANCODE_KP_PERIOD; }

// Standard error pointed at /dev/null for its lifetime.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

// The square wave of timer channel 2 while the speaker gate is on.
struct Speaker {
  SDL_AudioDeviceID device = 0;
  bool tried = false;
  std::atomic<double> frequency{0};
  double phase = 0;

  static void callback(void* self, Uint8* stream, int len) {
    auto& s = *static_cast<Speaker*>(self);
    auto* out = reinterpret_cast<Sint16*>(stream);
    const double f = s.frequency.load();
    for (int i = 0; i < len / 2; ++i) {
      out[i] = f > 0 ? (s.phase < 0.5 ? 6000 : -6000) : 0;
      s.phase += f / kAudioRate;
      if (s.phase >= 1) s.phase -= std::floor(s.phase);
    }
  }

  void update(const machine::SpeakerState& state) {
    const bool on = (state.gate & 3) == 3 && state.divisor != 0;
    const double f = on ? 1193180.0 / state.divisor : 0;
    if (f > 0 && !tried) open();
    frequency.store(f);
    if (device != 0) SDL_PauseAudioDevice(device, f > 0 ? 0 : 1);
  }

  // A sound device that cannot be opened leaves the speaker silent; the sound libraries' own
  // complaints about it are kept off the terminal.
  void open() {
    tried = true;
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &Speaker::callback;
    want.userdata = this;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    // Without a device the subsystem goes too, and with it the driver's search for devices.
    if (device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  ~Speaker() {
    if (device != 0) SDL_CloseAudioDevice(device);
  }
};

class Display {
 public:
  explicit Display(Machine& m) : m_(m) {}
  ~Display();
  bool open();
  const std::string& failure() const { return failure_; }
  void run();

 private:
  void watch_machine();
  void wake_loop();  // an event for the event loop, unless one is pending
  void redraw();
  void present(const Picture& pic);
  void fit_window(int width, int height);
  void key_down(const SDL_KeyboardEvent& e);
  void text_input(const char* utf8);
  void mouse_motion(int wx, int wy);
  void mouse_button(Uint8 button, bool down);
  void shot_requests();
  void follow_program_moves();
  void update_shift_flags(Uint16 mod);
  void end_run();
  Uint32 blink_wait_ms() const;

  Machine& m_;
  SDL_Window* window_ = nullptr;
  Picture shown_;      // what the window surface holds now
  Picture phases_[4];  // the pictures of the blink phases for drawn_generation_
  bool phase_ready_[4] = {};
  bool surface_valid_ = false;
  int scale_ = 1;
  std::string failure_;  // why open() failed
  int picture_w_ = 0, picture_h_ = 0;
  SDL_Rect dest_{};  // the picture in window coordinates
  Picture picture_;  // the picture of a screenshot
  Uint32 drawn_generation_ = 0;
  Uint32 last_frame_ms_ = 0;
  bool drawn_once_ = false;
  BlinkPhase drawn_phase_{};
  bool host_cursor_shown_ = true;
  unsigned held_buttons_ = 0;
  std::uint8_t last_scan_ = 0;  // key whose text is awaited
  bool drop_text_ = false;      // the text of the last key down is not typed
  std::uint32_t seen_program_moves_ = 0;
  std::uint32_t seen_input_waits_ = 0;
  Uint32 wake_event_ = 0;
  std::atomic<bool> wake_pending_{false};
  std::atomic<bool> stop_{false};
  std::thread watcher_;
  Speaker speaker_;
};

Display::~Display() {
  stop_.store(true);
  m_.video_changed();
  syscall(SYS_futex, &m_.state().input_waits, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
  if (watcher_.joinable()) watcher_.join();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

bool Display::open() {
  int w = 0, h = 0;
  picture_size(m_.video(), w, h);
  scale_ = 0;
  if (const char* s = std::getenv("NETSHORT_SCALE")) scale_ = std::atoi(s);
  if (scale_ <= 0) {
    SDL_Rect usable{};
    scale_ = 1;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
      while ((scale_ + 1) * 640 <= usable.w * 9 / 10 && (scale_ + 1) * 480 <= usable.h * 9 / 10) ++scale_;
  }
  // Pixels go to the X server as they are; a GL framebuffer would cost a core's share per frame.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  window_ = SDL_CreateWindow("netshort", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w * scale_, h * scale_,
                             SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr || SDL_GetWindowSurface(window_) == nullptr) {
    // A scale of the user's is named with the window it asks for.
    if (const char* s = std::getenv("NETSHORT_SCALE"); s != nullptr && std::atoi(s) > 0)
      failure_ = std::string("NETSHORT_SCALE=") + s + ": a window of " + std::to_string(w * scale_) + " x " +
                 std::to_string(h * scale_) + " pixels cannot be opened (" + SDL_GetError() + ")";
    else failure_ = SDL_GetError();
    return false;
  }
  picture_w_ = w;
  picture_h_ = h;
  wake_event_ = SDL_RegisterEvents(1);
  SDL_StartTextInput();
  seen_program_moves_ = devices(m_).mouse.program_moves;
  watcher_ = std::thread([this] { watch_machine(); });
  return true;
}

// Wakes the event loop whenever the machine asks the display to look again, at most once a
// frame while a module draws (it changes the machine far more often), but at once when a
// module begins to wait for input.
void Display::watch_machine() {
  std::uint32_t seen = m_.video_generation();
  while (!stop_.load()) {
    m_.wait_video(seen, -1);
    seen = m_.video_generation();
    wake_loop();
    const std::uint32_t waits = input_waits(m_);
    futex_wait(&m_.state().input_waits, waits, static_cast<int>(kFrameMs));
    if (input_waits(m_) != waits) wake_loop();
  }
}

void Display::wake_loop() {
  if (wake_pending_.exchange(true)) return;
  SDL_Event e{};
  e.type = wake_event_;
  SDL_PushEvent(&e);
}

Uint32 Display::blink_wait_ms() const {
  const Uint32 t = SDL_GetTicks();
  return kCursorBlinkMs - t % kCursorBlinkMs;
}

void Display::fit_window(int width, int height) {
  // A window the user has not resized follows the picture's size.
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  if (ww == picture_w_ * scale_ && wh == picture_h_ * scale_ && (width != picture_w_ || height != picture_h_))
    SDL_SetWindowSize(window_, width * scale_, height * scale_);
  picture_w_ = width;
  picture_h_ = height;
}

// Shows pic as large as the window allows with its own proportions, centred, by nearest
// pixels. Only the part that differs from what the window shows is copied and sent.
void Display::present(const Picture& pic) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || pic.width <= 0 || pic.height <= 0) return;
  const int out_w = surface->w, out_h = surface->h;
  const double fit = std::min(static_cast<double>(out_w) / pic.width, static_cast<double>(out_h) / pic.height);
  const int dw = std::max(1, static_cast<int>(pic.width * fit));
  const int dh = std::max(1, static_cast<int>(pic.height * fit));
  const SDL_Rect dest{(out_w - dw) / 2, (out_h - dh) / 2, dw, dh};

  // The changed part of the picture, in picture pixels.
  int x0 = 0, y0 = 0, x1 = pic.width, y1 = pic.height;
  const bool full = !surface_valid_ || shown_.width != pic.width || shown_.height != pic.height || dest.x != dest_.x ||
                    dest.y != dest_.y || dest.w != dest_.w || dest.h != dest_.h;
  if (!full) {
    x0 = pic.width, y0 = pic.height, x1 = 0, y1 = 0;
    const std::size_t row_bytes = static_cast<std::size_t>(pic.width) * sizeof(std::uint32_t);
    for (int y = 0; y < pic.height; ++y) {
      const std::uint32_t* a = &pic.pixels[static_cast<std::size_t>(y * pic.width)];
      const std::uint32_t* b = &shown_.pixels[static_cast<std::size_t>(y * pic.width)];
      if (std::memcmp(a, b, row_bytes) == 0) continue;
      int first = 0, last = pic.width - 1;
      while (a[first] == b[first]) ++first;
      while (a[last] == b[last]) --last;
      x0 = std::min(x0, first);
      x1 = std::max(x1, last + 1);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y + 1);
    }
    if (x1 <= x0) return;
  }
  // Window pixels whose nearest picture pixel lies in the changed part.
  auto first_out = [](int p, int size, int dsize) { return (p * dsize + size - 1) / size; };
  SDL_Rect r = full ? SDL_Rect{0, 0, out_w, out_h}
                    : SDL_Rect{dest.x + first_out(x0, pic.width, dw), dest.y + first_out(y0, pic.height, dh), 0, 0};
  if (!full) {
    r.w = dest.x + first_out(x1, pic.width, dw) - r.x;
    r.h = dest.y + first_out(y1, pic.height, dh) - r.y;
  }

  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const SDL_PixelFormat* f = surface->format;
  const bool direct = f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0x00FF00 && f->Bmask == 0x0000FF;
  // Picture column of each window column of the rectangle, -1 outside the picture.
  std::vector<int> column(static_cast<std::size_t>(r.w));
  for (int x = r.x; x < r.x + r.w; ++x) {
    const int sx = x - dest.x;
    column[static_cast<std::size_t>(x - r.x)] = sx >= 0 && sx < dw ? sx * pic.width / dw : -1;
  }
  const std::uint32_t* previous_src = nullptr;
  for (int y = r.y; y < r.y + r.h; ++y) {
    auto* row = static_cast<std::uint8_t*>(surface->pixels) +
                static_cast<std::size_t>(y) * static_cast<std::size_t>(surface->pitch);
    const int sy = y - dest.y;
    const std::uint32_t* src = sy >= 0 && sy < dh
                                   ? &pic.pixels[static_cast<std::size_t>((sy * pic.height / dh) * pic.width)]
                                   : nullptr;
    // A window row of the same picture row as the one above is a copy of it.
    const std::size_t offset = static_cast<std::size_t>(r.x) * f->BytesPerPixel;
    const std::size_t bytes = static_cast<std::size_t>(r.w) * f->BytesPerPixel;
    if (src != nullptr && src == previous_src) {
      std::memcpy(row + offset, row - surface->pitch + offset, bytes);
      continue;
    }
    previous_src = src;
    if (src != nullptr && direct && dw == pic.width && r.x >= dest.x && r.x + r.w <= dest.x + dw) {
      std::memcpy(row + offset, src + (r.x - dest.x), bytes);
      continue;
    }
    for (int x = r.x; x < r.x + r.w; ++x) {
      const int sx = column[static_cast<std::size_t>(x - r.x)];
      const std::uint32_t c = src != nullptr && sx >= 0 ? src[sx] : 0;
      const Uint32 px = direct ? c
                               : SDL_MapRGB(f, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8),
                                            static_cast<Uint8>(c));
      std::memcpy(row + static_cast<std::size_t>(x) * f->BytesPerPixel, &px, f->BytesPerPixel);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (full) SDL_UpdateWindowSurface(window_);
  else SDL_UpdateWindowSurfaceRects(window_, &r, 1);
  shown_ = pic;
  surface_valid_ = true;
  dest_ = dest;
}

void Display::redraw() {
  const Uint32 t = SDL_GetTicks();
  const BlinkPhase phase{(t / kCursorBlinkMs) % 2 == 0, (t / kTextBlinkMs) % 2 == 0};
  const Uint32 generation = m_.video_generation();
  if (drawn_once_ && generation == drawn_generation_ && phase.cursor_on == drawn_phase_.cursor_on &&
      phase.text_on == drawn_phase_.text_on)
    return;
  if (generation != drawn_generation_ || !drawn_once_)
    std::fill(std::begin(phase_ready_), std::end(phase_ready_), false);
  const int k = (phase.cursor_on ? 2 : 0) + (phase.text_on ? 1 : 0);
  if (!phase_ready_[k]) render(m_, phases_[k], phase);
  phase_ready_[k] = true;
  drawn_generation_ = generation;
  drawn_phase_ = phase;
  drawn_once_ = true;
  const Picture& pic = phases_[k];
  if (pic.width != picture_w_ || pic.height != picture_h_) fit_window(pic.width, pic.height);
  present(pic);
  last_frame_ms_ = SDL_GetTicks();
  std::atomic_ref<std::uint32_t>(devices(m_).display.presented).store(generation);

  const MouseState& mouse = devices(m_).mouse;
  const bool pointer = mouse.installed && mouse.show_counter >= 0;
  if (pointer == host_cursor_shown_) {
    host_cursor_shown_ = !pointer;
    SDL_ShowCursor(host_cursor_shown_ ? SDL_ENABLE : SDL_DISABLE);
  }
}

void Display::shot_requests() {
  ShotRequest& q = devices(m_).shot;
  const std::uint32_t requested = std::atomic_ref<std::uint32_t>(q.requested).load();
  if (requested == std::atomic_ref<std::uint32_t>(q.done).load()) return;
  // What the user sees in the blink phase "on", read back from the window.
  render(m_, picture_, BlinkPhase{});
  if (picture_.width != picture_w_ || picture_.height != picture_h_) fit_window(picture_.width, picture_.height);
  SDL_PumpEvents();
  present(picture_);
  drawn_once_ = false;
  Picture window;
  bool ok = capture_x11_window(window_, window);
  if (!ok) {
    // Not on X11: what was put into the window surface.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    ok = surface != nullptr;
    if (ok) {
      window.width = surface->w;
      window.height = surface->h;
      window.pixels.assign(static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h), 0);
      SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                        SDL_PIXELFORMAT_XRGB8888, window.pixels.data(), surface->w * 4);
      for (auto& p : window.pixels) p &= 0xFFFFFF;
    }
  }
  ok = ok && write_png(q.path, window);
  std::atomic_ref<std::int32_t>(q.ok).store(ok ? 1 : 0);
  std::atomic_ref<std::uint32_t>(q.done).store(requested);
}

void Display::update_shift_flags(Uint16 mod) {
  std::uint8_t flags = 0;
  if (mod & KMOD_RSHIFT) flags |= 0x01;
  if (mod & KMOD_LSHIFT) flags |= 0x02;
  if (mod & KMOD_CTRL) flags |= 0x04;
  if (mod & KMOD_ALT) flags |= 0x08;
  if (mod & KMOD_NUM) flags |= 0x20;
  if (mod & KMOD_CAPS) flags |= 0x40;
  m_.set_bda8(machine::bda::kShiftFlags,
              static_cast<std::uint8_t>((m_.bda8(machine::bda::kShiftFlags) & 0x90) | flags));
}

void Display::key_down(const SDL_KeyboardEvent& e) {
  const Uint16 mod = e.keysym.mod;
  update_shift_flags(mod);
  const SDL_Scancode sc = e.keysym.scancode;
  const bool ctrl = (mod & KMOD_CTRL) != 0, alt = (mod & KMOD_ALT) != 0, shift = (mod & KMOD_SHIFT) != 0;
  if (ctrl && (sc == SDL_SCANCODE_PAUSE || sc == SDL_SCANCODE_SCROLLLOCK)) {
    ctrl_break(m_);
    return;
  }
  if (sc == SDL_SCANCODE_INSERT || sc == SDL_SCANCODE_KP_0) {
    m_.set_bda8(machine::bda::kShiftFlags, static_cast<std::uint8_t>(m_.bda8(machine::bda::kShiftFlags) ^ 0x80));
  }
  const std::uint8_t scan = pc_scan(sc);
  const keys::Key* key = keys::by_scan(scan);
  const keys::Modifier modifier = alt     ? keys::Modifier::Alt
                                  : ctrl  ? keys::Modifier::Ctrl
                                  : shift ? keys::Modifier::Shift
                                          : keys::Modifier::None;
  // Keys that type a character wait for the text the desktop's layout makes of them.
  const bool types = (key != nullptr && (key->normal & 0xFF) >= 0x20) || (is_keypad(sc) && (mod & KMOD_NUM) != 0) ||
                     sc == SDL_SCANCODE_KP_MINUS || sc == SDL_SCANCODE_KP_PLUS;
  if (types && (modifier == keys::Modifier::None || modifier == keys::Modifier::Shift)) {
    last_scan_ = scan;
    drop_text_ = false;
    return;
  }
  // The desktop may still make text of Alt or Ctrl with a key: the keystroke above stands for it.
  last_scan_ = 0;
  drop_text_ = true;
  if (key == nullptr) return;
  const std::uint16_t stroke = keys::keystroke(*key, modifier);
  if (stroke != 0) m_.push_key(stroke);
}

void Display::text_input(const char* utf8) {
  if (drop_text_) {
    drop_text_ = false;
    return;
  }
  const std::string_view s(utf8);
  std::size_t i = 0;
  while (i < s.size()) {
    const int b = cp866::from_unicode(cp866::decode_utf8(s, i));
    if (b <= 0) continue;
    const auto c = static_cast<std::uint8_t>(b);
    std::uint16_t stroke = keys::for_character(c);
    if (last_scan_ != 0) stroke = static_cast<std::uint16_t>((last_scan_ << 8) | c);
    last_scan_ = 0;
    m_.push_key(stroke);
  }
}

void Display::mouse_motion(int wx, int wy) {
  if (dest_.w == 0 || dest_.h == 0) return;  // nothing shown yet
  const mouse::VirtualSize vs = mouse::virtual_size(m_.video());
  const int x = (wx - dest_.x) * vs.width / std::max(1, dest_.w);
  const int y = (wy - dest_.y) * vs.height / std::max(1, dest_.h);
  mouse::move_to(m_, x, y);
}

void Display::mouse_button(Uint8 button, bool down) {
  const unsigned bit = button == SDL_BUTTON_LEFT     ? 1u
                       : button == SDL_BUTTON_RIGHT  ? 2u
                       : button == SDL_BUTTON_MIDDLE ? 4u
                                                     : 0u;
  if (bit == 0) return;
  held_buttons_ = down ? held_buttons_ | bit : held_buttons_ & ~bit;
  mouse::set_buttons(m_, held_buttons_);
}

// A program moved the pointer: the host pointer follows, so the next motion starts there.
void Display::follow_program_moves() {
  const MouseState& s = devices(m_).mouse;
  if (s.program_moves == seen_program_moves_) return;
  seen_program_moves_ = s.program_moves;
  if (SDL_GetMouseFocus() != window_) return;
  const mouse::VirtualSize vs = mouse::virtual_size(m_.video());
  SDL_WarpMouseInWindow(window_, dest_.x + (s.x * dest_.w + dest_.w / 2) / vs.width,
                        dest_.y + (s.y * dest_.h + dest_.h / 2) / vs.height);
}

// Closing the window ends the whole run: the module in the foreground, then the creator.
void Display::end_run() {
  const machine::SharedState& s = m_.state();
  if (std::atomic_ref<const std::uint32_t>(s.shutdown).load() != 0) return;
  if (s.foreground_pid > 0 && s.foreground_pid != s.creator_pid) kill(s.foreground_pid, SIGTERM);
  if (s.creator_pid > 0) kill(s.creator_pid, SIGTERM);
}

void Display::run() {
  bool running = true;
  while (running && std::atomic_ref<const std::uint32_t>(m_.state().shutdown).load() == 0) {
    speaker_.update(m_.state().speaker);
    shot_requests();
    // At most one picture a frame while a module draws.
    const Uint32 since_frame = SDL_GetTicks() - last_frame_ms_;
    const bool changed = !drawn_once_ || m_.video_generation() != drawn_generation_;
    int wait_ms = blinks(m_) ? static_cast<int>(blink_wait_ms()) : -1;
    // A module that waits for input shows its picture now.
    const std::uint32_t waits = input_waits(m_);
    if (since_frame >= kFrameMs || (changed && waits != seen_input_waits_)) {
      seen_input_waits_ = waits;
      redraw();
    } else if (changed) wait_ms = static_cast<int>(kFrameMs - since_frame);
    follow_program_moves();

    SDL_Event e;
    const bool got = wait_ms >= 0 ? SDL_WaitEventTimeout(&e, wait_ms) != 0 : SDL_WaitEvent(&e) != 0;
    bool pending = got;
    while (pending) {
      if (e.type == SDL_QUIT) {
        end_run();
        running = false;
      } else if (e.type == wake_event_) {
        wake_pending_.store(false);
      } else if (e.type == SDL_KEYDOWN) {
        key_down(e.key);
      } else if (e.type == SDL_KEYUP) {
        update_shift_flags(e.key.keysym.mod);
      } else if (e.type == SDL_TEXTINPUT) {
        text_input(e.text.text);
      } else if (e.type == SDL_MOUSEMOTION) {
        mouse_motion(e.motion.x, e.motion.y);
      } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
        mouse_button(e.button.button, e.type == SDL_MOUSEBUTTONDOWN);
      } else if (e.type == SDL_WINDOWEVENT) {
        drawn_once_ = false;
        surface_valid_ = false;
      }
      pending = SDL_PollEvent(&e) != 0;
    }
  }
}

}  // namespace
}  // namespace screen

// The desktop's message bus library keeps a buffer to the end: not a leak of this program.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main() {
  // The display ends with the process that started it, however that ends.
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) return 0;
  auto m = machine::Machine::attach();
  if (!m) {
    std::fprintf(stderr, "netshort-screen: no machine to show (%s)\n", machine::kEnvironmentName);
    return 1;
  }
  const char* x_display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A Wayland display named relative to XDG_RUNTIME_DIR cannot be reached without it.
  const bool wayland_reachable = wayland != nullptr && *wayland != '\0' &&
                                 (*wayland == '/' || (runtime != nullptr && *runtime != '\0'));
  const bool desktop = (x_display != nullptr && *x_display != '\0') || wayland_reachable;
  // Only a desktop's window will do: SDL's off-screen and console drivers would show nothing.
  if (std::getenv("SDL_VIDEODRIVER") == nullptr)
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland_reachable ? "wayland,x11" : "x11");
  if (!desktop || SDL_Init(SDL_INIT_VIDEO) != 0) {
    // No display: the run goes on headless.
    std::atomic_ref<pid_t>(m->state().display_pid).store(0);
    return 0;
  }
  int status = 0;
  {
    screen::Display display(*m);
    if (display.open()) {
      std::atomic_ref<std::uint32_t>(screen::devices(*m).display.window_open).store(1);
      display.run();
    } else {
      std::fprintf(stderr, "netshort-screen: %s\n", display.failure().c_str());
      status = 1;
    }
  }
  SDL_Quit();
  std::atomic_ref<pid_t>(m->state().display_pid).store(0);
  return status;
}
