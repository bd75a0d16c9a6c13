/*
 * Builds the BMP header and streams the picture row by row into a temporary file, which
 * commit_file_set then puts in the target's place. The first write error stops the rows and
 * becomes the result; the handle is closed before the temporary file is deleted or committed.
 */
#include "output/bmp.h"

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "model/file_set.h"

namespace output {

BmpHeader bmp_header(int width, int height) {
  BmpHeader h{};
  h.magic[0] = 'B';
  h.magic[1] = 'M';
  h.data_offset.set(sizeof(BmpHeader));
  h.info_size.set(40);
  h.width.set(static_cast<std::uint32_t>(width));
  h.height.set(static_cast<std::uint32_t>(height));
  h.planes.set(1);
  h.bits_per_pixel.set(24);
  // For 597 x 440: 1792 x 440 = 788480 bytes of data, 788534 with the header.
  const std::uint32_t data = bmp_row_bytes(width) * static_cast<std::uint32_t>(height);
  h.file_size.set(static_cast<std::uint32_t>(sizeof(BmpHeader)) + data);
  h.data_size.set(data);
  h.colours_used.set(16);
  return h;
}

namespace {

// A short write without an error code counts as a full disk.
int write_all(int handle, const void* data, std::size_t count) {
  std::size_t bytes = 0;
  if (const int e = dos::dos_write(handle, data, count, bytes)) return e;
  return bytes == count ? dos::kOk : dos::kDiskFull;
}

}  // namespace

int write_bmp(std::string_view dos_name, int width, int height, const std::function<int(int, int)>& pixel) {
  // Written beside its place first: a picture that fails leaves the old one as it was.
  const std::string target(dos_name);
  // Searching past the directory part keeps a dot there from cutting the path; TASKS\T1.bmp gives
  // TASKS\T1.~bm.
  const std::size_t dot = target.find('.', dos::dos_directory_length(target));
  const std::string temp = target.substr(0, dot) + ".~bm";
  int handle = -1;
  if (const int e = dos::dos_create(temp, 0, handle)) return e;
  const BmpHeader header = bmp_header(width, height);
  int e = write_all(handle, &header, sizeof header);
  // Reused for each row; pixels never touch the padding, which stays zero.
  std::vector<std::uint8_t> row(bmp_row_bytes(width), 0);
  for (int y = height - 1; y >= 0 && e == dos::kOk; --y) {
    for (int x = 0; x < width; ++x) {
      const auto bgr = bmp_pixel(pixel(x, y));
      std::memcpy(row.data() + 3 * static_cast<std::size_t>(x), bgr.data(), bgr.size());
    }
    e = write_all(handle, row.data(), row.size());
  }
  const int closed = dos::dos_close(handle);
  // A failed close fails the picture too, but doesn't mask an earlier error.
  if (e == dos::kOk) e = closed;
  if (e != dos::kOk) {
    dos::dos_delete(temp);
    return e;
  }
  const StagedFile picture{temp, target};
  return commit_file_set(std::span(&picture, 1)).error;
}

}  // namespace output
