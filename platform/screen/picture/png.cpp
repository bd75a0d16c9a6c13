/*
 * Builds a complete PNG in memory and writes it in one go. Pixels become rows of RGB bytes, zlib
 * packs them, and chunk() frames header, data and end mark in that order. The file is opened only
 * after packing succeeds, so an empty picture leaves an existing file untouched.
 */
#include "platform/screen/picture/png.h"

#include <cstdio>
#include <memory>
#include <zlib.h>

namespace screen {
namespace {

void put32(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// A chunk: length, type, data, CRC over type and data (all big-endian).
void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  // Kept as an offset because the appends may move the buffer. The CRC starts here, leaving out
  // the length.
  const std::size_t type_at = out.size();
  out.append(type, 4);
  out += data;
  const auto* p = reinterpret_cast<const Bytef*>(out.data() + type_at);
  put32(out, static_cast<std::uint32_t>(crc32(0L, p, static_cast<uInt>(data.size() + 4))));
}

}  // namespace

bool write_png(const std::string& path, const Picture& pic) {
  if (pic.width <= 0 || pic.height <= 0) return false;
  std::string raw;
  raw.reserve(static_cast<std::size_t>(pic.height) * (1 + 3 * static_cast<std::size_t>(pic.width)));
  for (int y = 0; y < pic.height; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < pic.width; ++x) {
      const std::uint32_t c = pic.pixels[static_cast<std::size_t>(y * pic.width + x)];
      raw.push_back(static_cast<char>((c >> 16) & 0xFF));
      raw.push_back(static_cast<char>((c >> 8) & 0xFF));
      raw.push_back(static_cast<char>(c & 0xFF));
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  // compress2 takes packed_size as the room available and sets it to the length used; the string
  // must shrink to that, since chunk() writes data.size() as the length.
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 6) != Z_OK)
    return false;
  packed.resize(packed_size);

  std::string header;
  put32(header, static_cast<std::uint32_t>(pic.width));
  put32(header, static_cast<std::uint32_t>(pic.height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  std::string out("\x89PNG\r\n\x1A\n", 8);
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});

  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f) return false;
  if (std::fwrite(out.data(), 1, out.size(), f.get()) != out.size()) return false;
  // Buffered bytes may fail only here, and the result of the closing fclose is dropped.
  return std::fflush(f.get()) == 0;
}

}  // namespace screen
