// The printer port of interrupt 17h. Printer 0 writes the bytes unchanged to the device or file
// named by NETSHORT_PRINTER (by default /dev/lp0 when it exists and is writable); without a
// usable printer the status says not ready. The other printers are never ready.
// NETSHORT_PRINTER "|command" (for example "|lp") pipes the printout to a shell command as
// UTF-8 text with LF line ends, the printer's control codes (BEL, ESC and the byte after it,
// CR) left out. One printout is one job: the command starts once (at the status or the first
// byte), the reset ESC @ ends its input and waits for it to end. A command that is missing,
// ends before it has taken the printout or with a non-zero status, or takes nothing (or does
// not end) for kJobWait makes the printer not ready until the next printout, and
// printer_failure() says why (with the first line of its error output, which goes nowhere
// else). While the command has not taken the bytes already given, the printer is busy (the
// byte is not taken): the caller tries again and may look at the keyboard meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

#include "platform/machine/machine.h"

namespace screen {

// How long a printer command may take nothing, or go on after its printout, before it fails.
inline constexpr int kJobWaitMs = 5000;

// Why the last job of this process's printer command failed ("lp ended with status 1"), then,
// after a line feed, the first line of its error output when it wrote one; empty when it did
// not fail.
const std::string& printer_failure();

namespace printer_status {
inline constexpr std::uint8_t kTimeOut = 0x01;
inline constexpr std::uint8_t kIoError = 0x08;
inline constexpr std::uint8_t kSelected = 0x10;
inline constexpr std::uint8_t kOutOfPaper = 0x20;
inline constexpr std::uint8_t kNotBusy = 0x80;
inline constexpr std::uint8_t kReady = kNotBusy | kSelected;
inline constexpr std::uint8_t kNotReady = kTimeOut | kIoError;
inline constexpr std::uint8_t kBusy = kSelected;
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
  // Sends what is pending without waiting longer than wait_ms; false when the job failed.
  bool flush(int wait_ms);
  // The end of the job's input, then its end: kReady, kBusy while it goes on, else kNotReady.
  std::uint8_t end_job();
  void fail(const std::string& why);
  void stop_job();
  std::uint8_t put_text(std::uint8_t byte);

  std::string path_;
  std::string command_;  // the command of "|command"; empty for a device or file
  int fd_ = -1;
  int errors_ = -1;  // the command's error output (a memory file)
  pid_t child_ = -1;
  int exit_ = -1;        // the command's wait status once it has ended
  bool failed_ = false;  // the printout's job failed: nothing more until the reset
  bool input_ended_ = false;
  std::string pending_;           // bytes the command has not taken yet
  std::int64_t progress_ms_ = 0;  // when the command last took bytes (or its input ended)
  bool escape_ = false;           // the last byte was ESC
};

}  // namespace screen
