// Helpers of the display layer's tests.
#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/screen/picture/render.h"

namespace screen::test {

namespace fs = std::filesystem;

// A file that cannot be opened gives "", the same as an empty one, so tests that care about the
// difference check that it exists.
inline std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The pixels of a PNG file as 0x00RRGGBB, read with libpng.
inline bool read_png(const std::string& path, Picture& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format has to be set before PNG_IMAGE_SIZE is used, because the buffer size depends on it:
  // three bytes a pixel here. out is changed only once the whole image has been read.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(rgb.size() / 3);
  // The bytes AA 00 00 become 0xAA0000, which is kRed below.
  for (std::size_t i = 0; i < out.pixels.size(); ++i)
    out.pixels[i] = (std::uint32_t{rgb[3 * i]} << 16) | (std::uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
  return true;
}

// Registers not passed are zero where the defaults apply; the returned set is the one the service
// has worked on, so results are read from it.
inline machine::Registers interrupt(machine::Machine& m, std::uint8_t number, std::uint16_t ax, std::uint16_t bx = 0,
                                    std::uint16_t cx = 0, std::uint16_t dx = 0) {
  machine::Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  m.interrupt(number, r);
  return r;
}

inline constexpr std::uint32_t kBlack = 0x000000, kBlue = 0x0000AA, kRed = 0xAA0000, kGrey = 0xAAAAAA,
                               kYellow = 0xFFFF55, kWhite = 0xFFFFFF, kBrightBlue = 0x5555FF;

}  // namespace screen::test
