// Files and directories: open, create, read, write, seek, date and time, delete, rename,
// make and remove directories, current directory.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/cp866.h"
#include "platform/dos/dos.h"

namespace dos {
namespace {

// Reads errno, so it has to run straight after the failed call, before another library call can
// change the value.
int last_error() { return error_from_errno(errno); }

// Follows links, so a link to a directory counts as one. A path that cannot be examined counts as
// no directory.
bool is_directory(const std::string& host) {
  struct stat st {};
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Does not follow links: a link whose target is gone still occupies its name, and so exists here.
bool exists(const std::string& host) {
  struct stat st {};
  return lstat(host.c_str(), &st) == 0;
}

}  // namespace

// The handle given out is the host's own file descriptor, which the other calls pass straight back
// to the host. It is set only on success.
int dos_open(std::string_view path, int mode, int& handle) {
  static constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  if (mode < 0 || mode > 2) return kInvalidAccess;
  std::string host;
  if (const int e = resolve_path(path, host, Lookup::existing)) return e;
  // The host would let a directory be opened for reading, so it has to be refused by hand.
  if (is_directory(host)) return kAccessDenied;
  const int fd = ::open(host.c_str(), kFlags[mode] | O_CLOEXEC);
  if (fd < 0) return last_error();
  handle = fd;
  return kOk;
}

int dos_create(std::string_view path, std::uint8_t attributes, int& handle) {
  std::string host;
  // Only the parent must exist. When the name is there in another case, resolve_path gives the
  // spelling on disk, so creating README.TXT truncates an existing readme.txt instead of adding a
  // second file beside it.
  if (const int e = resolve_path(path, host, Lookup::parent)) return e;
  if (is_directory(host)) return kAccessDenied;
  const int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return last_error();
  // The host checks permissions at opening time, so this handle can still write to the file just
  // made read-only. Later attempts to open it for writing meet the new mode.
  if (attributes & kReadOnly) fchmod(fd, 0444);
  handle = fd;
  return kOk;
}

int dos_close(int handle) { return ::close(handle) == 0 ? kOk : last_error(); }

// Repeats the host's read until the count is met or the data ends. With 30 bytes left and a count
// of 100, the first pass gives 30, the second gives 0, and the result is kOk with bytes at 30.
int dos_read(int handle, void* buffer, std::size_t count, std::size_t& bytes) {
  bytes = 0;
  auto* p = static_cast<char*>(buffer);
  while (bytes < count) {
    const ssize_t n = ::read(handle, p + bytes, count - bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Data already in the buffer is not thrown away: the call succeeds with a short count, and
      // an error that persists shows on the next read.
      return bytes > 0 ? kOk : last_error();
    }
    if (n == 0) break;
    bytes += static_cast<std::size_t>(n);
  }
  return kOk;
}

int dos_write(int handle, const void* buffer, std::size_t count, std::size_t& bytes) {
  bytes = 0;
  if (count == 0) {
    // A write of no bytes cuts the file at the current position.
    const off_t here = lseek(handle, 0, SEEK_CUR);
    // When the position lies past the end, ftruncate lengthens the file up to it instead.
    if (here < 0 || ftruncate(handle, here) != 0) return last_error();
    return kOk;
  }
  const auto* p = static_cast<const char*>(buffer);
  while (bytes < count) {
    const ssize_t n = ::write(handle, p + bytes, count - bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A full disk shows as a short count, as DOS reports it.
      if (errno == ENOSPC) return kOk;
      return bytes > 0 ? kOk : last_error();
    }
    bytes += static_cast<std::size_t>(n);
  }
  return kOk;
}

// whence is 0 for the start, 1 for the current position and 2 for the end. position changes only
// on success.
int dos_seek(int handle, long offset, int whence, long& position) {
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (whence < 0 || whence > 2) return kInvalidFunction;
  const off_t p = lseek(handle, offset, kWhence[whence]);
  if (p < 0) return last_error();
  position = static_cast<long>(p);
  return kOk;
}

int dos_file_length(int handle, long& length) {
  struct stat st {};
  if (fstat(handle, &st) != 0) return last_error();
  length = static_cast<long>(st.st_size);
  return kOk;
}

int dos_get_file_time(int handle, std::uint16_t& date, std::uint16_t& time) {
  struct stat st {};
  if (fstat(handle, &st) != 0) return last_error();
  std::tm t{};
  const time_t secs = st.st_mtim.tv_sec;
  localtime_r(&secs, &t);
  // tm_year counts from 1900 and tm_mon from 0, hence the two corrections; dos_set_file_time
  // undoes both.
  date = pack_date(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  time = pack_time(t.tm_hour, t.tm_min, t.tm_sec);
  return kOk;
}

int dos_set_file_time(int handle, std::uint16_t date, std::uint16_t time) {
  std::tm t{};
  int year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
  unpack_date(date, year, month, day);
  unpack_time(time, hours, minutes, seconds);
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hours;
  t.tm_min = minutes;
  t.tm_sec = seconds;
  // A negative value makes mktime work out whether summer time applies on that date. A fixed 0 or
  // 1 could shift the stored time by an hour.
  t.tm_isdst = -1;
  // mktime carries fields that are out of range over instead of refusing them: 31 April becomes 1
  // May.
  const time_t when = mktime(&t);
  if (when == static_cast<time_t>(-1)) return kInvalidData;
  // Access time and modification time both get the same value, in whole seconds.
  const timespec times[2] = {{when, 0}, {when, 0}};
  return futimens(handle, times) == 0 ? kOk : last_error();
}

int dos_delete(std::string_view path) {
  std::string host;
  if (const int e = resolve_path(path, host, Lookup::existing)) return e;
  if (is_directory(host)) return kAccessDenied;
  return unlink(host.c_str()) == 0 ? kOk : last_error();
}

// True for directories as well as files, since resolve_path accepts either as the last part.
bool dos_exists(std::string_view path) {
  std::string host;
  return !path.empty() && resolve_path(path, host, Lookup::existing) == kOk;
}

bool dos_same_file(std::string_view a, std::string_view b) {
  // Equal spellings count as the same file without a look at the disk, even when no such file
  // exists.
  if (a == b) return true;
  std::string first, second;
  if (resolve_path(a, first) != kOk || resolve_path(b, second) != kOk) return false;
  std::error_code error;
  // Compares the files themselves, so two names linked to one file are the same. With the error
  // argument a failure gives false instead of an exception.
  return std::filesystem::equivalent(first, second, error);
}

int dos_rename(std::string_view from, std::string_view to) {
  std::string source, target;
  if (const int e = resolve_path(from, source, Lookup::existing)) return e;
  if (const int e = resolve_path(to, target, Lookup::parent)) return e == kFileNotFound ? kPathNotFound : e;
  auto drive_of_path = [](std::string_view p) {
    return p.size() >= 2 && p[1] == ':' ? dos_upper(p[0]) : static_cast<char>('A' + current_drive());
  };
  // Compares drive letters, not host file systems: a move from C: to D: is refused even if both
  // lie on one disk.
  if (drive_of_path(from) != drive_of_path(to)) return kNotSameDevice;
  if (source == target) {
    // A change of case only: the new spelling is the one given.
    std::string_view last = to.substr(0, to.find('\0'));
    const auto sep = last.find_last_of("\\/:");
    if (sep != std::string_view::npos) last.remove_prefix(sep + 1);
    // Both names resolved to the spelling on disk, which would make the rename do nothing. For
    // /data/readme.txt renamed to Readme.Txt, the part up to the last '/' is kept and the target
    // becomes /data/Readme.Txt.
    target = target.substr(0, target.rfind('/') + 1) + cp866::to_utf8(last);
  }
  // The target must not exist, unless it is the source under another spelling.
  if (source != target && exists(target)) {
    struct stat a {
    }, b{};
    // A host file system that ignores case finds the source under its new spelling. Inode numbers
    // are unique only within one device, so both values must agree.
    if (lstat(source.c_str(), &a) != 0 || lstat(target.c_str(), &b) != 0 || a.st_ino != b.st_ino ||
        a.st_dev != b.st_dev)
      return kAccessDenied;
  }
  return ::rename(source.c_str(), target.c_str()) == 0 ? kOk : last_error();
}

int dos_mkdir(std::string_view path) {
  std::string host;
  if (const int e = resolve_path(path, host, Lookup::parent)) return e;
  // host carries the spelling on disk, so making DATA is refused when data is there, be it a file
  // or a directory.
  if (exists(host)) return kAccessDenied;
  return ::mkdir(host.c_str(), 0777) == 0 ? kOk : last_error();
}

int dos_rmdir(std::string_view path) {
  std::string host;
  if (const int e = resolve_path(path, host, Lookup::existing)) return e == kFileNotFound ? kPathNotFound : e;
  if (!is_directory(host)) return kPathNotFound;
  char cwd[PATH_MAX];
  // The host may allow its current directory to be removed, so this case is caught before rmdir is
  // tried.
  if (getcwd(cwd, sizeof cwd) != nullptr && host == cwd) return kCurrentDirectory;
  return ::rmdir(host.c_str()) == 0 ? kOk : last_error();
}

int dos_chdir(std::string_view path) {
  std::string host;
  if (const int e = resolve_path(path, host, Lookup::existing)) return e == kFileNotFound ? kPathNotFound : e;
  if (!is_directory(host)) return kPathNotFound;
  // The drive table is worked out anew from the current directory on each use, so it must be
  // written down before chdir moves that directory.
  pin_drives();  // D: stays where the run started
  return ::chdir(host.c_str()) == 0 ? kOk : last_error();
}

int dos_getcwd(int drive, std::string& directory) {
  const int current = current_drive();
  // Here 0 means the current drive, 1 is A: and 3 is C:, whereas current_drive counts A: as 0.
  const int wanted = drive == 0 ? current : drive - 1;
  if (wanted < 0 || wanted > 25 || drive_root(static_cast<char>('A' + wanted)).empty()) return kInvalidDrive;
  directory.clear();
  // Only the current drive has a directory of its own; another valid drive reports its root, as an
  // empty string.
  if (wanted != current) return kOk;
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) return last_error();
  const std::string dos = dos_path_of(buf);  // "C:\DIR\SUB"; empty outside every drive
  if (dos.size() > 3) directory = dos.substr(3);
  return kOk;
}

int dos_get_drive(int& drive) {
  // Counted from 0 for A:, so C: gives 2.
  drive = current_drive();
  return kOk;
}

}  // namespace dos
