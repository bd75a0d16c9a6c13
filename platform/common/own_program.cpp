/*
 * Finds the running program through the Linux link /proc/self/exe and cuts its directory from that
 * path.
 */
#include "platform/common/own_program.h"

#include <climits>
#include <unistd.h>

namespace common {

std::string own_program_path() {
  std::string path(PATH_MAX, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return {};
  // readlink writes no terminating NUL; its count sets the length.
  path.resize(static_cast<std::size_t>(n));
  return path;
}

std::string own_program_directory() {
  const std::string path = own_program_path();
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

}  // namespace common
