// The printer port of interrupt 17h. Printer 0 writes the bytes unchanged to the device or file
// named by NETSHORT_PRINTER (by default /dev/lp0 when it exists and is writable); without a
// usable printer the status says not ready. The other printers are never ready.
// NETSHORT_PRINTER "|command" (for example "|lp") pipes the printout to a shell command as
// UTF-8 text with LF line ends, the printer's control codes (BEL, ESC and the byte after it,
// CR) left out; the reset ESC @ ends the job. A command that is missing, or that ends before
// the job does or with a non-zero status, makes the printer not ready.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

#include "platform/machine/machine.h"

namespace screen {

namespace printer_status {
inline constexpr std::uint8_t kTimeOut = 0x01;
inline constexpr std::uint8_t kIoError = 0x08;
inline constexpr std::uint8_t kSelected = 0x10;
inline constexpr std::uint8_t kOutOfPaper = 0x20;
inline constexpr std::uint8_t kNotBusy = 0x80;
inline constexpr std::uint8_t kReady = kNotBusy | kSelected;
inline constexpr std::uint8_t kNotReady = kTimeOut | kIoError;
}  // namespace printer_status

// Printer 0 of this process; the device is opened on first use and kept open.
class Printer {
 public:
  // The device or file from the environment; empty when there is none.
  static std::string configured_path();

  explicit Printer(std::string path);
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  std::uint8_t status();
  std::uint8_t put(std::uint8_t byte);

  // Services: AH 0 print AL, 1 initialise, 2 status, on the printer in DX; AH the status.
  void service(machine::Registers& r);

 private:
  bool open();
  bool start_job();
  bool job_alive();
  bool end_job();  // true when the command took the whole job
  std::uint8_t put_text(std::uint8_t byte);

  std::string path_;
  std::string command_;  // the command of "|command"; empty for a device or file
  int fd_ = -1;
  pid_t child_ = -1;
  bool escape_ = false;  // the last byte was ESC
};

}  // namespace screen
