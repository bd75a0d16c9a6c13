// DOS and BIOS services and file utilities. The wrappers return 0 or the DOS error code (99
// when DOS signals an error with code 0); the utilities add −1 bad argument (for the copy:
// source and target alike), −2 no memory, −3 disk full, −4 target exists.
#pragma once

#include <cstdint>

#include "platform/dos/dos.h"
#include "uilib/hw.h"

namespace ui {

// The DOS find record (43 bytes) of find first/next.
using FindRecord = dos::FindRecord;

// Wrappers.
int sys_open(const char* path, int mode, int& handle);  // mode 0 read, 1 write, 2 both, 3 passed on
int sys_create(const char* path, int attributes, int& handle);
int sys_close(int handle);
int sys_read(int handle, int count, void* buffer, int& bytes);
int sys_write(int handle, int count, const void* buffer, int& bytes);
int sys_get_file_time(int handle, std::uint16_t& date, std::uint16_t& time);
int sys_set_file_time(int handle, std::uint16_t date, std::uint16_t time);
int sys_mkdir(const char* path);
int sys_rmdir(const char* path);
// The current directory of a drive (0 current, 1 A:, ...) without drive and leading
// backslash, into a buffer of 64 bytes.
inline constexpr int kDirectoryBufferSize = 64;
int sys_getcwd(int drive, char* buffer);
int sys_get_drive(int& drive);  // 0 for A:
void sys_get_time(int& hours, int& minutes, int& seconds, int& hundredths);
int sys_findfirst(const char* path, int attributes, FindRecord& record);  // 10h adds directories
int sys_findnext(FindRecord& record);
// BIOS equipment list and memory size. video: 2 40-column colour, 1 80-column colour,
// 0 monochrome; not written for an adapter with its own BIOS.
void sys_equipment(int& printers, int& game_ports, int& serial_ports, int& floppies, int& video, int& memory_kb);
int sys_is_colour();
int sys_is_mono();

// Memory and texts.
std::uint16_t sys_segment_of(FarAddress address);
std::uint16_t mem_peek_word(FarAddress address);
int mem_poke_byte(int value, FarAddress address);  // → 0
// Sets the last n characters of text to NUL. → −1 for n below 0 (nothing changed), else the
// number of characters cut.
int text_cut_tail(int n, char* text);
// Replaces the BIOS keyboard buffer with the characters of text (at most 15).
void sys_stuff_keys(const char* text);

// Utilities.
// The copy's own results; DOS error codes are above 0.
namespace copy_result {
inline constexpr int kSameFile = -1;      // source and target are one file
inline constexpr int kNoMemory = -2;      // not even the smallest buffer to be had
inline constexpr int kDiskFull = -3;      // a write put less than it was given
inline constexpr int kTargetExists = -4;  // overwrite 0 and the target exists
}  // namespace copy_result

// Copies a file with its date and time. → 0, a copy_result or a DOS error code.
int sys_copy_file(const char* source, const char* target, int overwrite);
// Deletes the ordinary files matching the mask after the path's last backslash, in its
// directory and, with subdirectories 1, below it. Directory mode 1: remove every directory
// visited; 2: only those in which a file was deleted; other: keep them. The walk never follows
// a symbolic link to a directory. → 0, or −1 (nothing deleted) for a path without a backslash
// or a directory that, its links followed, lies on no drive.
int sys_delete_files(const char* path, int subdirectories, int directory_mode);
// Waits the given time. → 0, or −1..−4 (nothing waited) for the first argument out of range.
int sys_delay(int hours, int minutes, int seconds, int hundredths);
// The time from the first time of day to the second (wrapping at 24 hours), in seconds; its
// parts go to the outputs.
double sys_time_diff(int h1, int m1, int s1, int hs1, int h2, int m2, int s2, int hs2, int& dh, int& dm, int& ds,
                     int& dhs);

}  // namespace ui
