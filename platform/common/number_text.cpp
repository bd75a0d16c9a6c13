/*
 * Reads the number at the start of a text with std::from_chars, which skips no blanks and takes no
 * '+', so both are handled here first. The other functions only pick from that one result, so they
 * agree on what counts as a number.
 */
#include "platform/common/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

NumberText read_number_text(std::string_view text) {
  NumberText out;
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // from_chars takes a '-' of its own: a second sign is no number.
  if (text.empty() || text.front() == '+' || text.front() == '-') return out;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Out of range ends here too: "1e999" leaves value 0 and number false.
  if (ec != std::errc{}) return out;
  out.value = negative ? -value : value;
  out.number = true;
  std::string_view rest = text.substr(static_cast<std::size_t>(end - text.data()));
  while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
  // "1,5" stops at the comma: value 1, whole false.
  out.whole = rest.empty();
  return out;
}

double leading_number(std::string_view text) { return read_number_text(text).value; }

bool is_finite_number(std::string_view text) {
  const NumberText n = read_number_text(text);
  return n.number && n.whole && std::isfinite(n.value);
}
