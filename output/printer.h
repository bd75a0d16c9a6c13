// The printer of the first parallel port through the BIOS printer service (interrupt 17h: the
// service in AH, the character in AL, the printer in DX).
#pragma once

#include <string_view>

namespace output {

// Bits of the status byte.
namespace printer_bits {
inline constexpr int kTimeOut = 0x01;
inline constexpr int kIoError = 0x08;
inline constexpr int kSelected = 0x10;
inline constexpr int kOutOfPaper = 0x20;
inline constexpr int kNotBusy = 0x80;
}  // namespace printer_bits

// Ready: none of time-out, I/O error and out of paper, and both selected and not busy.
constexpr bool printer_ready(int status) {
  using namespace printer_bits;
  return status >= 0 && (status & (kTimeOut | kIoError | kOutOfPaper)) == 0 &&
         (status & (kNotBusy | kSelected)) == (kNotBusy | kSelected);
}

// Service 2: the status byte of printer n (0 to 2); -1 for another n.
int printer_status(int n);
// Service 0: prints c on printer n; the status after it, -1 for another n.
int printer_put_char(int n, int c);
// The characters of s to printer 0, each line feed as CR LF. → false when the printer did not
// take one of them (its status after it not ready: a printer file that cannot be written).
bool printer_put_string(std::string_view s);
void printer_bell();   // BEL
void printer_reset();  // ESC @
// 500 Hz for 9 timer ticks on the speaker.
void printer_alarm();

}  // namespace output
