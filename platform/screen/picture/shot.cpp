/*
 * Takes screenshots and text dumps, and tells whether and how the display process ended. Its life
 * is read from /proc under the pid in the machine's state. A window shot is a numbered request
 * left in the machine's devices, then polled until the display answers that number;
 * take_screenshot() renders here when this fails. Fields the display may change meanwhile are read
 * through atomic_ref.
 */
#include "platform/screen/picture/shot.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "platform/screen/bios/devices.h"
#include "platform/screen/picture/png.h"
#include "platform/screen/picture/render.h"

namespace screen {

namespace {

// The fields of /proc/PID/stat after the program's name, from the state (field 3) on.
std::vector<std::string> process_fields(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return {};
  // The name may itself hold spaces and parentheses, so only the last one ends it: "7 (a) b) S 1"
  // yields S and 1.
  const std::size_t paren = line.rfind(')');
  if (paren == std::string::npos) return {};
  std::istringstream rest(line.substr(paren + 1));
  std::vector<std::string> fields;
  for (std::string f; rest >> f;) fields.push_back(f);
  return fields;
}

// No fields means that the process could not be read, which counts as ended; Z is a zombie, X a
// dead process.
bool ended(const std::vector<std::string>& fields) { return fields.empty() || fields[0] == "Z" || fields[0] == "X"; }

}  // namespace

bool display_running(machine::Machine& m) {
  const pid_t pid = std::atomic_ref<pid_t>(m.state().display_pid).load();
  // A display that has ended stays a zombie until its parent waits for it.
  return pid > 0 && !ended(process_fields(pid));
}

std::optional<std::string> display_death(machine::Machine& m) {
  const pid_t pid = std::atomic_ref<pid_t>(m.state().display_pid).load();
  if (pid <= 0) return std::nullopt;
  const std::vector<std::string> fields = process_fields(pid);
  if (!ended(fields)) return std::nullopt;
  // A display that ends in order clears display_pid first; it may be on its way out.
  if (std::atomic_ref<pid_t>(m.state().display_pid).load() != pid) return std::nullopt;
  // Field 52, the exit code as waitpid gives it.
  constexpr std::size_t kExitCode = 52 - 3;
  // The process is gone or its line too short: it did die, but the cause is unknown, hence an
  // empty string and not nullopt.
  if (fields.size() <= kExitCode) return std::string{};
  // A raw wait status: 11 means killed by signal 11, 256 means exit status 1.
  const int status = std::atoi(fields[kExitCode].c_str());
  if (WIFSIGNALED(status)) {
    const char* name = strsignal(WTERMSIG(status));
    return "by signal " + std::to_string(WTERMSIG(status)) + (name != nullptr ? std::string(" (") + name + ")" : "");
  }
  return "with status " + std::to_string(WEXITSTATUS(status));
}

bool write_screenshot(machine::Machine& m, const std::string& path) {
  Picture pic;
  render(m, pic);
  return write_png(path, pic);
}

bool request_window_shot(machine::Machine& m, const std::string& path) {
  // The path must leave room for its terminating zero, which is copied along.
  if (!display_running(m) || path.size() >= sizeof(ShotRequest::path)) return false;
  ShotRequest& q = devices(m).shot;
  std::uint32_t ticket = 0;
  {
    auto guard = m.lock();
    std::memcpy(q.path, path.c_str(), path.size() + 1);
    q.ok = 0;
    // Raised last, once the path is in place and the old result cleared. fetch_add gives the
    // previous number, so one more is this request's ticket.
    ticket = std::atomic_ref<std::uint32_t>(q.requested).fetch_add(1) + 1;
  }
  m.video_changed();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // ok counts only once done shows this very ticket; an earlier request's answer is passed over.
    if (std::atomic_ref<std::uint32_t>(q.done).load() == ticket) return std::atomic_ref<std::int32_t>(q.ok).load() == 1;
    if (!display_running(m)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

bool wait_for_window(machine::Machine& m, int timeout_ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Tested before the process and the clock, so an open window is reported even with a timeout
    // of 0.
    if (std::atomic_ref<std::uint32_t>(devices(m).display.window_open).load() != 0) return true;
    if (!display_running(m)) return false;
    if (std::chrono::steady_clock::now() >= until) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool take_screenshot(machine::Machine& m, const std::string& path) {
  if (request_window_shot(m, path)) return true;
  return write_screenshot(m, path);
}

bool write_text_dump(machine::Machine& m, const std::string& path) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text_dump(m);
  // Forces buffered bytes out so that the stream state below covers a failed write as well as a
  // failed open.
  f.flush();
  return static_cast<bool>(f);
}

}  // namespace screen
