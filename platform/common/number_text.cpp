/*
 * Reads a number from the start of a text, real or integer, and reports besides the value whether
 * a number was found and where it ended. The real reader also tells whether only blanks follow,
 * which the finite-number check relies on.
 */
#include "platform/common/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/common/dos_text.h"

using dos_text::is_blank;

NumberText read_number_text(std::string_view text) {
  NumberText out;
  const std::size_t size = text.size();
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  bool negative = false;
  // from_chars accepts no leading '+', so the sign is taken off by hand and applied to the value
  // afterwards.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // from_chars takes a '-' of its own: a second sign is no number.
  if (text.empty() || text.front() == '+' || text.front() == '-') return out;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number beyond the range of double also ends here, as no number.
  if (ec != std::errc{}) return out;
  out.value = negative ? -value : value;
  out.number = true;
  std::string_view rest = text.substr(static_cast<std::size_t>(end - text.data()));
  // Counted from the start of the original text, blanks and sign included: " -12 " gives 4.
  out.end = size - rest.size();
  while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
  out.whole = rest.empty();
  return out;
}

IntegerText read_integer_text(std::string_view text, long long minimum, long long maximum) {
  IntegerText out;
  std::size_t i = 0;
  while (i < text.size() && dos_text::is_space(text[i])) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const std::size_t digits = i;
  // The magnitude stops growing far beyond any range asked for: a run of digits of any length
  // stays out of range instead of wrapping into it.
  constexpr long long kSaturated = 1LL << 62;
  long long magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    magnitude = magnitude >= kSaturated / 10 ? kSaturated : magnitude * 10 + (text[i] - '0');
  // A sign without digits is no number.
  if (i == digits) return out;
  const long long v = magnitude;
  const long long value = negative ? -v : v;
  out.number = true;
  out.end = i;
  out.fits = value >= minimum && value <= maximum;
  // An out-of-range number still yields the nearest limit: 300 within 0 to 255 gives 255 with fits
  // false.
  out.value = std::clamp(value, minimum, maximum);
  return out;
}

double leading_number(std::string_view text) { return read_number_text(text).value; }

bool is_finite_number(std::string_view text) {
  const NumberText n = read_number_text(text);
  // from_chars also reads "inf" and "nan", hence the isfinite test.
  return n.number && n.whole && std::isfinite(n.value);
}
