#include "platform/dbase/numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace dbase::numbers {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Length of the longest prefix of s that is a decimal number: sign, digits, point, digits,
// exponent. 0 when there are no digits.
std::size_t number_length(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && digit(s[j])) {
      while (j < s.size() && digit(s[j])) ++j;
      i = j;
    }
  }
  return i;
}

double convert(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the double range: keep the sign, as a huge value (strtod's answer).
    const bool negative = !s.empty() && s[0] == '-';
    const std::size_t e = s.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-';
    if (tiny) return 0.0;
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  return v == 0 ? 0.0 : v;  // no negative zero
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// Copies text right-aligned (or left-aligned) into out[0, width) when it fits.
bool place(char* out, int width, std::string_view text, bool right) {
  const auto w = static_cast<std::size_t>(width);
  if (text.size() > w) return false;
  const std::size_t pad = w - text.size();
  std::memset(out, ' ', w);
  std::memcpy(out + (right ? pad : 0), text.data(), text.size());
  return true;
}

}  // namespace

double leading(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const std::size_t n = number_length(text);
  return n == 0 ? 0.0 : convert(text.substr(0, n));
}

std::optional<double> whole(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  const std::size_t n = number_length(text);
  if (n != text.size()) return std::nullopt;
  const double v = convert(text);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

bool put_fixed(char* out, int width, double value, int decimals) {
  // A large value gives up decimals rather than being refused: its integer digits must fit.
  for (int d = decimals; d >= 0; --d)
    if (put_fixed_exact(out, width, value, d)) return true;
  return false;
}

bool put_fixed_exact(char* out, int width, double value, int decimals) {
  if (!std::isfinite(value)) return false;
  std::array<char, 400> buf;
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return false;
  std::string_view s(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
  // A value that rounds to zero is written without its sign.
  if (s.front() == '-' && s.find_first_of("123456789") == std::string_view::npos) s.remove_prefix(1);
  return place(out, width, s, true);
}

bool put_fixed(char* out, int width, std::int64_t value, int decimals) {
  std::array<char, 300> buf;
  auto r = std::to_chars(buf.data(), buf.data() + 32, value);
  char* end = r.ptr;
  if (decimals > 0) {
    *end++ = '.';
    for (int i = 0; i < decimals && end < buf.data() + buf.size(); ++i) *end++ = '0';
  }
  return place(out, width, std::string_view(buf.data(), static_cast<std::size_t>(end - buf.data())), true);
}

bool put_shortest(char* out, int width, double value) {
  if (!std::isfinite(value)) return false;
  if (value == 0) value = 0.0;
  std::array<char, 64> buf;
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  return place(out, width, std::string_view(buf.data(), static_cast<std::size_t>(r.ptr - buf.data())), false);
}

}  // namespace dbase::numbers
