#include "platform/graphics/png.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <vector>

#include "platform/graphics/graphics.h"

namespace {

// The 16 colours of the EGA and VGA palette.
constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const auto crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  put_u32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

bool gr_write_png(const std::string& path, int x, int y, int width, int height, int scale) {
  if (width <= 0 || height <= 0 || scale < 1) return false;
  const GrViewport vp = gr_viewport();
  std::vector<std::uint8_t> raw;
  for (int j = 0; j < height * scale; ++j) {
    raw.push_back(0);  // no filter
    for (int i = 0; i < width * scale; ++i)
      raw.push_back(static_cast<std::uint8_t>(gr_get_pixel(x + i / scale - vp.x1, y + j / scale - vp.y1)));
  }
  width *= scale;
  height *= scale;
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
  packed.resize(packed_size);

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  put_u32(header, static_cast<std::uint32_t>(width));
  put_u32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, palette
  chunk(out, "IHDR", header);
  std::vector<std::uint8_t> palette;
  for (const std::uint32_t c : kPalette)
    palette.insert(palette.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
  chunk(out, "PLTE", palette);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(f);
}

bool gr_write_png(const std::string& path) {
  const GrVideoConfig c = gr_video_config();
  return gr_write_png(path, 0, 0, c.width_px, c.height_px);
}
