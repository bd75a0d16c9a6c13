// The pixels of an SDL window as the X server holds them.
#pragma once

#include <SDL.h>

#include "platform/screen/picture/render.h"

namespace screen {

// false when the window is not an X11 window or the server does not give its contents.
bool capture_x11_window(SDL_Window* window, Picture& out);

}  // namespace screen
