/*
 * Turns raw DOS file bytes into text with LF line ends and cuts it into buffer-sized pieces; a
 * caller advances by each piece's size until an empty one comes back.
 */
#include "platform/common/dos_text.h"

#include <algorithm>

namespace dos_text {

std::string text_of(std::string_view bytes) {
  // Without a Ctrl-Z, find gives npos and substr keeps everything.
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) out += bytes[i];
  return out;
}

std::string_view piece_at(std::string_view text, std::size_t at, std::size_t max_chars) {
  if (at >= text.size()) return {};
  const std::size_t lf = text.find('\n', at);
  const std::size_t line_end = lf == std::string_view::npos ? text.size() : lf + 1;
  return text.substr(at, std::min(line_end - at, max_chars));
}

}  // namespace dos_text
