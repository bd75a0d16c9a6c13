// PNG files of pictures: 8-bit RGB, one IDAT chunk, no filtering.
#pragma once

#include <string>

#include "platform/screen/picture/render.h"

namespace screen {

// false when the file cannot be written.
bool write_png(const std::string& path, const Picture& picture);

}  // namespace screen
