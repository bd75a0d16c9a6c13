#include "launcher/task_directory.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/shipped_files.h"
#include "platform/common/own_program.h"

namespace chain {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTaskFile = "netshort.rem";
// The archive, data-base and temporary directories of the default task.
constexpr const char* kTaskDirectories[] = {"TASKS", "BASE", "TMP"};

constexpr ShippedFile kShipped[] = {NETSHORT_SHIPPED_FILES};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The host path of rel below dir, each part matched without regard to case as DOS names are;
// parts that do not exist keep their own spelling. `exists`: the whole path was found.
struct Resolved {
  fs::path path;
  bool exists = true;
};
Resolved resolve(const fs::path& dir, const fs::path& rel) {
  Resolved r{dir};
  for (const fs::path& part : rel) {
    std::optional<fs::path> found;
    std::error_code ec;
    if (r.exists)
      for (const fs::directory_entry& e : fs::directory_iterator(r.path, ec))
        if (lower(e.path().filename().string()) == lower(part.string())) {
          found = e.path().filename();
          break;
        }
    r.exists = r.exists && found.has_value();
    r.path /= found.value_or(part);
  }
  return r;
}

std::optional<std::string> contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

std::string failure(const fs::path& path, int error) { return path.string() + ": " + std::strerror(error); }

// Writes bytes as `to` whole or not at all (through a temporary name beside it), with the
// user's own permissions rather than those of the installation's copy.
std::string install_file(const std::string& bytes, const fs::path& to) {
  std::string temporary = (to.parent_path() / ".netshort-XXXXXX").string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return failure(to.parent_path(), errno);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temporary.c_str(), to.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (ok) return {};
  ::unlink(temporary.c_str());
  return failure(to, error);
}

// Copies a shipped file into the task directory: when it is missing there, or, for a file of
// the installation, when it differs.
std::string copy_shipped(const fs::path& data_dir, const fs::path& dir, const ShippedFile& file) {
  const Resolved target = resolve(dir, file.name);
  if (target.exists && !file.installation) return {};
  const std::optional<std::string> bytes = contents(data_dir / file.name);
  if (!bytes) return (data_dir / file.name).string() + ": cannot be read";
  if (target.exists && contents(target.path) == bytes) return {};
  std::error_code ec;
  fs::create_directories(target.path.parent_path(), ec);
  if (ec) return target.path.parent_path().string() + ": " + ec.message();
  return install_file(*bytes, target.path);
}

// Creates the missing directories of path private to the user, as a data directory of the
// user's is made.
std::string create_private_directories(const fs::path& path) {
  fs::path at;
  for (const fs::path& part : path) {
    at /= part;
    if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return failure(at, errno);
  }
  return {};
}

}  // namespace

std::span<const ShippedFile> shipped_files() { return kShipped; }

// dir is one of the directories named in dirs, whatever the spelling.
bool among(const std::string& dir, const std::vector<std::string>& dirs) {
  for (const std::string& d : dirs) {
    std::error_code ec;
    if (fs::equivalent(dir, d, ec)) return true;
  }
  return false;
}

std::string choose_task_directory(const std::string& given, const std::string& cwd, const char* xdg_data_home,
                                  const char* home, const std::vector<std::string>& installation) {
  if (!given.empty() && !among(given, installation)) return given;
  if (given.empty() && !cwd.empty() && resolve(cwd, kTaskFile).exists && !among(cwd, installation)) return cwd;
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/') return (fs::path(xdg_data_home) / "netshort").string();
  if (home != nullptr && home[0] != '\0') return (fs::path(home) / ".local/share/netshort").string();
  return {};
}

std::string shipped_data_directory(const std::string& program_dir) {
  for (const char* rel : {NETSHORT_DATA_FROM_PROGRAMS, NETSHORT_SHIPPED_FROM_TREE}) {
    const fs::path dir = (fs::path(program_dir) / rel).lexically_normal();
    if (fs::exists(dir / kTaskFile)) return dir.string();
  }
  return {};
}

std::string prepare_task_directory(const std::string& dir, const std::string& data_dir,
                                   std::span<const ShippedFile> files) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return dir + ": " + ec.message();
  if (!fs::is_directory(dir)) return dir + ": " + std::strerror(ENOTDIR);
  const bool new_task = !resolve(dir, kTaskFile).exists;
  // A copy of the build's installation tree carries no data directory: it is a task directory
  // of its own.
  if (data_dir.empty()) return new_task ? "the installation's data files are missing" : std::string{};
  if (new_task)
    for (const char* sub : kTaskDirectories) {
      const Resolved d = resolve(dir, sub);
      if (!d.exists && !fs::create_directory(d.path, ec) && ec) return d.path.string() + ": " + ec.message();
    }
  // The task file comes last: until it is there, the directory holds no task and a later start
  // sets it up again.
  const ShippedFile* task_file = nullptr;
  for (const ShippedFile& f : files) {
    if (!new_task && !f.installation) continue;
    if (std::string_view(f.name) == kTaskFile) {
      task_file = &f;
      continue;
    }
    if (std::string error = copy_shipped(data_dir, dir, f); !error.empty()) return error;
  }
  if (task_file != nullptr) return copy_shipped(data_dir, dir, *task_file);
  return {};
}

std::string enter_task_directory(const std::string& given) {
  const std::string program_dir = common::own_program_directory();
  if (program_dir.empty()) return "/proc/self/exe cannot be read";
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  const std::string here = ec ? std::string{} : cwd.string();
  const std::string data_dir = shipped_data_directory(program_dir);
  // The installed data directory and the programs beside it are the installation's (the build's
  // own tree is a task directory of its own, as `make run` uses it).
  std::vector<std::string> installation;
  if (!data_dir.empty()) installation.push_back(data_dir);
  if (!data_dir.empty() && fs::equivalent(data_dir, fs::path(program_dir) / NETSHORT_DATA_FROM_PROGRAMS, ec))
    installation.push_back(program_dir);
  const std::string dir = choose_task_directory(given, here, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"),
                                                installation);
  if (dir.empty()) return "no task directory given, and neither XDG_DATA_HOME nor HOME names one";
  const std::string passed_over = !given.empty() ? given : resolve(here, kTaskFile).exists ? here : std::string{};
  if (!passed_over.empty() && dir != passed_over)
    std::fprintf(stderr, "netshort: %s belongs to the installation and is no task directory; working in %s\n",
                 passed_over.c_str(), dir.c_str());
  if (dir != given && dir != here)
    if (std::string error = create_private_directories(dir); !error.empty()) return error;
  if (std::string error = prepare_task_directory(dir, data_dir, shipped_files()); !error.empty())
    return "the task directory cannot be set up: " + error;
  if (::chdir(dir.c_str()) != 0) return failure(dir, errno);
  return {};
}

}  // namespace chain
