/*
 * Converts whole strings between UTF-8 and CP866 at run time, one character per step, through the
 * header's table functions.
 */
#include "platform/common/cp866.h"

namespace cp866 {

std::string from_utf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const int b = from_unicode(decode_utf8(utf8, i));
    // A malformed sequence decodes to 0xFFFFFFFF, which the table does not hold, so it too becomes
    // '?'.
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}

std::string to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const char32_t cp = to_unicode(static_cast<unsigned char>(c));
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      // Three bytes are enough: the highest code point in the table is 0x25A0.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace cp866
