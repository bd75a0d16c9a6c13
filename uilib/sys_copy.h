// The file copy with its reads, writes and memory supply replaceable, so that short memory, a
// full disk and the sizes of the pieces can be seen.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>

#include "uilib/sys.h"

namespace ui::detail {

struct CopyIo {
  std::function<int(int handle, int count, void* buffer, int& bytes)> read = sys_read;
  std::function<int(int handle, int count, const void* buffer, int& bytes)> write = sys_write;
  std::size_t memory_limit = std::numeric_limits<std::size_t>::max();  // largest buffer to be had
};

int copy_file(const char* source, const char* target, int overwrite, const CopyIo& io);

}  // namespace ui::detail
