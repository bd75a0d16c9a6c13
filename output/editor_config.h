// The editor configuration file netshort.cnf and the files the editor launcher opens.
//
// netshort.cnf (text, current directory): lines of at most 79 characters are examined in
// order; the first that contains "edit" (case-sensitive, anywhere) names the editor: the first
// word after the line's first '=', words separated by blanks and the line end. A missing file,
// or no line with "edit", gives "edit.com".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "launcher/chain_block.h"

namespace output {

inline constexpr std::string_view kDefaultEditor = "edit.com";
inline constexpr std::size_t kConfigLineChars = 79;

// The editor a configuration line names: nullopt when the line has no "edit"; an empty text
// when it has "edit" but no word after an '='.
std::optional<std::string> editor_of_line(std::string_view line);
// The editor the configuration file names; empty when its first "edit" line names none.
std::string configured_editor(const std::string& dos_name);

// What the launcher opens for editTarget, and where the chain goes afterwards.
struct EditTarget {
  std::string_view extension;  // ".doc", ".tbl", ".prt" or none
  Module successor;
};
EditTarget edit_target(int target);

}  // namespace output
