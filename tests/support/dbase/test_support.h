// Helpers of the library's tests: a scratch directory and small tables.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dbase/dbase.h"

namespace dbase::testing {

// A fresh directory under the system's temporary directory, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    std::string t = (std::filesystem::temp_directory_path() / "dbase-test-XXXXXX").string();
    if (::mkdtemp(t.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = t;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string slurp(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return {};
  std::string out(size, '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(out.data(), static_cast<std::streamsize>(size));
  return out;
}

inline void spit(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A library whose errors come back as codes, the last one kept.
class QuietLibrary : public Library {
 public:
  QuietLibrary() { set_errors_fatal(false); }
};

// The fields of a small element-like table: XUL N 8, KC N 6, NAME C 10, VAL N 19.9.
inline std::vector<FieldSpec> sample_fields() {
  return {{"XUL", Type::numeric, 8, 0},
          {"KC", Type::numeric, 6, 0},
          {"NAME", Type::character, 10, 0},
          {"VAL", Type::numeric, 19, 9}};
}

}  // namespace dbase::testing
