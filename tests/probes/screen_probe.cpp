// Test program: runs the commands of its command line against the machine (created or attached
// as a module does) and prints one line for each.
//   key              waits for a key (int 16h, 0): "XXXX"
//   poll             one look for a key (int 16h, 1): "XXXX" (left waiting) or "none"
//   flush            reads and drops keys while one waits: "dropped N"
//   reset            mouse reset: AX BX
//   show | hide      show or hide the pointer: the driver's show counter
//   status           position and buttons: x y buttons
//   press B | release B   press or release information of button B: count x y
//   moveto X Y       move the pointer
//   range x|y MIN MAX
//   motion           motion counters: dx dy
//   click            waits for a press of either button, polling keys and mouse: left right x y
//   print TEXT       sends TEXT (UTF-8, sent as CP866) and a line feed to printer 0: the last status
//   pstatus          printer 0 status
//   shot FILE | dump FILE   headless screenshot, text dump
//   window FILE      screenshot of the display's window
//   mode N           sets video mode N (int 10h, 0)
//   pixels           draws a pattern of all sixteen colours into the framebuffer
//   text R C TEXT    writes TEXT (UTF-8) into video memory at row R, column C, attribute 1Fh
//   vector           the first byte of the int 33h vector
//   foreground       names this process as the module in the foreground
//   breakflag        bit 7 of the BIOS break flag: 1 or 0
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "platform/common/cp866.h"
#include "platform/machine/machine.h"
#include "platform/screen/bios/devices.h"
#include "platform/screen/picture/shot.h"

namespace {

using machine::Registers;

Registers call(std::uint8_t number, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
               std::uint16_t dx = 0) {
  Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  machine::the().interrupt(number, r);
  return r;
}

int run(const std::vector<std::string>& args) {
  machine::Machine& m = machine::the();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& c = args[i];
    auto arg = [&](std::size_t k) { return i + k < args.size() ? args[i + k] : std::string{}; };
    auto num = [&](std::size_t k) { return static_cast<std::uint16_t>(std::atoi(arg(k).c_str())); };
    if (c == "key") {
      std::printf("%04X\n", call(0x16, 0x0000).ax);
    } else if (c == "poll") {
      const Registers r = call(0x16, 0x0100);
      if (r.zero()) std::printf("none\n");
      else std::printf("%04X\n", r.ax);
    } else if (c == "flush") {
      int dropped = 0;
      while (!call(0x16, 0x0100).zero()) {
        call(0x16, 0x0000);
        ++dropped;
      }
      std::printf("dropped %d\n", dropped);
    } else if (c == "reset") {
      const Registers r = call(0x33, 0);
      std::printf("%d %d\n", static_cast<std::int16_t>(r.ax), r.bx);
    } else if (c == "show" || c == "hide") {
      call(0x33, c == "show" ? 1 : 2);
      std::printf("%d\n", screen::devices(m).mouse.show_counter);
    } else if (c == "status") {
      const Registers r = call(0x33, 3);
      std::printf("%d %d %d\n", static_cast<std::int16_t>(r.cx), static_cast<std::int16_t>(r.dx), r.bx);
    } else if (c == "press" || c == "release") {
      const Registers r = call(0x33, c == "press" ? 5 : 6, num(1));
      std::printf("%d %d %d\n", r.bx, static_cast<std::int16_t>(r.cx), static_cast<std::int16_t>(r.dx));
      ++i;
    } else if (c == "moveto") {
      call(0x33, 4, 0, num(1), num(2));
      i += 2;
    } else if (c == "range") {
      call(0x33, arg(1) == "x" ? 7 : 8, 0, num(2), num(3));
      i += 3;
    } else if (c == "motion") {
      const Registers r = call(0x33, 0x0B);
      std::printf("%d %d\n", static_cast<std::int16_t>(r.cx), static_cast<std::int16_t>(r.dx));
    } else if (c == "click") {
      for (;;) {
        if (!call(0x16, 0x0100).zero()) std::printf("key %04X\n", call(0x16, 0).ax);
        const Registers s = call(0x33, 3);
        const Registers left = call(0x33, 5, 0);
        const Registers right = call(0x33, 5, 1);
        if (left.bx != 0 || right.bx != 0) {
          std::printf("%d %d %d %d\n", left.bx, right.bx, static_cast<std::int16_t>(s.cx),
                      static_cast<std::int16_t>(s.dx));
          break;
        }
      }
    } else if (c == "print" || c == "pstatus") {
      std::uint8_t status = 0;
      if (c == "print") {
        for (const char ch : cp866::from_utf8(arg(1)) + "\n")
          status = call(0x17, static_cast<std::uint16_t>(static_cast<std::uint8_t>(ch))).ah();
        ++i;
      } else {
        status = call(0x17, 0x0200).ah();
      }
      std::printf("%02X\n", status);
    } else if (c == "shot" || c == "dump") {
      const bool ok = c == "shot" ? screen::write_screenshot(m, arg(1)) : screen::write_text_dump(m, arg(1));
      std::printf("%s\n", ok ? "ok" : "failed");
      ++i;
    } else if (c == "window") {
      std::printf("%s\n", screen::request_window_shot(m, arg(1)) ? "ok" : "failed");
      ++i;
    } else if (c == "mode") {
      call(0x10, num(1));
      ++i;
    } else if (c == "pixels") {
      for (int y = 0; y < m.video().height_px; ++y)
        for (int x = 0; x < m.video().width_px; ++x)
          m.framebuffer()[y * machine::kFrameStride + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(
              ((x / 40) + (y / 30) + (x ^ y)) & 15);
      m.video_changed();
    } else if (c == "text") {
      const std::string t = cp866::from_utf8(arg(3));
      const int at = (std::atoi(arg(1).c_str()) * 80 + std::atoi(arg(2).c_str())) * 2;
      for (std::size_t k = 0; k < t.size(); ++k) {
        m.text_memory()[at + 2 * static_cast<int>(k)] = static_cast<std::uint8_t>(t[k]);
        m.text_memory()[at + 2 * static_cast<int>(k) + 1] = 0x1F;
      }
      m.video_changed();
      i += 3;
    } else if (c == "foreground") {
      m.state().foreground_pid = getpid();
    } else if (c == "breakflag") {
      std::printf("%d\n", m.bda8(machine::bda::kBreakFlag) >> 7);
    } else if (c == "vector") {
      std::printf("%02X\n", m.peek8(machine::vector_address(machine::kMouseInterrupt)));
    } else {
      std::fprintf(stderr, "probe: unknown command %s\n", c.c_str());
      return 2;
    }
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int status = run(std::vector<std::string>(argv + 1, argv + argc));
  machine::release_current();
  return status;
}
