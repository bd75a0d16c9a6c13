/*
 * Serves printer calls either by writing raw bytes to a device or file, or by feeding text to a
 * shell command when the path starts with '|'. In command mode bytes collect in pending_ as UTF-8,
 * flush() moves them into a socket that is the command's standard input, and ESC '@' makes
 * end_job() close that input and collect the exit status. Calls wait briefly and answer busy
 * instead of blocking, so a caller repeats the same byte until the answer changes. Failures go
 * through fail(), which ends the job and leaves one text for the whole process in failure_text().
 */
#include "platform/screen/bios/printer.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <csignal>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/common/cp866.h"
#include "platform/screen/bios/devices.h"

namespace screen {

namespace {

using Clock = std::chrono::steady_clock;

// How long a command just started is watched for ending at once (no such command, no queue).
constexpr auto kSettleTime = std::chrono::milliseconds(300);
constexpr auto kSettleStep = std::chrono::milliseconds(10);
// Bytes kept for a command that has not taken them yet; past that the printer is busy.
constexpr std::size_t kPendingMax = 4096;
// How long one call waits for the command before it says busy.
constexpr int kBusyWaitMs = 50;

constexpr std::uint8_t kBell = 0x07;
constexpr std::uint8_t kEscape = 0x1B;

std::string& failure_text() {
  static std::string text;
  return text;
}

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// The first line of what the command wrote to its error output.
std::string first_line(int fd) {
  if (fd < 0) return {};
  char text[512];
  // Reading at offset 0 matters because the command shares this descriptor's file position, which
  // stands at the end of what it wrote.
  const ssize_t n = pread(fd, text, sizeof text, 0);
  if (n <= 0) return {};
  std::string line(text, static_cast<std::size_t>(n));
  line = line.substr(0, line.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

std::string how_it_ended(int wait_status) {
  if (WIFSIGNALED(wait_status)) return "signal " + std::to_string(WTERMSIG(wait_status));
  return "status " + std::to_string(WEXITSTATUS(wait_status));
}

}  // namespace

const std::string& printer_failure() { return failure_text(); }

// A set variable wins even when it is empty, which leaves no printer although /dev/lp0 may be
// writable.
std::string Printer::configured_path() {
  if (const char* p = std::getenv(kPrinterEnv)) return p;
  if (access("/dev/lp0", W_OK) == 0) return "/dev/lp0";
  return {};
}

Printer::Printer(std::string path) : path_(std::move(path)) {
  if (!path_.empty() && path_[0] == '|') {
    command_ = path_.substr(1);
    // With nothing but spaces after the bar, find_first_not_of gives npos and the whole command is
    // erased; start_job() then refuses, so the printer reads as not ready.
    command_.erase(0, command_.find_first_not_of(' '));
  }
}

Printer::~Printer() {
  // A printout left without its reset still ends as a job, within the job's wait.
  while (child_ > 0 && !failed_ && end_job() == printer_status::kBusy) {
  }
  // Closes the job's socket and clears fd_, so the close below applies to a plain device or file.
  stop_job();
  if (fd_ >= 0) close(fd_);
}

bool Printer::open() {
  if (fd_ >= 0) return true;
  if (path_.empty()) return false;
  if (path_[0] == '|') return start_job();
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  return fd_ >= 0;
}

// The command in a process group of its own, with a socket for its standard input; its output
// is not the program's screen, its error output is kept for the failure's text.
bool Printer::start_job() {
  failure_text().clear();
  failed_ = false;
  if (command_.empty()) return false;
  int ends[2];
  // Both ends are close-on-exec, so the command keeps just the copy made by dup2; an inherited
  // copy of the writing end would keep it from seeing the end of its input.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    fail("cannot be started");
    return false;
  }
  // A small send buffer limits how much the kernel takes ahead of the command, so a stalled
  // command soon shows as bytes left in pending_.
  const int small = static_cast<int>(kPendingMax);
  setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  errors_ = memfd_create("netshort-printer-errors", MFD_CLOEXEC);
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    dup2(ends[0], STDIN_FILENO);
    if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) dup2(null, STDOUT_FILENO);
    if (errors_ >= 0) dup2(errors_, STDERR_FILENO);
    execl("/bin/sh", "sh", "-c", command_.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must drop its copy of the command's end, or sends would not fail once the command
  // is gone.
  close(ends[0]);
  if (pid < 0) {
    close(ends[1]);
    fail("cannot be started");
    return false;
  }
  // Set on both sides of the fork, so the group exists whichever process runs first and stop_job()
  // can signal it.
  setpgid(pid, pid);
  shutdown(ends[1], SHUT_RD);
  fd_ = ends[1];
  child_ = pid;
  exit_ = -1;
  input_ended_ = false;
  pending_.clear();
  progress_ms_ = now_ms();
  return true;
}

// Reaps the command at most once: exit_ stays -1 while it runs and then keeps the wait status,
// which later calls and the failure texts use.
bool Printer::job_alive() {
  if (child_ <= 0 || exit_ >= 0) return false;
  int status = 0;
  if (waitpid(child_, &status, WNOHANG) != child_) return true;
  exit_ = status;
  return false;
}

void Printer::fail(const std::string& why) {
  std::string text = command_ + " " + why;
  // The error output has to be read before stop_job(), which closes errors_.
  if (const std::string line = first_line(errors_); !line.empty()) text += "\n" + line;
  stop_job();
  failed_ = true;
  failure_text() = text;
}

void Printer::stop_job() {
  if (child_ > 0) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    // A status already collected means the process id is free for reuse, so signals go out just
    // while exit_ is negative.
    if (exit_ < 0) {
      kill(-child_, SIGTERM);
      kill(child_, SIGTERM);
      while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
  child_ = -1;
  if (errors_ >= 0) close(errors_);
  errors_ = -1;
  pending_.clear();
}

// False means the job has failed and been stopped; true can still leave bytes in pending_ when the
// command is slow. The wait is spent once per call, since wait_ms drops to 0 after the poll.
bool Printer::flush(int wait_ms) {
  while (!pending_.empty()) {
    const ssize_t n = send(fd_, pending_.data(), pending_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      pending_.erase(0, static_cast<std::size_t>(n));
      // Restarted whenever bytes are accepted, so the time limit measures a stall and not the
      // length of the printout.
      progress_ms_ = now_ms();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && job_alive()) {
      if (wait_ms <= 0) return true;
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, wait_ms);
      wait_ms = 0;
      continue;
    }
    // The command has gone: its status when it shows within the settle time.
    for (auto waited = std::chrono::milliseconds(0); job_alive() && waited < kSettleTime; waited += kSettleStep)
      std::this_thread::sleep_for(kSettleStep);
    fail(exit_ >= 0 ? "ended (" + how_it_ended(exit_) + ") before taking the printout" : "does not take the printout");
    return false;
  }
  return true;
}

// Can be called again after busy: input_ended_ records that the input is already closed, so a
// repeat goes straight to waiting for the exit.
std::uint8_t Printer::end_job() {
  if (!input_ended_) {
    if (!flush(kBusyWaitMs)) return printer_status::kNotReady;
    if (!pending_.empty()) {
      if (now_ms() - progress_ms_ < kJobWaitMs) return printer_status::kBusy;
      fail("took nothing for " + std::to_string(kJobWaitMs / 1000) + " s");
      return printer_status::kNotReady;
    }
    shutdown(fd_, SHUT_WR);
    input_ended_ = true;
    // The command gets a fresh kJobWaitMs to finish, counted from the end of its input.
    progress_ms_ = now_ms();
  }
  for (int waited = 0; job_alive() && waited < kBusyWaitMs; waited += 5)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (job_alive()) {
    if (now_ms() - progress_ms_ < kJobWaitMs) return printer_status::kBusy;
    fail("did not end within " + std::to_string(kJobWaitMs / 1000) + " s of its printout");
    return printer_status::kNotReady;
  }
  // A command that ended with bytes of the printout unread leaves the socket reset.
  int error = 0;
  socklen_t size = sizeof error;
  getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
  if (error == ECONNRESET) {
    fail("ended (" + how_it_ended(exit_) + ") before taking the printout");
    return printer_status::kNotReady;
  }
  if (!WIFEXITED(exit_) || WEXITSTATUS(exit_) != 0) {
    fail("ended with " + how_it_ended(exit_));
    return printer_status::kNotReady;
  }
  stop_job();
  return printer_status::kReady;
}

std::uint8_t Printer::status() {
  if (command_.empty()) return open() ? printer_status::kReady : printer_status::kNotReady;
  if (failed_) {
    // Told once; the next status starts a new job.
    failed_ = false;
    return printer_status::kNotReady;
  }
  if (child_ > 0) {
    // After the input has ended an exit is expected, and end_job() judges it; before that it is a
    // failure.
    if (job_alive() || input_ended_)
      return pending_.size() < kPendingMax ? printer_status::kReady : printer_status::kBusy;
    fail("ended (" + how_it_ended(exit_) + ") before taking the printout");
    return printer_status::kNotReady;
  }
  if (!start_job()) return printer_status::kNotReady;
  // Up to 30 checks, 10 ms apart, catch a command that ends at once, such as the shell's status
  // 127 for an unknown name.
  for (auto waited = std::chrono::milliseconds(0); waited < kSettleTime; waited += kSettleStep) {
    if (!job_alive()) {
      fail("ended (" + how_it_ended(exit_) + ") before taking the printout");
      return printer_status::kNotReady;
    }
    std::this_thread::sleep_for(kSettleStep);
  }
  return printer_status::kReady;
}

// One byte of the printout as the spooler's text. The job starts once; after its failure the
// rest of the printout goes nowhere, and the reset ends the printout.
std::uint8_t Printer::put_text(std::uint8_t byte) {
  if (escape_) {
    if (byte != '@') {
      escape_ = false;
      return failed_ ? printer_status::kNotReady : printer_status::kReady;
    }
    // With no job to end, the reset just clears the failure, reporting it one last time, so the
    // next printout can start a new job.
    if (failed_ || child_ <= 0) {
      escape_ = false;
      const bool was_failed = failed_;
      failed_ = false;
      return was_failed ? printer_status::kNotReady : printer_status::kReady;
    }
    const std::uint8_t result = end_job();
    // On busy escape_ stays set, so the repeated '@' comes back here instead of being printed.
    if (result != printer_status::kBusy) {
      escape_ = false;
      failed_ = false;
    }
    return result;
  }
  if (byte == kEscape) {
    escape_ = true;
    return failed_ ? printer_status::kNotReady : printer_status::kReady;
  }
  if (failed_) return printer_status::kNotReady;
  if (child_ <= 0 && !start_job()) return printer_status::kNotReady;
  if (byte == kBell || byte == '\r' || (byte < 0x20 && byte != '\n' && byte != '\t' && byte != '\f'))
    return printer_status::kReady;
  if (pending_.size() >= kPendingMax) {
    if (!flush(kBusyWaitMs)) return printer_status::kNotReady;
    if (pending_.size() >= kPendingMax) {
      // The byte has not been stored yet, so the caller can send it again without doubling it.
      if (now_ms() - progress_ms_ < kJobWaitMs) return printer_status::kBusy;
      fail("took nothing for " + std::to_string(kJobWaitMs / 1000) + " s");
      return printer_status::kNotReady;
    }
  }
  pending_ += cp866::to_utf8(std::string(1, static_cast<char>(byte)));
  // Sends at each line end, or from 2048 waiting bytes on, without waiting; what the socket
  // refuses stays in pending_.
  if ((byte == '\n' || pending_.size() >= kPendingMax / 2) && !flush(0)) return printer_status::kNotReady;
  return printer_status::kReady;
}

std::uint8_t Printer::put(std::uint8_t byte) {
  if (!command_.empty()) return put_text(byte);
  if (!open()) return printer_status::kNotReady;
  for (;;) {
    const ssize_t n = write(fd_, &byte, 1);
    if (n == 1) return printer_status::kReady;
    if (n < 0 && errno == EINTR) continue;
    return errno == ENOSPC ? printer_status::kOutOfPaper | printer_status::kSelected : printer_status::kNotReady;
  }
}

void Printer::service(machine::Registers& r) {
  // DX selects the printer and just number 0 exists; functions other than 0 to 2 leave the
  // registers as they were.
  if (r.dx != 0) {
    r.set_ah(printer_status::kNotReady);
    return;
  }
  switch (r.ah()) {
    case 0x00: r.set_ah(put(r.al())); break;  // print one character
    case 0x01: r.set_ah(status()); break;     // initialise
    case 0x02: r.set_ah(status()); break;     // read the status
    default: break;
  }
}

}  // namespace screen
