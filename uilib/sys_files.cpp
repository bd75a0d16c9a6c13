// File copy, the delete walk, the delay and the time difference.
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "platform/machine/machine.h"
#include "uilib/sys.h"
#include "uilib/sys_copy.h"

namespace ui {
namespace detail {
namespace {

constexpr int kLargestBuffer = 16384;
constexpr int kBufferStep = 1024;

// The largest copy buffer to be had: 16384 bytes, then 1024 less each time down to 1024.
// Empty when even 1024 bytes cannot be had.
std::vector<std::uint8_t> copy_buffer(std::size_t memory_limit) {
  for (int size = kLargestBuffer; size >= kBufferStep; size -= kBufferStep) {
    if (static_cast<std::size_t>(size) > memory_limit) continue;
    try {
      return std::vector<std::uint8_t>(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
    }
  }
  return {};
}

}  // namespace

int copy_file(const char* source, const char* target, int overwrite, const CopyIo& io) {
  if (dos::dos_same_file(source, target)) return copy_result::kSameFile;
  int in = -1;
  if (const int e = sys_open(source, 0, in)) return e;
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  sys_get_file_time(in, date, time);
  FindRecord found{};
  if (sys_findfirst(target, 0, found) == 0 && overwrite == 0) {
    sys_close(in);
    return copy_result::kTargetExists;
  }
  int out = -1;
  if (const int e = sys_create(target, 0, out)) {
    sys_close(in);
    return e;
  }
  std::vector<std::uint8_t> buffer = copy_buffer(io.memory_limit);
  if (buffer.empty()) {
    sys_close(in);
    sys_close(out);
    return copy_result::kNoMemory;
  }
  const auto size = static_cast<int>(buffer.size());
  for (;;) {
    int got = 0;
    if (const int e = io.read(in, size, buffer.data(), got)) {
      sys_close(in);
      sys_close(out);
      return e;
    }
    if (got == 0) break;
    int put = 0;
    if (const int e = io.write(out, got, buffer.data(), put)) {
      sys_close(in);
      sys_close(out);
      return e;
    }
    // A short write is a full disk too: the target must never pass for a whole copy.
    if (put != got) {
      sys_close(in);
      sys_close(out);
      return copy_result::kDiskFull;
    }
  }
  sys_set_file_time(out, date, time);
  if (const int e = sys_close(in)) {
    sys_close(out);
    return e;
  }
  return sys_close(out);
}

}  // namespace detail

int sys_copy_file(const char* source, const char* target, int overwrite) {
  return detail::copy_file(source, target, overwrite, detail::CopyIo{});
}

namespace {

constexpr int kDirectoryAttribute = 0x10;

// True when a DOS path names a directory itself, not a symbolic link to one.
bool real_directory(const std::string& dos_path) {
  std::string host;
  struct stat st {};
  return dos::resolve_path(dos_path, host) == 0 && ::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True when a directory, its links followed, lies on one of the drives.
bool on_drives(const std::string& dos_dir) {
  std::string host;
  if (dos::resolve_path(dos_dir, host) != 0) return true;  // nothing there to delete
  char real[PATH_MAX];
  return ::realpath(host.c_str(), real) != nullptr && !dos::dos_path_of(real).empty();
}

// Deletes the files of dir (ending in a separator) that match mask, subdirectories first.
void delete_in(const std::string& dir, const std::string& mask, bool subdirectories, int mode) {
  FindRecord entry{};
  const bool any = sys_findfirst((dir + "*.*").c_str(), kDirectoryAttribute, entry) == 0;
  if (subdirectories) {
    if (any) {
      std::vector<std::string> children;
      do {
        if (entry.attribute == kDirectoryAttribute && entry.name[0] != '.') children.emplace_back(entry.name);
      } while (sys_findnext(entry) == 0);
      for (const std::string& child : children)
        if (real_directory(dir + child)) delete_in(dir + child + "\\", mask, true, mode);
    }
  } else if (!any) {
    return;
  }
  bool deleted = false;
  if (sys_findfirst((dir + mask).c_str(), 0, entry) == 0) {
    std::vector<std::string> names;
    do names.emplace_back(entry.name);
    while (sys_findnext(entry) == 0);
    for (const std::string& name : names)
      if (dos::dos_delete(dir + name) == 0) deleted = true;
  }
  if (mode == 1 || (mode == 2 && deleted)) sys_rmdir(dir.substr(0, dir.size() - 1).c_str());
}

}  // namespace

int sys_delete_files(const char* path, int subdirectories, int directory_mode) {
  const std::string text = path;
  const std::size_t slash = text.find_last_of("\\/");
  if (slash == std::string::npos || !on_drives(text.substr(0, slash + 1))) return -1;
  delete_in(text.substr(0, slash + 1), text.substr(slash + 1), subdirectories == 1, directory_mode);
  return 0;
}

int sys_delay(int hours, int minutes, int seconds, int hundredths) {
  if (hours < 0 || hours > 23) return -1;
  if (minutes < 0 || minutes > 59) return -2;
  if (seconds < 0 || seconds > 59) return -3;
  if (hundredths < 0 || hundredths > 99) return -4;
  if (machine::has_current() && machine::the().skips_timed_waits()) return 0;
  const double duration = hours * 3600.0 + minutes * 60.0 + seconds + hundredths / 100.0;
  int h0 = 0, m0 = 0, s0 = 0, hs0 = 0;
  sys_get_time(h0, m0, s0, hs0);
  for (;;) {
    int h = 0, m = 0, s = 0, hs = 0;
    sys_get_time(h, m, s, hs);
    int dh = 0, dm = 0, ds = 0, dhs = 0;
    if (sys_time_diff(h0, m0, s0, hs0, h, m, s, hs, dh, dm, ds, dhs) >= duration) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

double sys_time_diff(int h1, int m1, int s1, int hs1, int h2, int m2, int s2, int hs2, int& dh, int& dm, int& ds,
                     int& dhs) {
  int borrow = 0;
  // One field with its base; the borrow carries to the next larger field.
  auto part = [&borrow](int first, int second, int base) {
    if (second > first || (second == first && borrow == 0)) {
      const int d = second - first - borrow;
      borrow = 0;
      return d;
    }
    const int d = second + base - first - borrow;
    borrow = 1;
    return d;
  };
  dhs = part(hs1, hs2, 100);
  ds = part(s1, s2, 60);
  dm = part(m1, m2, 60);
  dh = part(h1, h2, 24);
  return dhs / 100.0 + ds + 60.0 * dm + 3600.0 * dh;
}

}  // namespace ui
