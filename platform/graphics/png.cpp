/*
 * Builds a picture in memory from the pixels on the screen, turning each colour number into its
 * palette value, and hands it to screen::write_png. The overload without a rectangle passes the
 * mode's full size from (0, 0) to the other one.
 */
#include "platform/graphics/png.h"

#include <array>
#include <cstdint>

#include "platform/graphics/graphics.h"

#include "platform/screen/picture/png.h"

namespace {

// The 16 colours of the EGA and VGA palette.
constexpr std::array<std::uint32_t, 16> kPalette = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                                    0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                                    0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace

bool gr_write_png(const std::string& path, int x, int y, int width, int height, int scale) {
  if (width <= 0 || height <= 0 || scale < 1) return false;
  const GrViewport vp = gr_viewport();
  screen::Picture picture;
  picture.width = width * scale;
  picture.height = height * scale;
  picture.pixels.reserve(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
  // Integer division repeats pixels: at scale 2, i = 0 and 1 read column x, i = 2 and 3 read x +
  // 1. Subtracting the viewport's corner turns absolute positions into the view coordinates that
  // gr_get_pixel takes.
  for (int j = 0; j < picture.height; ++j)
    for (int i = 0; i < picture.width; ++i)
      picture.pixels.push_back(
          kPalette[static_cast<std::size_t>(gr_get_pixel(x + i / scale - vp.x1, y + j / scale - vp.y1) & 15)]);
  return screen::write_png(path, picture);
}

bool gr_write_png(const std::string& path) {
  const GrVideoConfig c = gr_video_config();
  return gr_write_png(path, 0, 0, c.width_px, c.height_px);
}
