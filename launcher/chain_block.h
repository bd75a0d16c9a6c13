// The block that travels from module to module: 456 bytes, little-endian, the same layout in
// the launcher's memory and in a block file.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the block is stored little-endian");

// Bits and values of ChainBlock::flag.
namespace chain_flag {
inline constexpr std::uint8_t kStop = 0x00;
inline constexpr std::uint8_t kHandOver = 0x80;         // fresh start or ordinary hand-over
inline constexpr std::uint8_t kStartupDone = 0x32;      // start-up module to the scheme editor
inline constexpr std::uint8_t kBatchEntry = 0x08;       // bit 3: parameter entry visits elements lacking parameters
inline constexpr std::uint8_t kToFaultCalc = 0x02;      // builder to the fault calculation
inline constexpr std::uint8_t kBackToEditor = 0x01;     // builder errors, results viewer exit
inline constexpr std::uint8_t kProtocolRead = 0x03;     // results viewer: protocol, left choice
inline constexpr std::uint8_t kProtocolEdit = 0x83;     // results viewer: protocol, right choice
inline constexpr std::uint8_t kParameterFile = 0x82;    // set-up menu: parameter file to the editor
inline constexpr std::uint8_t kTaskForm = 0x06;         // set-up menu's task form (never handed over)
inline constexpr std::uint8_t kNextModeMask = 0x07;     // bits 0-2: editTarget / parameterSet
inline constexpr std::uint8_t kCatalogueLookup = 0x10;  // bit 4
inline constexpr std::uint8_t kFreshStart = 0x80;       // bit 7

constexpr int next_mode(std::uint8_t flag) { return flag & kNextModeMask; }
}  // namespace chain_flag

inline constexpr int kColourCount = 45;
inline constexpr int kToolCount = 15;
inline constexpr int kPanelRows = 11;

struct ChainBlock {
  std::uint8_t flag;
  char taskName[9];
  char modulePath[54];
  char archiveDir[64];
  char databaseDir[64];
  char auxiliaryDir[64];
  std::int16_t videoMode;
  std::int16_t colours[kColourCount];
  std::int16_t orientation;
  std::int16_t toolIndex;
  std::int16_t toolCodes[kToolCount];
  std::int16_t panelRow;
  std::int16_t panelStates[kPanelRows];
  std::int16_t viewWidth;
  std::int16_t viewHeight;
  std::int16_t zoom;
  std::uint8_t reserved[12];
  double originX;
  double originY;
  double windowWidth;
  double windowHeight;
};

inline constexpr std::size_t kChainBlockSize = 456;
static_assert(sizeof(ChainBlock) == kChainBlockSize);
static_assert(offsetof(ChainBlock, flag) == 0);
static_assert(offsetof(ChainBlock, taskName) == 1);
static_assert(offsetof(ChainBlock, modulePath) == 10);
static_assert(offsetof(ChainBlock, archiveDir) == 64);
static_assert(offsetof(ChainBlock, databaseDir) == 128);
static_assert(offsetof(ChainBlock, auxiliaryDir) == 192);
static_assert(offsetof(ChainBlock, videoMode) == 256);
static_assert(offsetof(ChainBlock, colours) == 258);
static_assert(offsetof(ChainBlock, orientation) == 348);
static_assert(offsetof(ChainBlock, toolIndex) == 350);
static_assert(offsetof(ChainBlock, toolCodes) == 352);
static_assert(offsetof(ChainBlock, panelRow) == 382);
static_assert(offsetof(ChainBlock, panelStates) == 384);
static_assert(offsetof(ChainBlock, viewWidth) == 406);
static_assert(offsetof(ChainBlock, viewHeight) == 408);
static_assert(offsetof(ChainBlock, zoom) == 410);
static_assert(offsetof(ChainBlock, reserved) == 412);
static_assert(offsetof(ChainBlock, originX) == 424);
static_assert(offsetof(ChainBlock, originY) == 432);
static_assert(offsetof(ChainBlock, windowWidth) == 440);
static_assert(offsetof(ChainBlock, windowHeight) == 448);

// Indices of ChainBlock::colours by role; entries not listed are stored but never read.
enum ColourIndex : int {
  clr_scheme_line = 0,
  clr_scheme_background = 1,
  clr_scheme_border = 2,
  clr_element_edited = 3,
  clr_palette_symbol = 4,
  clr_palette_cell = 5,
  clr_palette_border = 6,
  clr_palette_selected_symbol = 7,
  clr_palette_selected_cell = 8,
  clr_panel_pictogram = 9,
  clr_panel_cell = 10,
  clr_panel_separator = 11,
  clr_panel_active = 12,
  clr_dialog_text = 14,
  clr_dialog_fill = 15,
  clr_dialog_frame = 16,
  clr_dialog_current_text = 17,
  clr_dialog_current_fill = 18,
  clr_form_fg = 19,
  clr_form_bg = 20,
  clr_form_frame_style = 21,
  clr_form_current = 22,
  clr_message_text = 24,
  clr_message_fill = 25,
  clr_message_frame = 26,
  clr_fault_point = 29,
  clr_box_fg = 35,
  clr_box_bg = 36,
  clr_box_frame_style = 37,
  clr_status_fg = 40,
  clr_status_bg = 41,
};

// Colours written when the task file is missing or bad.
inline constexpr std::array<std::int16_t, kColourCount> kDefaultColours = {
    15, 0,  15, 14, 7,  8, 15, 14, 0,   7,  8,  15, 14, 1, 15, 8,  15, 0,  15, 7,  1,  -1, 14,
    1,  14, 8,  15, 14, 2, 12, 15, 176, -1, 15, 1,  15, 1, -1, 15, 1,  14, 4,  -1, 14, 1};

// Palette button codes, buttons 0 to 14 from the left.
inline constexpr std::array<std::int16_t, kToolCount> kDefaultToolCodes = {1, 2,  3,  4,  5,  6,  7, 8,
                                                                           9, 10, 11, 12, 13, 14, 63};

// Module numbers: the successor of a module is named by its number.
enum class Module : int {
  startup = 1,
  editor = 2,
  params = 3,
  circuit = 4,
  faultcalc = 5,
  results = 6,
  picture = 7,
  printing = 8,
  setup = 9,
  texteditor = 10,
};
