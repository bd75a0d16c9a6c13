/*
 * Wraps the system calls for table and index files: owned descriptors, reads and writes at a
 * position, locks, a shared mapping of a file's start, and replacement of a whole file. File and
 * HeaderMap each own one resource and hand it over on a move. Most failures throw IoError, while
 * open returns an error number and a lock held elsewhere gives false. A replacement writes, locks
 * and syncs a temporary file before renaming it over the target.
 */
#include "platform/dbase/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/dos/dos.h"

namespace dbase::files {

namespace fs = std::filesystem;

IoError::IoError(const std::string& what, int e) : std::runtime_error(what + ": " + std::strerror(e)), err(e) {}

std::string resolve(std::string_view name) {
  std::string host;
  if (dos::resolve_path(name, host, dos::Lookup::parent) == 0) return host;
  // A drive or directory that does not exist: the name as it is, which then fails to open.
  return std::string(name);
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    // The source gives up its descriptor, or both destructors would close the same number, which
    // by then may belong to another file.
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

// Returns 0 or an error number and sets `out` only on success. Whatever is not a regular file is
// reported as EISDIR, since opening a directory for reading succeeds by itself.
int File::open(const std::string& path, bool writable, File& out) {
  const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  out = File(fd);
  return 0;
}

std::uint64_t File::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw IoError("size", errno);
  return static_cast<std::uint64_t>(st.st_size);
}

std::string File::read_at(std::uint64_t offset, std::size_t n) const {
  std::string out(n, '\0');
  out.resize(read_into(offset, out.data(), n));
  return out;
}

// Reads on after short reads and interruptions, so a result below n means that the file ended
// there.
std::size_t File::read_into(std::uint64_t offset, char* out, std::size_t n) const {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw IoError("read", errno);
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}

void File::write_at(std::uint64_t offset, std::string_view data) const {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t r = ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw IoError("write", errno);
    }
    done += static_cast<std::size_t>(r);
  }
}

// Writes data and the tail behind it in one call. If 60 of 100 data bytes were written, the other
// 40 go to offset + 60 and the tail to offset + 100. If 104 were written, only the tail from its
// fifth byte on is left.
void File::write_at(std::uint64_t offset, std::string_view data, std::string_view tail) const {
  iovec parts[2] = {{const_cast<char*>(data.data()), data.size()}, {const_cast<char*>(tail.data()), tail.size()}};
  ssize_t r = 0;
  do r = ::pwritev(fd_, parts, 2, static_cast<off_t>(offset));
  while (r < 0 && errno == EINTR);
  if (r < 0) throw IoError("write", errno);
  // What a short write left goes the plain way.
  const auto done = static_cast<std::size_t>(r);
  if (done < data.size()) {
    write_at(offset + done, data.substr(done));
    write_at(offset + data.size(), tail);
  } else {
    write_at(offset + done, tail.substr(done - data.size()));
  }
}

void File::truncate(std::uint64_t size) const {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) throw IoError("truncate", errno);
}

void File::sync() const {
  if (::fsync(fd_) != 0) throw IoError("sync", errno);
}

// Does not wait: false means that another open file holds a conflicting lock. The lock lasts until
// the descriptor is closed.
bool File::lock(bool exclusive) const {
  for (;;) {
    if (::flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    throw IoError("lock", errno);
  }
}

HeaderMap::HeaderMap(const File& file, std::size_t length) {
  // Touching mapped pages beyond the end of the file would raise a signal, so a file that is too
  // short is not mapped. The object then stays empty, as after a failed mmap, and store and load
  // return false.
  if (length == 0 || file.size() < length) return;
  void* a = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd(), 0);
  if (a == MAP_FAILED) return;
  address_ = a;
  length_ = length;
}

HeaderMap::HeaderMap(HeaderMap&& other) noexcept : address_(other.address_), length_(other.length_) {
  other.address_ = nullptr;
  other.length_ = 0;
}

HeaderMap& HeaderMap::operator=(HeaderMap&& other) noexcept {
  if (this != &other) {
    if (address_ != nullptr) ::munmap(address_, length_);
    address_ = other.address_;
    length_ = other.length_;
    other.address_ = nullptr;
    other.length_ = 0;
  }
  return *this;
}

HeaderMap::~HeaderMap() {
  if (address_ != nullptr) ::munmap(address_, length_);
}

bool HeaderMap::store(std::size_t offset, std::string_view data) const {
  if (address_ == nullptr || offset + data.size() > length_) return false;
  std::memcpy(static_cast<char*>(address_) + offset, data.data(), data.size());
  return true;
}

bool HeaderMap::load(std::size_t offset, char* out, std::size_t n) const {
  if (address_ == nullptr || offset + n > length_) return false;
  std::memcpy(out, static_cast<const char*>(address_) + offset, n);
  return true;
}

void prefault(char* memory, std::size_t n) {
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // Rounds the start up and the end down to whole pages. With pages of 4096, 10000 bytes at
  // address 4352 give the range 8192 to 12288, so memory shared with neighbours at the edges is
  // left out.
  const auto from = (reinterpret_cast<std::uintptr_t>(memory) + page - 1) & ~(page - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(memory) + n) & ~(page - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);  // a hint only
#else
  (void)memory;
  (void)n;
#endif
}

File replace(const std::string& path, std::string_view content, bool exclusive_lock,
             const std::function<void(std::string_view)>& stage, bool durable) {
  const fs::path target(path);
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  // The temporary file lies in the target's directory, because a rename replaces a file in one
  // step only within a file system.
  std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) throw IoError("create a file in " + dir.string(), errno);
  File file(fd);
  try {
    struct stat st {};
    // mkostemp creates the file for its owner alone, so the mode of the file being replaced is
    // copied, or 0644 is set if there is none.
    if (::stat(path.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
    else ::fchmod(fd, 0644);
    // Locked before the rename, so the new file is already locked when others can first open it by
    // its name.
    if (!file.lock(exclusive_lock)) throw IoError("lock", EWOULDBLOCK);
    file.write_at(0, content);
    if (stage) stage("temp written");
    if (durable) {
      // The content must be on the disk before the name points to it; otherwise a crash could
      // leave the target empty or partial.
      file.sync();
      if (stage) stage("temp synced");
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) throw IoError("rename", errno);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  if (stage) stage("renamed");
  if (!durable) return file;
  // Syncing the directory makes the rename itself last. The new file is in place by now, so a
  // failure here is not reported.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return file;
}

}  // namespace dbase::files
