#include "platform/screen/printer.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/screen/devices.h"

namespace screen {

std::string Printer::configured_path() {
  if (const char* p = std::getenv(kPrinterEnv)) return p;
  if (access("/dev/lp0", W_OK) == 0) return "/dev/lp0";
  return {};
}

Printer::~Printer() {
  if (fd_ >= 0) close(fd_);
}

bool Printer::open() {
  if (fd_ >= 0) return true;
  if (path_.empty()) return false;
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  return fd_ >= 0;
}

std::uint8_t Printer::status() { return open() ? printer_status::kReady : printer_status::kNotReady; }

std::uint8_t Printer::put(std::uint8_t byte) {
  if (!open()) return printer_status::kNotReady;
  for (;;) {
    const ssize_t n = write(fd_, &byte, 1);
    if (n == 1) return printer_status::kReady;
    if (n < 0 && errno == EINTR) continue;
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
