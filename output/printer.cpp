/*
 * Drives the BIOS printer service: the status, character, string, bell and reset calls all end in
 * one helper that fills the registers, raises the interrupt and returns AH as the status.
 */
#include "output/printer.h"

#include <cstdint>

#include "uilib/hw.h"

namespace output {

namespace {

constexpr int kPrinterInterrupt = 0x17;

int printer_service(int service, int n, int c) {
  // Refused before the interrupt; printer_ready counts the -1 as not ready.
  if (n < 0 || n > 2) return -1;
  ui::RegisterRecord r{};
  r.ah = static_cast<std::uint16_t>(service);
  r.al = static_cast<std::uint16_t>(c & 0xFF);
  r.dh = 0;
  r.dl = static_cast<std::uint16_t>(n);
  ui::hw_interrupt(kPrinterInterrupt, r, r);
  return r.ah;
}

}  // namespace

int printer_status(int n) { return printer_service(2, n, 0); }

int printer_put_char(int n, int c) { return printer_service(0, n, c); }

bool printer_put_string(std::string_view s) {
  for (const char c : s) {
    // Only the CR is sent here, the line feed follows below: "a\nb" goes out as a, CR, LF, b.
    if (c == '\n' && !printer_ready(printer_put_char(0, '\r'))) return false;
    if (!printer_ready(printer_put_char(0, static_cast<unsigned char>(c)))) return false;
  }
  return true;
}

void printer_bell() { printer_put_char(0, 0x07); }

void printer_reset() {
  printer_put_char(0, 0x1B);
  printer_put_char(0, '@');
}

void printer_alarm() { ui::hw_sound(500, 9); }

}  // namespace output
