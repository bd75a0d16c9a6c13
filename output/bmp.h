// The scheme picture: an uncompressed 24-bit BMP without a colour table, little-endian.
//
//   OFFSET SIZE MEANING
//   0      2    "BM"
//   2      4    file size: 54 + the size of the pixel data
//   6      2    reserved: 0
//   8      2    reserved: 0
//   10     4    offset of the pixel data: 54
//   14     4    size of the information header: 40
//   18     4    width in pixels
//   22     4    height in pixels (positive: rows bottom-up)
//   26     2    planes: 1
//   28     2    bits per pixel: 24
//   30     4    compression: 0
//   34     4    size of the pixel data: (3 x width + padding) x height
//   38     4    horizontal resolution: 0
//   42     4    vertical resolution: 0
//   46     4    colours used: 16
//   50     4    important colours: 0
//   54     ...  rows from the bottom one up; each row blue, green, red per pixel from the left,
//               then width mod 4 zero bytes
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace output {

struct Le16 {
  std::uint8_t b[2];
  void set(std::uint16_t v) {
    b[0] = static_cast<std::uint8_t>(v);
    b[1] = static_cast<std::uint8_t>(v >> 8);
  }
  std::uint16_t get() const { return static_cast<std::uint16_t>(b[0] | (b[1] << 8)); }
};
struct Le32 {
  std::uint8_t b[4];
  void set(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::uint32_t get() const { return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24); }
};

// Every member is bytes, so the header has no padding.
struct BmpHeader {
  char magic[2];
  Le32 file_size;
  Le16 reserved1;
  Le16 reserved2;
  Le32 data_offset;
  Le32 info_size;
  Le32 width;
  Le32 height;
  Le16 planes;
  Le16 bits_per_pixel;
  Le32 compression;
  Le32 data_size;
  Le32 x_resolution;
  Le32 y_resolution;
  Le32 colours_used;
  Le32 colours_important;
};
static_assert(sizeof(BmpHeader) == 54);
static_assert(offsetof(BmpHeader, file_size) == 2);
static_assert(offsetof(BmpHeader, reserved1) == 6);
static_assert(offsetof(BmpHeader, reserved2) == 8);
static_assert(offsetof(BmpHeader, data_offset) == 10);
static_assert(offsetof(BmpHeader, info_size) == 14);
static_assert(offsetof(BmpHeader, width) == 18);
static_assert(offsetof(BmpHeader, height) == 22);
static_assert(offsetof(BmpHeader, planes) == 26);
static_assert(offsetof(BmpHeader, bits_per_pixel) == 28);
static_assert(offsetof(BmpHeader, compression) == 30);
static_assert(offsetof(BmpHeader, data_size) == 34);
static_assert(offsetof(BmpHeader, x_resolution) == 38);
static_assert(offsetof(BmpHeader, y_resolution) == 42);
static_assert(offsetof(BmpHeader, colours_used) == 46);
static_assert(offsetof(BmpHeader, colours_important) == 50);

// Bytes of one stored row: three a pixel, then width mod 4 zero bytes.
constexpr std::uint32_t bmp_row_bytes(int width) {
  return 3u * static_cast<std::uint32_t>(width) + static_cast<std::uint32_t>(width % 4);
}

BmpHeader bmp_header(int width, int height);

// Blue, green, red of a screen colour: 0 near white, 7 and 15 black, any other red.
constexpr std::array<std::uint8_t, 3> bmp_pixel(int colour) {
  if (colour == 0) return {0xFE, 0xFE, 0xFE};
  if (colour == 7 || colour == 15) return {0x00, 0x00, 0x00};
  return {0x00, 0x00, 0xFF};
}

// Writes the picture of width x height pixels whose colours pixel(x, y) gives (y = 0 the top
// row) to the DOS file, created or replaced. Returns 0 or the DOS error code; a picture that
// could not be written whole leaves the old file as it was.
int write_bmp(std::string_view dos_name, int width, int height, const std::function<int(int, int)>& pixel);

}  // namespace output
