// DOS wrappers, the equipment list, memory peeks and pokes, texts and keyboard stuffing.
#include "uilib/sys.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/machine/machine.h"

namespace ui {
namespace {

namespace bda = machine::bda;

// The BIOS buffer is a ring of 16 two-byte slots. One slot stays free because equal head and tail
// offsets mean an empty buffer.
constexpr int kStuffCapacity = 15;

}  // namespace

// A mode outside 0 to 3 gives -1 before DOS is asked, and handle keeps its value.
int sys_open(const char* path, int mode, int& handle) {
  if (mode < 0 || mode > 3) return -1;
  return dos::dos_open(path, mode, handle);
}

int sys_create(const char* path, int attributes, int& handle) {
  return dos::dos_create(path, static_cast<std::uint8_t>(attributes), handle);
}

int sys_close(int handle) { return dos::dos_close(handle); }

// A negative count is read as 0, since the cast to size_t would turn it into a huge length. bytes
// is set on failure too, so the caller's old value never survives the call.
int sys_read(int handle, int count, void* buffer, int& bytes) {
  std::size_t got = 0;
  const int e = dos::dos_read(handle, buffer, static_cast<std::size_t>(std::max(count, 0)), got);
  bytes = static_cast<int>(got);
  return e;
}

int sys_write(int handle, int count, const void* buffer, int& bytes) {
  std::size_t put = 0;
  const int e = dos::dos_write(handle, buffer, static_cast<std::size_t>(std::max(count, 0)), put);
  bytes = static_cast<int>(put);
  return e;
}

int sys_get_file_time(int handle, std::uint16_t& date, std::uint16_t& time) {
  return dos::dos_get_file_time(handle, date, time);
}

int sys_set_file_time(int handle, std::uint16_t date, std::uint16_t time) {
  return dos::dos_set_file_time(handle, date, time);
}

int sys_mkdir(const char* path) { return dos::dos_mkdir(path); }

int sys_rmdir(const char* path) { return dos::dos_rmdir(path); }

// buffer is written only on success; on an error it keeps its old contents.
int sys_getcwd(int drive, char* buffer) {
  std::string directory;
  if (const int e = dos::dos_getcwd(drive, directory)) return e;
  // A directory that does not fit the 64 bytes of DOS is refused rather than cut.
  if (directory.size() >= static_cast<std::size_t>(kDirectoryBufferSize)) return dos::kPathNotFound;
  // The extra byte is the terminating NUL, so the longest directory accepted has 63 characters.
  std::memcpy(buffer, directory.c_str(), directory.size() + 1);
  return 0;
}

int sys_get_drive(int& drive) { return dos::dos_get_drive(drive); }

void sys_get_time(int& hours, int& minutes, int& seconds, int& hundredths) {
  dos::dos_get_time(hours, minutes, seconds, hundredths);
}

int sys_findfirst(const char* path, int attributes, FindRecord& record) {
  return dos::dos_findfirst(path, static_cast<std::uint8_t>(attributes), record);
}

int sys_findnext(FindRecord& record) { return dos::dos_findnext(record); }

// Interrupt 12h gives the memory size in KB and 11h the equipment word, both in AX. For the word
// D4F1h the shifts give 3 printers, 1 game port, 2 serial ports, 4 floppies and video 0.
void sys_equipment(int& printers, int& game_ports, int& serial_ports, int& floppies, int& video, int& memory_kb) {
  RegisterRecord r{};
  hw_interrupt(0x12, r, r);
  memory_kb = (r.ah << 8) | r.al;
  r = RegisterRecord{};
  hw_interrupt(0x11, r, r);
  const int w = (r.ah << 8) | r.al;
  printers = (w >> 14) & 3;
  game_ports = (w >> 12) & 1;
  serial_ports = (w >> 9) & 7;
  // Bit 0 tells whether there are floppies at all; only then do bits 6 and 7 hold their number
  // less one.
  floppies = (w & 1) != 0 ? ((w >> 6) & 3) + 1 : 0;
  switch ((w >> 4) & 3) {
    case 1: video = 2; break;
    case 2: video = 1; break;
    case 3: video = 0; break;
    default: break;  // an adapter with its own BIOS
  }
}

namespace {

// The video kind of the equipment list; an adapter with its own BIOS counts as colour.
int video_kind() {
  int printers = 0, game = 0, serial = 0, floppies = 0, memory = 0;
  // The preset 1 is what makes an adapter with its own BIOS count as colour, because sys_equipment
  // leaves video alone for it.
  int video = 1;
  sys_equipment(printers, game, serial, floppies, video, memory);
  return video;
}

}  // namespace

int sys_is_colour() {
  const int video = video_kind();
  return video == 1 || video == 2 ? 1 : 0;
}

int sys_is_mono() { return video_kind() == 0 ? 1 : 0; }

std::uint16_t sys_segment_of(FarAddress address) { return address.segment; }

std::uint16_t mem_peek_word(FarAddress address) {
  return machine::the().peek16(machine::linear(address.segment, address.offset));
}

// Only the low byte of value is stored: 1ABh writes ABh.
int mem_poke_byte(int value, FarAddress address) {
  machine::the().poke8(machine::linear(address.segment, address.offset), static_cast<std::uint8_t>(value));
  return 0;
}

// The cut is limited to the text's length, so n = 9 on "abcd" clears four characters and returns
// 4.
int text_cut_tail(int n, char* text) {
  if (n < 0) return -1;
  if (n == 0) return 0;
  const auto length = static_cast<int>(std::strlen(text));
  const int cut = std::min(n, length);
  std::memset(text + length - cut, 0, static_cast<std::size_t>(cut));
  return cut;
}

void sys_stuff_keys(const char* text) {
  machine::Machine& m = machine::the();
  // Each pass takes one waiting key out through interrupt 16h, function 0. That function waits
  // when there is no key, hence the test before every call.
  while (hw_key_waiting() != 0) {
    RegisterRecord r{};
    hw_interrupt(0x16, r, r);
  }
  // The buffer holds 15 keys; a longer text would run into the BIOS data behind it.
  const int count = static_cast<int>(std::min<std::size_t>(std::strlen(text), kStuffCapacity));
  // Only the character byte of each two-byte slot is written; the scan code byte beside it keeps
  // its old value.
  for (int i = 0; i < count; ++i)
    m.set_bda8(static_cast<std::uint16_t>(bda::kKeyboardBuffer + 2 * i), static_cast<std::uint8_t>(text[i]));
  // Both offsets are set after the characters are in place. The tail points behind the last key:
  // "dir" gives head 1Eh and tail 24h, and an empty text leaves the two equal, an empty buffer.
  m.set_bda8(bda::kKeyboardHead, static_cast<std::uint8_t>(bda::kKeyboardBuffer));
  m.set_bda8(bda::kKeyboardTail, static_cast<std::uint8_t>(bda::kKeyboardBuffer + 2 * count));
  m.input_arrived();
}

}  // namespace ui
