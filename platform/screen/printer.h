// The printer port of interrupt 17h. Printer 0 writes the bytes unchanged to the device or file
// named by NETSHORT_PRINTER (by default /dev/lp0 when it exists and is writable); without a
// usable printer the status says not ready. The other printers are never ready.
#pragma once

#include <cstdint>
#include <string>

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

  explicit Printer(std::string path) : path_(std::move(path)) {}
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  std::uint8_t status();
  std::uint8_t put(std::uint8_t byte);

  // Services: AH 0 print AL, 1 initialise, 2 status, on the printer in DX; AH the status.
  void service(machine::Registers& r);

 private:
  bool open();

  std::string path_;
  int fd_ = -1;
};

}  // namespace screen
