// Installation of the devices on a machine, and the input script as the machine's input source.
#include "platform/screen/bios/devices.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <signal.h>
#include <string_view>

#include "platform/screen/bios/keys.h"
#include "platform/screen/bios/mouse.h"
#include "platform/screen/bios/printer.h"
#include "platform/screen/script/script.h"
#include "platform/screen/picture/shot.h"

namespace screen {
namespace {

using machine::Machine;

// Device area: the shared structs start at the first 8-byte boundary inside it.
constexpr std::size_t kDeviceAlign = 8;
static_assert(sizeof(DeviceState) + kDeviceAlign <= sizeof(machine::SharedState::device_reserve));
static_assert(std::is_trivially_copyable_v<DeviceState> && std::is_standard_layout_v<DeviceState>);

// Exit status of a run whose input script is used up or malformed.
constexpr int kScriptStatus = 3;
// Exit status of a run whose window program has died.
constexpr int kWindowStatus = 4;
// How often an empty poll looks whether the window program still runs.
constexpr auto kWindowCheckEvery = std::chrono::milliseconds(100);

// How long a module may go on finding no input after the script is used up before the run ends
// (a module that only looks for a key between other work finishes that work first).
constexpr auto kUsedUpGrace = std::chrono::seconds(1);
// The longest idle wait of a poll within that time.
constexpr int kUsedUpPollMs = 10;

// What one process keeps of its devices: the printer it opened and the script it read.
struct Context {
  Printer printer{Printer::configured_path()};
  std::string script_path;
  std::vector<ScriptEvent> events;
  bool used_up = false;
  std::chrono::steady_clock::time_point used_up_since{};
  std::chrono::steady_clock::time_point window_checked{};
};

[[noreturn]] void end_run(const std::string& message, int status = kScriptStatus) {
  std::fprintf(stderr, "netshort: %s\n", message.c_str());
  std::fflush(stderr);
  std::exit(status);
}

// A window program that died leaves the run without its screen: the run ends, saying so.
void check_window(Machine& m, Context& ctx) {
  const auto now = std::chrono::steady_clock::now();
  if (now - ctx.window_checked < kWindowCheckEvery) return;
  ctx.window_checked = now;
  if (const std::optional<std::string> how = display_death(m))
    end_run("the window program netshort-screen ended" + (how->empty() ? "" : " " + *how) + "; the run stops",
            kWindowStatus);
}

// The script runs out (or there is none): with a window the user goes on; headless the run
// ends once the module keeps waiting.
bool used_up(Machine& m, Context& ctx) {
  check_window(m, ctx);
  if (display_running(m)) return false;
  const auto now = std::chrono::steady_clock::now();
  if (!ctx.used_up) {
    ctx.used_up = true;
    ctx.used_up_since = now;
  }
  if (now - ctx.used_up_since < kUsedUpGrace) {
    // A module that looks for a key between other work goes on with it at its pace.
    m.limit_idle_wait(kUsedUpPollMs);
    return false;
  }
  if (ctx.script_path.empty())
    end_run(std::string("the program waits for input, but a run without a window needs an input script (") + kInputEnv +
            ")");
  end_run("the input script " + ctx.script_path + " is used up while the program waits for input");
}

// Delivers one input event; shots and dumps are taken first.
bool deliver(Machine& m, ScriptState& st, const ScriptEvent& e) {
  switch (e.kind) {
    case ScriptEvent::Kind::Key:
      ++st.next_event;
      if (e.key == keys::kCtrlBreak) ctrl_break(m);
      else m.push_key(e.key);
      return true;
    case ScriptEvent::Kind::Text: {
      if (st.text_done >= e.text.size()) st.text_done = 0;
      const auto c = static_cast<std::uint8_t>(e.text[st.text_done]);
      if (++st.text_done >= e.text.size()) {
        st.text_done = 0;
        ++st.next_event;
      }
      m.push_key(keys::for_character(c));
      return true;
    }
    case ScriptEvent::Kind::Move:
      ++st.next_event;
      mouse::move_to(m, e.x, e.y);
      return true;
    case ScriptEvent::Kind::Click:
      ++st.next_event;
      mouse::move_to(m, e.x, e.y);
      mouse::set_buttons(m, devices(m).mouse.buttons | e.buttons);
      st.release_pending = static_cast<std::uint16_t>(e.buttons);
      return true;
    default: return false;
  }
}

// What a poll that found no input gets from the script. The graphics screens empty the keyboard
// buffer (and the press counters) before they wait, so there an event goes to the second empty
// poll in a row, the one of the wait; a text screen gets it at the first. "wait" takes one empty
// poll and gives nothing.
bool supply(Machine& m, Context& ctx) {
  check_window(m, ctx);
  ScriptState& st = devices(m).script;
  if (st.release_pending != 0) {
    const unsigned held = devices(m).mouse.buttons & ~unsigned{st.release_pending};
    st.release_pending = 0;
    st.empty_polls = 0;
    mouse::set_buttons(m, held);
    return true;
  }
  while (st.next_event < ctx.events.size()) {
    const ScriptEvent& e = ctx.events[st.next_event];
    const std::string where = ctx.script_path + ":" + std::to_string(e.line) + ": cannot write ";
    if (e.kind == ScriptEvent::Kind::Shot) {
      ++st.next_event;
      if (!take_screenshot(m, e.text)) end_run(where + e.text);
    } else if (e.kind == ScriptEvent::Kind::Dump) {
      ++st.next_event;
      if (!write_text_dump(m, e.text)) end_run(where + e.text);
    } else {
      break;
    }
  }
  if (st.next_event >= ctx.events.size()) return used_up(m, ctx);
  // Events are left: the module's next poll comes without an idle wait.
  m.limit_idle_wait(0);
  ctx.used_up = false;
  const ScriptEvent& e = ctx.events[st.next_event];
  ++st.empty_polls;
  if (e.kind == ScriptEvent::Kind::Wait) {
    ++st.next_event;
    return false;
  }
  if (!m.video().text && st.empty_polls < 2) return false;
  st.empty_polls = 0;
  return deliver(m, st, e);
}

void install_mouse_driver(Machine& m) {
  const char* mouse = std::getenv(kMouseEnv);
  if (mouse != nullptr && std::string_view(mouse) == "none") return;
  MouseState& s = devices(m).mouse;
  s.installed = 1;
  mouse::reset(s, m.video());
  // The vector points at the driver's entry in the BIOS area; its first byte is not 0.
  m.poke16(machine::vector_address(machine::kMouseInterrupt), 0xFF53);
  m.poke16(machine::vector_address(machine::kMouseInterrupt) + 2, 0xF000);
}

void drain_keys(Machine& m) {
  std::uint16_t key = 0;
  while (m.pop_key(key)) {
  }
}

}  // namespace

DeviceState& devices(Machine& m) {
  auto base = reinterpret_cast<std::uintptr_t>(m.state().device_reserve);
  base = (base + kDeviceAlign - 1) & ~std::uintptr_t{kDeviceAlign - 1};
  return *reinterpret_cast<DeviceState*>(base);
}

void ctrl_break(Machine& m) {
  drain_keys(m);
  m.push_key(keys::kCtrlBreak);
  m.set_bda8(machine::bda::kBreakFlag, static_cast<std::uint8_t>(m.bda8(machine::bda::kBreakFlag) | 0x80));
  const pid_t module = m.state().foreground_pid;
  if (module > 0) kill(module, SIGINT);
}

void anchor_input_script() {
  const char* script = std::getenv(kInputEnv);
  if (script == nullptr || *script == '\0' || script[0] == '/') return;
  std::error_code error;
  const auto full = std::filesystem::absolute(script, error);
  if (!error) setenv(kInputEnv, full.c_str(), 1);
}

bool can_answer_a_key(Machine& m) {
  const char* script = std::getenv(kInputEnv);
  return display_running(m) || (script != nullptr && *script != '\0');
}

void wait_for_a_key(Machine& m) {
  drain_keys(m);
  // Polled as a module polls, so that an input script's "wait" lines cost a poll each.
  std::uint16_t key = 0;
  while (!m.peek_key(key))
    if (!m.supply_input()) m.idle_poll();
  m.read_key();
}

void install(Machine& m) {
  if (m.is_creator()) install_mouse_driver(m);
  auto ctx = std::make_shared<Context>();
  if (const char* script = std::getenv(kInputEnv); script != nullptr && *script != '\0') {
    // The run's later processes may work in other directories: they get the script's full name.
    if (m.is_creator()) {
      anchor_input_script();
      script = std::getenv(kInputEnv);
    }
    ctx->script_path = script;
    try {
      ctx->events = load_script(script);
    } catch (const ScriptError& e) {
      end_run(e.what());
    }
    m.set_input_source([ctx](Machine& mm) { return supply(mm, *ctx); });
    m.set_played_from_script(true);
  } else {
    // No script: only a window can answer a wait.
    m.set_input_source([ctx](Machine& mm) { return used_up(mm, *ctx); });
  }
  m.set_interrupt_handler(machine::kMouseInterrupt, [](Machine& mm, machine::Registers& r) { mouse::service(mm, r); });
  m.set_interrupt_handler(machine::kPrinterInterrupt, [ctx](Machine&, machine::Registers& r) {
    ctx->printer.service(r);
    ctx->used_up = false;
  });
}

}  // namespace screen

// Linking the library installs the devices: programs are linked with this symbol required, so
// the registration below is always part of them.
extern "C" {
extern const int netshort_screen_devices;
const int netshort_screen_devices = [] {
  machine::set_device_installer(&screen::install);
  return 1;
}();
}
