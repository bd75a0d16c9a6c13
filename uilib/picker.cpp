/*
 * Turns a path with a wildcard into a sorted list menu and the user's choice into a full path. The
 * path is first split and completed with the current drive and directory, then searched twice: one
 * pass counts the matches, the next fills an array of that size. Sorting rearranges pointers to
 * the entries, so the index the menu returns counts in sorted order. The allocations made here lie
 * in one try block ahead of the menu and of the first write to the out path, which keeps both
 * untouched when memory is short.
 */
#include "uilib/picker.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "uilib/menu.h"
#include "uilib/sys.h"

namespace ui {
namespace {

constexpr int kDriveBytes = 3;
constexpr int kDirectoryBytes = 66;

template <typename T>
int compare(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

struct SplitPath {
  std::string drive, directory, name;
};

// Drive and directory of the path, the current ones standing in for what it lacks. → false
// when they cannot be had.
bool split(const char* path, SplitPath& out) {
  std::string rest = path;
  if (rest.size() >= 2 && rest[1] == ':') {
    out.drive = rest.substr(0, 2);
    rest.erase(0, 2);
  }
  // Runs after the drive is cut off, so "C:*.TSK" has no directory here and gets the current one
  // of drive C. "C:\TASKS\*.TSK" splits into "C:", "\TASKS\" and "*.TSK".
  const std::size_t slash = rest.find_last_of("\\/");
  if (slash != std::string::npos) {
    out.directory = rest.substr(0, slash + 1);
    rest.erase(0, slash + 1);
  }
  out.name = rest;
  if (out.drive.empty()) {
    int drive = 0;
    if (sys_get_drive(drive) != 0) return false;
    out.drive = {static_cast<char>('A' + drive), ':'};
  }
  if (out.directory.empty()) {
    char cwd[kDirectoryBufferSize] = {};
    // The two calls number drives differently: sys_get_drive has 0 for A, sys_getcwd 1 for A, so
    // 'C' is passed as 3.
    const int letter = static_cast<unsigned char>(dos::dos_upper(out.drive[0]));
    if (sys_getcwd(letter - 'A' + 1, cwd) != 0) return false;
    // The root is one backslash, not two.
    out.directory = cwd[0] == '\0' ? std::string("\\") : "\\" + std::string(cwd) + "\\";
  }
  // Both limits count a terminating NUL: a directory may have at most 65 characters, its
  // backslashes included.
  return static_cast<int>(out.drive.size()) < kDriveBytes && static_cast<int>(out.directory.size()) < kDirectoryBytes;
}

// A null result means no sorting, and the caller tests for it.
bool (*order_of(int sort))(const FileEntry*, const FileEntry*) {
  switch (sort) {
    case kSortByName: return [](const FileEntry* a, const FileEntry* b) { return ui_cmp_name(a, b) < 0; };
    case kSortBySize: return [](const FileEntry* a, const FileEntry* b) { return ui_cmp_size(a, b) < 0; };
    case kSortByDate: return [](const FileEntry* a, const FileEntry* b) { return ui_cmp_date(a, b) < 0; };
    default: return nullptr;
  }
}

}  // namespace

int ui_cmp_name(const FileEntry* a, const FileEntry* b) { return std::strcmp(a->name, b->name); }

int ui_cmp_size(const FileEntry* a, const FileEntry* b) { return compare(a->size, b->size); }

int ui_cmp_date(const FileEntry* a, const FileEntry* b) {
  if (a->date != b->date) return compare(a->date, b->date);
  return compare(a->time, b->time);
}

int ui_pick_file(const char* path, int attributes, char* out_path, int sort, int row, int col, int visible_rows, int fg,
                 int bg, int frame, const char* note) {
  std::string title;
  std::string search;
  std::vector<FileEntry> entries;
  std::vector<const FileEntry*> order;
  std::vector<const char*> names;
  SplitPath parts;
  try {
    if (!split(path, parts)) return -3;
    search = parts.drive + parts.directory + parts.name;
    FindRecord found{};
    std::size_t count = 0;
    for (int e = sys_findfirst(search.c_str(), attributes, found); e == 0; e = sys_findnext(found)) ++count;
    if (count == 0) return -3;
    entries.resize(count);
    std::size_t filled = 0;
    // The directory can change between the passes. The bound on filled stops extra files from
    // overrunning the array, and the resize below drops entries left over when there are fewer.
    for (int e = sys_findfirst(search.c_str(), attributes, found); e == 0 && filled < count; e = sys_findnext(found)) {
      FileEntry& f = entries[filled++];
      std::memcpy(f.name, found.name, sizeof f.name);
      f.name[sizeof f.name - 1] = '\0';
      f.time = found.time();
      f.date = found.date();
      f.size = found.size();
    }
    if (filled == 0) return -3;
    entries.resize(filled);
    order.reserve(filled);
    // These pointers, and the name pointers taken from them, hold because entries is not resized
    // after this point.
    for (const FileEntry& f : entries) order.push_back(&f);
    // std::sort is not stable: entries that compare equal may come out in either order.
    if (const auto less = order_of(sort)) std::sort(order.begin(), order.end(), less);
    names.reserve(filled);
    for (const FileEntry* f : order) names.push_back(f->name);
    title = " " + (note != nullptr ? std::string(note) + " " : std::string()) + parts.drive + parts.directory + " ";
  } catch (const std::bad_alloc&) {
    return -2;
  }
  const int count = static_cast<int>(names.size());
  const int result = ui_list_menu(row, col, names.data(), count, std::min(visible_rows, count), fg, bg, frame,
                                  title.c_str(), 0, nullptr);
  // Comes after the menu, so a result of -1 leaves an empty text while the earlier returns leave
  // the buffer alone.
  out_path[0] = '\0';
  if (result >= 0) {
    std::size_t at = 0;
    // Stopping at at + 1 keeps the last byte of the buffer for the NUL.
    for (const char* piece : {parts.drive.c_str(), parts.directory.c_str(), names[static_cast<std::size_t>(result)]})
      for (; *piece != '\0' && at + 1 < static_cast<std::size_t>(kPickedPathSize); ++piece) out_path[at++] = *piece;
    out_path[at] = '\0';
  }
  return result;
}

}  // namespace ui
