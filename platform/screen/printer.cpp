/*
 * Turns print requests into bytes for a device, a file or a shell command, and answers each with a
 * status byte. A non-empty command_ selects the spooler path, where a child process reads one end
 * of a socket pair; otherwise bytes go straight to the opened path. Both paths share fd_, and
 * child_ is positive only while a job is held.
 */
#include "platform/screen/printer.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/common/cp866.h"
#include "platform/screen/devices.h"

namespace screen {

namespace {

// How long a command just started is watched for ending at once (no such command, no queue).
constexpr auto kSettleTime = std::chrono::milliseconds(300);
// Together with the settle time this gives up to 30 looks at the new command.
constexpr auto kSettleStep = std::chrono::milliseconds(10);

constexpr std::uint8_t kBell = 0x07;
constexpr std::uint8_t kEscape = 0x1B;

// A command that has ended shows as a failed send (no SIGPIPE).
bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

// The environment is asked first, so a variable that is set keeps /dev/lp0 from being tried.
std::string Printer::configured_path() {
  if (const char* p = std::getenv(kPrinterEnv)) return p;
  if (access("/dev/lp0", W_OK) == 0) return "/dev/lp0";
  return {};
}

Printer::Printer(std::string path) : path_(std::move(path)) {
  if (!path_.empty() && path_[0] == '|') {
    command_ = path_.substr(1);
    // Leading blanks go, so "| lp" runs "lp". With nothing but blanks the command ends up empty
    // and start_job refuses it.
    command_.erase(0, command_.find_first_not_of(' '));
  }
}

Printer::~Printer() {
  // end_job closes the socket and clears fd_, so the close below acts only on a device or file.
  if (child_ > 0) end_job();
  if (fd_ >= 0) close(fd_);
}

bool Printer::open() {
  if (fd_ >= 0) return true;
  if (path_.empty()) return false;
  if (path_[0] == '|') return start_job();
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  return fd_ >= 0;
}

// The command with a socket for its standard input; its own output is not the program's screen.
bool Printer::start_job() {
  if (command_.empty()) return false;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    // The copy made by dup2 lacks the close-on-exec flag, so it survives execl while both original
    // ends are closed.
    dup2(ends[0], STDIN_FILENO);
    if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) dup2(null, STDOUT_FILENO);
    execl("/bin/sh", "sh", "-c", command_.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must drop its copy of the child's end; while it stayed open, sends would not fail
  // after the command had gone.
  close(ends[0]);
  if (pid < 0) {
    close(ends[1]);
    return false;
  }
  shutdown(ends[1], SHUT_RD);
  fd_ = ends[1];
  child_ = pid;
  return true;
}

// Zero from waitpid means still running. Any other answer clears child_ and fd_ together, so a
// later call can start a fresh job.
bool Printer::job_alive() {
  if (child_ <= 0) return false;
  int status = 0;
  if (waitpid(child_, &status, WNOHANG) == 0) return true;
  child_ = -1;
  close(fd_);
  fd_ = -1;
  return false;
}

bool Printer::end_job() {
  // Closing comes before waiting: the command sees the end of its input and can finish, whereas
  // the reverse order could block forever.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  int status = 0;
  pid_t r;
  do r = waitpid(child_, &status, 0);
  while (r < 0 && errno == EINTR);
  child_ = -1;
  return r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::uint8_t Printer::status() {
  if (command_.empty()) return open() ? printer_status::kReady : printer_status::kNotReady;
  if (child_ > 0) return job_alive() ? printer_status::kReady : printer_status::kNotReady;
  if (!start_job()) return printer_status::kNotReady;
  // A shell that cannot find its command still forks well, so only an early exit reveals the
  // failure.
  for (auto waited = std::chrono::milliseconds(0); waited < kSettleTime; waited += kSettleStep) {
    if (!job_alive()) return printer_status::kNotReady;
    std::this_thread::sleep_for(kSettleStep);
  }
  return printer_status::kReady;
}

// One byte of the printout as the spooler's text.
std::uint8_t Printer::put_text(std::uint8_t byte) {
  if (child_ <= 0 && !start_job()) return printer_status::kNotReady;
  if (escape_) {
    escape_ = false;
    // The outcome of the whole job is reported as the status of this one byte.
    if (byte == '@') return end_job() ? printer_status::kReady : printer_status::kNotReady;
    return printer_status::kReady;
  }
  if (byte == kEscape) {
    escape_ = true;
    return printer_status::kReady;
  }
  if (byte == kBell || byte == '\r' || (byte < 0x20 && byte != '\n' && byte != '\t' && byte != '\f'))
    return printer_status::kReady;
  const std::string text = cp866::to_utf8(std::string(1, static_cast<char>(byte)));
  if (send_all(fd_, text)) return printer_status::kReady;
  // Reaps the failed command, so the next byte begins a new job.
  end_job();
  return printer_status::kNotReady;
}

std::uint8_t Printer::put(std::uint8_t byte) {
  if (!command_.empty()) return put_text(byte);
  if (!open()) return printer_status::kNotReady;
  for (;;) {
    const ssize_t n = write(fd_, &byte, 1);
    if (n == 1) return printer_status::kReady;
    if (n < 0 && errno == EINTR) continue;
    // A full disk reads as paper out: 20h with 10h gives 30h.
    return errno == ENOSPC ? printer_status::kOutOfPaper | printer_status::kSelected : printer_status::kNotReady;
  }
}

void Printer::service(machine::Registers& r) {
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
