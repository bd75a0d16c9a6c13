// Keys of the PC keyboard as the BIOS puts them into the keyboard buffer: scan code in the high
// byte, character in the low byte, for each key alone and with Shift, Ctrl or Alt. Letters of
// the Russian layout (ЙЦУКЕН) come from the same keys with their CP866 codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace screen::keys {

// One key of the keyboard. A keystroke of 0 means the BIOS stores nothing for that combination.
struct Key {
  const char* name;   // the name in input scripts ("Enter", "F1", "A")
  std::uint8_t scan;  // scan code
  std::uint16_t normal, shift, ctrl, alt;
};

enum class Modifier : std::uint8_t { None, Shift, Ctrl, Alt };

// The key with this scan code, or nullptr.
const Key* by_scan(std::uint8_t scan);
// The keystroke of the key in the given state; 0 when the BIOS stores none.
std::uint16_t keystroke(const Key& key, Modifier modifier);

// The keystroke that typing one CP866 character gives: the scan code of the key that carries it
// (Latin on the US layout, Cyrillic on the Russian one), else scan code 0 as with Alt and the
// numeric keypad.
std::uint16_t for_character(std::uint8_t character);

// Ctrl-Break: the BIOS stores a keystroke of 0.
inline constexpr std::uint16_t kCtrlBreak = 0x0000;

// A key as input scripts name it: "Enter", "Esc", "Tab", "Backspace", "Space", "Up", "Down",
// "Left", "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del", "F1".."F12", one character
// (UTF-8), optionally after "Shift+", "Ctrl+" or "Alt+"; "Ctrl+Break". Names are matched without
// regard to case, a lone character exactly. nullopt for an unknown name.
std::optional<std::uint16_t> by_name(std::string_view name);

}  // namespace screen::keys
