// The memory map of the PC: real-mode addresses, the BIOS data area, the interrupt vector table
// and the video segments. Offsets of the BIOS data area are relative to segment 0040h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace machine {

// Conventional memory and the upper area up to 1 MiB; addresses wrap at 1 MiB.
inline constexpr std::size_t kMemorySize = 0x100000;
inline constexpr std::uint32_t kAddressMask = 0xFFFFF;
inline constexpr std::uint16_t kConventionalKb = 640;

constexpr std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
  return ((std::uint32_t{segment} << 4) + offset) & kAddressMask;
}

// Interrupt vector table: four bytes (offset, segment) per vector from 0000:0000.
inline constexpr std::uint32_t kVectorTable = 0x0000;
constexpr std::uint32_t vector_address(std::uint8_t number) { return std::uint32_t{number} * 4; }
inline constexpr std::uint8_t kMouseInterrupt = 0x33;  // vector at 0000:00CC, 0 without a driver
inline constexpr std::uint8_t kPrinterInterrupt = 0x17;

// BIOS data area.
inline constexpr std::uint16_t kBiosSegment = 0x0040;
inline constexpr std::uint32_t kBiosData = 0x400;
namespace bda {
inline constexpr std::uint16_t kPrinterPorts = 0x08;    // 3 words: LPT1..LPT3 base ports
inline constexpr std::uint16_t kEquipment = 0x10;       // word
inline constexpr std::uint16_t kMemoryKb = 0x13;        // word
inline constexpr std::uint16_t kShiftFlags = 0x17;      // byte: shift, ctrl, alt, locks
inline constexpr std::uint16_t kShiftFlags2 = 0x18;     // byte
inline constexpr std::uint16_t kKeyboardHead = 0x1A;    // word: offset of the next key to read
inline constexpr std::uint16_t kKeyboardTail = 0x1C;    // word: offset of the next free slot
inline constexpr std::uint16_t kKeyboardBuffer = 0x1E;  // 16 slots of (character, scan code)
inline constexpr std::uint16_t kKeyboardBufferEnd = 0x3E;
inline constexpr int kKeyboardSlots = 16;                // one slot stays free: 15 keys at most
inline constexpr std::uint16_t kVideoMode = 0x49;        // byte
inline constexpr std::uint16_t kColumns = 0x4A;          // word
inline constexpr std::uint16_t kPageLength = 0x4C;       // word, bytes of one video page
inline constexpr std::uint16_t kPageOffset = 0x4E;       // word, start of the active page
inline constexpr std::uint16_t kCursorPositions = 0x50;  // 8 words: column low, row high
inline constexpr std::uint16_t kCursorShape = 0x60;      // word: end line low, start line high
inline constexpr std::uint16_t kActivePage = 0x62;       // byte
inline constexpr std::uint16_t kCrtcBase = 0x63;         // word: 3D4h colour, 3B4h mono
inline constexpr std::uint16_t kModeControl = 0x65;      // byte: last value of port 3D8h
inline constexpr std::uint16_t kCgaPalette = 0x66;       // byte
inline constexpr std::uint16_t kTicks = 0x6C;            // dword: timer ticks since midnight
inline constexpr std::uint16_t kMidnight = 0x70;         // byte: 1 after midnight passed
inline constexpr std::uint16_t kBreakFlag = 0x71;        // byte: bit 7 after Ctrl-Break
inline constexpr std::uint16_t kKeyboardStart = 0x80;    // word: 001Eh
inline constexpr std::uint16_t kKeyboardEnd = 0x82;      // word: 003Eh
inline constexpr std::uint16_t kRows = 0x84;             // byte: text rows minus one
inline constexpr std::uint16_t kCharHeight = 0x85;       // word: scan lines of a character
inline constexpr std::uint16_t kEgaInfo = 0x87;          // byte: bit 3 clear = EGA/VGA active
inline constexpr std::uint16_t kEgaSwitches = 0x88;      // byte
inline constexpr std::uint16_t kVgaControl = 0x89;       // byte
}  // namespace bda

constexpr std::uint32_t bda_address(std::uint16_t field) { return kBiosData + field; }

// Equipment word of this machine: one printer (bits 14-15), 80-column colour adapter
// (bits 4-5 = 10), coprocessor (bit 1), no floppy.
inline constexpr std::uint16_t kEquipmentWord = 0x4022;
inline constexpr std::uint16_t kEquipmentVideoMask = 0x0030;
inline constexpr std::uint16_t kEquipmentMono = 0x0030;

// Text video memory: B800 on a colour adapter, B000 when the equipment word says monochrome.
inline constexpr std::uint16_t kColourTextSegment = 0xB800;
inline constexpr std::uint16_t kMonoTextSegment = 0xB000;
inline constexpr std::uint32_t kTextMemorySize = 0x8000;  // 32 KiB: 8 pages of 80 x 25
inline constexpr std::uint16_t kGraphicsSegment = 0xA000;

// Ports the system reads or writes.
namespace port {
inline constexpr std::uint16_t kTimerChannel2 = 0x42;
inline constexpr std::uint16_t kTimerControl = 0x43;
inline constexpr std::uint16_t kSpeakerGate = 0x61;
inline constexpr std::uint16_t kColourCrtc = 0x3D4;  // index; data at +1, mode control +4, status +6
inline constexpr std::uint16_t kMonoCrtc = 0x3B4;
}  // namespace port

// Graphics framebuffer: one byte (a palette index) a pixel, rows of 640 bytes.
inline constexpr int kFrameWidth = 640;
inline constexpr int kFrameHeight = 480;
inline constexpr std::size_t kFrameStride = kFrameWidth;
inline constexpr std::size_t kFrameSize = std::size_t{kFrameWidth} * kFrameHeight;

// Timer: 1193180 Hz / 65536, about 18.2 ticks a second; 1800B0h ticks a day.
inline constexpr double kTicksPerSecond = 1193180.0 / 65536.0;
inline constexpr std::uint32_t kTicksPerDay = 0x1800B0;

}  // namespace machine
