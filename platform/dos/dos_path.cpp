// Drives, path resolution and DOS error codes.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/cp866.h"
#include "platform/common/own_program.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

namespace dos {
namespace {

std::string normalised_root(std::string_view dir, bool* resolved = nullptr) {
  std::string d(dir);
  char real[PATH_MAX];
  const bool found = realpath(d.c_str(), real) != nullptr;
  if (found) d = real;
  if (resolved != nullptr) *resolved = found;
  while (!d.empty() && d.back() == '/') d.pop_back();
  return d;  // "" stands for the host's root
}

bool holds(const std::string& root, const std::string& path) {
  if (root.empty()) return true;
  // The match must end at a component border: "/srv/app" holds "/srv/app" and "/srv/app/x" but not
  // "/srv/apple".
  return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

// A drive's root as normalised_root makes it, looked up on the host once a process for each
// directory named: the drive table is made again for every path, and the roots stay put.
std::string drive_root_of(std::string_view dir) {
  static std::vector<std::pair<std::string, std::string>> known;
  for (const auto& [named, root] : known)
    if (named == dir) return root;
  bool resolved = false;
  std::string root = normalised_root(dir, &resolved);
  if (resolved) known.emplace_back(dir, root);  // one that is not there yet is asked again
  return root;
}

// The host's current directory; empty when it has none (it was removed while the program ran),
// so that no name is then looked up in the host's root instead.
std::string host_cwd() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) return {};
  return buf;
}

// The installation's root, which stays where it is while the program runs; none when the
// program's own path cannot be read.
const std::optional<std::string>& program_root() {
  static const std::optional<std::string> root = []() -> std::optional<std::string> {
    // The directory of the running program: the installation, where the launcher and the modules lie.
    const std::string program = common::own_program_directory();
    if (program.empty()) return std::nullopt;
    return normalised_root(program);
  }();
  return root;
}

using DriveTable = std::vector<std::pair<char, std::string>>;

constexpr const char* kDrivesEnv = "NETSHORT_DRIVES";

// The entries of a drive setting: "L=/dir" parts separated by ';', where ";;" stands for a ';'
// of a directory's name (the pinned table writes a directory that holds one so).
std::vector<std::string> drive_entries(std::string_view text) {
  std::vector<std::string> entries(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ';') entries.back() += text[i];
    else if (i + 1 < text.size() && text[i + 1] == ';') entries.back() += text[i++];
    else entries.emplace_back();
  }
  if (entries.back().empty()) entries.pop_back();
  return entries;
}

// An entry's letter (upper case) when it has the form "L=/dir"; 0 otherwise.
char entry_letter(std::string_view entry) {
  if (entry.size() < 3 || entry[1] != '=' || entry[2] != '/') return '\0';
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(entry[0])));
  return letter >= 'A' && letter <= 'Z' ? letter : '\0';
}

// The drive table: C: is the installation directory; NETSHORT_DRIVES ("C=/dir;E=/other") maps
// more drives or maps C: anew; the current directory, when no drive holds it, is D: (or the
// first letter after it that is free).
DriveTable drive_table() {
  DriveTable table;
  if (const std::optional<std::string>& program = program_root()) table.emplace_back('C', *program);
  auto find = [&table](char letter) {
    return std::find_if(table.begin(), table.end(), [letter](const auto& e) { return e.first == letter; });
  };
  const char* env = std::getenv(kDrivesEnv);
  for (const std::string& entry : drive_entries(env != nullptr ? env : "")) {
    const char letter = entry_letter(entry);
    if (letter == '\0') continue;
    const std::string root = drive_root_of(std::string_view(entry).substr(2));
    if (auto it = find(letter); it != table.end()) it->second = root;
    else table.emplace_back(letter, root);
  }
  const std::string here = host_cwd();
  if (here.empty()) return table;  // no current directory: no drive stands for it
  // getcwd's path holds no links, "." or "..": it is its own real path.
  std::string cwd = here;
  while (!cwd.empty() && cwd.back() == '/') cwd.pop_back();
  if (std::none_of(table.begin(), table.end(), [&cwd](const auto& e) { return holds(e.second, cwd); })) {
    char letter = 'D';
    while (letter < 'Z' && find(letter) != table.end()) ++letter;
    if (find(letter) == table.end()) table.emplace_back(letter, cwd);
  }
  return table;
}

// The drive letter and root that hold a host path most closely; letter 0 when no drive does.
std::pair<char, std::string> drive_of(const DriveTable& table, const std::string& path) {
  std::pair<char, std::string> best{'\0', ""};
  for (const auto& [letter, root] : table) {
    if (!holds(root, path)) continue;
    // With C: at "/srv/app" and D: at "/srv/app/data", the path "/srv/app/data/x" belongs to D:.
    // The test for letter 0 lets in an empty root, whose length 0 could not beat the initial
    // value. Of two equal roots the first in the table stays.
    if (best.first == '\0' || root.size() > best.second.size()) best = {letter, root};
  }
  return best;
}

std::vector<std::string> split_host(std::string_view relative) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < relative.size()) {
    const auto slash = relative.find('/', i);
    const auto end = slash == std::string_view::npos ? relative.size() : slash;
    // Skips the empty pieces from leading or doubled slashes: "/a//b" gives "a" and "b".
    if (end > i) parts.emplace_back(relative.substr(i, end - i));
    i = end + 1;
  }
  return parts;
}

// The root of a drive ("/" for the host's root); empty when the table has no such drive.
std::string root_of(const DriveTable& table, char drive) {
  // The host's root comes back as "/" because empty text already means an unmapped drive.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
  for (const auto& [l, root] : table)
    if (l == letter) return root.empty() ? std::string("/") : root;
  return {};
}

// The current drive's letter: the one holding the current directory, else C.
char current_letter(const DriveTable& table, const std::string& cwd) {
  const char letter = drive_of(table, cwd).first;
  return letter == '\0' ? 'C' : letter;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool valid_name_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  // The range test comes first because strchr also finds the closing NUL of its string.
  return u >= 0x20 && std::strchr("<>|\"*?", c) == nullptr;
}

}  // namespace

char dos_upper(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  if (u >= 0xA0 && u <= 0xAF) return static_cast<char>(u - 0x20);                         // а..п
  if (u >= 0xE0 && u <= 0xEF) return static_cast<char>(u - 0x50);                         // р..я
  if (u == 0xF1 || u == 0xF3 || u == 0xF5 || u == 0xF7) return static_cast<char>(u - 1);  // ё є ї ў
  return c;
}

std::string upper_name(std::string_view cp866_name) {
  std::string s(cp866_name);
  for (char& c : s) c = dos_upper(c);
  return s;
}

bool representable(std::string_view host_name, std::string& cp866_name) {
  cp866_name = cp866::from_utf8(host_name);
  // A character without a CP866 code does not survive the way there and back, so the two texts
  // then differ.
  return cp866::to_utf8(cp866_name) == host_name;
}

std::string join(const std::string& root, const std::vector<std::string>& parts) {
  std::string path = root;
  for (const auto& p : parts) path += "/" + p;
  return path.empty() ? "/" : path;
}

std::string match_in_directory(const std::string& dir, const std::string& host_name) {
  struct stat st {};
  const std::string exact = (dir == "/" ? std::string{} : dir) + "/" + host_name;
  if (lstat(exact.c_str(), &st) == 0) return host_name;
  std::string wanted;
  if (!representable(host_name, wanted)) return {};
  wanted = upper_name(wanted);
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  while (const dirent* e = readdir(d)) {
    const std::string_view n(e->d_name);
    if (n == "." || n == "..") continue;
    std::string as_dos;
    if (!representable(n, as_dos) || upper_name(as_dos) != wanted) continue;
    if (best.empty() || n < best) best = std::string(n);
  }
  closedir(d);
  return best;
}

int error_from_errno(int err) {
  // Many host errors share one DOS code: removing a directory that is not empty (ENOTEMPTY) gives
  // kAccessDenied. An errno without a case becomes kGeneralFailure.
  switch (err) {
    case 0: return kOk;
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST: return kAccessDenied;
    case EBADF: return kInvalidHandle;
    case ENOMEM: return kNotEnoughMemory;
    case ENOEXEC: return kBadFormat;
    case EBUSY: return kCurrentDirectory;
    case EXDEV: return kNotSameDevice;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    case EINVAL: return kInvalidFunction;
    default: return kGeneralFailure;
  }
}

std::string drive_root(char drive) { return root_of(drive_table(), drive); }

int current_drive() { return current_letter(drive_table(), host_cwd()) - 'A'; }

void pin_drives() {
  std::string text;
  for (const auto& [letter, root] : drive_table()) {
    if (!text.empty()) text += ';';
    text += std::string(1, letter) + "=";
    for (const char c : root.empty() ? std::string("/") : root)
      text += c == ';' ? std::string(";;") : std::string(1, c);
  }
  setenv(kDrivesEnv, text.c_str(), 1);
}

std::string drive_setting_problem() {
  const char* env = std::getenv(kDrivesEnv);
  for (const std::string& entry : drive_entries(env != nullptr ? env : "")) {
    const std::string what = std::string(kDrivesEnv) + ": \"" + entry + "\" ";
    if (entry_letter(entry) == '\0') return what + "is not a drive letter, '=' and an absolute directory (E=/dir)";
    struct stat st {};
    if (stat(entry.c_str() + 2, &st) != 0) return what + "names " + (entry.c_str() + 2) + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return what + "names " + (entry.c_str() + 2) + ", which is no directory";
  }
  return {};
}

int resolve_path(std::string_view dos_path, std::string& host_path, Lookup lookup) {
  const auto nul = dos_path.find('\0');
  if (nul != std::string_view::npos) dos_path = dos_path.substr(0, nul);
  if (dos_path.empty()) return kPathNotFound;

  const DriveTable table = drive_table();
  const std::string cwd = host_cwd();
  const char cur_letter = current_letter(table, cwd);
  char letter = cur_letter;
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(dos_path[0])));
    dos_path.remove_prefix(2);
  } else if (cwd.empty()) {
    return kPathNotFound;  // the current directory is gone, and with it the current drive
  }
  std::string root = root_of(table, letter);
  if (root.empty()) return kInvalidDrive;
  if (root == "/") root.clear();

  std::vector<std::string> stack;
  if (dos_path.empty() || !is_separator(dos_path.front())) {
    if (letter == cur_letter && holds(root, cwd)) stack = split_host(std::string_view(cwd).substr(root.size()));
  } else {
    dos_path.remove_prefix(1);
  }

  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i <= dos_path.size()) {
    std::size_t end = i;
    while (end < dos_path.size() && !is_separator(dos_path[end])) ++end;
    parts.push_back(dos_path.substr(i, end - i));
    i = end + 1;
  }
  // A trailing separator names the directory itself.
  if (!parts.empty() && parts.back().empty()) parts.pop_back();

  for (std::size_t k = 0; k < parts.size(); ++k) {
    const std::string_view comp = parts[k];
    const bool last = k + 1 == parts.size();
    if (comp.empty()) return kPathNotFound;
    if (comp == ".") continue;
    if (comp == "..") {
      if (stack.empty()) return kPathNotFound;
      stack.pop_back();
      continue;
    }
    if (!std::all_of(comp.begin(), comp.end(), valid_name_char)) return kPathNotFound;
    const std::string host_name = cp866::to_utf8(comp);
    const std::string dir = join(root, stack);
    const std::string match = match_in_directory(dir, host_name);
    if (match.empty()) {
      if (!last) return kPathNotFound;
      if (lookup == Lookup::existing) return kFileNotFound;
      stack.push_back(host_name);
      continue;
    }
    if (!last) {
      struct stat st {};
      if (stat(join(root, stack).append("/").append(match).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return kPathNotFound;
    }
    stack.push_back(match);
  }
  host_path = join(root, stack);
  return kOk;
}

std::string dos_join(std::string_view directory, std::string_view name) {
  // Empty text has no separator at its end, so joining it with "X" gives "\X", a path from the
  // drive's root.
  const bool separated = !directory.empty() && std::strchr("\\/:", directory.back()) != nullptr;
  return std::string(directory) + (separated ? "" : "\\") + std::string(name);
}

std::size_t dos_directory_length(std::string_view path) {
  // "C:\DIR\A.TXT" gives 7, the length of "C:\DIR\"; "A:X" gives 2 and a bare name 0.
  const std::size_t sep = path.find_last_of("\\/:");
  return sep == std::string_view::npos ? 0 : sep + 1;
}

std::string dos_path_of(std::string_view host_path) {
  const std::string path(host_path);
  const auto [letter, root] = drive_of(drive_table(), path);
  if (letter == '\0') return {};
  // The rest keeps its leading slash: "/srv/app/A/B" under "/srv/app" leaves "/A/B" and becomes
  // "C:\A\B". The root itself leaves nothing and becomes "C:\", the three characters by which
  // dos_findfirst knows a drive's root.
  std::string rest = path.substr(root.size());
  std::replace(rest.begin(), rest.end(), '/', '\\');
  if (rest.empty()) rest = "\\";
  return std::string(1, letter) + ":" + cp866::from_utf8(rest);
}

}  // namespace dos
