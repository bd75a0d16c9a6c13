// A virtual X server for the tests and benchmarks of the window, started on a free display, and
// a hand on its keyboard and mouse (the XTest extension).
#pragma once

#include <string>
#include <vector>
#include <sys/types.h>

namespace screen {

class VirtualX {
 public:
  VirtualX();  // starts Xvfb; display() is empty when it is not installed or did not start
  ~VirtualX();
  VirtualX(const VirtualX&) = delete;
  VirtualX& operator=(const VirtualX&) = delete;

  static bool installed();
  const std::string& display() const { return display_; }

  // Waits up to 10 s for a mapped top-level window and takes it as the one to work on.
  bool find_window();
  // Presses the keys named by their X keysyms ("Alt_L", "Up", "a") in order, then releases them.
  void keys(const std::vector<std::string>& keysyms);
  // Moves the pointer to (x, y) of the window.
  void move(int x, int y);
  // Presses or releases mouse button 1 (left), 2 (middle) or 3 (right).
  void button(int number, bool down);
  // Asks the window to close, as a window manager does.
  void close_window();

 private:
  pid_t pid_ = 0;
  std::string display_;
  void* x_ = nullptr;         // Display*
  unsigned long window_ = 0;  // Window
  int window_x_ = 0, window_y_ = 0;
};

}  // namespace screen
