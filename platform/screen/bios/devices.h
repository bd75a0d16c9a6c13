// The devices of the display layer in the machine: the mouse driver (int 33h), the printer port
// (int 17h), the input script of the headless front end and the screenshot requests to the
// display. Their state lives in the device area of the shared machine, so every process of the
// run (launcher, modules, display) sees the same driver and the same script position.
//
// Linking this library installs the devices on every machine the process creates or attaches.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace screen {

inline constexpr const char* kMouseEnv = "NETSHORT_MOUSE";      // "none": no mouse driver
inline constexpr const char* kInputEnv = "NETSHORT_INPUT";      // input script
inline constexpr const char* kPrinterEnv = "NETSHORT_PRINTER";  // device or file of printer 0

// The mouse driver. Positions are in the driver's virtual pixels of the mode in force (640 x 200
// in text modes); buttons are bit 0 left, bit 1 right, bit 2 middle.
struct MouseState {
  std::uint8_t installed;  // 1: a driver answers; the int 33h vector is non-zero
  std::uint8_t reserved0[3];
  std::int16_t show_counter;  // 0: pointer visible; below 0: hidden (-1 after a reset)
  std::int16_t x, y;
  std::uint16_t buttons;
  std::uint16_t press_count[3];  // since the last query of function 5 for that button
  std::int16_t press_x[3], press_y[3];
  std::uint16_t release_count[3];
  std::int16_t release_x[3], release_y[3];
  std::int16_t min_x, max_x, min_y, max_y;
  std::int16_t motion_x, motion_y;  // mickeys since the last query of function 0Bh
  std::int16_t hot_x, hot_y;        // graphics pointer: hot spot and masks, one word a row
  std::uint16_t screen_mask[16];
  std::uint16_t cursor_mask[16];
  std::uint32_t program_moves;  // bumped when a program moves the pointer (function 4)
};

// Position of the input script, carried from one module process to the next.
struct ScriptState {
  std::uint32_t next_event;       // index of the next event of the script
  std::uint32_t text_done;        // bytes of a text event already typed
  std::uint16_t release_pending;  // buttons of a click to release at the next empty poll
  std::uint16_t empty_polls;      // empty polls in a row since the last event given
};

// A screenshot that a module asks the display process to take of its window.
struct ShotRequest {
  std::uint32_t requested;  // bumped by the asking process (futex word)
  std::uint32_t done;       // set to requested by the display when written (futex word)
  std::int32_t ok;          // 1: written
  char path[1024];
};

// What the display process made of the desktop.
struct DisplayStatus {
  std::uint32_t window_open;  // 1 once its window is open
  std::uint32_t presented;    // the video generation of the picture last sent to the window
};

struct DeviceState {
  MouseState mouse;
  ScriptState script;
  ShotRequest shot;
  DisplayStatus display;
};

// The device state of a machine.
DeviceState& devices(machine::Machine& m);

// Ctrl-Break as the keyboard gives it: the buffer emptied, a keystroke of 0 stored, the break
// flag of the BIOS data area set, and the module running in the foreground interrupted.
void ctrl_break(machine::Machine& m);

// Names a relative input script by its full name, from the current directory.
void anchor_input_script();

// Someone can answer a key: the window is shown, or an input script runs.
bool can_answer_a_key(machine::Machine& m);
// Empties the keyboard buffer, then waits for the next key.
void wait_for_a_key(machine::Machine& m);

// Installs the devices on m (interrupt handlers, the input script; on a new machine their
// state and the mouse vector). Runs by itself for every machine of a process that links this
// library; exits the process with a message when the input script is malformed.
void install(machine::Machine& m);

}  // namespace screen
