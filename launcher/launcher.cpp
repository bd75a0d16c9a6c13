#include "launcher/launcher.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "launcher/chain.h"
#include "platform/common/own_program.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "platform/screen/bios/devices.h"
#include "platform/screen/picture/shot.h"

namespace chain {
namespace {

std::string current_directory() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string{};
}

// The task directory (the launcher's current directory) removed while the run goes on.
bool task_directory_gone() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) == nullptr && errno == ENOENT;
}

// A module started again and again that takes no input and leaves the block as it found it
// does the same each time: after this many such runs in a row the run stops.
constexpr int kIdleRunLimit = 5;

std::string environment(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string{};
}

// A display that has not opened its window or given up by then is taken to be on its way.
constexpr int kWindowWaitMs = 5000;

// The run needs a window or an input script: without either nothing could answer the first
// module, which would wait for ever.
bool played_headless() {
  return environment("NETSHORT_SCREEN") == "headless" || !environment(screen::kInputEnv).empty();
}

void say_no_window(const std::string& why) {
  std::fprintf(stderr,
               "netshort: %s, so the program's window cannot be shown.\n"
               "Start netshort on a desktop, or run it without a window with an input script:\n"
               "  NETSHORT_SCREEN=headless NETSHORT_INPUT=script.txt netshort [task directory]\n",
               why.c_str());
}

bool has_a_user(machine::Machine& pc) {
  if (played_headless() || screen::wait_for_window(pc, kWindowWaitMs)) return true;
  const std::string x = environment("DISPLAY"), wayland = environment("WAYLAND_DISPLAY");
  say_no_window(x.empty() && wayland.empty() ? "no display (DISPLAY is not set)"
                                             : "the display \"" + (x.empty() ? wayland : x) + "\" cannot be opened");
  return false;
}

// How a module ended: "status 3", "signal 11 (Segmentation fault)", "a break". Statuses of
// dos_spawn_wait: the exit code, or 100h | the signal.
bool ended_by_signal(int status) { return (status & 0x100) != 0; }
int signal_of(int status) { return status & 0xFF; }
bool ended_by_break(int status) { return ended_by_signal(status) && signal_of(status) == SIGINT; }

std::string how_it_ended(int status) {
  if (ended_by_break(status)) return "by a break (Ctrl-Break)";
  if (ended_by_signal(status)) {
    const char* name = strsignal(signal_of(status));
    return "by signal " + std::to_string(signal_of(status)) + (name != nullptr ? std::string(" (") + name + ")" : "");
  }
  return "with status " + std::to_string(status);
}

// The launcher's exit status after a module's bad end: the module's status, or 128 + the signal.
int exit_status_after(int status) { return ended_by_signal(status) ? 128 + signal_of(status) : status; }

// Writes the lines from row 10 of the text screen, centred, white on black.
void show_lines(machine::Machine& pc, const std::vector<std::string>& lines) {
  pc.set_video_mode(3);
  std::uint8_t* cells = pc.text_memory();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string text = lines[i].substr(0, 78);
    const std::size_t col = (80 - text.size()) / 2;
    for (std::size_t c = 0; c < text.size(); ++c) {
      cells[((10 + i * 2) * 80 + col + c) * 2] = static_cast<std::uint8_t>(text[c]);
      cells[((10 + i * 2) * 80 + col + c) * 2 + 1] = 0x0F;
    }
  }
  pc.video_changed();
}

// The end of the run said on stderr and on the screen; with wait, until a key when someone can
// give one.
void tell_end(machine::Machine& pc, const std::string& what, bool wait) {
  std::fprintf(stderr, "netshort: %s\n", what.c_str());
  std::fflush(stderr);
  wait = wait && screen::can_answer_a_key(pc);
  show_lines(pc,
             wait ? std::vector<std::string>{what, "Press a key to end netshort."} : std::vector<std::string>{what});
  if (wait) screen::wait_for_a_key(pc);
}

void report_bad_end(machine::Machine& pc, const std::string& program, int status) {
  tell_end(pc, program + " ended " + how_it_ended(status) + "; the run stops.",
           ended_by_signal(status) && !ended_by_break(status));
}

// A reason of the launcher's own to stop the run: nothing else has said it.
void report_stop(machine::Machine& pc, const std::string& what) { tell_end(pc, what, true); }

// The machine cannot be made: with a file size limit below its memory, that is why.
std::string machine_failure(const machine::MachineError& e) {
  std::string what = e.what();
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < sizeof(machine::SharedState))
    what += "; the file size limit (ulimit -f) of " + std::to_string(limit.rlim_cur / 1024) + " KB is below the " +
            std::to_string((sizeof(machine::SharedState) + 1023) / 1024) +
            " KB of the machine's memory: raise it (ulimit -f unlimited)";
  return what;
}

// Why a module could not be started, by the DOS error of the start.
std::string start_error_text(int error) {
  switch (error) {
    case dos::kFileNotFound: return "file not found";
    case dos::kPathNotFound: return "path not found";
    case dos::kAccessDenied: return "access denied";
    case dos::kNotEnoughMemory: return "not enough memory";
    case dos::kBadFormat: return "not a program";
    default: return "the start failed";
  }
}

// A module that could not be started: said as a bad end is, with the status a shell gives
// (127 for a program not found, 126 for one that cannot be run).
int report_start_failure(machine::Machine& pc, const std::string& program, int error) {
  const std::string what = program + " cannot be started: " + start_error_text(error) + " (DOS error " +
                           std::to_string(error) + "); the run stops.";
  tell_end(pc, what, false);
  return error == dos::kFileNotFound || error == dos::kPathNotFound ? 127 : 126;
}

}  // namespace

std::string startup_module_path(const std::string& host_path, const std::string& cwd) {
  const auto slash = host_path.rfind('/');
  const std::string dir = slash == 0 ? "/" : host_path.substr(0, slash);
  std::string name = dir == cwd ? host_path.substr(slash + 1) : dos::dos_path_of(host_path);
  if (name.empty()) return {};  // on no drive
  name += module_suffix(Module::startup);
  if (name.size() > kModulePathMax) return {};
  return name;
}

bool can_have_a_user() {
  if (played_headless() || !environment("DISPLAY").empty() || !environment("WAYLAND_DISPLAY").empty()) return true;
  say_no_window("no display (DISPLAY is not set)");
  return false;
}

int run_launcher() {
  // The drives come from NETSHORT_DRIVES alone: a bad entry is refused before anything runs.
  if (const std::string problem = dos::drive_setting_problem(); !problem.empty()) {
    std::fprintf(stderr, "netshort: %s\n", problem.c_str());
    return 1;
  }
  const std::string task_directory = current_directory();
  std::unique_ptr<machine::Machine> m;
  try {
    m = machine::Machine::create();
  } catch (const machine::MachineError& e) {
    std::fprintf(stderr, "netshort: %s\n", machine_failure(e).c_str());
    return 1;
  }
  machine::Machine& pc = *m;
  auto* block = reinterpret_cast<ChainBlock*>(pc.at(kBlockSegment, kBlockOffset));
  std::memset(block, 0, sizeof *block);
  const std::string segment = word_text(kBlockSegment);
  const std::string offset = word_text(kBlockOffset);

  // The modules see the drives of the launcher's start, whatever directory they run in.
  dos::pin_drives();
  const std::string first = startup_module_path(common::own_program_path(), current_directory());
  if (first.empty()) {
    std::fprintf(stderr,
                 "netshort: the program directory is on no drive of NETSHORT_DRIVES or its DOS path "
                 "is too long; at most %zu characters fit the module name\n",
                 kModulePathMax);
    return 1;
  }
  set_module_path(*block, first);
  block->flag = chain_flag::kHandOver;
  if (!has_a_user(pc)) return 1;

  int idle_runs = 0;
  while (block->flag != chain_flag::kStop) {
    if (task_directory_gone()) {
      report_stop(pc, "the task directory " + task_directory + " was removed while netshort ran; the run stops.");
      return 1;
    }
    const std::string program = module_path(*block);
    const ChainBlock before = *block;
    const std::uint32_t input_before = pc.input_sequence();
    int status = 0;
    const int error = dos::dos_spawn_wait(program, {program, segment, offset}, status);
    pc.state().foreground_pid = 0;
    if (error != dos::kOk) return report_start_failure(pc, program, error);
    if (status != 0) {
      report_bad_end(pc, program, status);
      return exit_status_after(status);
    }
    const bool idle = std::memcmp(&before, block, sizeof before) == 0 && pc.input_sequence() == input_before;
    idle_runs = idle ? idle_runs + 1 : 0;
    if (idle_runs >= kIdleRunLimit && block->flag != chain_flag::kStop) {
      report_stop(pc, program + " ran " + std::to_string(idle_runs) +
                          " times in a row without input, leaving the block as it found it; the run stops.");
      return 1;
    }
  }
  if (task_directory_gone()) {
    report_stop(pc, "the task directory " + task_directory + " was removed while netshort ran.");
    return 1;
  }
  return 0;
}

}  // namespace chain
