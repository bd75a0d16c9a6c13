/*
 * Takes the editor's name from the first configuration line that contains "edit", falls back to
 * the default when no line does, and maps an edit target to a file extension and the module that
 * follows.
 */
#include "output/editor_config.h"

#include "output/output_common.h"

namespace output {

std::optional<std::string> editor_of_line(std::string_view line) {
  if (line.find("edit") == std::string_view::npos) return std::nullopt;
  const std::size_t eq = line.find('=');
  // An empty text, unlike nullopt, ends the search in configured_editor, so a later line cannot
  // supply the name.
  if (eq == std::string_view::npos) return std::string{};
  std::string_view rest = line.substr(eq + 1);
  const std::size_t begin = rest.find_first_not_of(" \n");
  if (begin == std::string_view::npos) return std::string{};
  rest.remove_prefix(begin);
  return std::string(rest.substr(0, rest.find_first_of(" \n")));
}

std::string configured_editor(const std::string& dos_name) {
  const InputFile file(dos_name);
  if (!file.is_open()) return std::string(kDefaultEditor);
  TextLines lines(file.handle(), kConfigLineChars);
  for (std::string line; lines.next(line);)
    if (auto editor = editor_of_line(line)) return *editor;
  return std::string(kDefaultEditor);
}

EditTarget edit_target(int target) {
  switch (target) {
    case 1: return {".doc", Module::editor};
    case 2: return {".tbl", Module::setup};
    case 3: return {".prt", Module::results};
    // Target 0 lands here, and the launcher then opens the bare base name.
    default: return {"", Module::editor};
  }
}

}  // namespace output
