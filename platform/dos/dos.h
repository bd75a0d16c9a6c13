// MS-DOS services on POSIX: files, directories, find first/next, packed date and time, drives,
// time of day and running a program. Names are CP866 bytes on the DOS side and UTF-8 on the
// host; '\' and '/' both separate; names match without regard to case; drive letters map to
// host directories: C: is the installation directory (that of the running program),
// NETSHORT_DRIVES="C=/dir;E=/other" maps more drives or maps C: anew, and the current directory
// is D: (or the next free letter) when no drive holds it.
// Every call returns 0 or a DOS error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// DOS error codes.
enum Error : int {
  kOk = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kNotEnoughMemory = 8,
  kBadFormat = 11,
  kInvalidAccess = 12,
  kInvalidData = 13,
  kInvalidDrive = 15,
  kCurrentDirectory = 16,
  kNotSameDevice = 17,
  kNoMoreFiles = 18,
  kGeneralFailure = 31,
  kDiskFull = 39,
  kFileExists = 80,
};

int error_from_errno(int err);

// File attributes.
inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSystem = 0x04;
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;

// ---- Drives and paths ----

// Host directory of a drive letter ('A'..'Z', either case); empty when the drive is not mapped.
std::string drive_root(char drive);
// Current drive: 0 for A:. It is the mapped drive whose root holds the host's current directory
// most closely (C: when none does).
int current_drive();
// Fixes the drive table as it stands (NETSHORT_DRIVES names every drive; a ';' in a directory's
// name is written ";;"), so that the programs started after it and a later change of the
// current directory keep these drives.
void pin_drives();
// What is wrong with NETSHORT_DRIVES: an entry that is not "letter=/directory" or names no
// directory, said with the entry; empty when nothing is.
std::string drive_setting_problem();

enum class Lookup {
  existing,  // every component must exist
  parent,    // every component but the last must exist; the last is matched if it exists
};

// Turns a DOS path into a host path: the drive's root, then the current directory for a
// relative path, then each component matched without regard to case. ".." never climbs above
// the drive's root. Returns 0, kInvalidDrive, kPathNotFound (a directory part missing, a bad
// character, an empty component, a name without a drive when the current directory was removed)
// or kFileNotFound (Lookup::existing and the last component missing). The text ends at its
// first NUL.
int resolve_path(std::string_view dos_path, std::string& host_path, Lookup lookup = Lookup::existing);
// directory, a backslash unless it ends in a separator or a drive colon ("OUT", "OUT\" and "D:\"
// alike), name.
std::string dos_join(std::string_view directory, std::string_view name);
// The length of a path's drive and directory part (up to its last '\', '/' or ':').
std::size_t dos_directory_length(std::string_view path);
// The DOS form ("C:\DIR\NAME" with the host's spelling) of an absolute host path; empty when no
// drive holds it.
std::string dos_path_of(std::string_view host_path);

// ---- Files ----

int dos_open(std::string_view path, int mode, int& handle);                   // 0 read, 1 write, 2 both
int dos_create(std::string_view path, std::uint8_t attributes, int& handle);  // empties a file
int dos_close(int handle);
int dos_read(int handle, void* buffer, std::size_t count, std::size_t& bytes);
int dos_write(int handle, const void* buffer, std::size_t count, std::size_t& bytes);  // 0 bytes: cut
int dos_seek(int handle, long offset, int whence, long& position);                     // whence 0 start, 1 here, 2 end
int dos_file_length(int handle, long& length);
int dos_get_file_time(int handle, std::uint16_t& date, std::uint16_t& time);
int dos_set_file_time(int handle, std::uint16_t date, std::uint16_t time);
int dos_delete(std::string_view path);
// True when a file or directory of that DOS name exists.
bool dos_exists(std::string_view path);
// True when both DOS names name one existing file, whatever their spelling: names match without
// regard to case, so "a.txt" and "A.TXT" are one file, which a copy would empty.
bool dos_same_file(std::string_view a, std::string_view b);
int dos_rename(std::string_view from, std::string_view to);
int dos_mkdir(std::string_view path);
int dos_rmdir(std::string_view path);
int dos_chdir(std::string_view path);
// Current directory of a drive (0 current, 1 A:, ...) without drive and leading backslash.
int dos_getcwd(int drive, std::string& directory);
int dos_get_drive(int& drive);  // 0 for A:

// ---- Find first / next ----

// The DOS find record: 43 bytes, little-endian.
//   OFFSET SIZE MEANING
//   0      21   reserved: the search this record continues
//   21     1    attribute byte
//   22     2    packed time
//   24     2    packed date
//   26     4    size in bytes
//   30     13   name, NUL-terminated, as the host spells it (CP866)
// Every member is bytes, so the record has no padding and no misaligned field.
struct FindRecord {
  std::uint8_t reserved[21];
  std::uint8_t attribute;
  std::uint8_t packed_time[2];
  std::uint8_t packed_date[2];
  std::uint8_t file_size[4];
  char name[13];

  std::uint16_t time() const { return static_cast<std::uint16_t>(packed_time[0] | (packed_time[1] << 8)); }
  std::uint16_t date() const { return static_cast<std::uint16_t>(packed_date[0] | (packed_date[1] << 8)); }
  std::uint32_t size() const {
    return file_size[0] | (file_size[1] << 8) | (file_size[2] << 16) | (std::uint32_t{file_size[3]} << 24);
  }
};
static_assert(sizeof(FindRecord) == 43);
static_assert(offsetof(FindRecord, attribute) == 21);
static_assert(offsetof(FindRecord, packed_time) == 22);
static_assert(offsetof(FindRecord, packed_date) == 24);
static_assert(offsetof(FindRecord, file_size) == 26);
static_assert(offsetof(FindRecord, name) == 30);

// Attributes: ordinary files always; directories with kDirectory; hidden files with kHidden.
// Only names that fit 8.3 are listed. Nothing matches: kNoMoreFiles; no directory: kPathNotFound.
int dos_findfirst(std::string_view pattern, std::uint8_t attributes, FindRecord& record);
int dos_findnext(FindRecord& record);
// DOS wildcard match of an 8.3 name against a pattern ('*' fills its field, '?' one character
// or none at the end of a field), case-insensitive.
bool wildcard_match(std::string_view pattern, std::string_view name);

// ---- Time ----

struct DateTime {
  int year, month, day, hours, minutes, seconds, hundredths, weekday;
};
DateTime dos_now();
void dos_get_time(int& hours, int& minutes, int& seconds, int& hundredths);
void dos_get_date(int& year, int& month, int& day, int& weekday);
std::uint16_t pack_date(int year, int month, int day);
std::uint16_t pack_time(int hours, int minutes, int seconds);
void unpack_date(std::uint16_t date, int& year, int& month, int& day);
void unpack_time(std::uint16_t time, int& hours, int& minutes, int& seconds);

// ---- Programs ----

// Starts the program at a DOS path with the given arguments (the first is its own name by
// convention) and waits for it. status: the exit code; 100h | signal for a break (SIGINT)
// or another signal. Returns 0, or the DOS error code of a failed start.
int dos_spawn_wait(std::string_view program, const std::vector<std::string>& args, int& status);
// The same for a program of the host outside the drives (an external editor), by its host path.
int host_spawn_wait(const std::string& host_path, const std::vector<std::string>& args, int& status);

// CP866 upper case of one character, as DOS compares names.
char dos_upper(char c);

}  // namespace dos
