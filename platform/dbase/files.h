// Host files for the library: names matched without regard to case, exact reads and writes,
// advisory locks, and the replacement of a file by a new one that a crash cannot tear.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dbase::files {

// A failed system call: errno and what was being done.
struct IoError : std::runtime_error {
  IoError(const std::string& what, int err);
  int err;
};

// The host path of a DOS name (platform/dos: drive letters, '\' or '/' between parts, each part
// matched without regard to case). The last part keeps the given spelling when no file matches
// it. Every open and create of the library goes through here.
std::string resolve(std::string_view name);

class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // errno of the failure, 0 on success.
  static int open(const std::string& path, bool writable, File& out);

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  std::uint64_t size() const;
  // Reads n bytes at offset; fewer only at the end of the file.
  std::string read_at(std::uint64_t offset, std::size_t n) const;
  // The same into out[0, n); the count read.
  std::size_t read_into(std::uint64_t offset, char* out, std::size_t n) const;
  void write_at(std::uint64_t offset, std::string_view data) const;
  // data, then tail after it, in one write.
  void write_at(std::uint64_t offset, std::string_view data, std::string_view tail) const;
  void truncate(std::uint64_t size) const;
  void sync() const;
  // Non-blocking advisory lock; false when another process holds a conflicting one.
  bool lock(bool exclusive) const;

 private:
  int fd_ = -1;
};

// The first bytes of a file mapped for writing: a change there costs no system call, and is in
// the file (the page cache) as soon as it is stored, as a write would be.
class HeaderMap {
 public:
  HeaderMap() = default;
  HeaderMap(const File& file, std::size_t length);  // unmapped when the system refuses
  HeaderMap(HeaderMap&& other) noexcept;
  HeaderMap& operator=(HeaderMap&& other) noexcept;
  HeaderMap(const HeaderMap&) = delete;
  HeaderMap& operator=(const HeaderMap&) = delete;
  ~HeaderMap();
  // Stores data at offset (within the mapped length); false when nothing is mapped.
  bool store(std::size_t offset, std::string_view data) const;
  // Copies n bytes at offset into out (within the mapped length); false when nothing is mapped.
  bool load(std::size_t offset, char* out, std::size_t n) const;

 private:
  void* address_ = nullptr;
  std::size_t length_ = 0;
};

// Makes the pages of memory[0, n) present in one call rather than a fault each, where the
// system can.
void prefault(char* memory, std::size_t n);

// Writes `content` to a new file beside `path`, syncs it, renames it over `path` and syncs the
// directory: a crash leaves either the old file or the new one whole. Keeps the old file's
// permissions. Calls stage("temp written"), stage("temp synced"), stage("renamed") on the way.
// Returns the new file, open for reading and writing, locked as asked. Not `durable`: the syncs
// are left out (a file that is made again whenever it is needed); a killed process still
// leaves the old file or the new one.
File replace(const std::string& path, std::string_view content, bool exclusive_lock,
             const std::function<void(std::string_view)>& stage, bool durable = true);

}  // namespace dbase::files
