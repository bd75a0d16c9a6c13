// The element code KC and the orientation DC as the element table stores them.
//   KC (16-bit): high byte the element kind, low byte the winding code of a two-winding
//                transformer (bits 0-1 the winding at terminal 1, bits 2-3 at terminal 2).
//   DC (16-bit): orientation 1 to 4, each a quarter turn clockwise from the base drawing;
//                the fault marker is stored with DC 0.
#pragma once

#include <cstdint>

namespace scheme {

// The high byte of KC. Values outside this list are possible in a damaged table (and negative
// for a negative KC); the enum holds them unchanged.
enum class ElementKind : std::int16_t {
  PowerSystem = 1,
  OverheadLine = 2,
  TwoWindingTransformer = 3,
  SplitWindingTransformer = 4,
  ThreeWindingTransformer = 5,
  Autotransformer = 6,
  Generator = 7,
  Reactor = 8,
  SplitReactor = 9,
  CableLine = 10,
  Motor = 11,
  RotatingMachine = 12,
  SynchronousCompensator = 13,
  PerUnitElement = 14,
  // 15 to 17: palette codes without a symbol or a model (two terminals).
  WireTool = 61,   // palette tool; KC 0x3D00 also stands for one wire end
  NodeTool = 62,   // palette tool; never a record
  FaultPoint = 63  // the one fault marker of a scheme, stored as an element with DC 0
};

// KC of one wire end in the terminal routines.
inline constexpr std::int16_t kWireEndCode = 0x3D00;
// KC of the fault marker (winding code 0).
inline constexpr std::int16_t kFaultPointCode = 0x3F00;

// The kind is KC shifted right by 8 (arithmetic: a negative KC gives a negative kind).
constexpr ElementKind element_kind(std::int16_t kc) { return static_cast<ElementKind>(kc >> 8); }
constexpr int kind_number(ElementKind kind) { return static_cast<int>(kind); }

constexpr std::uint8_t winding_code(std::int16_t kc) { return static_cast<std::uint8_t>(kc & 0xFF); }

constexpr std::int16_t make_element_code(ElementKind kind, std::uint8_t winding = 0) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(kind_number(kind) << 8) | winding);
}

// One winding of a two-winding transformer: two bits of the winding code.
enum class Winding : std::uint8_t { NotGiven = 0, Delta = 1, Star = 2, GroundedStar = 3 };

// terminal: 1 or 2.
constexpr Winding winding_at(std::uint8_t code, int terminal) {
  return static_cast<Winding>((code >> (terminal == 1 ? 0 : 2)) & 3);
}

constexpr std::uint8_t make_winding_code(Winding terminal1, Winding terminal2) {
  return static_cast<std::uint8_t>(static_cast<unsigned>(terminal1) | static_cast<unsigned>(terminal2) << 2);
}

}  // namespace scheme
