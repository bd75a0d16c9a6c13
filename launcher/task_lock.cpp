#include "launcher/task_lock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace chain {
namespace {

// The process that holds the lock on the directory, from the system's table of locks
// ("1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"); 0 when it is not found there.
long lock_holder(const struct stat& dir) {
  char device[32];
  std::snprintf(device, sizeof device, "%02x:%02x:", major(dir.st_dev), minor(dir.st_dev));
  const std::string inode = std::to_string(dir.st_ino);
  std::ifstream locks("/proc/locks");
  long by_inode = 0;
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string number, kind, mode, access, pid, where;
    if (!(words >> number >> kind >> mode >> access >> pid >> where) || kind != "FLOCK") continue;
    const auto colon = where.rfind(':');
    if (colon == std::string::npos || where.substr(colon + 1) != inode) continue;
    if (where.substr(0, colon + 1) == device) return std::atol(pid.c_str());
    by_inode = std::atol(pid.c_str());  // a file system that shows another device number
  }
  return by_inode;
}

}  // namespace

TaskDirectoryLock::~TaskDirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::string TaskDirectoryLock::take(const std::string& dir) {
  // Not inherited by the modules: the lock is the launcher's, and ends with it.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return dir + ": " + std::strerror(errno);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    if (error != EWOULDBLOCK) {
      ::close(fd);
      return {};  // no locks on this file system
    }
    struct stat st {};
    const long holder = ::fstat(fd, &st) == 0 ? lock_holder(st) : 0;
    ::close(fd);
    return "the task directory " + dir + " is in use by another netshort" +
           (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string{}) +
           "; end that one first, or work in another task directory";
  }
  fd_ = fd;
  return {};
}

}  // namespace chain
