/*
 * Fetches an X11 window's image from the server and repacks it as 0xRRGGBB pixels, touching the
 * picture only after the image has arrived, so a false return leaves it as it was.
 */
#include "platform/screen/window/x11_capture.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace screen {

bool capture_x11_window(SDL_Window* window, Picture& out) {
  SDL_SysWMinfo info;
  // SDL checks this version against its own, so it must be set before the query or the query
  // fails.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  const ::Window xwindow = info.info.x11.window;
  // Waits until the server has handled the requests already sent on this connection, so drawing
  // still queued gets into the image.
  XSync(display, False);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, xwindow, &attributes)) return false;
  XImage* image = XGetImage(display, xwindow, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), ~0UL, ZPixmap);
  if (image == nullptr) return false;
  // Counts the zero bits below a colour mask: 0xFF00 gives 8. An empty mask gives 0 instead of
  // looping forever.
  auto shift_of = [](unsigned long mask) {
    int s = 0;
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      ++s;
    }
    return s;
  };
  const int rs = shift_of(image->red_mask), gs = shift_of(image->green_mask), bs = shift_of(image->blue_mask);
  out.width = attributes.width;
  out.height = attributes.height;
  out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      const auto r = static_cast<std::uint32_t>((p & image->red_mask) >> rs) & 0xFF;
      const auto g = static_cast<std::uint32_t>((p & image->green_mask) >> gs) & 0xFF;
      const auto b = static_cast<std::uint32_t>((p & image->blue_mask) >> bs) & 0xFF;
      out.pixels[static_cast<std::size_t>(y * out.width + x)] = (r << 16) | (g << 8) | b;
    }
  }
  XDestroyImage(image);
  return true;
}

}  // namespace screen
