// The file picker: the files matching a path with a wildcard, sorted if asked, shown in a list
// menu under a title naming the directory.
#pragma once

#include <cstdint>

namespace ui {

// One matching file.
struct FileEntry {
  char name[13];  // 8.3, NUL-terminated, as DOS reports it
  std::uint16_t time;
  std::uint16_t date;
  std::uint32_t size;
};

// Sort orders of ui_pick_file; any other value keeps the order DOS reports.
inline constexpr int kSortByName = 1;
inline constexpr int kSortBySize = 2;
inline constexpr int kSortByDate = 3;  // date, then time: oldest first

// Size of the out path buffer: drive (3), directory (66), name and extension (12), NUL.
inline constexpr int kPickedPathSize = 82;

// Lets the user pick a file matching path (a full path with a wildcard, or a bare name or
// wildcard in the current directory). → the chosen entry's index in the shown list, −1 Esc
// (or the list menu had no memory), −2 memory short (out_path untouched), −3 no file matches
// (nothing shown, out_path untouched). out_path (kPickedPathSize bytes) receives drive,
// directory and name of the chosen file, or an empty text when nothing was chosen. The list's
// title is the directory, after the note when one is given.
int ui_pick_file(const char* path, int attributes, char* out_path, int sort, int row, int col, int visible_rows, int fg,
                 int bg, int frame, const char* note = nullptr);

// Comparisons of the sort: negative, 0 or positive.
int ui_cmp_name(const FileEntry* a, const FileEntry* b);  // byte by byte
int ui_cmp_size(const FileEntry* a, const FileEntry* b);
int ui_cmp_date(const FileEntry* a, const FileEntry* b);  // date, then time, unsigned

}  // namespace ui
