/*
 * Runs a private Xvfb process and drives one window on it with synthetic input. The constructor
 * starts the server and learns its display number through a pipe. find_window opens the client
 * connection and remembers a window and its position. The input methods do nothing without that
 * connection, so find_window has to come first. They flush at the end, since Xlib may otherwise
 * hold requests in its buffer.
 */
#include "platform/screen/testing/xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace screen {
namespace {
constexpr const char* kXvfb = "/usr/bin/Xvfb";
}

bool VirtualX::installed() { return access(kXvfb, X_OK) == 0; }

VirtualX::VirtualX() {
  if (!installed()) return;
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // The child keeps only the write end, whose number it passes to the server as text.
    close(fds[0]);
    if (!freopen("/dev/null", "w", stderr)) _exit(127);
    const std::string fd = std::to_string(fds[1]);
    // -noreset: the server keeps running between one client's end and the next one's start.
    execl(kXvfb, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // Without this the parent would itself hold the pipe open, and a server that dies early would
  // cost the full wait instead of an end of file.
  close(fds[1]);
  // The server writes its display number when it is ready.
  std::string number;
  // The wait is up to 10 s for each byte. A timeout, an end of file or the line feed ends the
  // loop.
  pollfd p{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(fds[0]);
  // "7" becomes ":7"; when nothing arrived, display_ stays empty to mark the failure.
  if (!number.empty()) display_ = ":" + number;
}

VirtualX::~VirtualX() {
  // The connection is closed while the server still runs; Xlib ends the whole process when it
  // finds its connection broken.
  if (x_ != nullptr) XCloseDisplay(static_cast<Display*>(x_));
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Reaps the child, so that no zombie stays behind.
    waitpid(pid_, nullptr, 0);
  }
}

bool VirtualX::find_window() {
  if (display_.empty()) return false;
  window_ = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // Once opened, the connection is kept for later rounds and calls.
    if (x_ == nullptr) x_ = XOpenDisplay(display_.c_str());
    auto* d = static_cast<Display*>(x_);
    if (d == nullptr) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && window_ == 0; ++i) {
        XWindowAttributes a;
        // Takes the first window that is visible and wider than one pixel. It is a direct child of
        // the root, so its x and y are screen coordinates.
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.width > 1) {
          window_ = children[i];
          window_x_ = a.x;
          window_y_ = a.y;
        }
      }
      if (children != nullptr) XFree(children);
    }
    if (window_ != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void VirtualX::keys(const std::vector<std::string>& keysyms) {
  auto* d = static_cast<Display*>(x_);
  if (d == nullptr) return;
  for (const auto& k : keysyms)
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XStringToKeysym(k.c_str())), True, CurrentTime);
  // Released in reverse, so a modifier is held around its key: Alt_L down, Up down, Up up, Alt_L
  // up.
  for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it)
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XStringToKeysym(it->c_str())), False, CurrentTime);
  XFlush(d);
}

void VirtualX::move(int x, int y) {
  auto* d = static_cast<Display*>(x_);
  if (d == nullptr) return;
  // -1 means the screen the pointer is on. The position added is the one find_window saw.
  XTestFakeMotionEvent(d, -1, window_x_ + x, window_y_ + y, CurrentTime);
  XFlush(d);
}

void VirtualX::button(int number, bool down) {
  auto* d = static_cast<Display*>(x_);
  if (d == nullptr) return;
  XTestFakeButtonEvent(d, static_cast<unsigned>(number), down ? True : False, CurrentTime);
  XFlush(d);
}

void VirtualX::close_window() {
  auto* d = static_cast<Display*>(x_);
  if (d == nullptr || window_ == 0) return;
  // This is a request through WM_PROTOCOLS; the program that owns the window decides how to answer
  // it, and the call does not wait.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window_;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window_, False, NoEventMask, &e);
  XFlush(d);
}

}  // namespace screen
